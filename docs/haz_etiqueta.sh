#!/usr/bin/env bash
# Makes docs/etiqueta_12345.png again: the label of 12345 as the program writes it, with the
# label's default measures (a narrow width of 0.33 mm at 300 pixels per inch, bars 15 mm
# high).
#   bash docs/haz_etiqueta.sh [BINARY [FILE]]
# Without a binary the program is built in build/; FILE is another place to write to.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
salida=$(realpath -m "${2:-$raiz/docs/etiqueta_12345.png}")

if [ $# -gt 0 ]; then
    binario=$(realpath "$1")
else
    cmake -S "$raiz" -B "$raiz/build" >/dev/null
    cmake --build "$raiz/build" -j "$(nproc)" --target codigo_barras >/dev/null
    binario=$raiz/build/codigo_barras
fi
"$binario" --cifras 12345 --etiqueta --png "$salida" >/dev/null
