#!/usr/bin/env bash
# Two threads reading through the Python module against one, and two processes against one
# as the reference: installs what a fresh machine lacks, builds the module in build-bench
# for Debian's python3 and runs bench/hilos_python.py.
# Arguments go to hilos_python.py (for instance --rondas 11).
set -euo pipefail
grupos="python"
configuracion="-DCODIGO_BARRAS_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3"
objetivos="modulo_python"
. "$(dirname "${BASH_SOURCE[0]}")/construye.sh"

PYTHONPATH=$raiz/$directorio/python /usr/bin/python3 bench/hilos_python.py "$@"
