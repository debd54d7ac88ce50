#!/usr/bin/env bash
# Frame-rate benchmark of the code window: installs what a fresh machine lacks, builds the
# program and the bare window in build-bench, starts a private X server and runs
# bench/mide.py in it. Arguments go to mide.py (for instance --duracion 5).
set -euo pipefail
grupos=""
objetivos="ventana_vacia geometria_ventana"
. "$(dirname "${BASH_SOURCE[0]}")/construye.sh"

# A private X server, whose own processor time is measured too.
PYTHONPATH=$raiz/tests CODIGO_BARRAS_GEOMETRIA=$directorio/geometria_ventana \
    bash tests/con_pantalla.sh python3 bench/mide.py --programa "$directorio/codigo_barras" \
    --vacia "$directorio/bench/ventana_vacia" "$@"
