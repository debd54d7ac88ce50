"""Where the program's window puts every bar and glyph of a code: the scene in world units,
its projection to the window's pixels through the camera and the perspective, and the
comparison of a screenshot with it."""

import math

from . import captura
from .geometria import (ANCHO_ELEMENTO, ANCHO_SEPARADOR, CABEZA_BARRA, CAMPO_DE_VISION,
                       DISTANCIA_CAMARA, ELEMENTOS_POR_GRUPO, GLIFOS, INICIO_CODIGO,
                       NEGRO_EN_GRUPO, PIE_BARRA, TAM_VENTANA)


def elementos_de(grupos):
    return [int(c) for c in "".join(grupos)]


class Pieza:
    """A separator or an element as the program draws it, in world units."""

    def __init__(self, indice, valor, x0, x1, negra, trazos):
        self.indice, self.valor, self.x0, self.x1 = indice, valor, x0, x1
        self.negra, self.trazos = negra, trazos

    def __repr__(self):
        if self.indice is None:
            return "separator at x = %g" % self.x0
        return "element %d (value %d) at x = %g" % (self.indice, self.valor, self.x0)


def escena(elementos):
    """The separators and elements of a code, from left to right."""
    piezas = []
    pos = INICIO_CODIGO
    for k, valor in enumerate(elementos):
        if k % ELEMENTOS_POR_GRUPO == 0:
            piezas.append(Pieza(None, None, pos, pos + ANCHO_SEPARADOR, False, ()))
            pos += ANCHO_SEPARADOR
        trazos = tuple(((pos + dx0, y0), (pos + dx1, y1))
                       for (dx0, y0), (dx1, y1) in GLIFOS[valor])
        ancho = ANCHO_ELEMENTO[valor]
        negra = NEGRO_EN_GRUPO[k % ELEMENTOS_POR_GRUPO]
        piezas.append(Pieza(k, valor, pos, pos + ancho, negra, trazos))
        pos += ancho
    return piezas


class Proyeccion:
    """Where a point of the plane z = 0 falls in the window, for a viewport of vista pixels
    at the lower left corner of a window of ventana pixels; columns and rows count from the
    window's top left corner, pixel k covering k to k + 1."""

    def __init__(self, ventana=TAM_VENTANA, vista=None):
        self.ancho, self.alto = ventana
        self.vista_ancho, self.vista_alto = vista or ventana
        semialto = DISTANCIA_CAMARA * math.tan(math.radians(CAMPO_DE_VISION / 2))
        self.escala = self.vista_alto / 2 / semialto  # pixels per unit, both ways

    def columna(self, x):
        return self.vista_ancho / 2 + x * self.escala

    def fila(self, y):
        return self.alto - (self.vista_alto / 2 + y * self.escala)

    def visible(self):
        """The pixels that the viewport covers: columns c0 to c1, rows f0 to f1, ends out."""
        return 0, min(self.vista_ancho, self.ancho), max(0, self.alto - self.vista_alto), self.alto

    @staticmethod
    def primera_cubierta(x):
        """The first pixel whose centre lies at or right of x."""
        return math.ceil(x - 0.5)


def diferencias(imagen, piezas, proyeccion, maximo=12):
    """Where the picture and the scene disagree by more than a pixel.

    Every pixel one or more pixels inside a black rectangle must be black, every glyph
    segment must have a black pixel within one pixel of each of its points, and a black
    pixel may lie at most one pixel from a black rectangle or a glyph segment, never
    outside the viewport."""
    ancho, alto = imagen.ancho, imagen.alto
    if (ancho, alto) != (proyeccion.ancho, proyeccion.alto):
        return ["the picture is %dx%d, not %dx%d"
                % (ancho, alto, proyeccion.ancho, proyeccion.alto)]
    c0v, c1v, f0v, f1v = proyeccion.visible()
    negro = imagen.mapa_negro()
    permitido = bytearray(ancho * alto)
    fallos = []

    def permite(c0, c1, f0, f1):
        c0, c1, f0, f1 = max(c0, c0v), min(c1, c1v), max(f0, f0v), min(f1, f1v)
        if c0 < c1:
            for f in range(f0, f1):
                permitido[f * ancho + c0:f * ancho + c1] = b"\1" * (c1 - c0)

    colores = imagen.colores() - {captura.NEGRO, captura.BLANCO}
    if colores:
        fallos.append("colours other than black and white: %s" % sorted(colores)[:5])
    for pieza in piezas:
        if pieza.negra:
            x0, x1 = proyeccion.columna(pieza.x0), proyeccion.columna(pieza.x1)
            y0, y1 = proyeccion.fila(CABEZA_BARRA), proyeccion.fila(PIE_BARRA)
            permite(math.ceil(x0 - 1.5), math.floor(x1 + 0.5) + 1,
                    math.ceil(y0 - 1.5), math.floor(y1 + 0.5) + 1)
            blancos = [(c, f) for f in range(max(math.ceil(y0 + 0.5), f0v),
                                             min(math.floor(y1 - 1.5) + 1, f1v))
                       for c in range(max(math.ceil(x0 + 0.5), c0v),
                                      min(math.floor(x1 - 1.5) + 1, c1v))
                       if not negro[f * ancho + c]]
            if blancos:
                fallos.append("%r: %d pixels inside its bar are not black, such as %s"
                              % (pieza, len(blancos), blancos[:3]))
        for (xa, ya), (xb, yb) in pieza.trazos:
            ca, fa = proyeccion.columna(xa), proyeccion.fila(ya)
            cb, fb = proyeccion.columna(xb), proyeccion.fila(yb)
            pasos = max(2, math.ceil(4 * max(abs(cb - ca), abs(fb - fa))))
            for k in range(pasos + 1):
                c = ca + (cb - ca) * k / pasos
                f = fa + (fb - fa) * k / pasos
                permite(math.ceil(c - 2), math.floor(c + 1) + 1,
                        math.ceil(f - 2), math.floor(f + 1) + 1)
                cp, fp = math.floor(c), math.floor(f)
                if not (c0v <= cp < c1v and f0v <= fp < f1v):
                    continue
                cerca = [negro[g * ancho + d]
                         for g in range(max(fp - 1, 0), min(fp + 2, alto))
                         for d in range(max(cp - 1, 0), min(cp + 2, ancho))]
                if not any(cerca):
                    fallos.append("%r: no black pixel of its glyph near (%.1f, %.1f)"
                                  % (pieza, c, f))
                    break
    # Looked for pixel by pixel only when the maps as big integers say there are some.
    sobrantes = []
    if int.from_bytes(negro, "big") & ~int.from_bytes(permitido, "big"):
        sobrantes = [k for k in range(ancho * alto) if negro[k] and not permitido[k]]
    if sobrantes:
        fallos.append("%d black pixels where nothing black is drawn, such as %s"
                      % (len(sobrantes), [(k % ancho, k // ancho) for k in sobrantes[:6]]))
    return fallos[:maximo]

