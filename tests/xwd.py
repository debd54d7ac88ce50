"""Screenshots of an X window: taken with xwd and read here, without any image library.

An XWD file is a header of big-endian 32-bit fields followed by the window's name, then
the colour map (12 bytes an entry), then the rows of pixels from top to bottom. Only
images of 24 or 32 bits a pixel in the TrueColor or DirectColor classes are read, which
is what an X server of depth 24 gives."""

import array
import struct
import subprocess
import sys
import time
import zlib

CAMPOS_CABECERA = (
    "header_size", "file_version", "pixmap_format", "pixmap_depth", "pixmap_width",
    "pixmap_height", "xoffset", "byte_order", "bitmap_unit", "bitmap_bit_order",
    "bitmap_pad", "bits_per_pixel", "bytes_per_line", "visual_class", "red_mask",
    "green_mask", "blue_mask", "bits_per_rgb", "colormap_entries", "ncolors",
    "window_width", "window_height", "window_x", "window_y", "window_bdrwidth")
VERSION_XWD = 7
FORMATO_ZPIXMAP = 2
BYTES_COLOR = 12
CLASES_DIRECTAS = (4, 5)  # TrueColor, DirectColor

BLANCO = (255, 255, 255)
NEGRO = (0, 0, 0)


class ErrorXwd(ValueError):
    pass


class SinAsentar(TimeoutError):
    """The picture did not settle in time; ultima is the last screenshot taken."""

    def __init__(self, mensaje, ultima):
        super().__init__(mensaje)
        self.ultima = ultima


def _desplazamiento(mascara):
    """Shift and width of a colour mask such as 0xff0000."""
    if mascara == 0:
        raise ErrorXwd("empty colour mask")
    desplazamiento = (mascara & -mascara).bit_length() - 1
    return desplazamiento, bin(mascara).count("1")


