"""The pictures of --png, --svg and --pdf against the window itself: the program writes its
files and opens its window in the same run on the test X server (Mesa's OpenGL through
freeglut), the window is captured, and ImageMagick counts the pixels where the screenshot
and each picture differ: the PNG as written, the SVG rendered by rsvg-convert, the PDF by
pdftoppm, one point or user unit a pixel. A code too long for the window gives a wider
picture whose left part is the window.

Only one window is open at a time: every run ends before the next one starts."""

import math
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import captura  # noqa: E402
import comun  # noqa: E402

TITULO = "Codigo de barras"
TAM_VENTANA = (800, 500)
COMPARE = "/usr/bin/compare"  # by full path, as captura's convert
MINIMO_IGUALES = 0.999  # of the pixels, between the window and a picture
ESPERA_VENTANA = 30
ESPERA_SALIDA = 5

# Where the code starts and the scale, as the window's projection gives them: x = 0 at the
# centre, half the height over the camera's half field of view at its distance.
INICIO_CODIGO = -11.0
ESCALA = TAM_VENTANA[1] / 2 / (18.0 * math.tan(math.radians(60.0 / 2)))
COLUMNA_INICIO = TAM_VENTANA[0] / 2 + INICIO_CODIGO * ESCALA
ANCHO_ELEMENTO = {"0": 0.25, "1": 0.5, "2": 1.0}
ANCHO_SEPARADOR = 0.25

ENTORNO = comun.entorno(con_pantalla=True, ASAN_OPTIONS=comun.ENTORNO_SANITIZERS[
    "ASAN_OPTIONS"] + ":detect_leaks=0")  # Mesa leaves blocks that LeakSanitizer reports


