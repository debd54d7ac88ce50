#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds the program plainly and with the sanitizers,
# and runs every test of both builds; the tests with windows start private X servers.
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
# The tests are off by default; both builds need them. The benchmark's programs are built
# once, in the plain build, to see that they still build.
opciones=(-DCODIGO_BARRAS_TESTS=ON -DPython3_EXECUTABLE="$python")
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCODIGO_BARRAS_BENCH=ON "${opciones[@]}"
cmake --build build -j "$nucleos"
# The sanitizers' build optimised as the plain one: they check the code the optimiser makes
# as well, and the picture reader's searches would take minutes unoptimised.
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCODIGO_BARRAS_SANITIZERS=ON "${opciones[@]}"
cmake --build build-san -j "$nucleos"
construido=$SECONDS

# Both builds' tests at once: much of a test is spent waiting (for a window, a prompt, a
# pause), and the tests with windows start X servers of their own. Each line is prefixed
# with its build; at the end, each build's tests by time, the slowest first.
registros=$(mktemp -d)
trap 'rm -rf "$registros"' EXIT
prueba() {
    ctest --test-dir "$1" --output-on-failure -j "$nucleos" 2>&1 | tee "$registros/$1" |
        sed -u "s|^|[$1] |"
    return "${PIPESTATUS[0]}"
}
prueba build &
plana=$!
prueba build-san &
sanitizers=$!
fallo=0
wait "$plana" || fallo=1
wait "$sanitizers" || fallo=1
for arbol in build build-san; do
    echo
    echo "$arbol, seconds per test:"
    sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.* *(.*[^ ]) +([0-9.]+) sec$/\3 \1 \2/p' \
        "$registros/$arbol" | sort -rn | awk '{ printf "%9.2f  %s", $1, $2; $1 = $2 = ""; print }'
    grep -E "tests passed|Total Test time" "$registros/$arbol"
done
echo
echo "installing and building: $construido s; both builds' tests: $((SECONDS - construido)) s"
exit "$fallo"
