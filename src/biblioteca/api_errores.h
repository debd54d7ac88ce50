// From the errno values that the internal layers return to the library's error codes.
#pragma once

#include "codigo_barras/codigo_barras.h"
#include "fallos.h"
#include "valores.h"

#include <cerrno>
#include <new>

// 0 is CB_BIEN; ENOMEM, CB_ERROR_MEMORIA; ELIBACC, CB_ERROR_MODULO; the file layer's own
// refusals their codes; any other value,
// CB_ERROR_SISTEMA with errno set to it. Not for a caller's writer, whose every failure is
// CB_ERROR_SISTEMA (see escritor_vigilado).
inline cb_error error_de_sistema(int numero)
{
    switch (numero) {
    case 0:
        return CB_BIEN;
    case ENOMEM:
        return CB_ERROR_MEMORIA;
    case ELIBACC:
        return CB_ERROR_MODULO;
    case FALLO_ENLACE_AJENO:
        return CB_ERROR_ENLACE_AJENO;
    case FALLO_FIFO_AJENA:
        return CB_ERROR_FIFO_AJENA;
    case FALLO_FICHERO_AJENO:
        return CB_ERROR_FICHERO_AJENO;
    default:
        errno = numero;
        return CB_ERROR_SISTEMA;
    }
}

// Whether a code given to the library is one it can draw: 1 to CB_MAX_ELEMENTOS elements,
// each of value 0, 1 or 2.
inline bool codigo_valido(const int *elementos, int cuantos)
{
    return elementos != nullptr && cuantos >= 1 && cuantos <= CB_MAX_ELEMENTOS &&
           valores_validos(elementos, cuantos);
}

// No exception leaves the C API: in a catch block, the error code of the one caught (memory
// that ran out is CB_ERROR_MEMORIA).
inline cb_error error_de_excepcion()
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        return CB_ERROR_MEMORIA;
    } catch (...) {
        errno = EIO;
        return CB_ERROR_SISTEMA;
    }
}
