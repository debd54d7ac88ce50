#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds the program plainly and with the sanitizers,
# and runs every test of both builds against a private X server.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$raiz"

# Every Debian package the builds and the tests use (herramientas/paquetes.txt).
paquetes=(programa pruebas)

# CTest runs the Python tests with the interpreter CMake finds. The python3 first on PATH
# may not be Debian's, and Debian's python3-pexpect serves /usr/bin/python3 alone: keep the
# one on PATH if it has pexpect, else use Debian's, and hand CMake the one chosen.
if python3 -c 'import pexpect' 2>/dev/null; then
    python=$(python3 -c 'import sys; print(sys.executable)')
else
    python=/usr/bin/python3
    paquetes+=(python3-pexpect)
fi

bash herramientas/instala_paquetes.sh "${paquetes[@]}"

nucleos=$(nproc)
# The tests and the benchmark's window are off by default; both builds need them.
opciones=(-DCODIGO_BARRAS_TESTS=ON -DCODIGO_BARRAS_BENCH=ON -DPython3_EXECUTABLE="$python")
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${opciones[@]}"
cmake --build build -j "$nucleos"
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DCODIGO_BARRAS_SANITIZERS=ON "${opciones[@]}"
cmake --build build-san -j "$nucleos"

con_pantalla=tests/con_pantalla.sh
bash "$con_pantalla" ctest --test-dir build --output-on-failure -j "$nucleos"
bash "$con_pantalla" ctest --test-dir build-san --output-on-failure -j "$nucleos"
