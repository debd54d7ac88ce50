"""The module's calls against the program's own answers: codes from digits and from bar
text, pictures and labels byte for byte, a picture read from every kind of source, and every
code of a picture with its place; and the module's face (help, the type hints, the version).
"""

import ast
import inspect
import io
import os
import pathlib
import pickle
import pydoc
import re
import subprocess

import pytest

import codigo_barras
from conftest import RAIZ, linea_leida, programa

np = pytest.importorskip("numpy")
Image = pytest.importorskip("PIL.Image")

CIFRAS = ["0", "7", "12345", "00000", "31415926535", "12345678901234567", "99999999999999999"]


@pytest.mark.parametrize("cifras", CIFRAS)
def test_codifica_como_el_programa(cifras):
    barras, resultado = programa("--cifras", cifras).stdout.splitlines()
    codigo = codigo_barras.codifica(cifras)
    assert (codigo.barras, "%s - %d" % (codigo.cifras, codigo.control)) == (barras, resultado)
    assert codigo.elementos == tuple(int(e) for e in barras.replace(" ", ""))
    assert codigo_barras.digito_de_control(cifras) == codigo.control


@pytest.mark.parametrize("cifras", CIFRAS)
@pytest.mark.parametrize("separadas", [True, False])
def test_decodifica_como_el_programa(cifras, separadas):
    barras = codigo_barras.codifica(cifras).barras
    if not separadas:
        barras = barras.replace(" ", "")
    linea = programa("--barras", barras.replace(" ", "")).stdout.strip()
    for laxo in (False, True):
        codigo = codigo_barras.decodifica(barras, laxo=laxo)
        assert codigo == codigo_barras.codifica(cifras)
        assert linea_leida(codigo) == linea


# Bar texts that only a lenient decoding takes: the answer and what the program's --barras,
# as lenient as the menu, prints for them.
LAXOS = [
    # The check group of 12345 (01100, 3) turned into 10100 (2): the check digit not verified.
    ("20000 11000 10100 01100 10010 01010 10100 20000", "12345", 2),
    # The group of 3 turned into 11100, no digit's: no digit, the check group still counts.
    ("20000 11000 10100 11100 10010 01010 01100 20000", "1245", 3),
    # The check group no digit's: every digit is a data digit and there is no check digit.
    ("20000 11000 10100 01100 10010 01010 11100 20000", "12345", -1),
]


@pytest.mark.parametrize("barras, cifras, control", LAXOS)
def test_decodifica_laxo(barras, cifras, control):
    codigo = codigo_barras.decodifica(barras, laxo=True)
    assert (codigo.cifras, codigo.control) == (cifras, control)
    digitos = cifras + (str(control) if control >= 0 else "")
    assert programa("--barras", barras.replace(" ", "")).stdout.strip() == " ".join(digitos)


# Pictures as the program draws them: the options of dibuja and the program's (whose --ppp
# puts SVG and PDF on the grid of dots, as en_puntos does).
DIBUJOS = [
    ("12345", {}, [], "png"),
    ("12345", {}, [], "svg"),
    ("12345678901234567", {}, [], "png"),
    ("12345", {"etiqueta": True}, ["--etiqueta"], "png"),
    ("12345", {"etiqueta": True, "modulo_mm": 0.375, "ppp": 203},
     ["--etiqueta", "--modulo", "0.375", "--ppp", "203"], "png"),
    ("987", {"etiqueta": True, "sin_texto": True, "alto_mm": 8.0},
     ["--etiqueta", "--sin-texto", "--alto", "8"], "svg"),
    ("12345", {"etiqueta": True, "reduccion_mm": 0.05, "en_puntos": True, "ppp": 600},
     ["--etiqueta", "--reduccion", "0.05", "--ppp", "600"], "svg"),
]


def sin_contador(dibujo):
    """cairo numbers an SVG's surface by a count of the process's surfaces: left out."""
    return re.sub(rb'id="surface[0-9]+"', b'id="surface"', dibujo)


