"""Pictures as the tests look at them: the pixels as R, G, B bytes, row after row from the
top (a screenshot, taken by xventana, or a PNG file that ImageMagick reads as a binary
PPM). ImageMagick also writes PNG files of them."""

import re
import subprocess

CONVERT = "/usr/bin/convert"  # by full path: another convert may come first on the PATH

BLANCO = (255, 255, 255)
NEGRO = (0, 0, 0)
BYTES_PIXEL = 3
CERO_A_UNO = bytes([1]) + bytes(255)  # a table for bytes.translate: 0 to 1, the rest to 0

# The header as ImageMagick writes it: P6, comment lines, the width and height, and 255 as
# the largest value of a channel.
CABECERA_PPM = re.compile(rb"P6\n(?:#[^\n]*\n)*(\d+) (\d+)\n255\n")
# A PNG file that is the same for the same pixels: no dates, no other text.
SIN_FECHAS_NI_TEXTOS = ["-strip", "-define", "png:exclude-chunks=date,time"]


class SinAsentar(TimeoutError):
    """A window's picture did not settle in time; ultima is the last screenshot taken."""

    def __init__(self, mensaje, ultima):
        super().__init__(mensaje)
        self.ultima = ultima


def _convierte(origen, *destino, entrada=None):
    proceso = subprocess.run([CONVERT, origen, *destino], input=entrada, capture_output=True,
                             timeout=10)
    if proceso.returncode != 0:
        raise RuntimeError("convert %s ended with %d: %s" % (
            origen, proceso.returncode, proceso.stderr.decode("latin-1")))
    return proceso.stdout


class Imagen:
    """The pixels of one picture; (x, y) counts from the top left corner. nombre: the
    window's name, for a screenshot."""

    def __init__(self, ancho, alto, pixeles, nombre=""):
        self.nombre = nombre
        self.ancho, self.alto = ancho, alto
        self.pixeles = pixeles
        if len(self.pixeles) != BYTES_PIXEL * self.ancho * self.alto:
            raise ValueError("%d bytes of pixels for %dx%d"
                             % (len(self.pixeles), self.ancho, self.alto))
        self._negro = None

    def pixel(self, x, y):
        """(r, g, b), each 0 to 255."""
        if not (0 <= x < self.ancho and 0 <= y < self.alto):
            raise IndexError((x, y))
        k = BYTES_PIXEL * (y * self.ancho + x)
        return tuple(self.pixeles[k:k + BYTES_PIXEL])

    def colores(self):
        """Every colour that occurs in the picture."""
        # Most pictures are black and white alone: every byte 0 or 255, and the three
        # channels of each pixel the same. Those are told apart without a set of pixels.
        rojo, verde, azul = (self.pixeles[k::BYTES_PIXEL] for k in range(BYTES_PIXEL))
        if not rojo.translate(None, b"\0\xff") and rojo == verde == azul:
            return {color for color, byte in ((NEGRO, b"\0"), (BLANCO, b"\xff")) if byte in rojo}
        canales = iter(self.pixeles)
        return set(zip(canales, canales, canales))

    def mapa_negro(self):
        """One byte a pixel, row after row: 1 where the pixel is black, 0 elsewhere."""
        if self._negro is None:
            # The three channels OR-ed together as big integers, many times faster than
            # pixel by pixel: black where the result's byte is 0.
            rojo, verde, azul = (int.from_bytes(self.pixeles[k::BYTES_PIXEL], "big")
                                 for k in range(BYTES_PIXEL))
            alguno = (rojo | verde | azul).to_bytes(self.ancho * self.alto, "big")
            self._negro = alguno.translate(CERO_A_UNO)
        return self._negro

    def tramos_negros_fila(self, y):
        """The runs of black pixels of row y as (first x, last x)."""
        return tramos(self.mapa_negro()[y * self.ancho:(y + 1) * self.ancho])

    def tramos_negros_columna(self, x):
        """The runs of black pixels of column x as (first y, last y)."""
        return tramos(self.mapa_negro()[x::self.ancho])

    def _rectangulo(self, x0, y0, x1, y1):
        x1 = self.ancho if x1 is None else min(x1, self.ancho)
        y1 = self.alto if y1 is None else min(y1, self.alto)
        return max(x0, 0), max(y0, 0), x1, y1

    def negros(self, x0=0, y0=0, x1=None, y1=None):
        """The black pixels (x, y) of the rectangle x0 <= x < x1, y0 <= y < y1."""
        x0, y0, x1, y1 = self._rectangulo(x0, y0, x1, y1)
        negro = self.mapa_negro()
        return [(x, y) for y in range(y0, y1) for x in range(x0, x1)
                if negro[y * self.ancho + x]]

    def todo_blanco(self, x0=0, y0=0, x1=None, y1=None):
        """Whether every pixel of the rectangle x0 <= x < x1, y0 <= y < y1 is white."""
        x0, y0, x1, y1 = self._rectangulo(x0, y0, x1, y1)
        blanca = bytes(BLANCO) * (x1 - x0)
        return all(self.pixeles[BYTES_PIXEL * (y * self.ancho + x0):
                                BYTES_PIXEL * (y * self.ancho + x1)] == blanca
                   for y in range(y0, y1))

    def guarda_png(self, ruta):
        """Writes the picture as a PNG file, the same bytes for the same pixels."""
        ppm = b"P6\n%d %d\n255\n" % (self.ancho, self.alto) + self.pixeles
        _convierte("ppm:-", *SIN_FECHAS_NI_TEXTOS, "png:" + ruta, entrada=ppm)


def de_ppm(ppm):
    """The picture of a binary PPM of 8-bit channels."""
    cabecera = CABECERA_PPM.match(ppm)
    if cabecera is None:
        raise ValueError("not a binary PPM of 8-bit channels: %r" % ppm[:40])
    ancho, alto = cabecera.groups()
    return Imagen(int(ancho), int(alto), ppm[cabecera.end():])


def lee_png(ruta):
    """The picture of a PNG file."""
    return de_ppm(_convierte("png:" + ruta, "-depth", "8", "ppm:-"))


def tramos(banderas):
    """Runs of true values in a sequence, as (first index, last index)."""
    resultado = []
    inicio = None
    for k, bandera in enumerate(banderas):
        if bandera and inicio is None:
            inicio = k
        elif not bandera and inicio is not None:
            resultado.append((inicio, k - 1))
            inicio = None
    if inicio is not None:
        resultado.append((inicio, len(banderas) - 1))
    return resultado
