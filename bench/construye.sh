# Sourced by the benchmark scripts: installs the package groups named in $grupos, configures
# build-bench with the options in $configuracion, builds the targets named in $objetivos
# there (the program alone unless told), and leaves raiz and directorio set and the root
# as the working directory.
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$raiz"
directorio=build-bench
bash herramientas/instala_paquetes.sh programa medida ${grupos:-}
# shellcheck disable=SC2086 # options split at the spaces
cmake -S . -B "$directorio" -DCODIGO_BARRAS_TESTS=OFF -DCODIGO_BARRAS_BENCH=ON ${configuracion:-} >/dev/null
cmake --build "$directorio" --target codigo_barras ${objetivos:-} -j "$(nproc)" >/dev/null
echo "load average before the run: $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) cores"
