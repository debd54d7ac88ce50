"""Batches of CSV rows (--columna, --texto): the digits' column by number or by the header's
name, fields in quotes with commas and doubled quotes, the text printed on the label above
or below the code and read back from the PDF, the columns in the files' names made safe, and
each row that is no CSV a numbered message."""

import os
import subprocess
import tempfile
import unittest

from apoyo import comun
from apoyo import paginas as renderizado

SALIDA_VALOR_MALO = 1
SALIDA_USO = 2

FILAS = (b'codigo,nombre,caja\r\n'
         b'12345,"Tornillo M4, zincado",A/1\r\n'
         b'"987","Tuerca ""hexagonal""",../B\r\n'
         b'4x,mal,C\r\n'
         b'77,"sin cerrar,D\r\n'
         b'5,dos"comillas,E\r\n'
         b'66\r\n')


def ejecuta(*args, entrada=None, cwd=None):
    return comun.ejecuta(*args, entrada=entrada, tiempo=60, cwd=cwd)


def leido(cifras):
    return " ".join(cifras + str(comun.digito_de_control(cifras))) + "\n"


def respuesta(cifras):
    return "%s\t%d\t%s\n" % (cifras, comun.digito_de_control(cifras),
                              " ".join(comun.codigo_de(cifras)))


class PruebaCsv(unittest.TestCase):
    def setUp(self):
        directorio = tempfile.TemporaryDirectory(prefix="csv-")
        self.addCleanup(directorio.cleanup)
        self.dir = directorio.name

    def test_filas_con_nombres(self):
        """By the header's names: the header gets no answer, every row its answer or its
        numbered message; the text on the sheet's labels and in the files' names."""
        estado, out, err = ejecuta("--cifras", "-", "--columna", "codigo", "--texto", "nombre",
                                   "--etiqueta", "--hoja", "A4-3x8-70x37", "--pdf", "h.pdf",
                                   "--png", "e-{caja}-{2}.png", entrada=FILAS, cwd=self.dir)
        self.assertEqual(estado, SALIDA_VALOR_MALO, err)
        self.assertEqual(out.decode(), respuesta("12345") + respuesta("987") + "\n\n\n\n")
        self.assertEqual(err.decode().splitlines(), [
            "codigo_barras: linea 4: '4x' no son cifras decimales: solo valen 0 a 9",
            "codigo_barras: linea 5: las comillas del campo 2 no se cierran en la linea",
            "codigo_barras: linea 6: comillas dentro del campo 2, que no empieza por ellas",
            "codigo_barras: linea 7: 1 columna, y hace falta la columna 2",
        ])
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["e-A_1-Tornillo_M4__zincado.png", "e-_._B-Tuerca__hexagonal_.png",
                          "h.pdf"])
        texto = subprocess.run(["pdftotext", "-layout", "h.pdf", "-"], cwd=self.dir,
                               capture_output=True, check=True, timeout=30).stdout.decode()
        self.assertIn("Tornillo M4, zincado", texto)
        self.assertIn('Tuerca "hexagonal"', texto)
        pagina = renderizado.de_pdf(os.path.join(self.dir, "h.pdf"), 1, 300)
        for k, cifras in enumerate(("12345", "987")):
            recorte = os.path.join(self.dir, "c.pgm")
            with open(recorte, "wb") as f:
                f.write(pagina.recorte_pgm(pagina.px(70 * k), pagina.px(0.5), pagina.px(70 * k + 70),
                                           pagina.px(37.5)))
            self.assertEqual(ejecuta("--leer", recorte)[1], leido(cifras).encode())
        png = os.path.join(self.dir, "e-A_1-Tornillo_M4__zincado.png")
        self.assertEqual(ejecuta("--leer", png)[1], leido("12345").encode())

    def test_columnas_por_numero_y_texto_arriba(self):
        """By numbers, no header: the text above the bars, of the size asked, makes the label
        taller by its line; in the label's PNG, black above the bars."""
        alturas = {}
        for extra in ([], ["--texto", "1", "--texto-arriba", "--alto-texto", "4"]):
            png = os.path.join(self.dir, "e{n}.png")
            estado, out, err = ejecuta("--cifras", "-", "--columna", "2", *extra, "--etiqueta",
                                       "--png", png, entrada=b"Caja,555\n")
            self.assertEqual((estado, out.decode()), (0, respuesta("555")), err)
            imagen = renderizado.Pagina(subprocess.run(
                ["/usr/bin/convert", png.replace("{n}", "1"), "-depth", "8", "pgm:-"],
                capture_output=True, check=True, timeout=30).stdout, 300)
            alturas[bool(extra)] = imagen
        sin, con = alturas[False], alturas[True]
        self.assertEqual(con.ancho, sin.ancho)
        # A line of 4 mm digits: 1.2 em of a font whose digits are 0.729 of it, and a gap of
        # two narrow widths.
        self.assertAlmostEqual(con.alto - sin.alto, con.px(4 / 0.729 * 1.2) + 8, delta=2)
        caja_barras = sin.caja_negra(0, 0, sin.ancho, sin.px(10))
        arriba = con.caja_negra(0, 0, con.ancho, caja_barras[1] + con.alto - sin.alto - 1)
        self.assertIsNotNone(arriba)
        self.assertEqual(ejecuta("--leer", png.replace("{n}", "1"))[1], leido("555").encode())

    def test_errores(self):
        casos = [
            (["--cifras", "-", "--texto", "2", "--etiqueta", "--pdf", "h.pdf"], b"",
             SALIDA_USO, b"'--texto' necesita '--columna'"),
            (["--cifras", "1", "--columna", "1"], b"", SALIDA_USO,
             b"'--columna' solo vale con una lista"),
            (["--cifras", "-", "--columna", "1", "--texto-arriba"], b"1\n", SALIDA_USO,
             b"'--texto-arriba' solo vale con '--texto'"),
            (["--cifras", "-", "--columna", "codigo"], b"cifras,nombre\n1,a\n", SALIDA_USO,
             b"'--columna': la cabecera no tiene la columna 'codigo'"),
            (["--cifras", "-", "--columna", "codigo", "--png", "e-{precio}.png"],
             b"codigo\n1\n", SALIDA_USO,
             b"en el nombre 'e-{precio}.png', la cabecera no tiene la columna 'precio'"),
            (["--cifras", "-", "--columna", "1", "--texto", "2", "--etiqueta", "--pdf", "h.pdf",
              "--alto-texto", "0,1"], b"1,a\n", SALIDA_VALOR_MALO,
             b"'--alto-texto' necesita milimetros de 0.5 a 100"),
        ]
        for args, entrada, esperado, motivo in casos:
            with self.subTest(args=args):
                estado, out, err = ejecuta(*args, entrada=entrada, cwd=self.dir)
                self.assertEqual((estado, out), (esperado, b""), err)
                self.assertIn(motivo, err)
                self.assertEqual(os.listdir(self.dir), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
