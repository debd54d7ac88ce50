#!/usr/bin/env bash
# The cost of refusing stills that look like codes (bench/rechazo.cpp): each picture's
# reading against decoding its JPEG, the thread's processor time, the least of the rounds;
# then callgrind's instruction counts for the slowest to refuse, against its decoding, which
# a shared machine does not disturb. Arguments go to the program (for instance --rondas 9).
set -euo pipefail
grupos="pruebas"
objetivos="rechazo"
. "$(dirname "${BASH_SOURCE[0]}")/construye.sh"

programa=$directorio/bench/rechazo
salida=$(mktemp)
trap 'rm -f "$salida" "$salida".cg' EXIT
"$programa" "$@" | tee "$salida"
echo
echo "instructions (callgrind), reading against decoding:"
for nombre in $(grep -v '^the set' "$salida" | sort -k9 -n -r | head -3 | cut -d ' ' -f 1); do
    cuenta() {
        valgrind --tool=callgrind --callgrind-out-file="$salida.cg" --collect-atstart=no \
            --toggle-collect="$1" "$programa" --ronda "$nombre" >/dev/null 2>&1
        callgrind_annotate "$salida.cg" | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
    }
    lectura=$(cuenta 'lee_foto*')
    referencia=$(cuenta 'decodifica*')
    echo "$nombre: $lectura against $referencia, $((lectura / referencia)) times"
done
