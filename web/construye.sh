#!/usr/bin/env bash
# Builds the web page into DIR: the library's code, layout and reader compiled to
# WebAssembly by Debian's emscripten, with the page's glue (enlace.cpp), and the page's own
# files. Any static file server then serves DIR, e.g. `python3 -m http.server -d DIR`.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "uso: bash web/construye.sh DIRECTORIO" >&2
    exit 2
fi
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$1"
destino=$(cd "$1" && pwd)

# Debian's emcc runs its tools with the node first on the PATH, which finds Debian's node
# modules only through NODE_PATH when it is not Debian's own.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if ! command -v emcc >/dev/null; then
    echo "construye.sh: falta emcc (paquete emscripten)" >&2
    exit 1
fi

version=$(sed -nE 's/^project\(codigo_barras VERSION ([0-9.]+).*/\1/p' "$raiz/CMakeLists.txt")

mapfile -t fuentes < <(bash "$raiz/web/fuentes.sh")
fuentes+=("$raiz/web/enlace.cpp")

exportadas=web_codifica,web_decodifica,web_geometria,web_etiqueta,web_celda,web_lee,web_a_gris
exportadas+=,web_reserva,web_libera,web_version
temporal=$(mktemp -d)
trap 'rm -rf "$temporal"' EXIT
# -O3: the reader's search is the page's hot path. No exceptions (emscripten's default): the
# only one the search can meet is memory running out, and the module then stops.
em++ -std=c++17 -O3 -Wall -Wextra -DNDEBUG -DVERSION_BIBLIOTECA="\"$version\"" \
    -I"$raiz/include" -I"$raiz/src/codigo" -I"$raiz/src/geometria" -I"$raiz/src/lectura" -I"$raiz/src/imagen" \
    "${fuentes[@]}" -o "$temporal/codigo_barras.js" \
    -sMODULARIZE=1 -sEXPORT_NAME=CodigoBarras -sENVIRONMENT=web,worker,node \
    -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0 \
    -sEXPORTED_FUNCTIONS="$(sed -E 's/(^|,)/\1_/g' <<<"$exportadas")" \
    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString

# The page's files, and the service worker's list of them under a name that changes with
# their contents, so that a new build replaces the old one offline too.
paginas=(index.html estilo.css pagina.js trabajador.js manifest.webmanifest icono.svg)
for fichero in "${paginas[@]}"; do
    cp "$raiz/web/$fichero" "$temporal/"
done
todos=("${paginas[@]}" codigo_barras.js codigo_barras.wasm)
huella=$(cd "$temporal" && cat "${todos[@]}" | sha256sum | cut -c1-16)
lista=$(printf '"./%s", ' "${todos[@]}")
sed -e "s|@HUELLA@|$huella|" -e "s|@FICHEROS@|\"./\", ${lista%, }|" \
    "$raiz/web/sw.js" >"$temporal/sw.js"
cp "$temporal"/* "$destino/"
echo "pagina en $destino"