@pytest.mark.parametrize("cifras, opciones, argumentos, formato", DIBUJOS)
def test_dibuja_como_el_programa(dibujos, tmp_path, cifras, opciones, argumentos, formato):
    esperado = sin_contador(dibujos(cifras, *argumentos, sufijo=formato).read_bytes())
    codigo = codigo_barras.codifica(cifras)
    # To bytes, from the digits, the Codigo or its elements.
    for dado in (cifras, codigo, list(codigo.elementos)):
        assert sin_contador(codigo_barras.dibuja(dado, formato=formato, **opciones)) == esperado
    # To a path, str, bytes or PathLike, the format from its suffix; to a binary file object.
    ruta = tmp_path / ("dibujo." + formato)
    for destino in (str(ruta), bytes(ruta), ruta):
        assert codigo_barras.dibuja(cifras, destino, **opciones) is None
        assert sin_contador(ruta.read_bytes()) == esperado
        ruta.unlink()
    codigo_barras.dibuja(cifras, destino=ruta, **opciones)
    assert sin_contador(ruta.read_bytes()) == esperado
    salida = io.BytesIO()
    assert codigo_barras.dibuja(cifras, salida, formato=formato, **opciones) is None
    assert sin_contador(salida.getvalue()) == esperado


def test_dibuja_a_un_fichero_sin_almacen(tmp_path):
    """A raw file writes part of what it is given at times: every byte still arrives."""
    esperado = codigo_barras.dibuja("12345", etiqueta=True)

    class AMordiscos(io.RawIOBase):
        def __init__(self):
            self.datos = bytearray()

        def writable(self):
            return True

        def write(self, trozo):
            parte = bytes(trozo[:1000])
            self.datos += parte
            return len(parte)

    fichero = AMordiscos()
    codigo_barras.dibuja("12345", fichero, etiqueta=True)
    assert bytes(fichero.datos) == esperado


def test_dibuja_pdf_y_copias(tmp_path):
    """A PDF from the suffix; copies and a sheet are PDF without one, and of many pages."""
    unica = codigo_barras.dibuja("12345", etiqueta=True, formato="pdf")
    assert unica.startswith(b"%PDF")
    copias = codigo_barras.dibuja("12345", etiqueta=True, copias=3)
    hoja = codigo_barras.dibuja("12345", etiqueta=True, copias=30, columnas=3, filas=8,
                                hoja_ancho_mm=210, hoja_alto_mm=297, margen_mm=(10, 5, 10, 5))
    for pdf, paginas in ((unica, 1), (copias, 3), (hoja, 2)):
        informe = subprocess.run(["pdfinfo", "-"], input=pdf, capture_output=True,
                                 check=True).stdout.decode()
        assert re.search(r"^Pages: +%d$" % paginas, informe, re.M), informe
    codigo_barras.dibuja("12345", tmp_path / "etiqueta.pdf", etiqueta=True)
    assert (tmp_path / "etiqueta.pdf").read_bytes().startswith(b"%PDF")


@pytest.fixture(scope="module")
def etiqueta(dibujos):
    """A label of 12345 as the program draws it, its pixels in grey."""
    ruta = dibujos("12345", "--etiqueta", "--ppp", "150", "--modulo", "0.5")
    with Image.open(ruta) as imagen:
        gris = np.asarray(imagen.convert("L"))
    return ruta, gris


