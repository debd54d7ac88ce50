#!/usr/bin/env bash
# The cost of refusing stills that look like codes (bench/rechazo.cpp): each picture's
# reading against decoding its JPEG, the thread's processor time, the least of the rounds;
# then callgrind's instruction counts for the slowest to refuse, against its decoding, which
# a shared machine does not disturb; then whole runs of --leer on each picture's file against
# djpeg's, start-up included. Arguments go to the program (for instance --rondas 9).
set -euo pipefail
grupos="pruebas"
objetivos="rechazo"
. "$(dirname "${BASH_SOURCE[0]}")/construye.sh"
. bench/instrucciones.sh

programa=$directorio/bench/rechazo
salida=$(mktemp)
trap 'rm -f "$salida"' EXIT
"$programa" "$@" | tee "$salida"
echo
echo "instructions (callgrind), reading against decoding:"
for nombre in $(grep -v '^the set' "$salida" | sort -k9 -n -r | head -3 | cut -d ' ' -f 1); do
    lectura=$(instrucciones "$programa" 'lee_foto(*' "$nombre")
    referencia=$(instrucciones "$programa" 'decodifica*' "$nombre")
    echo "$nombre: $lectura against $referencia, $((lectura / referencia)) times"
done

# Whole runs, as a user meets them: --leer on each picture's file against djpeg decoding it to
# grey, each the least wall time of its rounds (start-up included on both sides).
ficheros=$(mktemp -d)
trap 'rm -rf "$salida" "$ficheros"' EXIT
"$programa" --escribe "$ficheros"
echo
echo "whole runs, --leer against djpeg -grayscale (least wall time of 5):"
python3 - "$raiz/$directorio/codigo_barras" "$ficheros" <<'FIN'
import os, subprocess, sys, time
programa, carpeta = sys.argv[1:]
def menor(orden, estado):
    mejor = 1e9
    for _ in range(5):
        inicio = time.perf_counter()
        r = subprocess.run(orden, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        mejor = min(mejor, time.perf_counter() - inicio)
        if r.returncode != estado:
            sys.exit("%s: status %d" % (" ".join(orden), r.returncode))
    return mejor
total_leer = total_djpeg = 0
for nombre in sorted(os.listdir(carpeta)):
    ruta = os.path.join(carpeta, nombre)
    leer = menor([programa, "--leer", ruta], 1)
    djpeg = menor(["djpeg", "-grayscale", "-outfile", os.devnull, ruta], 0)
    total_leer += leer
    total_djpeg += djpeg
    print("%-26s --leer %6.1f ms  djpeg %5.1f ms  %5.1f times" % (nombre, leer * 1e3, djpeg * 1e3, leer / djpeg))
print("the set: --leer %.0f ms, djpeg %.0f ms, %.1f times (aim: at most 10)" % (total_leer * 1e3, total_djpeg * 1e3, total_leer / total_djpeg))
FIN
