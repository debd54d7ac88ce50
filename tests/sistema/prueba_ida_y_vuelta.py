"""Every label the program writes reads back to its digits with --leer: PNG files at 2 to 6
pixels a narrow width, SVG rendered by rsvg-convert and PDF by pdftoppm, for codes of
several lengths, from --cifras and from --barras."""

import os
import subprocess
import tempfile
import unittest

from apoyo import comun

MM_POR_PULGADA = 25.4
PPP = 300
CODIGOS = ["0", "12345", "9081726354", "12345678901234567"]
# A code typed as bars reads back as --barras prints it. (The reader takes only codes whose
# check digit is right and whose groups are all digits.)
BARRAS = [("".join(comun.codigo_de(c)), " ".join(c + str(comun.digito_de_control(c))))
          for c in ("42", "31415926")]


def ejecuta(*args):
    proceso = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True,
                             env=comun.entorno(), timeout=60)
    return proceso.returncode, proceso.stdout, proceso.stderr


def leido(cifras):
    return " ".join(cifras + str(comun.digito_de_control(cifras)))


class PruebaIdaYVuelta(unittest.TestCase):
    def setUp(self):
        directorio = tempfile.TemporaryDirectory(prefix="ida-y-vuelta-")
        self.addCleanup(directorio.cleanup)
        self.dir = directorio.name

    def ida_y_vuelta(self, caso):
        """Writes the label, renders it to pixels when it is not a PNG, reads it back;
        returns (what was read, what went wrong)."""
        nombre, conversion, formato, medidas, render = caso
        fichero = os.path.join(self.dir, nombre + "." + formato)
        estado, _, err = ejecuta(comun.BINARIO, *conversion, "--etiqueta", *medidas,
                                 "--" + formato, fichero)
        if estado != 0:
            return None, err
        if render is not None:
            rasterizado = os.path.join(self.dir, nombre + ".ras.png")
            estado, _, err = ejecuta(*render(fichero, rasterizado))
            if estado != 0:
                return None, err
            fichero = rasterizado
        estado, out, err = ejecuta(comun.BINARIO, "--leer", fichero)
        return (out if estado == 0 else None), err

    def test_ida_y_vuelta(self):
        def rsvg(svg, png):
            return ["rsvg-convert", "-d", str(PPP), "-p", str(PPP), "-o", png, svg]

        def poppler(pdf, png):
            return ["pdftoppm", "-r", str(PPP), "-png", "-singlefile", pdf, png[:-len(".png")]]

        conversiones = [(["--cifras", c], leido(c)) for c in CODIGOS]
        conversiones += [(["--barras", b], texto) for b, texto in BARRAS]
        casos = []
        for k, (conversion, esperado) in enumerate(conversiones):
            for px in range(2, 7):
                modulo = "%.4f" % (px * MM_POR_PULGADA / PPP)
                casos.append((("png%d-%d" % (k, px), conversion, "png", ["--modulo", modulo],
                               None), esperado))
            for formato, render in (("svg", rsvg), ("pdf", poppler)):
                for modulo in ("0.25", "0.33"):
                    casos.append((("%s%d-%s" % (formato, k, modulo), conversion, formato,
                                   ["--modulo", modulo, "--alto", "10"], render), esperado))
        # One case at a time: each is a few short runs of programs, and the suite runs other
        # tests beside this one.
        resultados = [self.ida_y_vuelta(caso) for caso, _ in casos]
        for (caso, esperado), (salida, err) in zip(casos, resultados):
            with self.subTest(caso=caso[0], conversion=caso[1], medidas=caso[3]):
                self.assertEqual(salida, (esperado + "\n").encode(), err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
