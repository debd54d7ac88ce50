// Reading as the library gives it: the reader's module does the work.
#include "errores.h"
#include "modulos.h"

#include <fcntl.h>
#include <unistd.h>

static int lee(const fuente_lectura &fuente, bool todos, cb_hallado *hallados, size_t capacidad,
               size_t *cuantos)
{
    const tabla_lectura *tabla = modulo_lectura();
    // A failed load is not tried again: modulo_lectura keeps the null pointer, so later calls give
    // this error too.
    if (tabla == nullptr)
        return CB_ERROR_MODULO;
    // Version 1's calls read stills; the frame mode comes with the reading options.
    return tabla->lee(fuente, todos, MODO_FOTO, hallados, capacidad, cuantos);
}

// The first code, for the calls that give one.
static int lee_uno(const fuente_lectura &fuente, cb_lectura *leido)
{
    if (leido == nullptr)
        return CB_ERROR_ARGUMENTO;
    // The module writes into this local, so on an error the caller's *leido keeps what it had.
    cb_hallado hallado;
    size_t cuantos = 0;
    int error = lee(fuente, false, &hallado, 1, &cuantos);
    if (error == CB_BIEN)
        *leido = hallado.lectura;
    return error;
}

static int comprueba_gris(const unsigned char *pixeles, int ancho, int alto, size_t paso)
{
    // The signs are tested first because a negative ancho cast to size_t would become huge, and a
    // zero alto would divide by zero below. Rows may be padded: for an ancho of 100, a paso of 128
    // passes and 99 does not.
    if (pixeles == nullptr || ancho < 1 || alto < 1 || paso < static_cast<size_t>(ancho))
        return CB_ERROR_ARGUMENTO;
    // Dividing avoids the overflow that ancho * alto could give, and rounding down loses nothing:
    // were the limit 100 and alto 7, 100 / 7 is 14, so 14 passes (98 pixels) and 15 does not
    // (105).
    if (static_cast<long>(ancho) > CB_MAX_PIXELES_LECTURA / alto)
        return CB_ERROR_IMAGEN_ENORME;
    return CB_BIEN;
}

// A source fills one of three groups of fields and leaves the others null or 0; the unused
// descriptor is -1 because 0 is a valid one.
static fuente_lectura de_gris(const unsigned char *pixeles, int ancho, int alto, size_t paso)
{
    return {pixeles, ancho, alto, paso, nullptr, 0, -1};
}

static fuente_lectura de_memoria(const unsigned char *datos, size_t largo)
{
    return {nullptr, 0, 0, 0, datos, largo, -1};
}

static fuente_lectura de_descriptor(int descriptor)
{
    return {nullptr, 0, 0, 0, nullptr, 0, descriptor};
}

// The file at ruta, open for the call f.
template <typename F> static int con_fichero(const char *ruta, F f)
{
    if (ruta == nullptr)
        return CB_ERROR_ARGUMENTO;
    int descriptor = open(ruta, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return CB_ERROR_SISTEMA;
    // f must not throw, or close would be skipped; both callers pass functions that catch
    // exceptions and return a code.
    int error = f(descriptor);
    // close may change errno, so the value f left is put back for the caller to read.
    int numero = errno;
    close(descriptor);
    errno = numero;
    return error;
}

int cb_lee_gris(const unsigned char *pixeles, int ancho, int alto, size_t paso, cb_lectura *leido)
try {
    int error = comprueba_gris(pixeles, ancho, alto, paso);
    return error != CB_BIEN ? error : lee_uno(de_gris(pixeles, ancho, alto, paso), leido);
} catch (...) {
    return error_de_excepcion();
}

int cb_lee_memoria(const unsigned char *datos, size_t largo, cb_lectura *leido)
try {
    if (datos == nullptr)
        return CB_ERROR_ARGUMENTO;
    return lee_uno(de_memoria(datos, largo), leido);
} catch (...) {
    return error_de_excepcion();
}

int cb_lee_descriptor(int descriptor, cb_lectura *leido)
try {
    // The descriptor is not closed here; whoever opened it still has to.
    if (descriptor < 0)
        return CB_ERROR_ARGUMENTO;
    return lee_uno(de_descriptor(descriptor), leido);
} catch (...) {
    return error_de_excepcion();
}

int cb_lee_fichero(const char *ruta, cb_lectura *leido)
try {
    // Tested before the file is opened, so that a null leido is reported even when ruta does not
    // exist.
    if (leido == nullptr)
        return CB_ERROR_ARGUMENTO;
    return con_fichero(ruta,
                       [leido](int descriptor) { return cb_lee_descriptor(descriptor, leido); });
} catch (...) {
    return error_de_excepcion();
}

static int lee_todos(const fuente_lectura &fuente, cb_hallado *hallados, size_t capacidad,
                     size_t *cuantos)
{
    // A null hallados is accepted when capacidad is 0, but cuantos is needed in every case.
    if (cuantos == nullptr || (hallados == nullptr && capacidad > 0))
        return CB_ERROR_ARGUMENTO;
    return lee(fuente, true, hallados, capacidad, cuantos);
}

int cb_lee_todos_gris(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                      cb_hallado *hallados, size_t capacidad, size_t *cuantos)
try {
    int error = comprueba_gris(pixeles, ancho, alto, paso);
    return error != CB_BIEN
               ? error
               : lee_todos(de_gris(pixeles, ancho, alto, paso), hallados, capacidad, cuantos);
} catch (...) {
    return error_de_excepcion();
}

int cb_lee_todos_memoria(const unsigned char *datos, size_t largo, cb_hallado *hallados,
                         size_t capacidad, size_t *cuantos)
try {
    if (datos == nullptr)
        return CB_ERROR_ARGUMENTO;
    return lee_todos(de_memoria(datos, largo), hallados, capacidad, cuantos);
} catch (...) {
    return error_de_excepcion();
}

int cb_lee_todos_descriptor(int descriptor, cb_hallado *hallados, size_t capacidad, size_t *cuantos)
try {
    if (descriptor < 0)
        return CB_ERROR_ARGUMENTO;
    return lee_todos(de_descriptor(descriptor), hallados, capacidad, cuantos);
} catch (...) {
    return error_de_excepcion();
}

int cb_lee_todos_fichero(const char *ruta, cb_hallado *hallados, size_t capacidad, size_t *cuantos)
try {
    // Only cuantos is tested before opening; a null hallados with room claimed is found later, by
    // lee_todos, so a file that cannot be opened is reported first.
    if (cuantos == nullptr)
        return CB_ERROR_ARGUMENTO;
    return con_fichero(ruta, [=](int descriptor) {
        return cb_lee_todos_descriptor(descriptor, hallados, capacidad, cuantos);
    });
} catch (...) {
    return error_de_excepcion();
}
