// The reader as the library calls it: a picture, given or loaded as it comes, searched for
// its code or for every code.
#include "lectura.h"
#include "modulo_lectura.h"

#include <cerrno>
#include <cstring>
#include <new>

static int error_de_carga(resultado_carga resultado)
{
    switch (resultado) {
    case CARGA_BIEN:
        return CB_BIEN;
    case CARGA_NO_ES_IMAGEN:
        return CB_ERROR_NO_ES_IMAGEN;
    case CARGA_CORTADA:
        return CB_ERROR_IMAGEN_CORTADA;
    case CARGA_DEMASIADO_GRANDE:
        return CB_ERROR_IMAGEN_ENORME;
    case CARGA_LADO_EXCESIVO:
        return CB_ERROR_LADO_EXCESIVO;
    case CARGA_DEMASIADAS_PASADAS:
        return CB_ERROR_DEMASIADO_GRANDE;
    default:
        return CB_ERROR_IMAGEN_DANADA;
    }
}

static void pon(const codigo_leido &codigo, cb_hallado *hallado)
{
    *hallado = {};
    hallado->lectura.cuantas = codigo.cuantas;
    memcpy(hallado->lectura.cifras, codigo.cifras, sizeof codigo.cifras);
}

// The search, in a picture given as the reader's loaders make it (the pixels as they are,
// not copied) or as the caller's grey rows: uno finds the first code, varios every one.
template <typename Uno, typename Varios>
static int busca(Uno uno, Varios varios, bool todos, cb_hallado *hallados, size_t capacidad,
                 size_t *cuantos)
{
    *cuantos = 0;
    if (!todos) {
        codigo_leido codigo;
        if (!uno(&codigo))
            return CB_ERROR_SIN_CODIGO;
        *cuantos = 1;
        if (capacidad == 0)
            return CB_ERROR_ESPACIO;
        pon(codigo, hallados);
        return CB_BIEN;
    }
    std::vector<codigo_en_imagen> codigos;
    varios(&codigos);
    *cuantos = codigos.size();
    for (size_t k = 0; k < codigos.size() && k < capacidad; k++) {
        const codigo_en_imagen &c = codigos[k];
        pon(c.leido, &hallados[k]);
        hallados[k].x = c.x;
        hallados[k].y = c.y;
        hallados[k].largo = c.largo;
        hallados[k].alto = c.alto;
        hallados[k].angulo = c.angulo;
    }
    if (codigos.empty())
        return CB_ERROR_SIN_CODIGO;
    return codigos.size() > capacidad ? CB_ERROR_ESPACIO : CB_BIEN;
}

static int lee(const fuente_lectura &fuente, bool todos, int modo_pedido, cb_hallado *hallados,
               size_t capacidad, size_t *cuantos)
try {
    if (modo_pedido != MODO_FOTO && modo_pedido != MODO_FOTOGRAMA)
        return CB_ERROR_ARGUMENTO;
    modo_lectura modo = static_cast<modo_lectura>(modo_pedido);
    if (fuente.pixeles != nullptr) {
        const fuente_lectura &f = fuente;
        return busca(
            [&f, modo](codigo_leido *c) {
                return lee_codigo_de_pixeles(f.pixeles, f.ancho, f.alto, f.paso, c, modo);
            },
            [&f, modo](std::vector<codigo_en_imagen> *c) {
                lee_codigos_de_pixeles(f.pixeles, f.ancho, f.alto, f.paso, c, modo);
            },
            todos, hallados, capacidad, cuantos);
    }
    imagen_gris imagen;
    resultado_carga resultado = CARGA_BIEN;
    if (fuente.datos != nullptr) {
        resultado = carga_imagen(fuente.datos, fuente.largo, MAX_PIXELES, &imagen);
    } else {
        int fallo = carga_descriptor(fuente.descriptor, MAX_PIXELES, &imagen, &resultado);
        if (fallo != 0) {
            errno = fallo;
            return CB_ERROR_SISTEMA;
        }
    }
    int error = error_de_carga(resultado);
    if (error != CB_BIEN)
        return error;
    return busca(
        [&imagen, modo](codigo_leido *c) { return lee_codigo(imagen, c, modo); },
        [&imagen, modo](std::vector<codigo_en_imagen> *c) { lee_codigos(imagen, c, modo); }, todos,
        hallados, capacidad, cuantos);
} catch (const std::bad_alloc &) {
    return CB_ERROR_MEMORIA;
}

extern "C" __attribute__((visibility("default"))) const tabla_lectura cb_modulo_lectura = {lee};
