"""The pictures of --png, --svg and --pdf against the window itself: the program writes its
files and opens its window in the same run on the test X server (Mesa's OpenGL through
freeglut), the window is captured, and ImageMagick counts the pixels where the screenshot
and each picture differ: the PNG as written, the SVG rendered by rsvg-convert, the PDF by
pdftoppm, one point or user unit a pixel. A code too long for the window gives a wider
picture whose left part is the window.

Only one window is open at a time: every run ends before the next one starts."""

import os
import subprocess
import tempfile
import unittest

from apoyo import captura
from apoyo import comun
from apoyo import servidor_x
from apoyo import xventana
from apoyo.escena import Proyeccion, elementos_de, escena
from apoyo.geometria import ANCHO_SEPARADOR, INICIO_CODIGO, TAM_VENTANA

COMPARE = "/usr/bin/compare"  # by full path, as captura's convert
MINIMO_IGUALES = 0.999  # of the pixels, between the window and a picture

# Where the code starts and the scale, as the window's projection at its opening size gives
# them.
PROYECCION = Proyeccion()
ESCALA = PROYECCION.escala
COLUMNA_INICIO = PROYECCION.columna(INICIO_CODIGO)


def ancho_esperado(barras):
    """The window's width, or for a code that runs past its edge, the code's end plus as
    much white as there is before its start."""
    fin = PROYECCION.columna(escena(elementos_de([barras]))[-1].x1)
    return TAM_VENTANA[0] if fin <= TAM_VENTANA[0] else round(fin + COLUMNA_INICIO)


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


def setUpModule():
    servidor_x.propio()


class PruebaImagen(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("DISPLAY"):
            self.fail("DISPLAY is not set: these tests need an X server")
        directorio = tempfile.TemporaryDirectory(prefix="imagen-")
        self.addCleanup(directorio.cleanup)
        self.dir = directorio.name

    def ruta(self, nombre):
        return os.path.join(self.dir, nombre)

    def ventana_y_ficheros(self, argumentos, env=None):
        """Runs the program with the arguments, all three pictures and --ventana; returns
        the settled screenshot of its window, saved as ventana.png, and its text, once
        Escape has ended it with status 0."""
        ficheros = ["--png", self.ruta("imagen.png"), "--svg", self.ruta("imagen.svg"),
                    "--pdf", self.ruta("imagen.pdf")]
        with xventana.Ejecucion(b"", env=env, args=[*argumentos, *ficheros, "--ventana"]) as run:
            run.busca_ventana()
            imagen = xventana.captura_estable(run.ventana,
                                              condicion=xventana.es_dibujo_de(TAM_VENTANA),
                                              tiempo=15)
            run.pulsa("Escape")
            estado = run.espera_fin()
            salida, errores = run.termina()
        self.assertEqual(estado, comun.SALIDA_ESCAPE, errores)
        self.assertIsNone(comun.informe_sanitizer(errores))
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
        sin_display = xventana.entorno_ventana()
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
