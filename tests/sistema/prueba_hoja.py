"""Sheets of labels (--hoja, --rejilla, --margen, --desde, --copias), measured from the PDF
as pdftoppm renders it without anti-aliasing: every label centred in its cell within half a
millimetre, read back with --leer from its cell alone, the cells before --desde and after
the last label blank, the pages as many as the labels fill; a label too large for its
cell, the options' usage and their values."""

import os
import re
import subprocess
import tempfile
import unittest

from apoyo import comun
from apoyo import paginas as renderizado

SALIDA_VALOR_MALO = 1
SALIDA_USO = 2
MM_POR_PULGADA = 25.4
TAMANOS = {"A4": (210, 297), "A5": (148, 210), "carta": (215.9, 279.4)}
DISTANCIA_AL_CENTRO_MM = 0.5
DIECISIETE = "12345678901234567"


def ejecuta(*args, entrada=None, cwd=None):
    return comun.ejecuta(*args, entrada=entrada, tiempo=60, cwd=cwd)


def celdas(hoja, columnas, filas, margen):
    """Each cell's rectangle in millimetres, row by row from the top left."""
    ancho, alto = hoja
    sup, der, inf, izq = margen
    ancho_celda = (ancho - izq - der) / columnas
    alto_celda = (alto - sup - inf) / filas
    return [(izq + c * ancho_celda, sup + f * alto_celda,
             izq + (c + 1) * ancho_celda, sup + (f + 1) * alto_celda)
            for f in range(filas) for c in range(columnas)]


def leido(cifras):
    """What --leer prints for the label of these digits."""
    return " ".join(cifras + str(comun.digito_de_control(cifras))) + "\n"


def paginas(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, check=True, text=True,
                          timeout=30).stdout
    return int(re.search(r"(?m)^Pages:\s+(\d+)$", info).group(1))