def fuentes(ruta, gris):
    """The same picture from every source lee takes: (name, a maker of the source, keyword
    arguments); a file object is read to its end, so each reading makes its own."""
    datos = ruta.read_bytes()
    alto, ancho = gris.shape
    margen = np.full((alto + 40, ancho + 60), 255, dtype=np.uint8)
    margen[20:-20, 30:-30] = gris
    relleno = np.full((alto, ancho + 13), 255, dtype=np.uint8)
    relleno[:, :ancho] = gris
    solo_lectura = np.frombuffer(gris.tobytes(), np.uint8).reshape(gris.shape)

    class RutaEnBytes:
        def __fspath__(self):
            return os.fsencode(ruta)

    return [
        ("ruta str", lambda: str(ruta), {}),
        ("ruta pathlib", lambda: ruta, {}),
        ("os.PathLike en bytes", RutaEnBytes, {}),
        ("bytes", lambda: datos, {}),
        ("bytearray", lambda: bytearray(datos), {}),
        ("memoryview", lambda: memoryview(datos), {}),
        ("fichero abierto", lambda: open(ruta, "rb"), {}),
        ("fichero sin almacen", lambda: open(ruta, "rb", buffering=0), {}),
        ("BytesIO", lambda: io.BytesIO(datos), {}),
        ("numpy", lambda: gris, {}),
        ("numpy de solo lectura", lambda: solo_lectura, {}),
        ("numpy recortado de uno mayor", lambda: margen[20:-20, 30:-30], {}),
        ("numpy con columnas salteadas", lambda: np.repeat(gris, 2, axis=1)[:, ::2], {}),
        ("numpy en orden de Fortran", lambda: np.asfortranarray(gris), {}),
        ("numpy al reves", lambda: gris[::-1, ::-1], {}),
        ("memoryview de dos dimensiones",
         lambda: memoryview(gris.tobytes()).cast("B", (alto, ancho)), {}),
        ("bytes de Pillow con su tamano", lambda: Image.fromarray(gris).tobytes(),
         {"ancho": ancho, "alto": alto}),
        ("filas con relleno", lambda: relleno.tobytes(),
         {"ancho": ancho, "alto": alto, "paso": ancho + 13}),
    ]


def test_lee_de_cada_fuente(etiqueta):
    ruta, gris = etiqueta
    linea = programa("--leer", str(ruta)).stdout.strip()
    assert linea == "1 2 3 4 5 3"
    for nombre, fuente, argumentos in fuentes(ruta, gris):
        abiertas = [fuente() for _ in range(3)]
        try:
            hallado = codigo_barras.lee(abiertas[0], **argumentos)
            todos = codigo_barras.lee_todos(abiertas[1], **argumentos)
            fotograma = codigo_barras.lee(abiertas[2], modo="fotograma", **argumentos)
        finally:
            for abierta in abiertas:
                if hasattr(abierta, "close"):
                    abierta.close()
        assert linea_leida(hallado) == linea, nombre
        assert [linea_leida(h) for h in todos] == [linea], nombre
        assert fotograma.cifras == "12345", nombre


def test_sitio_de_un_codigo(etiqueta):
    """The place of a code: its middle lies among the bars, its length is that of the bars
    from the first to the last, and it is level."""
    _, gris = etiqueta
    (hallado,) = codigo_barras.lee_todos(gris)
    filas, columnas = np.nonzero(gris < 128)
    barras = filas < hallado.y + hallado.alto / 2
    izquierda, derecha = columnas[barras].min(), columnas[barras].max() + 1
    assert hallado.x == pytest.approx((izquierda + derecha) / 2, abs=2)
    assert hallado.largo == pytest.approx(derecha - izquierda, rel=0.05)
    assert hallado.angulo == pytest.approx(0, abs=0.02) or \
        abs(abs(hallado.angulo) - np.pi) < 0.02
    # Turned a quarter, the code is read upright.
    (girado,) = codigo_barras.lee_todos(np.rot90(gris))
    assert abs(np.cos(girado.angulo)) < 0.05
    assert girado.largo == pytest.approx(hallado.largo, rel=0.05)


def test_lee_da_el_sitio(etiqueta):
    """One code read comes with its place, as every code read does."""
    _, gris = etiqueta
    uno, (de_todos,) = codigo_barras.lee(gris), codigo_barras.lee_todos(gris)
    assert uno.cifras == de_todos.cifras
    assert uno[2:] == pytest.approx(de_todos[2:], abs=1)


# Labels pasted on a white page: digits and the top left corner of each, in two rows.
PEGADAS = [("12345", (40, 30)), ("777", (420, 40)), ("31415926", (60, 300)),
           ("9", (500, 310)), ("12345", (700, 320))]


