"""Writes the program's window at its opening size with the code of 12345, the settled
picture the window tests take, as a PNG file:

    CODIGO_BARRAS=BINARY python3 docs/guarda_ventana.py FILE

DISPLAY must name an X server with no other window of the program on it."""

import os
import sys

from apoyo import comun
from apoyo import xventana


def main(ruta):
    ejecucion, imagen = xventana.abre_12345()
    with ejecucion:
        ejecucion.pulsa("Escape")
        estado = ejecucion.espera_fin()
    _, errores = ejecucion.termina()
    if (estado, errores) != (comun.SALIDA_ESCAPE, b""):
        sys.exit("the program ended with status %d: %s" % (estado, errores.decode("latin-1")))
    imagen.guarda_png(ruta)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
