"""Label stocks by name and by their numbers, measured from renderings: every stock that
--hojas lists, its labels true to its name and on its page, every label drawn centred on its
place within half a printer's dot; the printer's correction moving and stretching every label
by the amount asked; the test page's outlines and rulers; sheets as SVG, one file a page;
copies collated; the PDF's title; and the warnings and refusals. Sheets read back are in
prueba_lectura_hojas.py."""

import concurrent.futures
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
PPP = 300
PUNTO_MM = MM_POR_PULGADA / PPP
# Half a dot, where rounding to the printer's dots leaves a label, and the thousandth of a
# millimetre to which the PDF writes its numbers.
MEDIO_PUNTO = PUNTO_MM / 2 + 0.001
# A label small enough for every stock's labels, bars sitting on whole dots.
ETIQUETA = ["--etiqueta", "--sin-texto", "--ppp", str(PPP), "--alto", "8"]


def ejecuta(*args, entrada=None, cwd=None):
    return comun.ejecuta(*args, entrada=entrada, tiempo=60, cwd=cwd)


def leido(cifras):
    return " ".join(cifras + str(comun.digito_de_control(cifras))) + "\n"


def par(texto, separador="x"):
    a, b = texto.split(separador)
    return float(a), float(b)


def hojas():
    """--hojas: {name: (page, None or (columns, rows, label, pitch, first))}."""
    estado, out, err = ejecuta("--hojas")
    assert estado == 0, err
    tabla = {}
    for linea in out.decode().splitlines():
        campos = [c for c in linea.split("\t") if not c.startswith("(")]
        etiquetas = None
        if len(campos) > 2:
            columnas, filas = (int(v) for v in campos[2].split("x"))
            etiquetas = (columnas, filas, par(campos[3]), par(campos[4]), par(campos[5], ","))
        tabla[campos[0]] = (par(campos[1]), etiquetas)
    return tabla


def lugares(etiquetas, desplaza=(0, 0), escala=(1, 1)):
    """Each label's rectangle in millimetres, row by row, as the correction moves it."""
    columnas, filas, (ancho, alto), (paso_x, paso_y), (x0, y0) = etiquetas
    return [(desplaza[0] + escala[0] * (x0 + c * paso_x), desplaza[1] + escala[1] * (y0 + f * paso_y),
             desplaza[0] + escala[0] * (x0 + c * paso_x + ancho),
             desplaza[1] + escala[1] * (y0 + f * paso_y + alto))
            for f in range(filas) for c in range(columnas)]


def paginas_de(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, check=True, text=True,
                          timeout=30).stdout
    return int(re.search(r"(?m)^Pages:\s+(\d+)$", info).group(1)), info


class ConHojas:
    """A test's own directory, and sheets made in it by the program."""

    def setUp(self):
        directorio = tempfile.TemporaryDirectory(prefix="pliegos-")
        self.addCleanup(directorio.cleanup)
        self.dir = directorio.name

    def hoja(self, nombre, *args, entrada=None):
        pdf = os.path.join(self.dir, nombre)
        estado, out, err = ejecuta(*args, "--pdf", pdf, entrada=entrada)
        self.assertEqual(estado, 0, err)
        return pdf


