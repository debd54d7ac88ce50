"""Pages rendered for measuring: a PDF's page by pdftoppm, or an SVG by rsvg-convert, in
grey without anti-aliasing, with the boxes of their black pixels and cuts of them."""

import re
import subprocess

MM_POR_PULGADA = 25.4


class Pagina:
    """A page rendered in grey, one byte a pixel, 0 or 255, at ppp pixels per inch."""

    def __init__(self, pgm, ppp):
        cabecera = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", pgm)
        self.ancho, self.alto = int(cabecera.group(1)), int(cabecera.group(2))
        self.pixeles = pgm[cabecera.end():]
        self.ppp = ppp

    def px(self, mm):
        return round(mm * self.ppp / MM_POR_PULGADA)

    def mm(self, px):
        return px * MM_POR_PULGADA / self.ppp

    def caja_negra(self, x0, y0, x1, y1):
        """The box of the black pixels of a rectangle, as (x0, y0, x1, y1) with the ends
        outside, or None when it is all white."""
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.ancho, x1), min(self.alto, y1)
        caja = None
        for y in range(y0, y1):
            fila = self.pixeles[y * self.ancho + x0:y * self.ancho + x1]
            izq = len(fila) - len(fila.lstrip(b"\xff"))
            if izq == len(fila):
                continue
            der = len(fila.rstrip(b"\xff"))
            if caja is None:
                caja = [x0 + izq, y, x0 + der, y + 1]
            caja = [min(caja[0], x0 + izq), caja[1], max(caja[2], x0 + der), y + 1]
        return caja

    def tramos_negros_fila(self, y, x0=0, x1=None):
        """The runs of black pixels of row y, as (first, end) with the end outside."""
        fila = self.pixeles[y * self.ancho + x0:y * self.ancho + (x1 or self.ancho)]
        return [(x0 + m.start(), x0 + m.end()) for m in re.finditer(rb"[^\xff]+", fila)]

    def recorte_pgm(self, x0, y0, x1, y1):
        filas = [self.pixeles[y * self.ancho + x0:y * self.ancho + x1] for y in range(y0, y1)]
        return b"P5\n%d %d\n255\n" % (x1 - x0, y1 - y0) + b"".join(filas)


def de_pdf(pdf, numero, ppp):
    return Pagina(subprocess.run(["pdftoppm", "-r", str(ppp), "-aa", "no", "-aaVector", "no",
                                  "-gray", "-f", str(numero), "-l", str(numero), pdf],
                                 capture_output=True, check=True, timeout=60).stdout, ppp)


def de_svg(svg, ppp):
    """rsvg-convert's PNG, made grey by ImageMagick; a grey that is not white counts black."""
    png = subprocess.run(["rsvg-convert", "-d", str(ppp), "-p", str(ppp), "-b", "white", svg],
                         capture_output=True, check=True, timeout=60).stdout
    pgm = subprocess.run(["/usr/bin/convert", "png:-", "-colorspace", "gray", "-depth", "8",
                          "-threshold", "50%", "pgm:-"], input=png, capture_output=True,
                         check=True, timeout=60).stdout
    return Pagina(pgm, ppp)
