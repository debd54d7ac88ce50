// Fuzzing harness for the picture readers: each input is a file given to --leer. The
// loaders must take any bytes without a crash or a sanitizer report, and a picture they
// accept goes through the search for the code. A reading must be a whole code with its
// check digit, or the harness aborts. The same bytes are read as a stream from a file
// descriptor too (as --leer reads files and standard input), which must give the same
// result and the same picture; and every code the picture holds must be whole and given once.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "lectura.h"

// Far below the program's cap, so that a header cannot make one run take seconds.
constexpr long PIXELES_ARNES = 256L * 1024;

static bool codigo_valido(const codigo_leido &leido)
{
    return leido.cuantas >= MIN_GRUPOS_CIFRA && leido.cuantas <= MAX_GRUPOS_CIFRA &&
           control_correcto(leido);
}

// The bytes through a memory file, read by the loader that reads files.
static void compara_con_flujo(const uint8_t *datos, size_t largo, resultado_carga esperado,
                              const imagen_gris &imagen)
{
    int descriptor = memfd_create("arnes", MFD_CLOEXEC);
    if (descriptor < 0)
        return;
    if (largo > 0 && write(descriptor, datos, largo) != static_cast<ssize_t>(largo)) {
        close(descriptor);
        return;
    }
    lseek(descriptor, 0, SEEK_SET);
    std::string ruta = "/proc/self/fd/" + std::to_string(descriptor);
    imagen_gris leida;
    resultado_carga resultado = CARGA_BIEN;
    int fallo = carga_fichero(ruta.c_str(), PIXELES_ARNES, &leida, &resultado);
    close(descriptor);
    if (fallo != 0)
        return;
    if (resultado != esperado || leida.ancho != imagen.ancho || leida.alto != imagen.alto ||
        leida.pixeles != imagen.pixeles)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t largo)
{
    imagen_gris imagen;
    resultado_carga resultado = carga_imagen(datos, largo, PIXELES_ARNES, &imagen);
    compara_con_flujo(datos, largo, resultado, imagen);
    if (resultado != CARGA_BIEN) {
        if (!imagen.pixeles.empty())
            abort();
        return 0;
    }
    if (imagen.pixeles.size() != static_cast<size_t>(imagen.ancho) * imagen.alto)
        abort();
    codigo_leido leido;
    if (lee_codigo(imagen, &leido) && !codigo_valido(leido))
        abort();
    std::vector<codigo_en_imagen> codigos;
    lee_codigos(imagen, &codigos);
    for (size_t k = 0; k < codigos.size(); k++) {
        if (!codigo_valido(codigos[k].leido))
            abort();
        for (size_t j = 0; j < k; j++)
            if (codigos[j].leido.cuantas == codigos[k].leido.cuantas &&
                std::equal(codigos[j].leido.cifras,
                           codigos[j].leido.cifras + codigos[j].leido.cuantas,
                           codigos[k].leido.cifras))
                abort();
    }
    return 0;
}