class Imagen:
    """The pixels of one screenshot; (x, y) counts from the top left corner."""

    def __init__(self, datos):
        tam = 4 * len(CAMPOS_CABECERA)
        if len(datos) < tam:
            raise ErrorXwd("short header: %d bytes" % len(datos))
        cabecera = dict(zip(CAMPOS_CABECERA, struct.unpack(">25I", datos[:tam])))
        self.cabecera = cabecera
        if cabecera["file_version"] != VERSION_XWD:
            raise ErrorXwd("file version %d" % cabecera["file_version"])
        if cabecera["pixmap_format"] != FORMATO_ZPIXMAP:
            raise ErrorXwd("pixmap format %d" % cabecera["pixmap_format"])
        if cabecera["visual_class"] not in CLASES_DIRECTAS:
            raise ErrorXwd("visual class %d" % cabecera["visual_class"])
        self.bpp = cabecera["bits_per_pixel"]
        if self.bpp not in (24, 32):
            raise ErrorXwd("%d bits a pixel" % self.bpp)
        nombre = datos[tam:cabecera["header_size"]]
        self.nombre = nombre.split(b"\0", 1)[0].decode("latin-1")
        self.ancho = cabecera["pixmap_width"]
        self.alto = cabecera["pixmap_height"]
        self.bytes_por_linea = cabecera["bytes_per_line"]
        self.x = struct.unpack(">i", struct.pack(">I", cabecera["window_x"]))[0]
        self.y = struct.unpack(">i", struct.pack(">I", cabecera["window_y"]))[0]
        inicio = cabecera["header_size"] + BYTES_COLOR * cabecera["ncolors"]
        fin = inicio + self.bytes_por_linea * self.alto
        if len(datos) < fin:
            raise ErrorXwd("%d bytes of pixels, %d expected" % (len(datos) - inicio, fin - inicio))
        self.pixeles = bytes(datos[inicio:fin])
        self.orden = "big" if cabecera["byte_order"] else "little"
        self.bytes_pixel = self.bpp // 8
        self.canales = [_desplazamiento(cabecera[m])
                        for m in ("red_mask", "green_mask", "blue_mask")]
        self._cache_valores = None
        self._cache_negro = None

    def _valores(self):
        """The pixel values, row after row, as ints."""
        if self._cache_valores is None:
            valores = array.array("I")
            fila_bytes = self.ancho * self.bytes_pixel
            for y in range(self.alto):
                fila = self.pixeles[y * self.bytes_por_linea:
                                    y * self.bytes_por_linea + fila_bytes]
                if self.bytes_pixel == 4:
                    trozo = array.array("I")
                    trozo.frombytes(fila)
                    if self.orden != sys.byteorder:
                        trozo.byteswap()
                    valores.extend(trozo)
                else:
                    valores.extend(int.from_bytes(fila[k:k + 3], self.orden)
                                   for k in range(0, len(fila), 3))
            self._cache_valores = valores
        return self._cache_valores

    def _rgb(self, valor):
        rgb = []
        for desplazamiento, bits in self.canales:
            canal = (valor >> desplazamiento) & ((1 << bits) - 1)
            rgb.append(canal * 255 // ((1 << bits) - 1))
        return tuple(rgb)

    def pixel(self, x, y):
        """(r, g, b), each 0 to 255."""
        if not (0 <= x < self.ancho and 0 <= y < self.alto):
            raise IndexError((x, y))
        return self._rgb(self._valores()[y * self.ancho + x])

    def colores(self):
        """Every colour that occurs in the image."""
        return {self._rgb(valor) for valor in set(self._valores())}

    def mapa_negro(self):
        """One byte a pixel, row after row: 1 where the pixel is black, 0 elsewhere."""
        if self._cache_negro is None:
            mascara = self.cabecera["red_mask"] | self.cabecera["green_mask"] \
                | self.cabecera["blue_mask"]
            self._cache_negro = bytes(0 if valor & mascara else 1 for valor in self._valores())
        return self._cache_negro

    def es_negro(self, x, y):
        if not (0 <= x < self.ancho and 0 <= y < self.alto):
            raise IndexError((x, y))
        return self.mapa_negro()[y * self.ancho + x] == 1

    def tramos_negros_fila(self, y):
        """The runs of black pixels of row y as (first x, last x)."""
        negro = self.mapa_negro()
        return tramos(negro[y * self.ancho:(y + 1) * self.ancho])

    def tramos_negros_columna(self, x):
        """The runs of black pixels of column x as (first y, last y)."""
        return tramos(self.mapa_negro()[x::self.ancho])

    def negros(self, x0=0, y0=0, x1=None, y1=None):
        """The black pixels (x, y) of the rectangle x0 <= x < x1, y0 <= y < y1."""
        x1 = self.ancho if x1 is None else min(x1, self.ancho)
        y1 = self.alto if y1 is None else min(y1, self.alto)
        x0, y0 = max(x0, 0), max(y0, 0)
        negro = self.mapa_negro()
        return [(x, y) for y in range(y0, y1) for x in range(x0, x1)
                if negro[y * self.ancho + x]]

    def todo_blanco(self, x0=0, y0=0, x1=None, y1=None):
        """Whether every pixel of the rectangle x0 <= x < x1, y0 <= y < y1 is white."""
        x1 = self.ancho if x1 is None else min(x1, self.ancho)
        y1 = self.alto if y1 is None else min(y1, self.alto)
        blanco = self.cabecera["red_mask"] | self.cabecera["green_mask"] \
            | self.cabecera["blue_mask"]
        valores = self._valores()
        return all(valores[y * self.ancho + x] & blanco == blanco
                   for y in range(max(y0, 0), y1) for x in range(max(x0, 0), x1))

    def guarda_png(self, ruta):
        """Writes the image as an 8-bit RGB PNG, to look at when a test fails."""
        filas = []
        for y in range(self.alto):
            fila = bytearray(b"\0")
            for x in range(self.ancho):
                fila.extend(self.pixel(x, y))
            filas.append(bytes(fila))

        def trozo(tipo, contenido):
            cuerpo = tipo + contenido
            return (struct.pack(">I", len(contenido)) + cuerpo
                    + struct.pack(">I", zlib.crc32(cuerpo) & 0xffffffff))

        with open(ruta, "wb") as salida:
            salida.write(b"\x89PNG\r\n\x1a\n")
            salida.write(trozo(b"IHDR", struct.pack(">IIBBBBB", self.ancho, self.alto,
                                                    8, 2, 0, 0, 0)))
            salida.write(trozo(b"IDAT", zlib.compress(b"".join(filas))))
            salida.write(trozo(b"IEND", b""))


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


def captura(ventana, env=None, tiempo=10):
    """A screenshot of the X window with the given id, as taken by xwd."""
    proceso = subprocess.run(["xwd", "-id", str(ventana), "-silent"], capture_output=True,
                             env=env, timeout=tiempo)
    if proceso.returncode != 0:
        raise ErrorXwd("xwd ended with %d: %s"
                       % (proceso.returncode, proceso.stderr.decode("latin-1")))
    return Imagen(proceso.stdout)


def captura_estable(ventana, env=None, condicion=lambda imagen: True, tiempo=10,
                    iguales=2, pausa=0.05):
    """Takes screenshots until condicion holds and the last `iguales` ones are the same.

    The window is redrawn without pause, so a picture that has settled stays the same from
    one screenshot to the next."""
    limite = time.monotonic() + tiempo
    anteriores = []
    ultima = None
    while time.monotonic() < limite:
        ultima = captura(ventana, env)
        if condicion(ultima):
            anteriores.append(ultima.pixeles)
            if len(anteriores) >= iguales and len(set(anteriores[-iguales:])) == 1:
                return ultima
        else:
            anteriores = []
        time.sleep(pausa)
    raise SinAsentar("the window's picture did not settle within %s s" % tiempo, ultima)
