"""Reading through the Python module on two threads against one: the module lets the
interpreter's lock go while the library reads, so two threads should do nearly twice the
work of one on two cores. The bare reference, measured in the same run, is two processes
against one: what the machine gives two readers with no lock to share at all.

Usage: python3 bench/hilos_python.py [--imagenes N] [--rondas R]
(with the module on PYTHONPATH: bench/hilos_python.sh builds it and sets it)."""

import argparse
import concurrent.futures
import io
import os
import statistics
import time

import codigo_barras
import numpy as np
from PIL import Image


def imagenes(cuantas):
    """Photos of a label each: different digits, pasted turned and with noise into a grey page,
    as PNG bytes, so that each reading decodes and searches."""
    generador = np.random.default_rng(1)
    fotos = []
    for n in range(cuantas):
        cifras = "%d" % (n * 7919 % 10 ** (4 + n % 10))
        etiqueta = codigo_barras.dibuja(cifras, etiqueta=True, ppp=200)
        with Image.open(io.BytesIO(etiqueta)) as imagen:
            girada = imagen.convert("L").rotate(7 + 11 * n % 40, expand=True, fillcolor=255)
        pagina = Image.new("L", (1200, 900), 235)
        pagina.paste(girada, (100 + 37 * n % 300, 150 + 23 * n % 200))
        pixeles = np.asarray(pagina, dtype=np.int16)
        pixeles = pixeles + generador.normal(0, 12, pixeles.shape).astype(np.int16)
        salida = io.BytesIO()
        Image.fromarray(np.clip(pixeles, 0, 255).astype(np.uint8)).save(salida, "PNG")
        fotos.append((cifras, salida.getvalue()))
    return fotos


def lee_todas(fotos):
    for cifras, datos in fotos:
        assert codigo_barras.lee(datos).cifras == cifras


def tiempo(fotos, trabajadores, ejecutor):
    """Seconds to read every photo, split evenly among the workers of ejecutor."""
    partes = [fotos[i::trabajadores] for i in range(trabajadores)]
    inicio = time.perf_counter()
    list(ejecutor.map(lee_todas, partes))
    return time.perf_counter() - inicio


def main():
    analizador = argparse.ArgumentParser()
    analizador.add_argument("--imagenes", type=int, default=40)
    analizador.add_argument("--rondas", type=int, default=7)
    opciones = analizador.parse_args()
    fotos = imagenes(opciones.imagenes)
    print("%d photos of %d x %d, %d rounds, load average %s on %d cores" % (
        len(fotos), 1200, 900, opciones.rondas,
        " ".join(open("/proc/loadavg").read().split()[:3]), os.cpu_count()))
    veces = {clave: [] for clave in ("1 hilo", "2 hilos", "1 proceso", "2 procesos")}
    with concurrent.futures.ThreadPoolExecutor(2) as hilos, \
            concurrent.futures.ProcessPoolExecutor(2) as procesos:
        list(procesos.map(lee_todas, [fotos[:2], fotos[2:4]]))  # started and warm
        lee_todas(fotos[:4])
        # The four kinds interleaved, round by round, so that a change in the machine's other
        # load falls on all of them alike.
        for _ in range(opciones.rondas):
            veces["1 hilo"].append(tiempo(fotos, 1, hilos))
            veces["2 hilos"].append(tiempo(fotos, 2, hilos))
            veces["1 proceso"].append(tiempo(fotos, 1, procesos))
            veces["2 procesos"].append(tiempo(fotos, 2, procesos))
    medianas = {clave: statistics.median(v) for clave, v in veces.items()}
    for clave, mediana in medianas.items():
        print("%-11s %7.3f s  %6.1f photos/s  (rounds: %s)" % (
            clave, mediana, len(fotos) / mediana, " ".join("%.3f" % t for t in veces[clave])))
    print("two threads do %.2f times the work of one" % (medianas["1 hilo"] / medianas["2 hilos"]))
    print("reference: two processes do %.2f times the work of one" % (
        medianas["1 proceso"] / medianas["2 procesos"]))


if __name__ == "__main__":
    main()
