#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds the program plainly and with the sanitizers,
# and runs every test of both builds; the tests with windows start private X servers.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$raiz"

# Every Debian package the builds and the tests use (herramientas/paquetes.txt).
paquetes=(programa pruebas python)

# CTest runs the Python tests, and the plain build makes the Python module, with Debian's
# /usr/bin/python3: the python3 first on PATH may be another, and Debian's python3-* packages
# (pexpect, pytest, Dask) serve /usr/bin/python3 alone. CMake is handed it.
python=/usr/bin/python3

bash herramientas/instala_paquetes.sh "${paquetes[@]}"

nucleos=$(nproc)
registros=$(mktemp -d)
trap 'rm -rf "$registros"' EXIT

# The tests are off by default; both builds need them. Both are optimised: the sanitizers
# check the code the optimiser makes, and the picture reader's searches would take minutes
# unoptimised. Line tables are all the debugging information a report needs. The
# benchmark's programs are built once, in the plain build, to see that they still build.
opciones=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
          "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DCODIGO_BARRAS_TESTS=ON
          -DPython3_EXECUTABLE="$python")
# The sanitizers' build, the slower to compile by far, makes each library one unit (CMake's
# unity build), which takes a quarter less; the plain build compiles as the program ships,
# with the Python module, which an interpreter without the sanitizers could not load.
# A third, small tree builds the library, its modules and the one test of eight threads with
# ThreadSanitizer (which does not go with AddressSanitizer), and runs that test alone.
declare -A propias=([build]="-DCODIGO_BARRAS_BENCH=ON -DCODIGO_BARRAS_PYTHON=ON"
                    [build-san]="-DCODIGO_BARRAS_SANITIZERS=ON -DCMAKE_UNITY_BUILD=ON"
                    [build-tsan]="-DCODIGO_BARRAS_TSAN=ON -DCMAKE_UNITY_BUILD=ON")
arboles=(build build-san build-tsan)

# A tree made by another generator (the README's first command makes build/ with make)
# is configured anew.
configura() {
    if [ -f "$1/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$1/CMakeCache.txt"; then
        rm -rf "$1/CMakeCache.txt" "$1/CMakeFiles"
    fi
    # shellcheck disable=SC2086 # a tree's own options, split at the spaces
    cmake --no-warn-unused-cli -S . -B "$1" "${opciones[@]}" ${propias[$1]}
}

# Each tree is built, then tested, while the other does the same: the two builds and the
# two test runs share the processors, and much of a test is spent waiting (for a window, a
# prompt, a pause). The stress tests are the longest, each a tight loop of program starts;
# two such loops side by side take longer on these machines than one after the other, so
# they take turns. The sanitizers' one, the longest path, starts as soon as its program and
# the dialogue's model are built, while the rest of its tree builds; the plain one once its
# tree is built. Once every other test of both trees has ended, a stress test running then
# takes a second runner (CODIGO_BARRAS_ESTRES_LIBRE). Each line is prefixed with its tree.
export CODIGO_BARRAS_ESTRES_LIBRE="$registros/libre"
# Pictures that one tree's tests make with ImageMagick from the program's, the other's take
# from here when they start from the same files (tests/apoyo/hechas.py).
export CODIGO_BARRAS_HECHAS="$registros/hechas"
mkdir "$CODIGO_BARRAS_HECHAS"
estres() {
    flock "$registros/estres" ctest --test-dir "$1" --output-on-failure -R '^estres$' \
        >"$registros/$1.estres" 2>&1
}
# Marks tree $1's other tests as ended; the second of the two marks the machine free.
probado() {
    touch "$registros/$1.probado"
    if [ -f "$registros/build.probado" ] && [ -f "$registros/build-san.probado" ]; then
        touch "$CODIGO_BARRAS_ESTRES_LIBRE"
    fi
}
arbol() {
    local inicio=$SECONDS en_turno='' fallo=0
    configura "$1" || return 1
    if [ "$1" = build-tsan ]; then
        cmake --build "$1" -j "$nucleos" --target prueba_hilos imagen modulo_lectura || return 1
        echo $((SECONDS - inicio)) >"$registros/$1.construido"
        ctest --test-dir "$1" --output-on-failure -R '^prueba_hilos$' 2>&1 | tee "$registros/$1"
        return "${PIPESTATUS[0]}"
    fi
    if [ "$1" = build-san ]; then
        cmake --build "$1" -j "$nucleos" --target codigo_barras modelo_dialogo || return 1
        estres "$1" &
        en_turno=$!
    fi
    if cmake --build "$1" -j "$nucleos"; then
        echo $((SECONDS - inicio)) >"$registros/$1.construido"
        if [ -z "$en_turno" ]; then
            estres "$1" &
            en_turno=$!
        fi
        # A failing test must not end this function here (errexit): its stress test is
        # still to be waited for and reported.
        ctest --test-dir "$1" --output-on-failure -j "$nucleos" -E '^estres$' 2>&1 |
            tee "$registros/$1" || fallo=1
        probado "$1"
    else
        fallo=1
    fi
    if [ -n "$en_turno" ]; then
        wait "$en_turno" || fallo=1
        tee -a "$registros/$1" <"$registros/$1.estres"
    fi
    return "$fallo"
}
trabajos=()
for nombre in "${arboles[@]}"; do
    (
        arbol "$nombre" 2>&1 | sed -u "s|^|[$nombre] |"
        exit "${PIPESTATUS[0]}"
    ) &
    trabajos+=($!)
done
fallo=0
for trabajo in "${trabajos[@]}"; do
    wait "$trabajo" || fallo=1
done

for nombre in "${arboles[@]}"; do
    echo
    if [ ! -f "$registros/$nombre.construido" ]; then
        echo "$nombre: the build failed"
        fallo=1
        continue
    fi
    echo "$nombre, built in $(cat "$registros/$nombre.construido") s; seconds per test:"
    sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.* *(.*[^ ]) +([0-9.]+) sec$/\3 \1 \2/p' \
        "$registros/$nombre" | sort -rn | awk '{ printf "%9.2f  %s", $1, $2; $1 = $2 = ""; print }'
    echo "$nombre, the slowest cases of the unit tests:"
    "$python" - "$nombre"/Testing/gtest/*.json <<'FIN' || true
import json, sys
casos = []
for fichero in sys.argv[1:]:
    with open(fichero) as f:
        for grupo in json.load(f)["testsuites"]:
            casos += [(float(c["time"].rstrip("s")), grupo["name"] + "." + c["name"])
                      for c in grupo["testsuite"]]
for segundos, nombre in sorted(casos, reverse=True)[:5]:
    print("%9.2f  %s" % (segundos, nombre))
print("%d cases" % len(casos))
FIN
    # The stress test ran in a CTest run of its own: the two runs' lines are counted together.
    total=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$registros/$nombre" || true)
    aprobados=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: [^ ]+ \.+ +Passed ' "$registros/$nombre" || true)
    echo "$nombre: $aprobados of $total tests passed"
    [ "$total" -gt 0 ] && [ "$aprobados" -eq "$total" ] || fallo=1
done
echo
echo "all in $SECONDS s"
exit "$fallo"
