"""Threads: many drawing and reading at once give each its own right answer, and the
interpreter's lock is let go while the library draws or reads, so that another thread runs
meanwhile."""

import concurrent.futures
import io
import sys
import threading
import time

import pytest

import codigo_barras as cb

np = pytest.importorskip("numpy")
Image = pytest.importorskip("PIL.Image")

CIFRAS = ["%d" % (7 ** n % 10 ** (1 + n % 17)) for n in range(1, 41)]


def test_muchos_hilos_a_la_vez():
    """Each thread draws its codes to bytes and to a file object (whose writes take the lock
    again from inside the library) and reads them back from bytes and from pixels."""
    def vuelta(cifras):
        png = cb.dibuja(cifras, etiqueta=True, ppp=150)
        salida = io.BytesIO()
        cb.dibuja(cifras, salida, etiqueta=True, ppp=150)
        with Image.open(io.BytesIO(png)) as imagen:
            pixeles = np.asarray(imagen.convert("L"))
        return (png == salida.getvalue(), cb.lee(png).cifras,
                [h.cifras for h in cb.lee_todos(salida.getvalue())], cb.lee(pixeles))

    solos = [vuelta(cifras) for cifras in CIFRAS]
    with concurrent.futures.ThreadPoolExecutor(6) as hilos:
        resultados = list(hilos.map(vuelta, CIFRAS * 3))
    assert resultados == solos * 3
    for cifras, (iguales, leidas, todas, hallado) in zip(CIFRAS, solos):
        assert iguales and leidas == hallado.cifras == cifras and todas == [cifras]


@pytest.fixture(scope="module")
def foto_grande():
    """A large picture, whose reading lets another thread run."""
    etiqueta = cb.dibuja("31415926535", etiqueta=True, ppp=300)
    with Image.open(io.BytesIO(etiqueta)) as imagen:
        gris = np.asarray(imagen.convert("L"))
    pagina = np.full((3000, 3000), 255, np.uint8)
    pagina[1400:1400 + gris.shape[0], 1200:1200 + gris.shape[1]] = gris
    return pagina


LLAMADAS = [
    ("lee", lambda foto: cb.lee(foto)),
    ("lee_todos", lambda foto: cb.lee_todos(foto)),
    ("lee de bytes", lambda foto: cb.lee(foto.tobytes(), ancho=3000, alto=3000)),
    ("dibuja", lambda foto: cb.dibuja("12345678901234567", etiqueta=True, ppp=2400)),
    ("dibuja a un fichero", lambda foto: cb.dibuja("12345678901234567", io.BytesIO(),
                                                   etiqueta=True, ppp=2400)),
]


VECES = 50


@pytest.mark.parametrize("nombre, llamada", LLAMADAS, ids=[f[0] for f in LLAMADAS])
def test_suelta_el_cerrojo(foto_grande, nombre, llamada):
    """With the interpreter's switch interval longer than the test, a second thread runs
    while the first is in a call only if the call lets the lock go."""
    listo, fin = threading.Event(), threading.Event()
    cuenta = [0]

    def cuenta_mientras():
        listo.wait()
        while not fin.is_set():
            cuenta[0] += 1
            time.sleep(0)  # lets the lock go, so the reading thread gets it back

    intervalo = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    hilo = threading.Thread(target=cuenta_mientras)
    try:
        hilo.start()
        listo.set()
        antes = cuenta[0]
        # A call of a few milliseconds may end before a busy machine runs the other thread:
        # the call again, up to VECES times. The lock held throughout leaves the count still.
        for _ in range(VECES):
            llamada(foto_grande)
            if cuenta[0] > antes:
                break
        durante = cuenta[0] - antes
    finally:
        fin.set()
        hilo.join()
        sys.setswitchinterval(intervalo)
    assert durante > 0
