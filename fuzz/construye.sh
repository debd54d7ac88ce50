#!/usr/bin/env bash
# Builds the fuzzing targets with CMake and clang 14, installing them first if they are
# missing: fuzz_consola (the console phase) and fuzz_imagen (the picture readers), in
# fuzz/build (libFuzzer, with AddressSanitizer and UndefinedBehaviorSanitizer) and in
# fuzz/build-cobertura (the same targets recording source coverage). Rebuilds only what
# changed since the last run.
#
#   fuzz/construye.sh
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$raiz"

bash herramientas/instala_paquetes.sh programa fuzz

comunes=(-DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
         -DCODIGO_BARRAS_FUZZ=ON)
construye() {
    local directorio=$1
    shift
    cmake -S . -B "$directorio" "${comunes[@]}" "$@" >/dev/null
    cmake --build "$directorio" --target fuzz_consola fuzz_imagen -j "$(nproc)" >/dev/null
}
construye fuzz/build -DCODIGO_BARRAS_SANITIZERS=ON -DCODIGO_BARRAS_COBERTURA=OFF
construye fuzz/build-cobertura -DCODIGO_BARRAS_SANITIZERS=OFF -DCODIGO_BARRAS_COBERTURA=ON
echo "built fuzz_consola and fuzz_imagen in fuzz/build and fuzz/build-cobertura"
