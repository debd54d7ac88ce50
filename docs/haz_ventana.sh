#!/usr/bin/env bash
# Makes docs/ventana_12345.png again: the real program's window at its opening size with the
# code of 12345, drawn on a private X server. It needs what tests/run.sh installs.
#   bash docs/haz_ventana.sh [BINARY [FILE]]
# Without a binary the program is built in build/; FILE is another place to write to.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
salida=$(realpath -m "${2:-$raiz/docs/ventana_12345.png}")

# The window's numbers are read from build/ in any case.
objetivos=(geometria_ventana)
if [ $# -gt 0 ]; then
    binario=$(realpath "$1")
else
    objetivos+=(codigo_barras)
    binario=$raiz/build/codigo_barras
fi
cmake -S "$raiz" -B "$raiz/build" >/dev/null
cmake --build "$raiz/build" -j "$(nproc)" --target "${objetivos[@]}" >/dev/null
PYTHONPATH=$raiz/tests CODIGO_BARRAS=$binario CODIGO_BARRAS_GEOMETRIA=$raiz/build/geometria_ventana \
    bash "$raiz/tests/con_pantalla.sh" python3 "$raiz/docs/guarda_ventana.py" "$salida"
