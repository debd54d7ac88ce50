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
of the decoded grey picture, one byte a pixel (the aim is at most about twice).

Then, in rounds of their own:
  - the cost of refusing: a text page (PNG) and a zebra crossing (JPEG) of about 2
    megapixels, without a code, against pngtopam and djpeg decoding the same files (the aim
    is at most about 10 times);
  - a 48-megapixel JPEG (8000 x 6000) with a label of 3-pixel modules, against djpeg's full
    grey decode of it (the aim is 1.5 times at most), and its peak memory;
  - 50 MB of zeros on standard input, refused: its peak memory."""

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


def ejecuta(orden, esperado=None, estado=0):
    """Runs orden and returns its wall time in seconds; its output must be esperado and its
    status estado."""
    # A reference's picture goes to /dev/null, as djpeg's does with -outfile.
    salida = subprocess.DEVNULL if esperado is None else subprocess.PIPE
    inicio = time.perf_counter()
    proceso = subprocess.run(orden, stdout=salida, stderr=subprocess.PIPE)
    tiempo = time.perf_counter() - inicio
    if proceso.returncode != estado or (esperado is not None and proceso.stdout != esperado):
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


def memoria_pico_kb(orden, estado=0, entrada=None):
    proceso = subprocess.run(["/usr/bin/time", "-v", *orden], capture_output=True,
                             stdin=entrada)
    encontrado = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", proceso.stderr)
    if proceso.returncode != estado or not encontrado:
        sys.exit("/usr/bin/time: " + proceso.stderr.decode("latin-1"))
    return int(encontrado.group(1))


def paginas_sin_codigo(directorio):
    """A text page as PNG and a zebra crossing as JPEG, of 1700 x 1200, without a code."""
    texto = os.path.join(directorio, "texto.png")
    lineas = []
    for k in range(38):
        lineas += ["-annotate", "+40+%d" % (30 + 30 * k),
                   "Linea %d: albaran 2024-118, 12 cajas, lote 778 | 41 IIIII lllll 11111 |||| "
                   "Firma" % k]
    subprocess.run([CONVERT, "-size", "1700x1200", "xc:white", "-font", "DejaVu-Sans",
                    "-pointsize", "22", "-fill", "black", *lineas, texto], check=True)
    cebra = os.path.join(directorio, "cebra.jpg")
    franjas = []
    for k in range(10):
        franjas += ["-draw", "rectangle %d,300 %d,900" % (170 * k, 170 * k + 85)]
    subprocess.run([CONVERT, "-size", "1700x1200", "xc:#777", "-fill", "white", *franjas,
                    "-distort", "Perspective",
                    "0,0 100,0 1700,0 1600,0 0,1200 0,1200 1700,1200 1700,1200",
                    "-attenuate", "0.4", "+noise", "Gaussian", "-quality", "85", cebra],
                   check=True)
    return texto, cebra


def foto_grande(programa, directorio):
    """8000 x 6000 JPEG, a grey gradient with noise and a label of 3-pixel modules."""
    etiqueta = os.path.join(directorio, "etiqueta_3.png")
    subprocess.run([programa, "--cifras", CIFRAS_FOTO, "--etiqueta", "--modulo", "0.254",
                    "--ppp", "300", "--png", etiqueta], check=True, capture_output=True)
    foto = os.path.join(directorio, "grande.jpg")
    subprocess.run([CONVERT, "-size", "8000x6000", "gradient:#dedad2-#8e8a84",
                    "-attenuate", "0.2", "+noise", "Gaussian",
                    "(", etiqueta, "-background", "white", "-rotate", "12", ")",
                    "-geometry", "+5100+3300", "-composite", "-quality", "90", foto], check=True)
    return foto


def compara(titulo, ordenes, rondas, referencia, medido, objetivo):
    tiempos = {nombre: [] for nombre in ordenes}
    for nombre, argumentos in ordenes.items():  # warm the caches
        ejecuta(*argumentos)
    for _ in range(rondas):
        for nombre, argumentos in ordenes.items():
            tiempos[nombre].append(ejecuta(*argumentos))
    print("%s, %d alternating rounds:" % (titulo, rondas))
    for nombre in ordenes:
        resumen(nombre, tiempos[nombre])
    mediana = {nombre: statistics.median(t) for nombre, t in tiempos.items()}
    for r, m in zip(referencia, medido):
        print("  %s against %s: %.2f times (aim: at most %s)" %
              (m, r, mediana[m] / mediana[r], objetivo))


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

        texto, cebra = paginas_sin_codigo(directorio)
        compara("refusing pictures without a code (1700 x 1200)", {
            "pngtopam, text page": (["pngtopam", texto], None),
            "--leer text page": ([programa, "--leer", texto], b"", 1),
            "djpeg, zebra crossing": (["djpeg", "-outfile", os.devnull, cebra], None),
            "--leer zebra crossing": ([programa, "--leer", cebra], b"", 1),
        }, args.rondas, ["pngtopam, text page", "djpeg, zebra crossing"],
            ["--leer text page", "--leer zebra crossing"], "about 10")

        grande = foto_grande(programa, directorio)
        compara("48-megapixel JPEG (8000 x 6000, 3-pixel modules)", {
            "djpeg -grayscale, full size": (["djpeg", "-grayscale", "-outfile", os.devnull,
                                             grande], None),
            "--leer 48 MP": ([programa, "--leer", grande], LINEA_FOTO),
        }, max(3, args.rondas // 3), ["djpeg -grayscale, full size"], ["--leer 48 MP"], "1.5")
        pico = memoria_pico_kb([programa, "--leer", grande])
        print("peak resident memory on the 48 MP JPEG: %.1f MB, %.2f times the grey picture" %
              (pico / 1024, pico / (8000 * 6000 / 1024)))

        ceros = os.path.join(directorio, "ceros")
        with open(ceros, "wb") as f:
            f.truncate(50 * 1000 * 1000)
        with open(ceros, "rb") as entrada:
            pico = memoria_pico_kb([programa, "--leer", "-"], estado=1, entrada=entrada)
        print("peak resident memory refusing 50 MB of zeros on standard input: %.1f MB" %
              (pico / 1024))


if __name__ == "__main__":
    main()
