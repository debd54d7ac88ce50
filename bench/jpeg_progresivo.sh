#!/usr/bin/env bash
# The bounds on progressive JPEGs: installs what a fresh machine lacks, builds the program
# and bench/jpeg_progresivo.cpp in build-bench, which makes the files in a temporary folder
# (a grey one of 3000 scans, a few hundred bytes that say 64 megapixels, 12-megapixel
# photos whole and cut), and runs --leer on each beside libjpeg-turbo's own djpeg decoding it
# to grey (-grayscale, to /dev/null), the bare reference. For each: wall time and peak
# resident memory (/usr/bin/time), the grey picture's size that the reader holds (a byte a
# pixel), and the program's message. The aims: memory a small multiple of the grey picture,
# refusals quick and said plainly.
#   bash bench/jpeg_progresivo.sh [MEGAPIXELES]   (the 3000-scan file's size; 16 unless given)
set -euo pipefail
grupos=""
objetivos="jpeg_progresivo"
. "$(dirname "${BASH_SOURCE[0]}")/construye.sh"

temporal=$(mktemp -d)
trap 'rm -rf "$temporal"' EXIT
"$directorio/bench/jpeg_progresivo" "$temporal" "${1:-16}" >"$temporal/lista"
programa=$raiz/$directorio/codigo_barras
cd "$temporal" # the messages name the files alone

# Sets segundos and mib for the command, and mensaje to its last line of messages.
mide() {
    /usr/bin/time -f '%e %M' -o tiempo "$@" </dev/null >/dev/null 2>mensajes || true
    read -r segundos kb < <(tail -n 1 tiempo)
    mib=$(awk -v kb="$kb" 'BEGIN { printf "%.0f", kb / 1024 }')
    mensaje=$(tail -n 1 mensajes | sed 's/^codigo_barras: //')
}

formato='%-22s %8s %8s | %7s %7s %6s | %7s %7s | %s\n'
# shellcheck disable=SC2059 # one format for every line
printf "$formato" fichero bytes "gris MiB" "leer s" MiB "x gris" "djpeg s" MiB "mensaje de --leer"
while read -r nombre ancho alto; do
    gris=$(awk -v a="$ancho" -v b="$alto" 'BEGIN { printf "%.1f", a * b / 1048576 }')
    mide "$programa" --leer "$nombre"
    leer_s=$segundos leer_mib=$mib leer_mensaje=$mensaje
    veces=$(awk -v m="$leer_mib" -v g="$gris" 'BEGIN { printf "%.1f", m / g }')
    mide djpeg -grayscale -outfile /dev/null "$nombre"
    # shellcheck disable=SC2059
    printf "$formato" "$nombre" "$(stat -c %s "$nombre")" "$gris" "$leer_s" "$leer_mib" "$veces" \
        "$segundos" "$mib" "$leer_mensaje"
    if [ "$nombre" = pasadas_3000.jpg ]; then
        # libjpeg-turbo's own guard, at the reader's count of scans.
        mide djpeg -maxscans 500 -grayscale -outfile /dev/null "$nombre"
        # shellcheck disable=SC2059
        printf "$formato" "  djpeg -maxscans 500" "" "" "" "" "" "$segundos" "$mib" "$mensaje"
    fi
done <"$temporal/lista"
