"""Reading spread over workers: the Dask example of docs/ on a local cluster of two worker
processes (a real scheduler and real workers over TCP on loopback) and the GNU parallel
recipe, each over 2,000 pictures the program's batch draws and a few that cannot be read,
in an order of their own; each must write the lines `codigo_barras --leer` writes for the
same files, in the same order."""

import os
import subprocess
import sys
import time

import pytest

from conftest import PROGRAMA, RAIZ, programa

CUANTAS = 2000
# Small labels, quick to draw and to read: 2 dots a narrow element, bars 4 mm high.
OPCIONES_ETIQUETA = ["--etiqueta", "--ppp", "100", "--modulo", "0.5", "--alto", "4",
                     "--sin-texto"]
# Where among the pictures go those that cannot be read, and what they are.
MALAS = {0: ("texto.txt", b"no es una imagen\n"), 1000: ("vacia.png", b""),
         1500: ("blanca.pgm", b"P5 40 30 255\n" + b"\xff" * 1200)}


@pytest.fixture(scope="module")
def imagenes(tmp_path_factory):
    """The pictures' paths in the order they are read, and the list file that names them."""
    directorio = tmp_path_factory.mktemp("distribuido")
    cifras = ["%d" % (n * 7919 % 10 ** (1 + n % 12)) for n in range(CUANTAS)]
    inicio = time.monotonic()
    lote = programa("--cifras", "-", "--png", str(directorio / "c-{n:04}.png"),
                    *OPCIONES_ETIQUETA, entrada="".join(c + "\n" for c in cifras))
    assert lote.returncode == 0, lote.stderr
    print("%d pictures drawn in %.1f s" % (CUANTAS, time.monotonic() - inicio))
    # Not in the order of their names: odd numbers first, then even.
    rutas = [str(directorio / ("c-%04d.png" % n))
             for n in list(range(1, CUANTAS + 1, 2)) + list(range(2, CUANTAS + 1, 2))]
    for posicion, (nombre, contenido) in sorted(MALAS.items()):
        (directorio / nombre).write_bytes(contenido)
        rutas.insert(posicion, str(directorio / nombre))
    lista = directorio / "lista.txt"
    lista.write_text("".join(r + "\n" for r in rutas))
    return rutas, lista


@pytest.fixture(scope="module")
def esperado(imagenes):
    """What the program writes for the same files, and its status."""
    rutas, _ = imagenes
    inicio = time.monotonic()
    leer = programa("--leer", *rutas)
    print("--leer of %d files in %.1f s" % (len(rutas), time.monotonic() - inicio))
    lineas = leer.stdout.splitlines()
    assert len(lineas) == len(rutas) and leer.returncode == 1
    assert sum(1 for l in lineas if l.endswith("\t")) == len(MALAS)
    return lineas


def test_dask_en_un_cluster_local(imagenes, esperado):
    rutas, lista = imagenes
    inicio = time.monotonic()
    dask = subprocess.run([sys.executable, os.path.join(RAIZ, "docs", "lee_distribuido.py"),
                           "--local", "2", "--particion", "150", "--lista", str(lista)],
                          capture_output=True, text=True, timeout=240)
    print("Dask, 2 workers: %.1f s" % (time.monotonic() - inicio))
    assert dask.stdout.splitlines() == esperado, dask.stderr[-3000:]
    assert dask.returncode == 1
    avisos = [l for l in dask.stderr.splitlines() if l.startswith("lee_distribuido: fichero")]
    assert [a.split(":")[1] for a in avisos] == [" fichero %d" % (p + 1) for p in sorted(MALAS)]


def test_gnu_parallel(imagenes, esperado):
    """Batches of 286: the last holds one picture alone, whose line gets its name."""
    rutas, lista = imagenes
    assert len(rutas) % 286 == 1
    entorno = dict(os.environ, PATH=os.path.dirname(PROGRAMA) + os.pathsep + os.environ["PATH"])
    entorno.pop("DISPLAY", None)
    inicio = time.monotonic()
    with open(lista) as entrada:
        parallel = subprocess.run(["bash", os.path.join(RAIZ, "docs", "lee_con_parallel.sh"),
                                   "--jobs", "2", "--max-args", "286"],
                                  stdin=entrada, capture_output=True, text=True, env=entorno,
                                  timeout=240)
    print("GNU parallel: %.1f s" % (time.monotonic() - inicio))
    assert parallel.stdout.splitlines() == esperado, parallel.stderr[-3000:]
    assert parallel.returncode == 1
