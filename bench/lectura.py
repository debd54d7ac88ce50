"""Speed and memory of --leer.

A 12-megapixel JPEG photo (4000 x 3000, quality 90) is made with ImageMagick: a grey
gradient with noise, text and lines, and a label of the program's (--etiqueta, or the
window's bars shrunk to 2-pixel modules where labels are missing) turned, in a small part
of it. In alternating rounds it times, as wall time of whole runs:
  - djpeg decoding that photo at full size (to /dev/null);
  - codigo_barras --leer on the photo;
  - codigo_barras --leer on the window's picture (--png of a 17-digit code);
  - codigo_barras --version, the start-up that every run pays.
It prints the median and minimum of each, the photo's time against djpeg's (the aim is at
most twice), and the window picture's time beyond start-up (a few milliseconds). Last,
/usr/bin/time -v gives the peak resident memory of one run on the photo, against the size
of the decoded grey picture, one byte a pixel (the aim is at most about twice)."""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

CONVERT = "/usr/bin/convert"
ANCHO, ALTO = 4000, 3000
CIFRAS_FOTO, LINEA_FOTO = "90210", b"9 0 2 1 0 6\n"
CIFRAS_VENTANA = "12345678901234567"
LINEA_VENTANA = b"1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 3\n"


def ejecuta(orden, esperado=None):
    """Runs orden and returns its wall time in seconds; its output must be esperado."""
    inicio = time.perf_counter()
    proceso = subprocess.run(orden, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    tiempo = time.perf_counter() - inicio
    if proceso.returncode != 0 or (esperado is not None and proceso.stdout != esperado):
        sys.exit("%s: status %d, %r %r" % (" ".join(orden), proceso.returncode,
                                           proceso.stdout[:200], proceso.stderr[:300]))
    return tiempo


def etiqueta(programa, directorio):
    """A label of CIFRAS_FOTO as PNG: the program's own, or the window's bars shrunk."""
    ruta = os.path.join(directorio, "etiqueta.png")
    proceso = subprocess.run([programa, "--cifras", CIFRAS_FOTO, "--etiqueta", "--modulo",
                              "0.2", "--ppp", "300", "--png", ruta], capture_output=True)
    if proceso.returncode == 0:
        return ruta, "the program's label, module 0.2 mm at 300 ppi"
    ventana = os.path.join(directorio, "ventana_etiqueta.png")
    subprocess.run([programa, "--cifras", CIFRAS_FOTO, "--png", ventana], check=True,
                   capture_output=True)
    subprocess.run([CONVERT, ventana, "-crop", "x100+0+200", "+repage", "-filter", "box",
                    "-resize", "33.3333%", "-bordercolor", "white", "-border", "24", ruta],
                   check=True)
    return ruta, "the window's bars shrunk to 2-pixel modules"


def haz_foto(programa, directorio):
    ruta_etiqueta, que = etiqueta(programa, directorio)
    foto = os.path.join(directorio, "foto.jpg")
    subprocess.run([CONVERT, "-size", "%dx%d" % (ANCHO, ALTO), "gradient:#dedad2-#8e8a84",
                    "-attenuate", "0.3", "+noise", "Gaussian",
                    "-font", "DejaVu-Sans", "-pointsize", "60", "-fill", "#222",
                    "-annotate", "+300+400", "Pedido 4471 - 12 cajas - almacen 3",
                    "-stroke", "#111", "-strokewidth", "4",
                    "-draw", "line 100,2300 3900,2380", "-draw", "line 600,600 700,2900",
                    "(", ruta_etiqueta, "-background", "white", "-rotate", "17", ")",
                    "-geometry", "+2300+1200", "-composite", "-quality", "90", foto],
                   check=True)
    return foto, que


def resumen(nombre, tiempos):
    print("  %-34s median %7.1f ms   min %7.1f ms" %
          (nombre, statistics.median(tiempos) * 1000, min(tiempos) * 1000))


def memoria_pico_kb(orden):
    proceso = subprocess.run(["/usr/bin/time", "-v", *orden], capture_output=True)
    encontrado = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", proceso.stderr)
    if proceso.returncode != 0 or not encontrado:
        sys.exit("/usr/bin/time: " + proceso.stderr.decode("latin-1"))
    return int(encontrado.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--programa", default="build-bench/codigo_barras")
    parser.add_argument("--rondas", type=int, default=11, help="alternating rounds")
    args = parser.parse_args()
    programa = os.path.abspath(args.programa)

    with tempfile.TemporaryDirectory() as directorio:
        foto, que = haz_foto(programa, directorio)
        ventana = os.path.join(directorio, "ventana.png")
        subprocess.run([programa, "--cifras", CIFRAS_VENTANA, "--png", ventana], check=True,
                       capture_output=True)
        print("photo: %d x %d JPEG, %.1f MB, with %s" %
              (ANCHO, ALTO, os.path.getsize(foto) / 1e6, que))

        ordenes = {
            "djpeg, full size": (["djpeg", "-outfile", os.devnull, foto], None),
            "--leer photo": ([programa, "--leer", foto], LINEA_FOTO),
            "--leer window picture": ([programa, "--leer", ventana], LINEA_VENTANA),
            "--version": ([programa, "--version"], None),
        }
        tiempos = {nombre: [] for nombre in ordenes}
        for nombre, (orden, esperado) in ordenes.items():  # warm the caches
            ejecuta(orden, esperado)
        for _ in range(args.rondas):
            for nombre, (orden, esperado) in ordenes.items():
                tiempos[nombre].append(ejecuta(orden, esperado))

        print("wall time of whole runs, %d alternating rounds:" % args.rondas)
        for nombre in ordenes:
            resumen(nombre, tiempos[nombre])
        mediana = {nombre: statistics.median(t) for nombre, t in tiempos.items()}
        print("photo against djpeg: %.2f times (aim: at most 2)" %
              (mediana["--leer photo"] / mediana["djpeg, full size"]))
        print("window picture beyond start-up: %.1f ms" %
              ((mediana["--leer window picture"] - mediana["--version"]) * 1000))

        pico = memoria_pico_kb([programa, "--leer", foto])
        gris = ANCHO * ALTO / 1024
        print("peak resident memory on the photo: %.1f MB, %.2f times the grey picture "
              "(%.1f MB; aim: about 2 at most)" % (pico / 1024, pico / gris, gris / 1024))
        print("peak resident memory of --version: %.1f MB" %
              (memoria_pico_kb([programa, "--version"]) / 1024))


if __name__ == "__main__":
    main()
