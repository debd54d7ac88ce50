#!/usr/bin/env bash
# Batch benchmark: installs what a fresh machine lacks, builds the program and the bare
# references in build-bench and runs bench/lotes.py (no X server needed).
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$raiz"

directorio=build-bench
bash herramientas/instala_paquetes.sh programa medida

cmake -S . -B "$directorio" -DCODIGO_BARRAS_TESTS=OFF -DCODIGO_BARRAS_BENCH=ON >/dev/null
cmake --build "$directorio" --target codigo_barras lote_desnudo png_desnudo hola \
    -j "$(nproc)" >/dev/null
python3 bench/lotes.py --programa "$directorio/codigo_barras" --desnudos "$directorio/bench" "$@"
