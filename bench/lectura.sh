#!/usr/bin/env bash
# Speed and memory of --leer: installs what a fresh machine lacks, builds the program in
# build-bench and runs bench/lectura.py, which makes its pictures with ImageMagick.
# Arguments go to lectura.py (for instance --rondas 21).
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$raiz"

directorio=build-bench
bash herramientas/instala_paquetes.sh programa medida pruebas

cmake -S . -B "$directorio" -DCODIGO_BARRAS_TESTS=OFF -DCODIGO_BARRAS_BENCH=ON >/dev/null
cmake --build "$directorio" --target codigo_barras -j "$(nproc)" >/dev/null

echo "load average before the run: $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) cores"
PYTHONPATH=$raiz/tests python3 bench/lectura.py --programa "$directorio/codigo_barras" "$@"
