# Sourced by the benchmark scripts: installs the package groups named in $grupos, builds
# the targets named in $objetivos in build-bench (the program alone unless told), and leaves
# raiz and directorio set and the root as the working directory.
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$raiz"
directorio=build-bench
bash herramientas/instala_paquetes.sh programa medida ${grupos:-}
cmake -S . -B "$directorio" -DCODIGO_BARRAS_TESTS=OFF -DCODIGO_BARRAS_BENCH=ON >/dev/null
cmake --build "$directorio" --target codigo_barras ${objetivos:-} -j "$(nproc)" >/dev/null
echo "load average before the run: $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) cores"
