#!/usr/bin/env bash
# Speed and memory of --leer, and the cost of refusing a picture without a code: installs
# what a fresh machine lacks, builds the program in build-bench and runs bench/lectura.py,
# which makes its pictures with ImageMagick.
# Arguments go to lectura.py (for instance --rondas 21).
set -euo pipefail
grupos="pruebas"
objetivos=""
. "$(dirname "${BASH_SOURCE[0]}")/construye.sh"

PYTHONPATH=$raiz/tests python3 bench/lectura.py --programa "$directorio/codigo_barras" "$@"
