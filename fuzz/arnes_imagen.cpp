// Fuzzing harness for the picture readers: each input is a file given to --leer. The
// loaders must take any bytes without a crash or a sanitizer report, and a picture they
// accept goes through the search for the code. A reading must be a whole code with its
// check digit, or the harness aborts.
#include <cstdint>
#include <cstdlib>

#include "lectura.h"

// Far below the program's cap, so that a header cannot make one run take seconds.
constexpr long PIXELES_ARNES = 256L * 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t largo)
{
    imagen_gris imagen;
    resultado_carga resultado = carga_imagen(datos, largo, PIXELES_ARNES, &imagen);
    if (resultado != CARGA_BIEN) {
        if (!imagen.pixeles.empty())
            abort();
        return 0;
    }
    if (imagen.pixeles.size() != static_cast<size_t>(imagen.ancho) * imagen.alto)
        abort();
    codigo_leido leido;
    if (lee_codigo(imagen, &leido) &&
        (leido.cuantas < MIN_GRUPOS_CIFRA || leido.cuantas > MAX_GRUPOS_CIFRA ||
         !control_correcto(leido)))
        abort();
    return 0;
}