class PruebaPliegos(ConHojas, unittest.TestCase):

    def compruebaCentros(self, pagina, rectangulos, tolerancia_mm):
        """Each label's black box centred on its rectangle."""
        for k, (x0, y0, x1, y1) in enumerate(rectangulos):
            with self.subTest(etiqueta=k + 1):
                caja = pagina.caja_negra(pagina.px(x0), pagina.px(y0), pagina.px(x1),
                                         pagina.px(y1))
                self.assertIsNotNone(caja)
                for eje in range(2):
                    centro = pagina.mm((caja[eje] + caja[eje + 2]) / 2)
                    deseado = ((x0 + x1) / 2, (y0 + y1) / 2)[eje]
                    self.assertLessEqual(abs(centro - deseado), tolerancia_mm,
                                         (eje, centro, deseado))

    def test_cada_hoja_de_la_tabla(self):
        """Every named stock of labels: its name says its grid and label, its labels lie on
        the page, and a full sheet's labels are each centred on its place within half a
        dot, rendered at the printer's resolution."""
        tabla = {n: v for n, v in hojas().items() if v[1] is not None}
        self.assertGreaterEqual(len(tabla), 12)
        for nombre in ("A4", "A5", "A6", "carta", "legal", "4x6in"):
            self.assertIn(nombre, hojas())

        def mide(nombre):
            (ancho, alto), etiquetas = tabla[nombre]
            columnas, filas = etiquetas[:2]
            pdf = self.hoja(nombre + ".pdf", "--cifras", "1", *ETIQUETA, "--hoja", nombre,
                            "--copias", str(columnas * filas))
            return renderizado.de_pdf(pdf, 1, PPP), paginas_de(pdf)[0]

        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as hilos:
            medidas = dict(zip(tabla, hilos.map(mide, tabla)))
        for nombre, ((ancho, alto), etiquetas) in tabla.items():
            with self.subTest(hoja=nombre):
                columnas, filas, (ancho_e, alto_e), (paso_x, paso_y), _ = etiquetas
                dicho = re.fullmatch(r"(A4|carta)-(\d+)x(\d+)-([\d.]+)x([\d.]+)", nombre)
                self.assertIsNotNone(dicho)
                self.assertEqual((int(dicho.group(2)), int(dicho.group(3))), (columnas, filas))
                self.assertAlmostEqual(float(dicho.group(4)), ancho_e, delta=0.05)
                self.assertAlmostEqual(float(dicho.group(5)), alto_e, delta=0.05)
                self.assertGreaterEqual(paso_x, ancho_e)
                self.assertGreaterEqual(paso_y, alto_e)
                for x0, y0, x1, y1 in lugares(etiquetas):
                    self.assertTrue(0 <= x0 and x1 <= ancho + 1e-6 and 0 <= y0 and
                                    y1 <= alto + 1e-6, (x0, y0, x1, y1))
                pagina, numero = medidas[nombre]
                self.assertEqual(numero, 1)
                # pdftoppm gives a part of a pixel a whole one.
                self.assertLessEqual(abs(pagina.ancho - ancho * PPP / MM_POR_PULGADA), 1)
                self.assertLessEqual(abs(pagina.alto - alto * PPP / MM_POR_PULGADA), 1)
                self.compruebaCentros(pagina, lugares(etiquetas), MEDIO_PUNTO)

    def test_hoja_propia(self):
        """A stock given by its numbers lands as the same stock by name; without --primera its
        labels are centred on the page; --paso defaults to the label (no gaps)."""
        tabla = hojas()
        propia = self.hoja("propia.pdf", "--cifras", "1", *ETIQUETA, "--hoja", "carta",
                           "--rejilla", "3x10", "--medida-etiqueta", "66.675x25.4",
                           "--paso", "69.85x25.4", "--primera", "4.7625,12.7", "--copias", "30")
        nombrada = self.hoja("nombrada.pdf", "--cifras", "1", *ETIQUETA, "--hoja",
                             "letter-3x10-66.7x25.4", "--copias", "30")
        self.assertEqual(renderizado.de_pdf(propia, 1, 100).pixeles,
                         renderizado.de_pdf(nombrada, 1, 100).pixeles)
        centrada = self.hoja("centrada.pdf", "--cifras", "1", *ETIQUETA, "--hoja", "100x150",
                             "--rejilla", "2x3", "--medida-etiqueta", "40x30", "--copias", "6")
        self.compruebaCentros(renderizado.de_pdf(centrada, 1, PPP),
                              lugares((2, 3, (40, 30), (40, 30), (10, 30))), MEDIO_PUNTO)
        self.assertIn("A4-3x8-70x37", tabla)

    def test_correccion_de_la_impresora(self):
        """--desplaza moves every label by the amount asked, either sign, without changing
        the pitch; --escala stretches the page from its top left corner."""
        (_, _), etiquetas = hojas()["A4-2x7-99.1x38.1"]
        casos = [
            (["--desplaza", "1.5,-2"], (1.5, -2), (1, 1), MEDIO_PUNTO),
            (["--desplaza", "-0,7;0,35"], (-0.7, 0.35), (1, 1), MEDIO_PUNTO),
            # Stretched bars leave the printer's dots: a dot either way.
            (["--desplaza", "-1,1", "--escala", "101,99"], (-1, 1), (1.01, 0.99), PUNTO_MM),
            (["--escala", "99.5"], (0, 0), (0.995, 0.995), PUNTO_MM),
        ]
        for args, desplaza, escala, tolerancia in casos:
            with self.subTest(args=args):
                pdf = self.hoja("corregida.pdf", "--cifras", "1", *ETIQUETA, "--hoja",
                                "A4-2x7-99.1x38.1", "--copias", "14", *args)
                self.compruebaCentros(renderizado.de_pdf(pdf, 1, PPP),
                                      lugares(etiquetas, desplaza, escala), tolerancia)

    def test_pagina_de_prueba(self):
        """--prueba alone: one page of outlines, each label's edges where the stock has them
        (moved by --desplaza), and rulers whose ticks of ten millimetres lie ten millimetres
        apart from the page's edge; as SVG too, one file."""
        (ancho, alto), etiquetas = hojas()["A4-2x7-99.1x38.1"]
        for desplaza in ((0, 0), (2, -1.5)):
            with self.subTest(desplaza=desplaza):
                svg = os.path.join(self.dir, "prueba-{n}.svg")
                pdf = self.hoja("prueba.pdf", "--prueba", "--hoja", "A4-2x7-99.1x38.1", "--svg",
                                svg, "--desplaza", "%g,%g" % desplaza)
                self.assertEqual(paginas_de(pdf)[0], 1)
                self.assertEqual(sorted(os.listdir(self.dir)), ["prueba-1.svg", "prueba.pdf"])
                for pagina in (renderizado.de_pdf(pdf, 1, PPP),
                               renderizado.de_svg(svg.replace("{n}", "1"), PPP)):
                    for x0, y0, x1, y1 in lugares(etiquetas, desplaza):
                        # A row through the label a quarter of its height down, clear of the
                        # vertical ruler's ticks (on whole millimetres): its two vertical edges.
                        y = pagina.px(desplaza[1] + int(y0 - desplaza[1] + (y1 - y0) / 4) + 0.3)
                        tramos = pagina.tramos_negros_fila(y, pagina.px(x0 - 1), pagina.px(x0 + 1))
                        tramos += pagina.tramos_negros_fila(y, pagina.px(x1 - 1), pagina.px(x1 + 1))
                        self.assertEqual(len(tramos), 2, (x0, y0, tramos))
                        for (a, b), borde in zip(tramos, (x0, x1)):
                            self.assertAlmostEqual(pagina.mm((a + b) / 2), borde, delta=PUNTO_MM)
                    # The horizontal ruler through the page's middle: its ticks of ten.
                    fila = pagina.px(desplaza[1] + alto / 2 - 3.2)
                    centros = [pagina.mm((a + b) / 2) - desplaza[0]
                               for a, b in pagina.tramos_negros_fila(fila)]
                    for diez in range(10, int(ancho), 10):
                        cerca = [c for c in centros if abs(c - diez) < 0.5]
                        self.assertEqual(len(cerca), 1, (diez, centros))
                        self.assertAlmostEqual(cerca[0], diez, delta=PUNTO_MM)
                for f in os.listdir(self.dir):
                    os.unlink(os.path.join(self.dir, f))

    def test_hoja_en_svg_una_pagina_por_fichero(self):
        """--svg with --hoja names the pages by {n:0W}; each SVG page has the labels of the
        PDF's page at the same places, and reads back."""
        plantilla = os.path.join(self.dir, "p{n:02}.svg")
        pdf = self.hoja("h.pdf", "--cifras", "12345", *ETIQUETA, "--hoja", "A4-3x8-70x37",
                        "--copias", "30", "--svg", plantilla)
        self.assertEqual(sorted(f for f in os.listdir(self.dir) if f.endswith(".svg")),
                         ["p01.svg", "p02.svg"])
        (_, _), etiquetas = hojas()["A4-3x8-70x37"]
        for numero, llenas in ((1, 24), (2, 6)):
            svg = renderizado.de_svg(plantilla.replace("{n:02}", "%02d" % numero), PPP)
            de_pdf = renderizado.de_pdf(pdf, numero, PPP)
            for k, (x0, y0, x1, y1) in enumerate(lugares(etiquetas)):
                cajas = [p.caja_negra(p.px(x0), p.px(y0), p.px(x1), p.px(y1)) for p in (svg, de_pdf)]
                with self.subTest(pagina=numero, etiqueta=k + 1):
                    if k >= llenas:
                        self.assertEqual(cajas, [None, None])
                        continue
                    for a, b in zip(*cajas):
                        self.assertLessEqual(abs(a - b), 1, cajas)
            png = os.path.join(self.dir, "p.pgm")
            with open(png, "wb") as f:
                x0, y0, x1, y1 = (svg.px(v) for v in lugares(etiquetas)[0])
                f.write(svg.recorte_pgm(x0, y0, x1, y1))
            self.assertEqual(ejecuta("--leer", png)[1], leido("12345").encode())

    def test_copias_por_juegos_y_titulo(self):
        """--por-juegos: every code once, then again (abab); without it, aabb. The PDF's
        title is the first code's digits, the check digit apart, or --titulo."""
        casos = [([], ["1", "1", "22", "22"], "1 9"),
                 (["--por-juegos", "--control-junto"], ["1", "22", "1", "22"], "19"),
                 (["--por-juegos", "--titulo", "Pedido 7, caja ñ"], ["1", "22", "1", "22"],
                  "Pedido 7, caja ñ")]
        for extra, orden, titulo in casos:
            with self.subTest(extra=extra):
                pdf = self.hoja("j.pdf", "--cifras", "-", "--etiqueta", "--hoja", "A4-3x8-70x37",
                                "--copias", "2", *extra, entrada=b"1\n22\n")
                self.assertIn("Title:           %s\n" % titulo, paginas_de(pdf)[1])
                pagina = renderizado.de_pdf(pdf, 1, PPP)
                (_, _), etiquetas = hojas()["A4-3x8-70x37"]
                for k, (x0, y0, x1, y1) in enumerate(lugares(etiquetas)[:5]):
                    recorte = os.path.join(self.dir, "c.pgm")
                    with open(recorte, "wb") as f:
                        f.write(pagina.recorte_pgm(pagina.px(x0), pagina.px(y0), pagina.px(x1),
                                                   pagina.px(y1)))
                    estado, out, _ = ejecuta("--leer", recorte)
                    esperado = leido(orden[k]).encode() if k < 4 else b""
                    self.assertEqual(out, esperado, k)

    def test_avisos_y_rechazos(self):
        """What rounding changes is told; what cannot be is refused, with the form."""
        base = ["--cifras", "12345", "--etiqueta", "--pdf", "h.pdf"]
        # A narrow width of whole dots at 203 dots per inch, which gets no warning of its own.
        base_203 = base + ["--ppp", "203", "--modulo", "0.375"]
        avisos = [
            (["--reduccion", "0.05"],
             b"aviso: a 203 ppp la reduccion de 0,05 mm no llega a medio punto y no cambia "
             b"nada; un punto son 0,125 mm\n"),
            (["--reduccion", "0,07"],
             b"aviso: a 203 ppp la reduccion es de 0,125 mm (1 punto), no 0,07 mm (+79 %)\n"),
        ]
        for args, aviso in avisos:
            with self.subTest(args=args):
                estado, out, err = ejecuta(*base_203, *args, cwd=self.dir)
                self.assertEqual(estado, 0, err)
                self.assertEqual(err, b"codigo_barras: " + aviso)
        estado, _, err = ejecuta(*base_203, "--reduccion", "0.123", cwd=self.dir)
        self.assertEqual((estado, err), (0, b""))
        os.unlink(os.path.join(self.dir, "h.pdf"))
        rechazos = [
            (["--hoja", "A4-3x8-70x37", "--rejilla", "2x2"], SALIDA_USO,
             b"'--rejilla' no va con la hoja A4-3x8-70x37, que ya lo dice"),
            (["--hoja", "A4", "--paso", "70x37"], SALIDA_USO,
             b"'--paso' solo vale con '--medida-etiqueta'"),
            (["--hoja", "A4", "--medida-etiqueta", "70x37", "--margen", "5"], SALIDA_USO,
             b"'--margen' no va con '--medida-etiqueta'"),
            (["--desplaza", "1,1"], SALIDA_USO, b"'--desplaza' solo vale con '--hoja'"),
            (["--hoja", "A4", "--desplaza", "1"], SALIDA_VALOR_MALO,
             b"'--desplaza' necesita X,Y en milimetros, de -100 a 100"),
            (["--hoja", "A4", "--escala", "100,5"], SALIDA_VALOR_MALO,
             b"'--escala' necesita un tanto por ciento de 50 a 200, o X,Y"),
            (["--hoja", "A4", "--rejilla", "3x8", "--medida-etiqueta", "70x37",
              "--paso", "71x37"], SALIDA_VALOR_MALO,
             b"las etiquetas de 70 x 37 mm, a 71 x 37 mm de paso desde -1,0,5 mm, no caben"),
            (["--hoja", "A4", "--rejilla", "3x8", "--medida-etiqueta", "70x37",
              "--paso", "69x37"], SALIDA_VALOR_MALO,
             b"'--paso' necesita ANCHOxALTO en milimetros, de una etiqueta a la siguiente"),
            (["--hoja", "A4-3x8-70x37", "--alto", "40"], SALIDA_VALOR_MALO,
             b"no cabe en la etiqueta de la hoja, de 70 x 37 mm"),
            (["--por-juegos"], SALIDA_USO, b"'--por-juegos' solo vale con '--copias'"),
            (["--hoja", "A4", "--svg", "p.svg"], SALIDA_USO,
             b"con '--hoja', el nombre de '--svg' lleva {n} o {n:0W}, el numero de pagina"),
        ]
        for args, esperado, motivo in rechazos:
            with self.subTest(args=args):
                estado, out, err = ejecuta(*base, *args, cwd=self.dir)
                self.assertEqual((estado, out), (esperado, b""), err)
                self.assertIn(motivo, err)
                self.assertEqual(os.listdir(self.dir), [])
        for args, motivo in ((["--prueba", "--pdf", "p.pdf"], b"'--prueba' necesita '--hoja'"),
                             (["--hojas", "--etiqueta"], b"'--hojas' va sola"),
                             (["--titulo", "x", "--cifras", "1", "--etiqueta", "--png", "e.png"],
                              b"'--titulo' necesita '--pdf'")):
            with self.subTest(args=args):
                estado, out, err = ejecuta(*args, cwd=self.dir)
                self.assertEqual((estado, out), (SALIDA_USO, b""), err)
                self.assertIn(motivo, err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
