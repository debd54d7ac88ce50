"""Bad arguments and the exception each raises: the library's errors as the module's classes,
with the library's code, its identifier and the Spanish message the program also writes;
the system's as OSError with errno and the path; and Python's own TypeError and ValueError
for arguments of the wrong kind."""

import errno
import io
import os
import pickle
import re
import struct
import zlib

import pytest

import codigo_barras as cb
from conftest import RAIZ, programa

np = pytest.importorskip("numpy")


def codigos_de_error():
    """The library's error codes by identifier, as its header numbers them."""
    with open(os.path.join(RAIZ, "include", "codigo_barras", "codigo_barras.h")) as f:
        cabecera = f.read()
    enumeracion = re.search(r"typedef enum cb_error \{(.*?)\} cb_error;", cabecera, re.S).group(1)
    # Comments may name other constants at the start of a line.
    enumeracion = re.sub(r"/\*.*?\*/", "", enumeracion, flags=re.S)
    nombres = re.findall(r"^\s*(CB_[A-Z_]+)", enumeracion, re.M)
    return {nombre: numero for numero, nombre in enumerate(nombres)}


CODIGOS = codigos_de_error()


def trozo_png(tipo, datos):
    return (struct.pack(">I", len(datos)) + tipo + datos +
            struct.pack(">I", zlib.crc32(tipo + datos)))


def png(ancho, alto):
    """A grey PNG of any size as its header says, with the start of its pixels."""
    return (b"\x89PNG\r\n\x1a\n" +
            trozo_png(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 0, 0, 0, 0)) +
            trozo_png(b"IDAT", zlib.compress(bytes(1000))))