def test_lee_todos_con_sitios(dibujos, tmp_path):
    pagina = np.full((520, 1000), 255, dtype=np.uint8)
    sueltas = []
    for cifras, (x, y) in PEGADAS:
        with Image.open(dibujos(cifras, "--etiqueta", "--ppp", "150", "--modulo", "0.5")) as im:
            gris = np.asarray(im.convert("L"))
        pagina[y:y + gris.shape[0], x:x + gris.shape[1]] = gris
        sueltas.append((codigo_barras.lee_todos(gris)[0], x, y))
    ruta = tmp_path / "pagina.png"
    Image.fromarray(pagina).save(ruta)
    lineas = programa("--leer", str(ruta), "--todos").stdout.splitlines()

    todos = codigo_barras.lee_todos(ruta)
    assert [linea_leida(h) for h in todos] == lineas
    # In reading order, the repeated code once: where each label was pasted.
    assert [h.cifras for h in todos] == ["12345", "777", "31415926", "9"]
    for hallado, (suelta, x, y) in zip(todos, sueltas):
        assert hallado.x == pytest.approx(suelta.x + x, abs=1.5)
        assert hallado.y == pytest.approx(suelta.y + y, abs=1.5)
        assert hallado.largo == pytest.approx(suelta.largo, rel=0.03)
        assert hallado.alto == pytest.approx(suelta.alto, rel=0.1)
    # One code alone is one of them (whichever the search meets first), at its place.
    uno = codigo_barras.lee(pagina)
    (igual,) = [h for h in todos if h.cifras == uno.cifras]
    assert (uno.x, uno.y) == pytest.approx((igual.x, igual.y), abs=1.5) or uno.cifras == "12345"


def test_ida_y_vuelta_por_la_memoria():
    for cifras in CIFRAS:
        png = codigo_barras.dibuja(cifras, etiqueta=True, ppp=200)
        hallado = codigo_barras.lee(png)
        assert hallado.cifras == cifras
        # Results cross from a cluster's workers to its client as pickles.
        for resultado in (hallado, codigo_barras.codifica(cifras)):
            copia = pickle.loads(pickle.dumps(resultado))
            assert (type(copia), copia) == (type(resultado), resultado)


def test_version():
    assert codigo_barras.__version__ == os.environ["CODIGO_BARRAS_VERSION"]
    mayor, menor, parche = map(int, codigo_barras.__version__.split("."))
    assert codigo_barras.VERSION_NUMERO == mayor * 10000 + menor * 100 + parche


PUBLICOS = sorted(n for n in dir(codigo_barras) if not n.startswith("_"))


def test_ayuda_en_castellano():
    """Every call and class has its words, and help() shows each call with its arguments."""
    ayuda = pydoc.render_doc(codigo_barras, renderer=pydoc.plaintext)
    assert "Codigos de barras dos de cinco" in ayuda
    for nombre in PUBLICOS:
        objeto = getattr(codigo_barras, nombre)
        if callable(objeto):
            assert objeto.__doc__ and objeto.__doc__.strip(), nombre
            assert re.search(r"\b%s\b" % nombre, ayuda), nombre
        if inspect.isbuiltin(objeto):
            firma = inspect.signature(objeto)
            assert nombre + str(firma) in ayuda, nombre


def test_tipos_del_modulo():
    """The type hints name what the module has, and nothing else; py.typed is beside them."""
    paquete = pathlib.Path(codigo_barras.__file__).parent
    assert (paquete / "py.typed").exists()
    arbol = ast.parse((paquete / "__init__.pyi").read_text())
    nombres = set()
    for nodo in arbol.body:
        if isinstance(nodo, (ast.FunctionDef, ast.ClassDef)):
            nombres.add(nodo.name)
        elif isinstance(nodo, ast.AnnAssign):
            nombres.add(nodo.target.id)
    publicos = {n for n in nombres if not n.startswith("_")}
    assert publicos | {"__version__"} == set(PUBLICOS) | {"__version__"}
    for nodo in arbol.body:
        if isinstance(nodo, ast.FunctionDef):
            parametros = [a.arg for a in nodo.args.posonlyargs + nodo.args.args +
                          nodo.args.kwonlyargs]
            real = list(inspect.signature(getattr(codigo_barras, nodo.name)).parameters)
            assert parametros == real, nodo.name