def ancho_esperado(barras):
    """The window's width, or for a code that runs past its edge, the code's end plus as
    much white as there is before its start."""
    unidades = sum(ANCHO_ELEMENTO[e] for e in barras) + ANCHO_SEPARADOR * (len(barras) // 5)
    fin = COLUMNA_INICIO + unidades * ESCALA
    return TAM_VENTANA[0] if fin <= TAM_VENTANA[0] else round(fin + COLUMNA_INICIO)


def xdotool(*argumentos):
    return subprocess.run(["xdotool", *map(str, argumentos)], capture_output=True, text=True,
                          env=ENTORNO, timeout=10)


def ventanas():
    return [int(v) for v in
            xdotool("search", "--onlyvisible", "--name", "^%s$" % TITULO).stdout.split()]


def ejecuta(orden, *argumentos):
    proceso = subprocess.run([orden, *argumentos], capture_output=True, timeout=60)
    if proceso.returncode != 0:
        raise AssertionError("%s ended with %d: %s" % (orden, proceso.returncode,
                                                       proceso.stderr.decode("latin-1")))
    return proceso


def pixeles_distintos(a, b):
    """How many pixels of two pictures of the same size differ, by ImageMagick."""
    proceso = subprocess.run([COMPARE, "-metric", "AE", a, b, "null:"], capture_output=True,
                             timeout=60)
    if proceso.returncode not in (0, 1):  # 1: the pictures differ
        raise AssertionError("compare: " + proceso.stderr.decode("latin-1"))
    return int(float(proceso.stderr.split()[0]))


def recorta(origen, destino, ancho, alto):
    ejecuta(captura.CONVERT, origen, "-crop", "%dx%d+0+0" % (ancho, alto), "+repage",
            "png:" + destino)


class PruebaImagen(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("DISPLAY"):
            self.fail("DISPLAY is not set: these tests need an X server")
        directorio = tempfile.TemporaryDirectory(prefix="imagen-")
        self.addCleanup(directorio.cleanup)
        self.dir = directorio.name

    def ruta(self, nombre):
        return os.path.join(self.dir, nombre)

    def ventana_y_ficheros(self, argumentos, env=ENTORNO):
        """Runs the program with the arguments, all three pictures and --ventana; returns
        the settled screenshot of its window, saved as ventana.png, and its text, once
        Escape has ended it with status 0."""
        proceso = subprocess.Popen(
            [comun.BINARIO, *argumentos, "--png", self.ruta("imagen.png"), "--svg",
             self.ruta("imagen.svg"), "--pdf", self.ruta("imagen.pdf"), "--ventana"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            env=env)
        try:
            limite = time.monotonic() + ESPERA_VENTANA
            while not ventanas():
                if proceso.poll() is not None or time.monotonic() > limite:
                    self.fail("no window: status %s, %r" % (proceso.poll(),
                                                            proceso.stderr.read()))
                time.sleep(0.05)
            ventana, = ventanas()
            imagen = captura.captura_estable(ventana, env=ENTORNO, condicion=lambda i: (
                (i.ancho, i.alto) == TAM_VENTANA and 1 in i.mapa_negro()
                and 0 in i.mapa_negro()), tiempo=15)
            xdotool("windowfocus", "--sync", ventana, "key", "Escape")
            salida, errores = proceso.communicate(timeout=ESPERA_SALIDA)
        finally:
            if proceso.poll() is None:
                proceso.kill()
                proceso.communicate()
        self.assertEqual(proceso.returncode, comun.SALIDA_ESCAPE, errores)
        self.assertIsNone(comun.informe_sanitizer(errores))
        while ventana in ventanas():
            time.sleep(0.05)
        imagen.guarda_png(self.ruta("ventana.png"))
        return imagen, salida

    def rasteriza(self):
        """The three pictures as PNG files of pixels: the PNG itself, the SVG and the PDF
        rendered at one pixel a unit, without smoothing."""
        svg, pdf = self.ruta("svg.png"), self.ruta("pdf")
        ejecuta("rsvg-convert", "-o", svg, self.ruta("imagen.svg"))
        ejecuta("pdftoppm", "-r", "72", "-aa", "no", "-aaVector", "no", "-png", "-singlefile",
                self.ruta("imagen.pdf"), pdf)
        return {"png": self.ruta("imagen.png"), "svg": svg, "pdf": pdf + ".png"}

    def assertComoLaVentana(self, raster, ancho):
        imagen = captura.lee_png(raster)
        self.assertEqual((imagen.ancho, imagen.alto), (ancho, TAM_VENTANA[1]))
        self.assertLessEqual(imagen.colores(), {captura.NEGRO, captura.BLANCO})
        izquierda = raster
        if ancho != TAM_VENTANA[0]:
            izquierda = raster + ".izquierda.png"
            recorta(raster, izquierda, *TAM_VENTANA)
        distintos = pixeles_distintos(self.ruta("ventana.png"), izquierda)
        total = TAM_VENTANA[0] * TAM_VENTANA[1]
        self.assertGreaterEqual(1 - distintos / total, MINIMO_IGUALES,
                                "%d of %d pixels differ from the window" % (distintos, total))
        return imagen

    def assertVectorial(self, ancho):
        """Shapes and no embedded raster, one unit a pixel."""
        with open(self.ruta("imagen.svg"), "rb") as f:
            svg = f.read()
        self.assertNotIn(b"<image", svg)
        self.assertRegex(svg, rb'<svg[^>]* width="%dpx" height="%dpx"' % (ancho, TAM_VENTANA[1]))
        self.assertRegex(svg, rb"<path ")
        listado = ejecuta("pdfimages", "-list", self.ruta("imagen.pdf")).stdout.splitlines()
        self.assertEqual(len(listado), 2, listado)  # the header's two lines alone
        with open(self.ruta("imagen.pdf"), "rb") as f:
            self.assertRegex(f.read(), rb"/MediaBox \[ 0 0 %d %d \]" % (ancho, TAM_VENTANA[1]))

    def test_imagen_como_la_ventana(self):
        casos = [
            (["--cifras", "12345"], "".join(comun.codigo_de("12345")),
             b"20000 11000 10100 01100 10010 01010 01100 20000\n12345 - 3\n"),
            # A group that is no digit is drawn all the same.
            (["--barras", "20000" "00000" "11000" "11111" "20000"],
             "20000" "00000" "11000" "11111" "20000", b"1\n"),
        ]
        for argumentos, barras, texto in casos:
            with self.subTest(argumentos=argumentos):
                _, salida = self.ventana_y_ficheros(argumentos)
                self.assertEqual(salida, texto)
                self.assertEqual(ancho_esperado(barras), TAM_VENTANA[0])
                for formato, raster in self.rasteriza().items():
                    with self.subTest(formato=formato):
                        self.assertComoLaVentana(raster, TAM_VENTANA[0])
                self.assertVectorial(TAM_VENTANA[0])

    def test_opciones_del_toolkit_van_a_la_ventana(self):
        """With no DISPLAY the window opens on the server that -display names, given
        before, between or after the program's own options."""
        sin_display = dict(ENTORNO)
        pantalla = sin_display.pop("DISPLAY")
        for argumentos in (["-display", pantalla, "--cifras", "7"],
                           ["--cifras", "7", "-sync", "-display", pantalla]):
            with self.subTest(argumentos=argumentos):
                _, salida = self.ventana_y_ficheros(argumentos, env=sin_display)
                self.assertEqual(salida, b"20000 10001 01100 20000\n7 - 3\n")

    def test_codigo_mas_ancho_que_la_ventana(self):
        """17 digits: about 1245 pixels, the left 800 the window, the same white after the
        code's end as before its start."""
        cifras = "12345678901234567"
        ancho = ancho_esperado("".join(comun.codigo_de(cifras)))
        self.assertAlmostEqual(ancho, 1245, delta=2)
        self.ventana_y_ficheros(["--cifras", cifras])
        for formato, raster in self.rasteriza().items():
            with self.subTest(formato=formato):
                imagen = self.assertComoLaVentana(raster, ancho)
                fila_barras = TAM_VENTANA[1] // 2
                tramos = imagen.tramos_negros_fila(fila_barras)
                ultima = max(fin for _, fin in tramos)
                # The first element is black and begins a separator's width after the start.
                primera = min(inicio for inicio, _ in tramos)
                self.assertAlmostEqual(primera, COLUMNA_INICIO + ANCHO_SEPARADOR * ESCALA,
                                       delta=1)
                self.assertAlmostEqual(ancho - 1 - ultima, COLUMNA_INICIO, delta=1)
                # Nothing is drawn after the code's end.
                self.assertTrue(imagen.todo_blanco(ultima + 1, 0))
        self.assertVectorial(ancho)


if __name__ == "__main__":
    unittest.main(verbosity=2)