@pytest.fixture(scope="module")
def ficheros(tmp_path_factory):
    """Files for the rows that read or write one: (kind) -> path."""
    directorio = tmp_path_factory.mktemp("errores")
    etiqueta = cb.dibuja("12345", etiqueta=True, ppp=150)
    contenidos = {
        "texto": b"hola\n",
        "cortada": etiqueta[:len(etiqueta) // 2],
        "enorme": png(20000, 20000),
        "lado": png(2000000, 1),
    }
    rutas = {"no existe": directorio / "no_existe.png",
             "sin directorio": directorio / "no" / "dibujo.png",
             "svg": directorio / "dibujo.svg"}
    for nombre, contenido in contenidos.items():
        rutas[nombre] = directorio / (nombre + ".dat")
        rutas[nombre].write_bytes(contenido)
    blanca = directorio / "blanca.pgm"
    blanca.write_bytes(b"P5 60 40 255\n" + b"\xff" * 2400)
    rutas["blanca"] = blanca
    return rutas


# Each row: a name, the call (given the files), the class, the library's identifier, and the
# program's arguments whose message holds the same words (or None, where the program words
# it its own way).
ERRORES = [
    ("sin cifras", lambda f: cb.codifica(""), cb.ErrorCifras, "CB_ERROR_SIN_CIFRAS", None),
    ("una letra", lambda f: cb.codifica("12a45"), cb.ErrorCifras, "CB_ERROR_NO_SON_CIFRAS",
     ["--cifras", "12a45"]),
    ("un cero en medio", lambda f: cb.codifica("12\x0045"), cb.ErrorCifras,
     "CB_ERROR_NO_SON_CIFRAS", None),
    ("18 cifras", lambda f: cb.codifica("1" * 18), cb.ErrorCifras, "CB_ERROR_DEMASIADAS_CIFRAS",
     None),
    ("control de una letra", lambda f: cb.digito_de_control("x"), cb.ErrorCifras,
     "CB_ERROR_NO_SON_CIFRAS", None),
    ("dibujo de letras", lambda f: cb.dibuja("12a"), cb.ErrorCifras, "CB_ERROR_NO_SON_CIFRAS",
     None),
    ("barras cortas", lambda f: cb.decodifica("20000 11000"), cb.ErrorBarras, "CB_ERROR_BARRAS",
     None),
    ("barras con otra letra",
     lambda f: cb.decodifica("20000 1100x 10100 01100 10010 01010 01100 20000"), cb.ErrorBarras,
     "CB_ERROR_BARRAS", None),
    ("un delimitador en medio",
     lambda f: cb.decodifica("20000 11000 20000 01100 10010 01010 01100 20000"), cb.ErrorBarras,
     "CB_ERROR_BARRAS", None),
    ("opcion ppp de 10", lambda f: cb.dibuja("12345", etiqueta=True, ppp=10), cb.ErrorArgumento,
     "CB_ERROR_ARGUMENTO", None),
    ("ppp que no cabe en un int", lambda f: cb.dibuja("12345", etiqueta=True, ppp=2 ** 70),
     cb.ErrorArgumento, "CB_ERROR_ARGUMENTO", None),
    ("modulo negativo", lambda f: cb.dibuja("12345", etiqueta=True, modulo_mm=-1),
     cb.ErrorArgumento, "CB_ERROR_ARGUMENTO", None),
    ("alto de 1e18", lambda f: cb.dibuja("12345", etiqueta=True, alto_mm=1e18),
     cb.ErrorArgumento, "CB_ERROR_ARGUMENTO", None),
    ("reduccion mayor que el modulo",
     lambda f: cb.dibuja("12345", etiqueta=True, reduccion_mm=0.5), cb.ErrorArgumento,
     "CB_ERROR_ARGUMENTO", None),
    ("SVG pedido como PNG", lambda f: cb.dibuja("12345", f["svg"], formato="png"),
     cb.ErrorArgumento, "CB_ERROR_ARGUMENTO", None),
    ("copias en PNG", lambda f: cb.dibuja("12345", etiqueta=True, copias=2, formato="png"),
     cb.ErrorArgumento, "CB_ERROR_ARGUMENTO", None),
    ("elementos que no son un codigo", lambda f: cb.dibuja([2, 0, 0, 0, 7]), cb.ErrorArgumento,
     "CB_ERROR_ARGUMENTO", None),
    ("etiqueta PNG demasiado grande",
     lambda f: cb.dibuja("12345678901234567", etiqueta=True, modulo_mm=10, ppp=4800),
     cb.ErrorArgumento, "CB_ERROR_DEMASIADO_GRANDE", None),
    ("no es una imagen", lambda f: cb.lee(f["texto"]), cb.ErrorImagen, "CB_ERROR_NO_ES_IMAGEN",
     ["--leer", "texto"]),
    ("bytes que no son una imagen", lambda f: cb.lee(b"hola\n"), cb.ErrorImagen,
     "CB_ERROR_NO_ES_IMAGEN", None),
    ("imagen cortada", lambda f: cb.lee(f["cortada"]), cb.ErrorImagen, "CB_ERROR_IMAGEN_CORTADA",
     None),
    ("imagen cortada en memoria", lambda f: cb.lee(f["cortada"].read_bytes()), cb.ErrorImagen,
     "CB_ERROR_IMAGEN_CORTADA", None),
    ("imagen de 400 megapixeles", lambda f: cb.lee(f["enorme"]), cb.ErrorImagen,
     "CB_ERROR_IMAGEN_ENORME", None),
    ("PNG de dos millones de pixeles de ancho", lambda f: cb.lee(f["lado"]), cb.ErrorImagen,
     "CB_ERROR_LADO_EXCESIVO", None),
    ("imagen sin codigo", lambda f: cb.lee(f["blanca"]), cb.ErrorSinCodigo,
     "CB_ERROR_SIN_CODIGO", ["--leer", "blanca"]),
    ("pixeles sin codigo", lambda f: cb.lee(np.full((40, 60), 255, np.uint8)), cb.ErrorSinCodigo,
     "CB_ERROR_SIN_CODIGO", None),
    ("leer lo que no existe", lambda f: cb.lee(f["no existe"]), cb.ErrorSistema,
     "CB_ERROR_SISTEMA", None),
    ("dibujar donde no hay directorio", lambda f: cb.dibuja("1", f["sin directorio"]),
     cb.ErrorSistema, "CB_ERROR_SISTEMA", None),
]


@pytest.mark.parametrize("nombre, llamada, clase, identificador, argumentos", ERRORES,
                         ids=[fila[0] for fila in ERRORES])
def test_errores_de_la_biblioteca(ficheros, nombre, llamada, clase, identificador, argumentos):
    with pytest.raises(clase) as error:
        llamada(ficheros)
    excepcion = error.value
    assert type(excepcion) is clase
    assert isinstance(excepcion, cb.Error)
    assert (excepcion.nombre, excepcion.codigo) == (identificador, CODIGOS[identificador])
    assert excepcion.mensaje and excepcion.mensaje.isascii()
    if not isinstance(excepcion, OSError):
        assert str(excepcion) == excepcion.mensaje
    # As a worker of a cluster sends it back: the same class, words and attributes.
    copia = pickle.loads(pickle.dumps(excepcion))
    assert (type(copia), str(copia), copia.__dict__) == (clase, str(excepcion),
                                                        excepcion.__dict__)
    if argumentos:
        dados = [str(ficheros[a]) if a in ficheros else a for a in argumentos]
        proceso = programa(*dados)
        assert proceso.returncode == 1
        assert excepcion.mensaje in proceso.stderr


def test_errores_del_sistema(ficheros):
    """OSError's errno, strerror and filename: the path as given."""
    for llamada, ruta in [(lambda r: cb.lee(r), ficheros["no existe"]),
                          (lambda r: cb.lee_todos(str(r)), str(ficheros["no existe"])),
                          (lambda r: cb.dibuja("1", r), ficheros["sin directorio"])]:
        with pytest.raises(OSError) as error:
            llamada(ruta)
        assert isinstance(error.value, cb.ErrorSistema)
        assert error.value.errno == errno.ENOENT
        assert error.value.filename == ruta and error.value.fichero == ruta
        assert error.value.strerror.startswith("error del sistema: ")


def test_barras_que_dicen_su_grupo():
    """A group that is no digit's, or a wrong check digit: which group, from the start
    delimiter's 0."""
    buenas = cb.codifica("12345").barras.split()
    for indice, grupo, identificador in [(3, "11100", "CB_ERROR_GRUPO"),
                                         (1, "00000", "CB_ERROR_GRUPO"),
                                         (6, "10100", "CB_ERROR_CONTROL")]:
        barras = buenas.copy()
        barras[indice] = grupo
        with pytest.raises(cb.ErrorBarras) as error:
            cb.decodifica(" ".join(barras))
        assert (error.value.nombre, error.value.grupo) == (identificador, indice)


def test_lee_todos_sin_codigo_es_una_lista_vacia(ficheros):
    assert cb.lee_todos(ficheros["blanca"]) == []
    assert cb.lee_todos(np.full((40, 60), 255, np.uint8)) == []


def test_el_escritor_que_falla_da_su_excepcion(tmp_path):
    class Lleno(io.RawIOBase):
        def writable(self):
            return True

        def write(self, datos):
            raise OSError(errno.ENOSPC, "sin sitio")

    with pytest.raises(OSError) as error:
        cb.dibuja("12345", Lleno())
    assert error.value.errno == errno.ENOSPC and not isinstance(error.value, cb.Error)


@pytest.mark.skipif(os.geteuid() != 0, reason="another user's file needs root to be made")
def test_fichero_ajeno_en_directorio_pegajoso(tmp_path):
    """Another user's file in a sticky directory that everyone may write: refused as the
    kernel refuses it, a PermissionError, and the file stays as it was."""
    pegajoso = tmp_path / "compartido"
    pegajoso.mkdir()
    pegajoso.chmod(0o1777)
    ajeno = pegajoso / "ajeno.png"
    ajeno.write_bytes(b"de otro")
    os.chown(ajeno, 65534, 65534)
    with pytest.raises(cb.ErrorFicheroAjeno) as error:
        cb.dibuja("12345", ajeno)
    assert isinstance(error.value, PermissionError) and isinstance(error.value, cb.ErrorSistema)
    assert (error.value.errno, error.value.nombre) == (errno.EACCES, "CB_ERROR_FICHERO_AJENO")
    assert ajeno.read_bytes() == b"de otro"


# Arguments of the wrong kind or shape, which never reach the library: Python's errors.
MAL_DADOS = [
    ("cifras en un int", lambda: cb.codifica(12345), TypeError),
    ("cifras en bytes", lambda: cb.codifica(b"12345"), TypeError),
    ("barras None", lambda: cb.decodifica(None), TypeError),
    ("formato gif", lambda: cb.dibuja("1", formato="gif"), ValueError),
    ("opcion que no existe", lambda: cb.dibuja("1", colores=2), TypeError),
    ("ppp con decimales", lambda: cb.dibuja("1", ppp=300.0), TypeError),
    ("dos margenes", lambda: cb.dibuja("1", margen_mm=(1, 2)), ValueError),
    ("destino que no es nada", lambda: cb.dibuja("1", 42), TypeError),
    ("destino dos veces", lambda: cb.dibuja("1", None, destino=None), TypeError),
    ("codigo que no es nada", lambda: cb.dibuja(3.5), TypeError),
    ("fuente que no es nada", lambda: cb.lee(42), TypeError),
    ("pixeles de coma flotante", lambda: cb.lee(np.zeros((10, 10), np.float32)), TypeError),
    ("pixeles en color", lambda: cb.lee(np.zeros((10, 10, 3), np.uint8)), TypeError),
    ("pixeles que faltan", lambda: cb.lee(b"\xff" * 99, ancho=10, alto=10), ValueError),
    ("ancho sin alto", lambda: cb.lee(b"\xff" * 100, ancho=10), TypeError),
    ("paso menor que el ancho", lambda: cb.lee(b"\xff" * 100, ancho=10, alto=10, paso=5),
     ValueError),
    ("ancho negativo", lambda: cb.lee(b"\xff" * 100, ancho=-1, alto=10), ValueError),
    ("ancho que contradice la forma", lambda: cb.lee(np.zeros((10, 10), np.uint8), ancho=5),
     ValueError),
    ("ruta con ancho", lambda: cb.lee("x.png", ancho=10, alto=10), TypeError),
    ("fichero de texto", lambda: cb.lee(io.StringIO("texto")), TypeError),
    ("modo que no existe", lambda: cb.lee(b"", modo="rapido"), ValueError),
]


@pytest.mark.parametrize("nombre, llamada, clase", MAL_DADOS, ids=[f[0] for f in MAL_DADOS])
def test_argumentos_mal_dados(nombre, llamada, clase):
    with pytest.raises(clase) as error:
        llamada()
    assert not isinstance(error.value, cb.Error)
