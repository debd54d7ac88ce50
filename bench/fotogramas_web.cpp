// The native side of bench/web.py: the reader's search, lee_codigos_de_pixeles (what the
// library's every-code reading of grey pixels runs, and what the web page's WebAssembly
// build calls), on the frames of a file of raw grey 640 x 480 frames, round after round.
// Prints one line a round: the milliseconds per frame, of wall time and of the processor's
// time (steadier on a busy machine), and the codes found in all frames.
#include "lectura.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "uso: fotogramas FICHERO ANCHO ALTO RONDAS\n");
        return 2;
    }
    int ancho = atoi(argv[2]), alto = atoi(argv[3]), rondas = atoi(argv[4]);
    FILE *f = fopen(argv[1], "rb");
    if (f == nullptr) {
        perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> datos;
    unsigned char bloque[1 << 16];
    for (size_t n; (n = fread(bloque, 1, sizeof bloque, f)) > 0;)
        datos.insert(datos.end(), bloque, bloque + n);
    fclose(f);
    size_t tamano = static_cast<size_t>(ancho) * alto;
    size_t cuantos = datos.size() / tamano;
    for (int r = 0; r < rondas; r++) {
        auto inicio = std::chrono::steady_clock::now();
        std::clock_t cpu = std::clock();
        size_t hallados = 0;
        for (size_t k = 0; k < cuantos; k++) {
            std::vector<codigo_en_imagen> codigos;
            lee_codigos_de_pixeles(datos.data() + k * tamano, ancho, alto,
                                   static_cast<size_t>(ancho), &codigos);
            hallados += codigos.size();
        }
        std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - inicio;
        double ms_cpu = 1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
        printf("%.3f %.3f %zu\n", ms.count() / cuantos, ms_cpu / cuantos, hallados);
    }
    return 0;
}
