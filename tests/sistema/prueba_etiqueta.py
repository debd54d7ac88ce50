"""Labels (--etiqueta, --modulo, --alto, --ppp) and the one-bit PNG files, run for real with
no display: the label's geometry measured from its PNG (quiet zones, every bar and space a
whole number of narrow widths, the bars' height, the digits under their groups, the
resolution recorded), the sizes that SVG and PDF state, the options' errors, the window's
picture written as one-bit grey with the same pixels as the 8-bit grey files kept in
datos/, and the label picture of the README kept true."""

import os
import re
import struct
import subprocess
import tempfile
import unittest

from apoyo import captura
from apoyo import comun
from apoyo.geometria import ANCHO_ELEMENTO, ANCHO_SEPARADOR, NEGRO_EN_GRUPO, ELEMENTOS_POR_GRUPO

DATOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "datos")
FOTO_DOCS = os.path.join(comun.RAIZ, "docs", "etiqueta_12345.png")
# How docs/haz_etiqueta.sh makes it.
ARGUMENTOS_FOTO_DOCS = ["--cifras", "12345", "--etiqueta"]

SALIDA_VALOR_MALO = 1
SALIDA_USO = 2
MM_POR_PULGADA = 25.4
PUNTOS_POR_MM = 72 / MM_POR_PULGADA
ZONA_QUIETA = 10  # narrow widths, at least, on each side
DIECISIETE = "12345678901234567"
# A digit's advance in narrow widths: the digits are 6 narrow widths high, DejaVu Sans's
# digits 0.729 of its em, their advance 0.636 of it.
AVANCE_CIFRA = 6 / 0.729 * 0.636
# A code with a group that is no digit: drawn, with no digit under it.
BARRAS_RARAS = "20000" "00000" "11000" "11111" "20000"


def ejecuta(*args, cwd=None):
    return comun.ejecuta(*args, tiempo=30, cwd=cwd)


def trozos_png(datos):
    """The chunks of a PNG file as {type: data} (the first of each type)."""
    assert datos[:8] == b"\x89PNG\r\n\x1a\n", datos[:8]
    trozos = {}
    k = 8
    while k < len(datos):
        largo, tipo = struct.unpack(">I4s", datos[k:k + 8])
        trozos.setdefault(tipo.decode(), datos[k + 8:k + 8 + largo])
        k += 12 + largo
    return trozos


def cabecera_png(datos):
    """(width, height, bit depth, colour type) from IHDR."""
    return struct.unpack(">IIBB", trozos_png(datos)["IHDR"][:10])


def grises(ruta):
    """The pixels of a picture as 8-bit grey, one byte a pixel, by ImageMagick."""
    return subprocess.run([captura.CONVERT, ruta, "-depth", "8", "gray:-"], check=True,
                          capture_output=True, timeout=30).stdout


def grupos_de(args):
    barras = args[1] if args[0] == "--barras" else "".join(comun.codigo_de(args[1]))
    return [barras[k:k + ELEMENTOS_POR_GRUPO] for k in range(0, len(barras), ELEMENTOS_POR_GRUPO)]


def tramos_esperados(grupos):
    """The runs along a row through the bars, as (black, narrow widths), from the first
    bar to the last: group by group a separator, then the elements."""
    tramos = []
    estrecho = ANCHO_ELEMENTO[0]
    for g, grupo in enumerate(grupos):
        piezas = [] if g == 0 else [(False, ANCHO_SEPARADOR / estrecho)]
        piezas += [(NEGRO_EN_GRUPO[k], ANCHO_ELEMENTO[int(e)] / estrecho)
                   for k, e in enumerate(grupo)]
        for negro, modulos in piezas:
            if tramos and tramos[-1][0] == negro:
                tramos[-1] = (negro, tramos[-1][1] + modulos)
            else:
                tramos.append((negro, modulos))
    return tramos


def tramos_de_fila(imagen, y):
    negro = imagen.mapa_negro()[y * imagen.ancho:(y + 1) * imagen.ancho]
    tramos = []
    for x in range(imagen.ancho):
        if tramos and tramos[-1][0] == bool(negro[x]):
            tramos[-1][1] += 1
        else:
            tramos.append([bool(negro[x]), 1])
    return [tuple(t) for t in tramos]


def pixeles(mm, ppp):
    return max(1, round(mm * ppp / MM_POR_PULGADA))


