// What the library and the reader's module (codigo_barras_lectura.so) agree on: the module
// gives its readers in one table, under one name, each returning a cb_error (with errno set
// for CB_ERROR_SISTEMA). The library loads it the first time a picture is read, so that a
// program that reads none does not load libpng and libjpeg.
#pragma once

#include "codigo_barras/codigo_barras.h"

#include <cstddef>

struct tabla_lectura {
    int (*lee_gris)(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                    cb_lectura *leido);
    int (*lee_memoria)(const unsigned char *datos, size_t largo, cb_lectura *leido);
    int (*lee_descriptor)(int descriptor, cb_lectura *leido);
};
constexpr const char *NOMBRE_TABLA_LECTURA = "cb_modulo_lectura";
constexpr const char *MODULO_LECTURA = "codigo_barras_lectura.so";
