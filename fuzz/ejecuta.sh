#!/usr/bin/env bash
# Fuzzes one target for SECONDS seconds with WORKERS processes (default 1), keeping its
# corpus between runs, then reports the line and branch coverage of the sources it
# exercises reached by the corpus. Builds the targets first, again after any change of the
# sources. TARGET is consola (default: the console phase, corpus in fuzz/build/corpus) or
# imagen (the picture readers behind --leer, corpus in fuzz/build/corpus_imagen).
# A crash, a sanitizer report or a wrong result is saved in fuzz/build/hallazgos/ (prefixed
# with the target for imagen) and makes the script fail; replay one with
#   fuzz/build/fuzz_consola fuzz/build/hallazgos/FILE
#
#   fuzz/ejecuta.sh SECONDS [WORKERS] [TARGET]
set -euo pipefail
segundos=${1:?usage: fuzz/ejecuta.sh SECONDS [WORKERS] [consola|imagen]}
procesos=${2:-1}
objetivo=${3:-consola}
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$raiz/fuzz"

case "$objetivo" in
consola)
    # Words longer than the 4096-byte read block must fit in an input.
    corpus=build/corpus semillas=semillas prefijo=build/hallazgos/
    opciones=(-dict=dialogo.dict -max_len=12000)
    fuentes=(../src/consola/dialogo.cpp ../src/consola/entrada.cpp
             ../src/consola/codificador.cpp ../src/consola/decodificador.cpp
             ../src/consola/elementos.cpp) ;;
imagen)
    # Room for a small picture in the plain PNM formats.
    corpus=build/corpus_imagen semillas=semillas_imagen prefijo=build/hallazgos/imagen-
    opciones=(-max_len=40000)
    fuentes=(../src/lectura/cargadores.cpp ../src/lectura/bordes.cpp ../src/lectura/anchos.cpp ../src/lectura/forma.cpp ../src/lectura/lector.cpp) ;;
*)
    echo "unknown target '$objetivo': consola or imagen" >&2
    exit 2 ;;
esac

bash construye.sh
mkdir -p "$corpus" build/hallazgos

# A run is given 10 s, far beyond the milliseconds one takes, so that a busy machine is not
# taken for a hang.
opciones+=(-timeout=10 -rss_limit_mb=2048 -max_total_time="$segundos"
           -artifact_prefix="$prefijo" -print_final_stats=1)
[ "$procesos" -gt 1 ] && opciones+=(-fork="$procesos")

estado=0
ASAN_OPTIONS=detect_leaks=0 "./build/fuzz_$objetivo" "${opciones[@]}" "$corpus" "$semillas" ||
    estado=$?

# Coverage of the target's sources by the corpus.
cobertura=build-cobertura
rm -rf "$cobertura/perfiles"
mkdir -p "$cobertura/perfiles"
find "$corpus" "$semillas" -type f -print0 |
    LLVM_PROFILE_FILE="$cobertura/perfiles/%p.profraw" xargs -0 -n 500 \
        "./$cobertura/fuzz_$objetivo" >/dev/null 2>&1
llvm-profdata-14 merge -sparse "$cobertura"/perfiles/*.profraw -o "$cobertura/cobertura.profdata"
llvm-cov-14 report "$cobertura/fuzz_$objetivo" -instr-profile="$cobertura/cobertura.profdata" \
    "${fuentes[@]}"
echo "corpus: $(find "$corpus" -type f | wc -l) inputs;" \
     "findings: $(find build/hallazgos -type f | wc -l) in fuzz/build/hallazgos/"
exit "$estado"