class PruebaEtiqueta(unittest.TestCase):
    def setUp(self):
        directorio = tempfile.TemporaryDirectory(prefix="etiqueta-")
        self.addCleanup(directorio.cleanup)
        self.dir = directorio.name

    def escribe(self, *args):
        estado, out, err = ejecuta(*args)
        self.assertEqual(estado, 0, err)
        self.assertIsNone(comun.informe_sanitizer(err))
        return out

    def test_geometria_del_png(self):
        casos = [
            # conversion, --modulo, --alto, --ppp (None: the default 0.33, 15, 300)
            (["--cifras", "12345"], None, None, None),
            (["--cifras", DIECISIETE], "0.17", "5", None),
            (["--barras", BARRAS_RARAS], "0.5", "20", "150"),
            (["--cifras", "0"], "0.1", "2.5", "600"),
            # Rounded to nothing: one pixel.
            (["--cifras", "7"], "0.05", "1", "50"),
        ]
        for args, modulo, alto, ppp in casos:
            with self.subTest(args=args, modulo=modulo, alto=alto, ppp=ppp):
                ruta = os.path.join(self.dir, "e.png")
                medidas = []
                for nombre, valor in (("--modulo", modulo), ("--alto", alto), ("--ppp", ppp)):
                    if valor is not None:
                        medidas += [nombre, valor]
                self.escribe(*args, "--etiqueta", "--png", ruta, *medidas)
                resolucion = int(ppp or 300)
                m = pixeles(float(modulo or 0.33), resolucion)
                alto_barras = pixeles(float(alto or 15), resolucion)
                with open(ruta, "rb") as f:
                    datos = f.read()
                ancho, alto_png, bits, color = cabecera_png(datos)
                self.assertEqual((bits, color), (1, 0))
                metros = round(resolucion / MM_POR_PULGADA * 1000)
                self.assertEqual(trozos_png(datos)["pHYs"], struct.pack(">IIB", metros, metros, 1))
                self.assertMedidas(captura.lee_png(ruta), grupos_de(args), m, alto_barras)

    def assertMedidas(self, imagen, grupos, m, alto_barras):
        self.assertLessEqual(imagen.colores(), {captura.NEGRO, captura.BLANCO})
        # The first bar: the leftmost black column, its run the bars' height.
        x0 = next(x for x in range(imagen.ancho) if imagen.tramos_negros_columna(x))
        (arriba, abajo), = imagen.tramos_negros_columna(x0)
        self.assertEqual(abajo - arriba + 1, alto_barras)
        self.assertGreater(arriba, 0)
        # Along a row through the bars, white, the runs of the code, white.
        tramos = tramos_de_fila(imagen, (arriba + abajo) // 2)
        (blanco_izq, izq), *codigo, (blanco_der, der) = tramos
        self.assertFalse(blanco_izq or blanco_der)
        self.assertEqual(izq, der)
        self.assertGreaterEqual(izq, ZONA_QUIETA * m)
        self.assertEqual(codigo, [(negro, modulos * m) for negro, modulos
                                  in tramos_esperados(grupos)])
        # Nothing but the bars above their foot, and under it one digit a group between the
        # delimiters, under its group's elements, none for a group that is no digit; the
        # check digit set apart, one digit's width further right.
        self.assertTrue(imagen.todo_blanco(0, 0, imagen.ancho, arriba))
        self.assertTrue(imagen.todo_blanco(0, 0, izq, imagen.alto))
        self.assertTrue(imagen.todo_blanco(imagen.ancho - der, 0, imagen.ancho, imagen.alto))
        negro = imagen.mapa_negro()
        columnas = [any(negro[y * imagen.ancho + x] for y in range(abajo + 1, imagen.alto))
                    for x in range(imagen.ancho)]
        cifras = captura.tramos(columnas)
        centros = []
        x = izq
        for g, grupo in enumerate(grupos):
            if g > 0:
                x += ANCHO_SEPARADOR / ANCHO_ELEMENTO[0] * m
            ancho = sum(ANCHO_ELEMENTO[int(e)] for e in grupo) / ANCHO_ELEMENTO[0] * m
            aparte = AVANCE_CIFRA * m if g == len(grupos) - 2 else 0
            if 0 < g < len(grupos) - 1 and grupo in comun.PATRONES:
                centros.append(x + ancho / 2 + aparte)
            x += ancho
        self.assertEqual(len(cifras), len(centros), cifras)
        for (primera, ultima), centro in zip(cifras, centros):
            self.assertAlmostEqual((primera + ultima + 1) / 2, centro, delta=max(1.5, m))

    def test_tamano_de_svg_y_pdf(self):
        """SVG and PDF state the label's size in millimetres and points, the narrow width
        as given, not rounded; the PDF page is the label."""
        for args, modulo, alto in [(["--cifras", "12345"], 0.33, 15),
                                   (["--cifras", DIECISIETE], 0.05, 1),
                                   (["--barras", BARRAS_RARAS], 1.25, 40)]:
            with self.subTest(args=args, modulo=modulo, alto=alto):
                svg, pdf = os.path.join(self.dir, "e.svg"), os.path.join(self.dir, "e.pdf")
                self.escribe(*args, "--etiqueta", "--modulo", str(modulo), "--alto", str(alto),
                             "--svg", svg, "--pdf", pdf)
                # Read from the PNG drawn at a whole number of pixels a narrow width.
                png = os.path.join(self.dir, "e.png")
                self.escribe(*args, "--etiqueta", "--modulo", "0.254", "--alto", "2.54",
                             "--ppp", "100", "--png", png)
                with open(png, "rb") as f:
                    ancho_px, alto_px, _, _ = cabecera_png(f.read())
                modulos_ancho, modulos_alto = ancho_px, alto_px - 10
                ancho_mm, alto_mm = modulos_ancho * modulo, alto + modulos_alto * modulo
                with open(svg, "rb") as f:
                    raiz = re.search(rb"<svg[^>]*>", f.read()).group(0)
                medidas = re.search(rb' width="([0-9.]+)mm" height="([0-9.]+)mm"', raiz)
                self.assertIsNotNone(medidas, raiz)
                self.assertAlmostEqual(float(medidas.group(1)), ancho_mm, delta=0.01)
                self.assertAlmostEqual(float(medidas.group(2)), alto_mm, delta=0.01)
                info = subprocess.run(["pdfinfo", pdf], capture_output=True, check=True,
                                      timeout=30).stdout
                puntos = re.search(rb"Page size: +([0-9.]+) x ([0-9.]+) pts", info)
                self.assertAlmostEqual(float(puntos.group(1)), ancho_mm * PUNTOS_POR_MM, delta=0.01)
                self.assertAlmostEqual(float(puntos.group(2)), alto_mm * PUNTOS_POR_MM, delta=0.01)

    def test_errores_de_las_opciones(self):
        """A measure out of range or not a plain number: status 1; a measure without
        --etiqueta, or --etiqueta without a picture: status 2; nothing written either way."""
        malos = [
            (["--modulo", "0.04"], b"'--modulo' necesita milimetros de 0.05 a 10, no '0.04'"),
            (["--modulo", "10.01"], b"no '10.01'"),
            (["--modulo", "abc"], b"no 'abc'"),
            (["--modulo="], b"no ''"),
            (["--modulo=-1"], b"no '-1'"),
            (["--modulo", "1e-1"], b"no '1e-1'"),
            (["--modulo", " 1"], b"no ' 1'"),
            (["--modulo", "0,3,3"], b"no '0,3,3'"),
            (["--modulo", "1.2.3"], b"no '1.2.3'"),
            (["--modulo", "1,2.3"], b"no '1,2.3'"),
            (["--modulo", "."], b"no '.'"),
            (["--modulo", "inf"], b"no 'inf'"),
            (["--modulo", "nan"], b"no 'nan'"),
            (["--modulo", "1\x1b"], b"no '1\\033'"),
            (["--alto", "0.99"], b"'--alto' necesita milimetros de 1 a 500, no '0.99'"),
            (["--alto", "501"], b"no '501'"),
            (["--ppp", "49"], b"'--ppp' necesita pixeles por pulgada, un numero entero de 50 a "
                              b"4800, no '49'"),
            (["--ppp", "4801"], b"no '4801'"),
            (["--ppp", "300.0"], b"no '300.0'"),
            (["--ppp", "3e2"], b"no '3e2'"),
            (["--ppp", "99999999999999999999"], b"no '99999999999999999999'"),
            # Too many pixels for memory: refused before any picture is written.
            (["--modulo", "10", "--ppp", "4800"], b"la etiqueta PNG tendria"),
            (["--modulo", "2", "--alto", "500", "--ppp", "1000"], b"la etiqueta PNG tendria"),
        ]
        uso = [
            (["--cifras", "1", "--modulo", "1", "--svg", "e.svg"],
             b"'--modulo' solo vale con '--etiqueta'"),
            (["--cifras", "1", "--alto=1", "--png", "e.png"], b"'--alto' solo vale con"),
            (["--cifras", "1", "--ppp", "x", "--png", "e.png"], b"'--ppp' solo vale con"),
            (["--cifras", "1", "--etiqueta"], b"'--etiqueta' necesita una imagen"),
            (["--cifras", "1", "--etiqueta=si", "--png", "e.png"], b"'--etiqueta' no lleva valor"),
            (["--cifras", "1", "--etiqueta", "--png", "e.png", "--modulo"],
             b"'--modulo' necesita un valor"),
            (["--cifras", "1", "--etiqueta", "--etiqueta", "--png", "e.png"],
             b"'--etiqueta' aparece mas de una vez"),
            (["--etiqueta", "--png", "e.png"], b"necesitan"),
        ]
        casos = [(["--cifras", DIECISIETE, "--etiqueta", "--png", "e.png", "--svg", "e.svg",
                   *args], SALIDA_VALOR_MALO, motivo) for args, motivo in malos]
        casos += [(args, SALIDA_USO, motivo) for args, motivo in uso]
        for args, esperado, motivo in casos:
            with self.subTest(args=args):
                estado, out, err = ejecuta(*args, cwd=self.dir)
                self.assertEqual((estado, out), (esperado, b""), err)
                self.assertTrue(err.startswith(b"codigo_barras: "), err)
                self.assertIn(motivo, err)
                self.assertEqual(os.listdir(self.dir), [])

    def test_extremos_aceptados(self):
        """The ends of each range are taken; the size limit is the PNG's alone. A narrow
        width rounded far from the one asked for is only warned of."""
        casos = [
            ["--modulo", "0.05", "--alto", "1", "--ppp", "50", "--png", "e.png"],
            ["--modulo", "0.05", "--alto", "100", "--ppp", "4800", "--png", "e.png"],
            ["--modulo", "10", "--alto", "500", "--svg", "e.svg", "--pdf", "e.pdf"],
            ["--modulo", "10", "--ppp", "4800", "--svg", "e.svg"],
            ["--modulo", ".5", "--alto", "7.", "--pdf", "e.pdf"],
        ]
        for args in casos:
            with self.subTest(args=args):
                estado, out, err = ejecuta("--cifras", DIECISIETE, "--etiqueta", *args,
                                           cwd=self.dir)
                self.assertEqual(estado, 0, err)
                for linea in err.splitlines():
                    self.assertTrue(linea.startswith(b"codigo_barras: aviso: "), err)
                self.assertEqual(out.splitlines()[-1], b"%s - 3" % DIECISIETE.encode())

    def test_pdf_y_svg_en_los_puntos_de_la_impresora(self):
        """With --ppp, PDF and SVG rendered at that resolution without anti-aliasing: every
        narrow bar and space the same whole number of dots, as the PNG draws them, and the
        code reads back."""
        casos = [("203", "0.33"), ("203", "0,5"), ("300", "0.25"), ("600", "0.19")]
        for ppp, modulo in casos:
            for formato in ("pdf", "svg"):
                with self.subTest(ppp=ppp, modulo=modulo, formato=formato):
                    ruta = os.path.join(self.dir, "e." + formato)
                    self.escribe("--cifras", "12345", "--etiqueta", "--ppp", ppp, "--modulo",
                                 modulo, "--" + formato, ruta)
                    png = os.path.join(self.dir, "r.png")
                    if formato == "pdf":
                        subprocess.run(["pdftoppm", "-r", ppp, "-aa", "no", "-aaVector", "no",
                                        "-png", "-singlefile", ruta, png[:-4]], check=True,
                                       timeout=30)
                    else:
                        # The picture is a whole number of pixels, the drawing not always:
                        # what it leaves is transparent.
                        subprocess.run(["rsvg-convert", "--dpi-x", ppp, "--dpi-y", ppp,
                                        "-b", "white", "-o", png, ruta], check=True, timeout=30)
                    imagen = captura.lee_png(png)
                    m = pixeles(float(modulo.replace(",", ".")), int(ppp))
                    x0 = next(x for x in range(imagen.ancho) if imagen.tramos_negros_columna(x))
                    (arriba, abajo), = imagen.tramos_negros_columna(x0)
                    _, *codigo, _ = tramos_de_fila(imagen, (arriba + abajo) // 2)
                    self.assertEqual(codigo, [(negro, modulos * m) for negro, modulos
                                              in tramos_esperados(grupos_de(["--cifras",
                                                                             "12345"]))])
                    estado, out, err = ejecuta("--leer", png)
                    self.assertEqual((estado, out), (0, b"1 2 3 4 5 3\n"), err)

    def test_aviso_del_modulo(self):
        """A narrow width that whole dots move by more than 5 %, or that is one dot: a
        warning on the error stream that names the width used, and status 0."""
        casos = [
            # --modulo, --ppp, the picture, what the warning says (None: no warning)
            ("0.33", "203", "--png", b"0,375 mm"),
            ("0,33", "203", "--pdf", b"0,375 mm"),
            ("0.33", "203", "--svg", b"0,375 mm"),
            ("0.18", "203", "--png", b"0,125 mm"),
            ("0.05", "50", "--png", b"0,508 mm"),
            ("0.0847", "300", "--png", b"0,085 mm"),
            ("0.33", None, "--png", None),
            ("0.37", "203", "--png", None),
            ("0.33", None, "--pdf", None),
        ]
        for modulo, ppp, imagen, aviso in casos:
            with self.subTest(modulo=modulo, ppp=ppp, imagen=imagen):
                resolucion = ["--ppp", ppp] if ppp else []
                estado, out, err = ejecuta("--cifras", "12345", "--etiqueta", "--modulo", modulo,
                                           *resolucion, imagen, os.path.join(self.dir, "e"))
                self.assertEqual(estado, 0, err)
                self.assertEqual(out.splitlines()[-1], b"12345 - 3")
                if aviso is None:
                    self.assertEqual(err, b"")
                    continue
                linea, = err.splitlines()
                self.assertTrue(linea.startswith(b"codigo_barras: aviso: "), linea)
                self.assertIn(aviso, linea)
                puntos = pixeles(float(modulo.replace(",", ".")), int(ppp))
                self.assertEqual(b"puede no leerse" in linea, puntos < 2, linea)

    def test_reduccion_de_tinta(self):
        """--reduccion: every bar narrower and every space between bars wider by the same
        whole number of pixels; the label's size stays. What leaves no bar is refused."""
        for reduccion, quitados in (("0.085", 1), ("0,17", 2), ("0.1", 1)):
            with self.subTest(reduccion=reduccion):
                ruta = os.path.join(self.dir, "r.png")
                self.escribe("--cifras", "12345", "--etiqueta", "--modulo", "0.338",
                             "--reduccion", reduccion, "--png", ruta)
                m = pixeles(0.338, 300)
                imagen = captura.lee_png(ruta)
                x0 = next(x for x in range(imagen.ancho) if imagen.tramos_negros_columna(x))
                (arriba, abajo), = imagen.tramos_negros_columna(x0)
                (_, izq), *codigo, (_, der) = tramos_de_fila(imagen, (arriba + abajo) // 2)
                self.assertEqual(der - izq, quitados)
                self.assertEqual(codigo, [(negro, modulos * m + (-quitados if negro else quitados))
                                          for negro, modulos
                                          in tramos_esperados(grupos_de(["--cifras", "12345"]))])
                self.assertEqual(imagen.ancho, 87 * m)
        os.remove(ruta)
        for args in (["--reduccion", "0.34", "--png", "e.png"],
                     ["--reduccion", "0.33", "--svg", "e.svg"],
                     ["--reduccion", "0.37", "--ppp", "203", "--pdf", "e.pdf"]):
            with self.subTest(args=args):
                estado, out, err = ejecuta("--cifras", "12345", "--etiqueta", *args,
                                           cwd=self.dir)
                self.assertEqual((estado, out), (SALIDA_VALOR_MALO, b""), err)
                self.assertIn(b"'--reduccion' de ", err)
                self.assertEqual(os.listdir(self.dir), [])

    def test_sin_texto(self):
        """--sin-texto: the bars alone, and the label shorter by the digits and their gap."""
        for args in (["--cifras", "12345"], ["--barras", BARRAS_RARAS]):
            with self.subTest(args=args):
                ruta = os.path.join(self.dir, "e.png")
                self.escribe(*args, "--etiqueta", "--sin-texto", "--png", ruta)
                m, alto_barras = pixeles(0.33, 300), pixeles(15, 300)
                imagen = captura.lee_png(ruta)
                self.assertEqual(imagen.alto, alto_barras + 8 * m)
                x0 = next(x for x in range(imagen.ancho) if imagen.tramos_negros_columna(x))
                (arriba, abajo), = imagen.tramos_negros_columna(x0)
                self.assertEqual((arriba, abajo), (4 * m, 4 * m + alto_barras - 1))
                self.assertTrue(imagen.todo_blanco(0, abajo + 1, imagen.ancho, imagen.alto))
        pdf = os.path.join(self.dir, "e.pdf")
        self.escribe("--cifras", "12345", "--etiqueta", "--sin-texto", "--pdf", pdf)
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, check=True,
                              timeout=30).stdout
        alto = float(re.search(rb"Page size: +[0-9.]+ x ([0-9.]+) pts", info).group(1))
        self.assertAlmostEqual(alto, (15 + 8 * 0.33) * PUNTOS_POR_MM, delta=0.01)

    def test_coma_decimal(self):
        """A decimal comma is a decimal point, in every measure."""
        ficheros = []
        for modulo, alto, reduccion in (("0,25", "12,5", "0,085"), ("0.25", "12.5", "0.085")):
            ruta = os.path.join(self.dir, "%s.png" % modulo)
            self.escribe("--cifras", "12345", "--etiqueta", "--modulo", modulo, "--alto", alto,
                         "--reduccion", reduccion, "--png", ruta)
            with open(ruta, "rb") as f:
                ficheros.append(f.read())
        self.assertEqual(ficheros[0], ficheros[1])

    def test_sin_la_letra(self):
        """Without DejaVu Sans, a warning says so once, however many labels; a label
        without digits needs no font."""
        conf = os.path.join(self.dir, "fonts.conf")
        vacio = os.path.join(self.dir, "sin_letras")
        os.mkdir(vacio)
        with open(conf, "w") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                    "<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n"
                    % (vacio, vacio))
        env = comun.entorno(FONTCONFIG_FILE=conf)
        for extra, avisos in (([], 1), (["--sin-texto"], 0)):
            with self.subTest(extra=extra):
                plantilla = os.path.join(self.dir, "e{n}.png")
                estado, out, err = comun.ejecuta("--cifras", "-", "--etiqueta", *extra, "--png",
                                                 plantilla, "--pdf",
                                                 os.path.join(self.dir, "h.pdf"),
                                                 entrada=b"1\n2\n3\n", env=env, tiempo=30)
                self.assertEqual(estado, 0, err)
                self.assertEqual(err.count(b"DejaVu Sans"), avisos, err)
                if avisos:
                    self.assertRegex(err, rb"^codigo_barras: aviso: falta la letra DejaVu Sans")
        estado, _, err = ejecuta("--cifras", "1", "--etiqueta", "--png",
                                 os.path.join(self.dir, "e.png"))
        self.assertEqual((estado, err), (0, b""))

    def test_png_de_la_ventana_en_un_bit(self):
        """The window's picture: one-bit grey, no resolution stated, and the pixels of the
        8-bit grey files it was written as before."""
        casos = [(["--cifras", "0"], "0"), (["--cifras", "12345"], "12345"),
                 (["--cifras", DIECISIETE], DIECISIETE), (["--barras", BARRAS_RARAS], "barras")]
        for args, nombre in casos:
            with self.subTest(args=args):
                ruta = os.path.join(self.dir, "v.png")
                self.escribe(*args, "--png", ruta)
                with open(ruta, "rb") as f:
                    datos = f.read()
                self.assertEqual(cabecera_png(datos)[2:], (1, 0))
                self.assertNotIn("pHYs", trozos_png(datos))
                antes = os.path.join(DATOS, "ventana_gris8_%s.png" % nombre)
                with open(antes, "rb") as f:
                    cabecera_antes = cabecera_png(f.read())
                self.assertEqual(cabecera_antes[2:], (8, 0))
                self.assertEqual(cabecera_png(datos)[:2], cabecera_antes[:2])
                self.assertTrue(grises(ruta) == grises(antes), "the pixels differ")

    def test_foto_de_la_documentacion(self):
        """docs/etiqueta_12345.png is what the program writes now (docs/haz_etiqueta.sh)."""
        ruta = os.path.join(self.dir, "e.png")
        self.escribe(*ARGUMENTOS_FOTO_DOCS, "--png", ruta)
        with open(ruta, "rb") as nueva, open(FOTO_DOCS, "rb") as guardada:
            self.assertTrue(nueva.read() == guardada.read(),
                            "docs/etiqueta_12345.png is out of date: bash docs/haz_etiqueta.sh")


if __name__ == "__main__":
    unittest.main(verbosity=2)
