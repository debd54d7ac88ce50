#!/usr/bin/env bash
# Builds the fuzzing target of the console phase (libFuzzer, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and a copy of it that records source coverage, into fuzz/build/.
# Installs clang 14, its runtime libraries and the LLVM tools first if they are missing.
#
#   fuzz/construye.sh
set -euo pipefail
cd "$(dirname "$0")"

bash ../herramientas/instala_paquetes.sh fuzz

mkdir -p build
opciones=(-std=c++17 -g -O1 -Wall -Wextra -I../include -I.)
sanitizers=-fsanitize=address,undefined

clang++-14 "${opciones[@]}" $sanitizers -fno-sanitize-recover=all -fsanitize=fuzzer \
    arnes_consola.cpp modelo_dialogo.cpp -o build/fuzz_consola

# The model is left out of the coverage figures: only the program's sources are measured.
clang++-14 "${opciones[@]}" -fsanitize=fuzzer -fprofile-instr-generate -fcoverage-mapping \
    -c arnes_consola.cpp -o build/arnes_cobertura.o
clang++-14 "${opciones[@]}" -c modelo_dialogo.cpp -o build/modelo_cobertura.o
clang++-14 -fsanitize=fuzzer -fprofile-instr-generate build/arnes_cobertura.o \
    build/modelo_cobertura.o -o build/cobertura_consola

echo "built fuzz/build/fuzz_consola and fuzz/build/cobertura_consola"
