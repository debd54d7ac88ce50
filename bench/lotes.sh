#!/usr/bin/env bash
# Batch benchmark: installs what a fresh machine lacks, builds the program and the bare
# references in build-bench and runs bench/lotes.py (no X server needed).
set -euo pipefail
grupos=""
objetivos="lote_desnudo png_desnudo hola"
. "$(dirname "${BASH_SOURCE[0]}")/construye.sh"
python3 bench/lotes.py --programa "$directorio/codigo_barras" --desnudos "$directorio/bench" "$@"