class PruebaHoja(unittest.TestCase):
    def setUp(self):
        directorio = tempfile.TemporaryDirectory(prefix="hoja-")
        self.addCleanup(directorio.cleanup)
        self.dir = directorio.name

    def compruebaHoja(self, pdf, hoja, rejilla, margen, desde, esperados, ppp):
        """esperados: the digits that --leer gives for each label, in the order they fill
        the cells from cell desde of the first page."""
        cajas = celdas(hoja, *rejilla, margen)
        por_pagina = len(cajas)
        huecos = [None] * (desde - 1) + list(esperados)
        numero_paginas = (len(huecos) + por_pagina - 1) // por_pagina
        self.assertEqual(paginas(pdf), numero_paginas)
        huecos += [None] * (numero_paginas * por_pagina - len(huecos))
        for numero in range(numero_paginas):
            pagina = renderizado.de_pdf(pdf, numero + 1, ppp)
            for k, caja in enumerate(cajas):
                esperado = huecos[numero * por_pagina + k]
                with self.subTest(pagina=numero + 1, celda=k + 1):
                    x0, y0, x1, y1 = (pagina.px(v) for v in caja)
                    negra = pagina.caja_negra(x0, y0, x1, y1)
                    if esperado is None:
                        self.assertIsNone(negra)
                        continue
                    self.assertIsNotNone(negra)
                    centro = ((negra[0] + negra[2]) / 2, (negra[1] + negra[3]) / 2)
                    deseado = ((caja[0] + caja[2]) / 2, (caja[1] + caja[3]) / 2)
                    for eje in range(2):
                        mm = centro[eje] * MM_POR_PULGADA / ppp
                        self.assertAlmostEqual(mm, deseado[eje], delta=DISTANCIA_AL_CENTRO_MM)
                    recorte = os.path.join(self.dir, "celda.pgm")
                    with open(recorte, "wb") as f:
                        f.write(pagina.recorte_pgm(x0, y0, x1, y1))
                    estado, out, err = ejecuta("--leer", recorte)
                    self.assertEqual((estado, out.decode()), (0, esperado), err)

    def test_hojas(self):
        """One value and batches, on named and own sizes, with margins, a first cell and
        copies; a bad line takes no cell."""
        casos = [
            # conversion, its input, the sheet's options, sheet, grid, margins, first
            # cell, the labels' digits as --leer gives them, resolution of the rendering
            (["--cifras", "12345"], None,
             ["--hoja", "A4", "--rejilla", "3x8", "--desde", "3", "--copias", "5"],
             TAMANOS["A4"], (3, 8), (10, 10, 10, 10), 3, [leido("12345")] * 5, 300),
            (["--cifras", "-"], b"1\n22\nx\n333\n4444\n55555\n666666\n7777777\n",
             ["--hoja", "a5", "--rejilla", "2x3", "--margen", "5,8,12,6"],
             TAMANOS["A5"], (2, 3), (5, 8, 12, 6), 1,
             [leido(v) for v in ("1", "22", "333", "4444", "55555", "666666", "7777777")],
             300),
            # An own size in decimal commas, the printer's dots.
            (["--cifras", "-"], b"12345\n987\n",
             ["--hoja", "100,5x150", "--rejilla", "1x3", "--margen", "2.5", "--ppp", "203",
              "--copias", "2"],
             (100.5, 150), (1, 3), (2.5,) * 4, 1,
             [leido("12345")] * 2 + [leido("987")] * 2, 203),
        ]
        for args, entrada, opciones, hoja, rejilla, margen, desde, esperados, ppp in casos:
            with self.subTest(args=args, opciones=opciones):
                pdf = os.path.join(self.dir, "hoja.pdf")
                estado, out, err = ejecuta(*args, "--etiqueta", "--pdf", pdf, *opciones,
                                           entrada=entrada)
                malas = entrada is not None and b"x" in entrada
                self.assertEqual(estado, SALIDA_VALOR_MALO if malas else 0, err)
                self.compruebaHoja(pdf, hoja, rejilla, margen, desde, esperados, ppp)

    def test_codigos_con_el_digito_de_control_como_se_escribio(self):
        """--barras: the check digit as written; the last page full leaves no blank one."""
        pdf = os.path.join(self.dir, "hoja.pdf")
        barras = "20000" "11000" "10100" "01100" "10010" "01010" "01100" "20000"
        estado, out, err = ejecuta("--barras", "-", "--etiqueta", "--pdf", pdf, "--hoja",
                                   "carta", "--rejilla", "2x2", "--desde", "2", "--copias",
                                   "3", "--margen", "0", entrada=(barras + "\n").encode())
        self.assertEqual(estado, 0, err)
        self.compruebaHoja(pdf, TAMANOS["carta"], (2, 2), (0, 0, 0, 0), 2,
                           [leido("12345")] * 3, 300)

    def test_etiqueta_que_no_cabe(self):
        """A label larger than its cell: status 1 and a message with both sizes; one value
        writes nothing, a batch gives its line no cell and goes on."""
        opciones = ["--etiqueta", "--hoja", "A4", "--rejilla", "4x12"]
        estado, out, err = ejecuta("--cifras", DIECISIETE, *opciones, "--pdf", "h.pdf",
                                   "--png", "e.png", cwd=self.dir)
        self.assertEqual((estado, out), (SALIDA_VALOR_MALO, b""), err)
        self.assertRegex(err, rb"^codigo_barras: la etiqueta mide 60,39 x 20,28 mm y no cabe "
                              rb"en la celda de la hoja, de 47,5 x 23,083 mm\n$")
        self.assertEqual(os.listdir(self.dir), [])
        estado, out, err = ejecuta("--cifras", "-", *opciones, "--pdf", "h.pdf",
                                   entrada=("12\n%s\n34\n" % DIECISIETE).encode(), cwd=self.dir)
        self.assertEqual(estado, SALIDA_VALOR_MALO, err)
        self.assertEqual(out.split(b"\n")[1], b"")
        self.assertRegex(err, rb"^codigo_barras: linea 2: la etiqueta mide 60,39 x 20,28 mm")
        self.compruebaHoja(os.path.join(self.dir, "h.pdf"), TAMANOS["A4"], (4, 12),
                           (10,) * 4, 1, [leido("12"), leido("34")], 300)

    def test_errores_de_las_opciones(self):
        """Usage: status 2; values: status 1; nothing written either way."""
        base = ["--cifras", "12345", "--etiqueta", "--pdf", "h.pdf"]
        casos = [
            (["--cifras", "1", "--etiqueta", "--png", "e.png", "--hoja", "A4"], SALIDA_USO,
             b"'--hoja' necesita '--etiqueta' y '--pdf'"),
            (["--cifras", "1", "--pdf", "h.pdf", "--hoja", "A4"], SALIDA_USO,
             b"'--hoja' necesita '--etiqueta' y '--pdf'"),
            (["--cifras", "1", "--etiqueta", "--svg", "e.svg", "--copias", "2"], SALIDA_USO,
             b"'--copias' necesita '--etiqueta' y '--pdf'"),
            (base + ["--rejilla", "2x2"], SALIDA_USO, b"'--rejilla' solo vale con '--hoja'"),
            (base + ["--margen", "5"], SALIDA_USO, b"'--margen' solo vale con '--hoja'"),
            (base + ["--desde", "2"], SALIDA_USO, b"'--desde' solo vale con '--hoja'"),
            (["--cifras", "1", "--svg", "e.svg", "--sin-texto"], SALIDA_USO,
             b"'--sin-texto' solo vale con '--etiqueta'"),
            (base + ["--hoja", "B5"], SALIDA_VALOR_MALO,
             b"'--hoja' necesita un nombre (A4, A5, A6, carta, letter, legal, 4x6in o una "
             b"hoja de etiquetas como A4-3x8-70x37"),
            (base + ["--hoja", "5x150"], SALIDA_VALOR_MALO, b"no '5x150'"),
            (base + ["--hoja", "100x"], SALIDA_VALOR_MALO, b"no '100x'"),
            (base + ["--hoja", "A4", "--rejilla", "0x3"], SALIDA_VALOR_MALO,
             b"'--rejilla' necesita COLUMNASxFILAS"),
            (base + ["--hoja", "A4", "--rejilla", "2.5x3"], SALIDA_VALOR_MALO, b"no '2.5x3'"),
            (base + ["--hoja", "A4", "--rejilla", "3x8", "--desde", "25"], SALIDA_VALOR_MALO,
             b"'--desde' necesita un numero entero de 1 a 24, no '25'"),
            (base + ["--hoja", "A4", "--margen", "105"], SALIDA_VALOR_MALO,
             b"no dejan sitio"),
            (base + ["--hoja", "A4", "--margen", "1,2,3"], SALIDA_VALOR_MALO,
             b"'--margen' necesita milimetros, uno o cuatro"),
            # Two values are no margin, and a lone decimal comma reads as two.
            (base + ["--hoja", "A4", "--margen", "5,10"], SALIDA_VALOR_MALO,
             b"'--margen' necesita milimetros, uno o cuatro: MM o SUP,DER,INF,IZQ (con coma "
             b"decimal, SUP;DER;INF;IZQ), no '5,10'"),
            (base + ["--copias", "0"], SALIDA_VALOR_MALO, b"'--copias' necesita"),
        ]
        for args, esperado, motivo in casos:
            with self.subTest(args=args):
                estado, out, err = ejecuta(*args, cwd=self.dir)
                self.assertEqual((estado, out), (esperado, b""), err)
                self.assertIn(motivo, err)
                self.assertEqual(os.listdir(self.dir), [])

    def test_margenes_con_coma_decimal(self):
        """Four margins separated by semicolons take decimal commas, as commas do points."""
        pdfs = []
        for margen in ("5,5;8;12,25;6", "5.5,8,12.25,6"):
            pdf = os.path.join(self.dir, "%d.pdf" % len(pdfs))
            estado, _, err = ejecuta("--cifras", "12345", "--etiqueta", "--pdf", pdf, "--hoja",
                                     "A5", "--rejilla", "2x3", "--margen", margen)
            self.assertEqual(estado, 0, err)
            pdfs.append(renderizado.de_pdf(pdf, 1, 72).pixeles)
        self.assertEqual(pdfs[0], pdfs[1])
        self.compruebaHoja(pdf, TAMANOS["A5"], (2, 3), (5.5, 8, 12.25, 6), 1,
                           [leido("12345")], 300)


if __name__ == "__main__":
    unittest.main(verbosity=2)
