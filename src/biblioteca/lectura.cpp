// Reading as the library gives it: the reader's module does the work.
#include "errores.h"
#include "modulos.h"

#include <fcntl.h>
#include <unistd.h>

int cb_lee_gris(const unsigned char *pixeles, int ancho, int alto, size_t paso, cb_lectura *leido)
try {
    if (pixeles == nullptr || leido == nullptr || ancho < 1 || alto < 1 ||
        paso < static_cast<size_t>(ancho))
        return CB_ERROR_ARGUMENTO;
    if (static_cast<long>(ancho) > CB_MAX_PIXELES_LECTURA / alto)
        return CB_ERROR_IMAGEN_ENORME;
    const tabla_lectura *tabla = modulo_lectura();
    return tabla != nullptr ? tabla->lee_gris(pixeles, ancho, alto, paso, leido) : CB_ERROR_MODULO;
} catch (...) {
    return error_de_excepcion();
}

int cb_lee_memoria(const unsigned char *datos, size_t largo, cb_lectura *leido)
try {
    if (datos == nullptr || leido == nullptr)
        return CB_ERROR_ARGUMENTO;
    const tabla_lectura *tabla = modulo_lectura();
    return tabla != nullptr ? tabla->lee_memoria(datos, largo, leido) : CB_ERROR_MODULO;
} catch (...) {
    return error_de_excepcion();
}

int cb_lee_descriptor(int descriptor, cb_lectura *leido)
try {
    if (descriptor < 0 || leido == nullptr)
        return CB_ERROR_ARGUMENTO;
    const tabla_lectura *tabla = modulo_lectura();
    return tabla != nullptr ? tabla->lee_descriptor(descriptor, leido) : CB_ERROR_MODULO;
} catch (...) {
    return error_de_excepcion();
}

int cb_lee_fichero(const char *ruta, cb_lectura *leido)
try {
    if (ruta == nullptr || leido == nullptr)
        return CB_ERROR_ARGUMENTO;
    int descriptor = open(ruta, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return CB_ERROR_SISTEMA;
    int error = cb_lee_descriptor(descriptor, leido);
    int numero = errno;
    close(descriptor);
    errno = numero;
    return error;
} catch (...) {
    return error_de_excepcion();
}
