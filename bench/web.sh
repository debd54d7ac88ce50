#!/usr/bin/env bash
# The web page's figures (bench/web.py): installs what a fresh machine lacks, builds the
# page with web/construye.sh and the native reader of the same sources, then measures.
# Arguments go to web.py (for instance --rondas 9).
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$raiz"
bash herramientas/instala_paquetes.sh programa medida
temporal=$(mktemp -d)
trap 'rm -rf "$temporal"' EXIT
bash web/construye.sh "$temporal/pagina" >/dev/null
mapfile -t fuentes < <(bash web/fuentes.sh)
# The project's optimised build's flags.
g++ -std=c++17 -O2 -g1 -DNDEBUG -DVERSION_BIBLIOTECA='"bench"' -Iinclude -Isrc/codigo \
    -Isrc/lectura "${fuentes[@]}" bench/fotogramas_web.cpp -o "$temporal/fotogramas"
PYTHONPATH=$raiz/tests /usr/bin/python3 bench/web.py --pagina "$temporal/pagina" \
    --nativo "$temporal/fotogramas" "$@"
