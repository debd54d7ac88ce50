#!/usr/bin/env bash
# Prints, one a line, the library's sources that the web page's WebAssembly build compiles
# (web/construye.sh) and the benchmark's native reader too (bench/web.sh): the whole code
# and its layout, and the reader's search without its file loaders, the sources that decode
# with libpng and libjpeg or load a PDF's module (the browser decodes pictures into grey
# pixels), or the module's table that holds them.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
printf '%s\n' "$raiz"/src/codigo/*.cpp
for fuente in "$raiz"/src/lectura/*.cpp; do
    if ! grep -qE '^#include <(png|jpeglib|dlfcn)\.h>|cb_modulo_lectura *=' "$fuente"; then
        echo "$fuente"
    fi
done
