// The reader on camera frames: each frame of the corpus (tests/unidad/escenas.cpp) read as a
// frame and as a still, against touching every pixel of the frame once, in the same run.
// With --ronda NAME, one frame read once of each kind, for callgrind's instruction counts
// (bench/fotogramas.sh).
#include "escenas.h"
#include "medida.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// The bare reference: every pixel read once, their sum kept so that the loop stays.
__attribute__((noinline)) unsigned long toca_pixeles(const imagen_gris &imagen)
{
    unsigned long suma = 0;
    for (unsigned char p : imagen.pixeles)
        suma += p;
    return suma;
}

int main(int argc, char **argv)
{
    const char *solo = argc > 2 && strcmp(argv[1], "--ronda") == 0 ? argv[2] : nullptr;
    int rondas = argc > 2 && strcmp(argv[1], "--rondas") == 0 ? atoi(argv[2]) : 5;
    volatile unsigned long sumidero = 0;
    double peor[3] = {0, 0, 0};
    std::string cual[3];
    for (const caso_corpus &caso : corpus_lectura(true)) {
        if ((caso.e.ancho != 640 && caso.e.ancho != 1280) ||
            (solo != nullptr && caso.nombre != solo))
            continue;
        imagen_gris imagen = dibuja_escena(caso.e);
        codigo_leido leido;
        if (solo != nullptr) {
            sumidero = sumidero + toca_pixeles(imagen);
            lee_fotograma(imagen, &leido);
            lee_foto(imagen, &leido);
            return 0;
        }
        // Each the least of its rounds: the machine is shared, and the least is the
        // figure least disturbed by others.
        double t[3] = {1e9, 1e9, 1e9};
        bool leidos[2] = {false, false};
        for (int r = 0; r < rondas; r++) {
            double inicio = ahora();
            sumidero = sumidero + toca_pixeles(imagen);
            t[0] = std::min(t[0], ahora() - inicio);
            inicio = ahora();
            leidos[0] = lee_fotograma(imagen, &leido);
            t[1] = std::min(t[1], ahora() - inicio);
            if (r == 0) {
                inicio = ahora();
                leidos[1] = lee_foto(imagen, &leido);
                t[2] = ahora() - inicio;
            }
        }
        printf("%-26s touch %6.3f ms  frame %7.2f ms (%s)  still %7.1f ms (%s)\n",
               caso.nombre.c_str(), t[0], t[1], leidos[0] ? "read" : "refused", t[2],
               leidos[1] ? "read" : "refused");
        for (int k = 0; k < 3; k++)
            if (t[k] > peor[k]) {
                peor[k] = t[k];
                cual[k] = caso.nombre;
            }
    }
    if (solo == nullptr)
        printf("worst: touch %.3f ms (%s), frame %.2f ms (%s), still %.1f ms (%s)\n", peor[0],
               cual[0].c_str(), peor[1], cual[1].c_str(), peor[2], cual[2].c_str());
    return 0;
}
