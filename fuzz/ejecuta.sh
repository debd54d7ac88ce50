#!/usr/bin/env bash
# Fuzzes the console phase for SECONDS seconds with WORKERS processes (default 1), keeping
# the corpus in fuzz/build/corpus between runs, then reports the line and branch coverage
# of the program's console-phase sources reached by the corpus. Builds the target first,
# again after any change of the sources.
# A crash, a sanitizer report or a dialogue that differs from the model is saved in
# fuzz/build/hallazgos/ and makes the script fail; replay one with
#   fuzz/build/fuzz_consola fuzz/build/hallazgos/FILE
#
#   fuzz/ejecuta.sh SECONDS [WORKERS]
set -euo pipefail
segundos=${1:?usage: fuzz/ejecuta.sh SECONDS [WORKERS]}
procesos=${2:-1}
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$raiz/fuzz"

bash construye.sh
mkdir -p build/corpus build/hallazgos

# Words longer than the 4096-byte read block must fit in an input. A run is given 10 s,
# far beyond the few milliseconds a dialogue takes, so that a busy machine is not taken
# for a hang.
opciones=(-dict=dialogo.dict -max_len=12000 -timeout=10 -rss_limit_mb=2048
          -max_total_time="$segundos" -artifact_prefix=build/hallazgos/ -print_final_stats=1)
[ "$procesos" -gt 1 ] && opciones+=(-fork="$procesos")

estado=0
ASAN_OPTIONS=detect_leaks=0 ./build/fuzz_consola "${opciones[@]}" build/corpus semillas ||
    estado=$?

# Coverage of the program's console-phase sources by the corpus.
cobertura=build-cobertura
rm -rf "$cobertura/perfiles"
mkdir -p "$cobertura/perfiles"
find build/corpus semillas -type f -print0 |
    LLVM_PROFILE_FILE="$cobertura/perfiles/%p.profraw" xargs -0 -n 500 \
        "./$cobertura/fuzz_consola" >/dev/null 2>&1
llvm-profdata-14 merge -sparse "$cobertura"/perfiles/*.profraw -o "$cobertura/cobertura.profdata"
llvm-cov-14 report "$cobertura/fuzz_consola" -instr-profile="$cobertura/cobertura.profdata" \
    ../src/console/dialogo.cpp ../src/console/entrada.cpp \
    ../src/barcode/codificador.cpp ../src/barcode/decodificador.cpp ../src/barcode/elementos.cpp
echo "corpus: $(find build/corpus -type f | wc -l) inputs;" \
     "findings: $(find build/hallazgos -type f | wc -l) in fuzz/build/hallazgos/"
exit "$estado"
