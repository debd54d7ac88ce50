#!/usr/bin/env bash
# The reader on the corpus's camera frames (640 x 480 and 1280 x 720): each read as a frame
# (the library's frame mode) and as a still, against touching every pixel of the frame once
# in the same run; the thread's processor time, the least of the rounds. Then callgrind's
# instruction counts for the three frames slowest to read as frames, against the same
# reference, which a shared machine does not disturb. Arguments go to the program (for
# instance --rondas 9).
set -euo pipefail
grupos="pruebas"
objetivos="fotogramas"
. "$(dirname "${BASH_SOURCE[0]}")/construye.sh"
. bench/instrucciones.sh

programa=$directorio/bench/fotogramas
salida=$(mktemp)
trap 'rm -f "$salida"' EXIT
"$programa" "$@" | tee "$salida"
echo
echo "instructions (callgrind), frame mode against touching every pixel once:"
for nombre in $(grep -v '^worst' "$salida" | sort -k6 -n -r | head -3 | cut -d ' ' -f 1); do
    lectura=$(instrucciones "$programa" 'lee_fotograma*' "$nombre")
    referencia=$(instrucciones "$programa" 'toca_pixeles*' "$nombre")
    echo "$nombre: $lectura against $referencia, $((lectura / referencia)) times"
done
