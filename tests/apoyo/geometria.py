"""What the program's window shows and where: its title, place and sizes, the camera and
the projection, the code's position, the element widths, the colours and the glyphs.

The numbers are the program's own, from src/geometria/geometria.h, as the built
geometria_ventana prints them: CODIGO_BARRAS_GEOMETRIA names it (CTest sets it, as it sets
CODIGO_BARRAS), else build/geometria_ventana is used."""

import json
import os
import subprocess

from . import comun

EXPORTADOR = os.environ.get("CODIGO_BARRAS_GEOMETRIA") or os.path.join(
    comun.RAIZ, "build", "geometria_ventana")


def _lee():
    try:
        salida = subprocess.run([EXPORTADOR], capture_output=True, check=True, timeout=30).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise RuntimeError("cannot read the window's numbers from %s (build the target "
                           "geometria_ventana): %s" % (EXPORTADOR, error)) from None
    return json.loads(salida)


_numeros = _lee()

TITULO = _numeros["titulo"]
POSICION_VENTANA = tuple(_numeros["posicion_ventana"])
TAM_VENTANA = tuple(_numeros["tam_ventana"])
TAM_GUARDADO = tuple(_numeros["tam_guardado"])  # the size that O and P apply again

# The camera and the perspective.
DISTANCIA_CAMARA = _numeros["distancia_camara"]
CAMPO_DE_VISION = _numeros["campo_de_vision"]

# The scene, in world units on the plane z = 0; widths and glyphs by element value.
INICIO_CODIGO = _numeros["inicio_codigo"]
ANCHO_ELEMENTO = dict(enumerate(_numeros["ancho_elemento"]))
ANCHO_SEPARADOR = _numeros["ancho_separador"]
PIE_BARRA, CABEZA_BARRA = _numeros["pie_barra"], _numeros["cabeza_barra"]
NEGRO_EN_GRUPO = tuple(gris == _numeros["negro"] for gris in _numeros["color_en_grupo"])
ELEMENTOS_POR_GRUPO = len(NEGRO_EN_GRUPO)
# Each glyph as its segments ((x from, y from), (x to, y to)), x from the element's left.
GLIFOS = {valor: tuple(((x0, y0), (x1, y1)) for x0, y0, x1, y1 in trazos)
          for valor, trazos in enumerate(_numeros["glifos"])}
# The top and the bottom of the glyphs.
_ALTURAS = [y for trazos in GLIFOS.values() for trazo in trazos for _, y in trazo]
ALTO_GLIFO = (max(_ALTURAS), min(_ALTURAS))
