// The reader as the library calls it: a picture, given or loaded as it comes, searched for
// its code or for every code.
#include "lectura.h"
#include "modulo_lectura.h"

#include <cerrno>
#include <cstring>
#include <new>

// Answers a library request with a cb_error and a list of codes. lee checks the mode, picks the
// source and, unless grey pixels were given, loads the picture first. It then hands busca two
// callables, one for the first code and one for every code, so both kinds of source share the same
// collecting step. The table at the end is how lee, static here, is reached from outside.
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

static codigo_hallado hallado_de(const codigo_leido &codigo)
{
    // Zeroing everything matters for a single code: busca asks for no position then, so x, y,
    // largo, alto and angulo stay 0.
    codigo_hallado hallado = {};
    for (int k = 0; k < codigo.cuantas; k++)
        hallado.cifras[k] = static_cast<char>('0' + codigo.cifras[k]);
    // The check digit is kept, so cifras needs cuantas + 1 characters: 1 2 3 6 is stored as "1236"
    // and a null.
    hallado.cifras[codigo.cuantas] = '\0';
    return hallado;
}

// The search, in a picture given as the reader's loaders make it (the pixels as they are,
// not copied) or as the caller's grey rows: uno finds the first code, varios every one.
template <typename Uno, typename Varios>
static int busca(Uno uno, Varios varios, bool todos, std::vector<codigo_hallado> *hallados)
{
    // Cleared here and not in lee, so a rejected mode or a failed load returns with the caller's
    // list untouched, while a search that finds nothing leaves it empty.
    hallados->clear();
    if (!todos) {
        codigo_leido codigo;
        if (!uno(&codigo))
            return CB_ERROR_SIN_CODIGO;
        hallados->push_back(hallado_de(codigo));
        return CB_BIEN;
    }
    std::vector<codigo_en_imagen> codigos;
    varios(&codigos);
    for (const codigo_en_imagen &c : codigos) {
        codigo_hallado h = hallado_de(c.leido);
        h.x = c.x;
        h.y = c.y;
        h.largo = c.largo;
        h.alto = c.alto;
        h.angulo = c.angulo;
        hallados->push_back(h);
    }
    return codigos.empty() ? CB_ERROR_SIN_CODIGO : CB_BIEN;
}

static int lee(const fuente_lectura &fuente, int modo_pedido, bool todos,
               std::vector<codigo_hallado> *hallados)
try {
    // Checked while still an int, so that only the two known modes are ever cast to the enum.
    if (modo_pedido != MODO_FOTO && modo_pedido != MODO_FOTOGRAMA)
        return CB_ERROR_ARGUMENTO;
    modo_lectura modo = static_cast<modo_lectura>(modo_pedido);
    // The first source present wins: pixels, then bytes in memory, then the descriptor, which is
    // used only when both pointers are null.
    if (fuente.pixeles != nullptr) {
        const fuente_lectura &f = fuente;
        return busca(
            [&f, modo](codigo_leido *c) {
                return lee_codigo_de_pixeles(f.pixeles, f.ancho, f.alto, f.paso, c, modo);
            },
            [&f, modo](std::vector<codigo_en_imagen> *c) {
                lee_codigos_de_pixeles(f.pixeles, f.ancho, f.alto, f.paso, c, modo);
            },
            todos, hallados);
    }
    // Declared outside the branches because the lambdas below hold it by reference; busca runs
    // them before returning, while it still exists.
    imagen_gris imagen;
    resultado_carga resultado = CARGA_BIEN;
    if (fuente.datos != nullptr) {
        resultado = carga_imagen(fuente.datos, fuente.largo, MAX_PIXELES, &imagen);
    } else {
        int fallo = carga_descriptor(fuente.descriptor, MAX_PIXELES, &imagen, &resultado);
        if (fallo != 0) {
            // carga_descriptor returns the error number as its result; the caller of the table
            // looks for it in errno.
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
        hallados);
} catch (const std::bad_alloc &) {
    // The try covers the whole body, so running out of memory while loading, searching or filling
    // the list becomes a code instead of an exception leaving the module.
    return CB_ERROR_MEMORIA;
}

// The variable's name must match the string in NOMBRE_TABLA_LECTURA. A const at namespace scope is
// otherwise internal to its file; extern "C" gives it external linkage and a plain name.
extern "C" __attribute__((visibility("default"))) const tabla_lectura cb_modulo_lectura = {lee};
