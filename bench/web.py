"""The web page's figures, each against a reference measured in the same run.

- The reader on 640 x 480 frames: the page's WebAssembly build (bench/fotogramas_web.js, in
  node, Chromium's engine) against the native build of the same sources
  (bench/fotogramas_web.cpp), on the same frames, in alternating rounds: the median time per
  frame of each and their ratio (the aim is at most 2). The frames: the program's label
  (docs/etiqueta_12345.png) placed, turned, blurred and shrunk over a noisy gradient, and
  frames with no code (bars of random widths), as a phone's camera gives them.
- What the page loads, compressed (gzip -9, as a static server sends it): each file and the
  sum (the aim is at most 300 KB), against the WebAssembly module alone.
- The time from the navigation's start to the first code drawn, in headless Chromium with
  a fresh profile (nothing cached) and once more reloaded (served by its service worker),
  against the page's load event in the same runs (the aim is within a second)."""

import argparse
import gzip
import os
import statistics
import subprocess
import sys
import tempfile

import numpy
from PIL import Image, ImageFilter

from apoyo import comun, navegador

ANCHO, ALTO = 640, 480
MODO_FOTO = 0  # the library's CB_MODO_FOTO


def fotogramas(etiqueta, generador):
    """20 frames with the code and 5 without, as raw grey bytes."""
    salida = []
    for k in range(25):
        ruido = generador.normal(0, 5, (ALTO, ANCHO))
        imagen = numpy.clip(numpy.linspace(160, 215, ANCHO)[None, :] + ruido, 0, 255)
        if k >= 20:
            x = 60
            for _ in range(35):
                ancho = int(generador.integers(2, 12))
                imagen[120:330, x:x + ancho] = 35
                x += ancho + int(generador.integers(2, 12))
            salida.append(imagen.astype(numpy.uint8).tobytes())
            continue
        fondo = Image.fromarray(imagen.astype(numpy.uint8))
        escala = 0.55 + 0.3 * (k % 5) / 4
        e = etiqueta.resize((round(etiqueta.width * escala), round(etiqueta.height * escala)),
                            Image.BILINEAR)
        angulo = -40 + 80 * k / 19
        girada = e.rotate(angulo, expand=True, fillcolor=255, resample=Image.BILINEAR)
        mascara = e.point(lambda _: 255).rotate(angulo, expand=True)
        fondo.paste(girada, (int(generador.integers(0, ANCHO - girada.width)),
                             int(generador.integers(0, ALTO - girada.height))), mascara)
        if k % 3 == 1:
            fondo = fondo.filter(ImageFilter.GaussianBlur(1.0))
        salida.append(fondo.tobytes())
    return b"".join(salida)


def ronda(orden):
    """Runs orden, which reads the frames once and prints ms per frame of wall time and of
    processor time, and the codes found."""
    salida = subprocess.run(orden, capture_output=True, text=True, check=True).stdout.split()
    return float(salida[0]), float(salida[1]), int(salida[2])


def lector(args, temporal):
    etiqueta = Image.open(os.path.join(comun.RAIZ, "docs", "etiqueta_12345.png")).convert("L")
    fichero = os.path.join(temporal, "fotogramas.gris")
    with open(fichero, "wb") as f:
        f.write(fotogramas(etiqueta, numpy.random.default_rng(11)))
    tamano = [fichero, str(ANCHO), str(ALTO), "1"]
    ordenes = {"native (same sources, g++ -O2)": [args.nativo, *tamano],
               "WebAssembly (node %s)" % subprocess.run(
                   ["node", "--version"], capture_output=True, text=True).stdout.strip():
               ["node", os.path.join(comun.RAIZ, "bench", "fotogramas_web.js"), args.pagina, *tamano,
                str(MODO_FOTO)]}
    medidas = {nombre: [] for nombre in ordenes}
    for _ in range(args.rondas):
        for nombre, orden in ordenes.items():
            medidas[nombre].append(ronda(orden))
    print("reader, 25 frames of 640 x 480 (20 with the code), %d alternating rounds, ms per "
          "frame (median of the rounds):" % args.rondas)
    for nombre, m in medidas.items():
        print("  %-32s wall %7.2f, processor %7.2f; %d codes"
              % (nombre, statistics.median(x[0] for x in m), statistics.median(x[1] for x in m),
                 m[-1][2]))
    nativo, wasm = medidas.values()
    for k, que in enumerate(["wall", "processor"]):
        print("  WebAssembly / native, %s time: %.2f (aim: at most 2)"
              % (que, statistics.median(x[k] for x in wasm) / statistics.median(x[k] for x in nativo)))


def tamano(args):
    print("what the page loads, gzip -9:")
    total = 0
    for nombre in sorted(os.listdir(args.pagina)):
        with open(os.path.join(args.pagina, nombre), "rb") as f:
            datos = f.read()
        comprimido = len(gzip.compress(datos, 9))
        total += comprimido
        print("  %-22s %8d bytes, %7d compressed" % (nombre, len(datos), comprimido))
    print("  all: %.1f KB (aim: at most 300 KB)" % (total / 1024))


def primer_codigo(args):
    claves = ["fresh profile", "reloaded"]
    medidas = {clave: [] for clave in claves}
    guion = ("const n = performance.getEntriesByType('navigation')[0];"
             "return [window.primer_dibujo, n.responseEnd, n.loadEventEnd]")
    with navegador.servidor(args.pagina) as url:
        for _ in range(args.cargas):
            with navegador.chromium() as d:
                for clave in claves:
                    navegador.espera_lista(d, url)
                    comun.hasta(lambda: d.execute_script(guion)[2] > 0, 30, "no carga")
                    medidas[clave].append(d.execute_script(guion))
    print("first code drawn, ms from the navigation's start (headless Chromium, %d runs, "
          "medians; aim: within 1000 ms):" % args.cargas)
    for clave in claves:
        dibujo, html, carga = (statistics.median(m[k] for m in medidas[clave]) for k in range(3))
        print("  %-14s %6.0f ms; the HTML had arrived at %4.0f ms, the load event at %4.0f ms"
              % (clave, dibujo, html, carga))
    print("  (load average now: %s)" % " ".join(open("/proc/loadavg").read().split()[:3]))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--pagina", required=True)
    p.add_argument("--nativo", required=True)
    p.add_argument("--rondas", type=int, default=5)
    p.add_argument("--cargas", type=int, default=5)
    args = p.parse_args()
    with tempfile.TemporaryDirectory() as temporal:
        lector(args, temporal)
    tamano(args)
    primer_codigo(args)


if __name__ == "__main__":
    sys.exit(main())
