"""What the module's tests share: the program they compare with, its runs, and pictures it
draws into a temporary directory of the session."""

import os
import subprocess

import pytest

PROGRAMA = os.environ["CODIGO_BARRAS"]
RAIZ = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def programa(*argumentos, entrada=None, cwd=None):
    """A run of the program without a display; its output as text."""
    entorno = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    return subprocess.run([PROGRAMA, *argumentos], input=entrada, capture_output=True,
                          text=True, cwd=cwd, env=entorno)


def linea_leida(hallado):
    """The line --leer writes for a code read: its digits and check digit, spaced."""
    return " ".join(hallado.cifras + str(hallado.control))


@pytest.fixture(scope="session")
def dibujos(tmp_path_factory):
    """A function that gives the path of a picture the program draws with the options
    given (made once a session): dibujos("12345", "--etiqueta", ..., sufijo="png")."""
    directorio = tmp_path_factory.mktemp("dibujos")
    hechos = {}

    def dibujo(cifras, *opciones, sufijo="png"):
        clave = (cifras, opciones, sufijo)
        if clave not in hechos:
            ruta = directorio / ("%d.%s" % (len(hechos), sufijo))
            proceso = programa("--cifras", cifras, *opciones, "--" + sufijo, str(ruta))
            assert proceso.returncode == 0, proceso.stderr
            hechos[clave] = ruta
        return hechos[clave]

    return dibujo
