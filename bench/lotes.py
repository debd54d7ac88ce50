"""Batch figures beside bare references that bench/CMakeLists.txt builds:

- text: a million lines of `--cifras -` against lote_desnudo, a C loop that does the same
  conversion with getline and one buffered stdout (the two outputs are compared first);
- pictures: the time of one PNG in a batch of them against one run of png_desnudo, a C
  program that draws such a picture with cairo and writes it with libpng;
- start-up: `--version` and `--cifras 12345` against hola, a C++ program that prints a
  line, alternating runs;
- memory: the peak resident set of the million-line batch (/usr/bin/time -v);
- bad lines: a million bad lines, each with its numbered message, against the million good
  ones, alternating runs;
- the disk: a batch of PNGs into a folder on the disk (beside the program), each synced
  with its directory before its answer, against the same batch into tmpfs (/dev/shm),
  alternating runs.

Median and minimum of wall times; other load on the machine lowers every figure."""

import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

LINEAS_TEXTO = 1_000_000
LINEAS_PNG = 400
LINEAS_DISCO = 2000
TMPFS = "/dev/shm"
RONDAS = 5
RUNS_ARRANQUE = 200
RUNS_PNG = 50
MEMORIA_MAXIMA = re.compile(rb"Maximum resident set size \(kbytes\): (\d+)")


def reloj(orden, entrada=None, salida=subprocess.DEVNULL):
    with open(entrada, "rb") if entrada else open(os.devnull, "rb") as f:
        inicio = time.perf_counter()
        subprocess.run(orden, stdin=f, stdout=salida, stderr=subprocess.DEVNULL, check=False)
        return time.perf_counter() - inicio


def resumen(tiempos):
    return statistics.median(tiempos), min(tiempos)


def alterna(ordenes, rondas, **kw):
    """Runs each command in turn, rondas times; the times of each."""
    tiempos = [[] for _ in ordenes]
    for _ in range(rondas):
        for k, orden in enumerate(ordenes):
            tiempos[k].append(reloj(orden, **kw))
    return [resumen(t) for t in tiempos]


def escribe(nombre, mediana, minimo, unidad=1e3, sufijo="ms"):
    print("  %-44s median %9.3f %s   min %9.3f %s" % (nombre, mediana * unidad, sufijo,
                                                      minimo * unidad, sufijo))


