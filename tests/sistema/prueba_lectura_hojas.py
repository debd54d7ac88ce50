"""Sheets read back: --leer of a PDF's pages, a sheet's codes page after page in order, a
scanner's PDF, a PDF too large and a damaged one, poppler loaded for a PDF and never for a
photo; and a sheet scanned turned either way read in its order."""

import concurrent.futures
import os
import subprocess
import unittest

from apoyo import comun
from prueba_pliegos import SALIDA_VALOR_MALO, ConHojas, ejecuta, leido, paginas_de


class PruebaLecturaHojas(ConHojas, unittest.TestCase):
    def test_leer_un_pdf(self):
        """--leer reads a PDF's pages, a sheet's codes page after page in order with --todos,
        and a scanned page; poppler is loaded for a PDF and never for a photo."""
        valores = [str(v) for v in range(101, 131)]
        pdf = self.hoja("h.pdf", "--cifras", "-", "--etiqueta", "--hoja", "A4-3x8-70x37",
                        entrada="\n".join(valores).encode() + b"\n")
        self.assertEqual(paginas_de(pdf)[0], 2)
        entorno = comun.entorno(LD_DEBUG="libs")
        estado, out, err = comun.ejecuta("--leer", pdf, "--todos", env=entorno, tiempo=60)
        self.assertEqual((estado, out.decode()), (0, "".join(leido(v) for v in valores)))
        self.assertIn(b"libpoppler-cpp", err)
        foto = os.path.join(comun.RAIZ, "docs", "foto_12345.jpg")
        estado, out, err = comun.ejecuta("--leer", foto, env=entorno, tiempo=60)
        self.assertEqual((estado, out), (0, leido("12345").encode()))
        self.assertNotIn(b"poppler", err)
        escaneado = os.path.join(self.dir, "escaneado.pdf")
        # A scanner's PDF: the photo as the page's one picture, by Pillow.
        subprocess.run(["/usr/bin/python3", "-c", "import sys; from PIL import Image; "
                        "Image.open(sys.argv[1]).save(sys.argv[2], resolution=150)", foto,
                        escaneado], check=True, timeout=60)
        self.assertEqual(ejecuta("--leer", escaneado)[:2], (0, leido("12345").encode()))
        # Thirty A4 pages at the least resolution, 150 pixels per inch, are too many.
        grande = self.hoja("grande.pdf", "--cifras", "1", "--etiqueta", "--hoja", "A4-3x8-70x37",
                           "--copias", "720")
        estado, out, err = ejecuta("--leer", grande)
        self.assertEqual((estado, out), (SALIDA_VALOR_MALO, b""))
        self.assertIn(b"es demasiado grande", err)
        roto = os.path.join(self.dir, "roto.pdf")
        with open(roto, "wb") as f:
            f.write(b"%PDF-1.4\nnada mas\n")
        estado, out, err = ejecuta("--leer", roto)
        self.assertEqual((estado, out), (SALIDA_VALOR_MALO, b""))
        self.assertEqual(err, b"codigo_barras: la imagen %s esta danada\n" % repr(roto).encode())

    def test_orden_de_lectura_de_una_hoja_girada(self):
        """A sheet scanned turned either way, up to 20 degrees, is read in its order: row by
        row, left to right in each."""
        valores = [str(v) for v in range(11, 20)]
        pdf = self.hoja("h.pdf", "--cifras", "-", "--etiqueta", "--alto", "10", "--hoja",
                        "A4-3x8-70x37", entrada="\n".join(valores).encode() + b"\n")
        pgm = os.path.join(self.dir, "h.pgm")
        with open(pgm, "wb") as f:
            f.write(subprocess.run(["pdftoppm", "-r", "150", "-gray", "-f", "1", "-l", "1", pdf],
                                   capture_output=True, check=True, timeout=60).stdout)

        def lee_girada(angulo):
            png = os.path.join(self.dir, "g%d.png" % angulo)
            subprocess.run(["/usr/bin/convert", pgm, "-background", "white", "-rotate",
                            str(angulo), png], check=True, timeout=60)
            return ejecuta("--leer", png, "--todos")

        angulos = (3, -3, 20, -20)
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as hilos:
            for angulo, (estado, out, err) in zip(angulos, hilos.map(lee_girada, angulos)):
                with self.subTest(angulo=angulo):
                    self.assertEqual((estado, out.decode()),
                                     (0, "".join(leido(v) for v in valores)), err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