def texto(programa, desnudo, directorio):
    entrada = os.path.join(directorio, "lineas.txt")
    azar = random.Random(1)
    with open(entrada, "w") as f:
        for _ in range(LINEAS_TEXTO):
            f.write("%d\n" % azar.randrange(1, 10 ** azar.randint(1, 17)))
    salidas = []
    for orden in ([programa, "--cifras", "-"], [desnudo]):
        with open(entrada, "rb") as f:
            salidas.append(subprocess.run(orden, stdin=f, capture_output=True).stdout)
    if salidas[0] != salidas[1]:
        sys.exit("the program and the bare loop disagree")
    print("text, %d lines of --cifras - (the same output checked):" % LINEAS_TEXTO)
    (mp, np_), (md, nd) = alterna([[programa, "--cifras", "-"], [desnudo]], RONDAS,
                                  entrada=entrada)
    escribe("codigo_barras --cifras -", mp, np_)
    escribe("bare C loop (getline, buffered stdout)", md, nd)
    print("  ratio of medians %.2f (target at most 2)" % (mp / md))
    with open(entrada, "rb") as f:
        medida = subprocess.run(["/usr/bin/time", "-v", programa, "--cifras", "-"], stdin=f,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    pico = int(MEMORIA_MAXIMA.search(medida.stderr).group(1))
    print("memory, peak resident set of that batch: %.1f MB (target at most 40)" % (pico / 1024))


def malas(programa, directorio):
    # The good lines are the ones texto() wrote.
    buenas = os.path.join(directorio, "lineas.txt")
    entrada = os.path.join(directorio, "malas.txt")
    azar = random.Random(3)
    with open(entrada, "w") as f:
        for _ in range(LINEAS_TEXTO):
            # What a wrong column of a spreadsheet gives: digits and a letter.
            f.write("%dx\n" % azar.randrange(1, 10 ** azar.randint(1, 16)))
    print("bad lines, %d of them, each a numbered message, against as many good ones:"
          % LINEAS_TEXTO)
    tiempos = [[], []]
    for _ in range(RONDAS):
        for k, fichero in enumerate((entrada, buenas)):
            tiempos[k].append(reloj([programa, "--cifras", "-"], entrada=fichero))
    (mm, nm), (mb, nb) = resumen(tiempos[0]), resumen(tiempos[1])
    escribe("codigo_barras --cifras -, bad lines", mm, nm)
    escribe("codigo_barras --cifras -, good lines", mb, nb)
    print("  ratio of medians %.2f (target at most 2)" % (mm / mb))


def disco(programa, directorio):
    if not os.path.isdir(TMPFS):
        print("the disk against tmpfs: no %s here" % TMPFS)
        return
    entrada = os.path.join(directorio, "disco.txt")
    azar = random.Random(4)
    with open(entrada, "w") as f:
        for _ in range(LINEAS_DISCO):
            f.write("%d\n" % azar.randrange(10 ** 11, 10 ** 12))
    sitios = [os.path.dirname(os.path.abspath(programa)), TMPFS]
    tiempos = [[], []]
    for _ in range(RONDAS):
        for k, sitio in enumerate(sitios):
            with tempfile.TemporaryDirectory(prefix="lotes-", dir=sitio) as destino:
                tiempos[k].append(reloj([programa, "--cifras", "-", "--png",
                                         os.path.join(destino, "{n}.png")], entrada=entrada))
    print("the disk, %d PNGs a batch, each synced with its directory:" % LINEAS_DISCO)
    (md, nd), (mt, nt) = resumen(tiempos[0]), resumen(tiempos[1])
    escribe("into a folder on the disk (%s)" % sitios[0][-20:], md, nd, 1, "s ")
    escribe("into tmpfs (%s)" % TMPFS, mt, nt, 1, "s ")
    print("  ratio of medians %.2f (target at most 1.5)" % (md / mt))


def imagenes(programa, desnudo, directorio):
    entrada = os.path.join(directorio, "png.txt")
    azar = random.Random(2)
    with open(entrada, "w") as f:
        for _ in range(LINEAS_PNG):
            f.write("%d\n" % azar.randrange(10 ** 16, 10 ** 17))
    por_png = []
    for ronda in range(RONDAS):
        destino = tempfile.mkdtemp(dir=directorio)
        t = reloj([programa, "--cifras", "-", "--png", os.path.join(destino, "{n}.png")],
                  entrada=entrada)
        por_png.append(t / LINEAS_PNG)
    fichero = os.path.join(directorio, "desnudo.png")
    sueltos = [reloj([desnudo, fichero]) for _ in range(RUNS_PNG)]
    print("pictures, %d PNGs of 17 digits in a batch, on %d cores:" % (LINEAS_PNG,
                                                                       os.cpu_count()))
    mp, np_ = resumen(por_png)
    md, nd = resumen(sueltos)
    escribe("one PNG in the batch", mp, np_)
    escribe("one run of the bare C program (cairo, libpng)", md, nd)
    print("  ratio of medians %.2f (target at most 1)" % (mp / md))


def arranque(programa, hola):
    print("start-up, %d alternating runs each:" % RUNS_ARRANQUE)
    ordenes = [[hola], [programa, "--version"], [programa, "--cifras", "12345"]]
    (mh, nh), (mv, nv), (mc, nc) = alterna(ordenes, RUNS_ARRANQUE)
    escribe("C++ program that prints a line", mh, nh)
    escribe("codigo_barras --version", mv, nv)
    escribe("codigo_barras --cifras 12345", mc, nc)
    print("  ratios of medians %.2f and %.2f (target at most 2)" % (mv / mh, mc / mh))
    bibliotecas = subprocess.run(["ldd", programa], capture_output=True, text=True).stdout
    print("  shared objects loaded without a window or a picture: %d"
          % len(bibliotecas.splitlines()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--programa", required=True)
    parser.add_argument("--desnudos", required=True, help="directory of the bare references")
    args = parser.parse_args()
    d = args.desnudos
    with tempfile.TemporaryDirectory(prefix="lotes-") as directorio:
        arranque(args.programa, os.path.join(d, "hola"))
        texto(args.programa, os.path.join(d, "lote_desnudo"), directorio)
        malas(args.programa, directorio)
        imagenes(args.programa, os.path.join(d, "png_desnudo"), directorio)
        disco(args.programa, directorio)


if __name__ == "__main__":
    main()
