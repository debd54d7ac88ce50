// What the library and the reader's module (codigo_barras_lectura.so) agree on: the module
// gives its readers in one table, under one name, each returning a cb_error (with errno set
// for CB_ERROR_SISTEMA). The library loads it the first time a picture is read, so that a
// program that reads none does not load libpng and libjpeg.
#pragma once

#include "codigo_barras/codigo_barras.h"

#include <cstddef>

// How much a reading may try: a still gets every way of reading, the slow ones included (the
// fitted shape, the finer profile, lines over the whole picture at many angles); a video
// frame keeps to a frame's budget, reading from edges alone, on the lines where the picture
// shows parallel edges and on a sparser sweep. The values are the library's CB_MODO_*.
enum modo_lectura { MODO_FOTO = 0, MODO_FOTOGRAMA = 1 };

// Where a picture comes from: grey pixels, a file's bytes in memory, or a descriptor read
// as a stream.
struct fuente_lectura {
    const unsigned char *pixeles;
    int ancho;
    int alto;
    size_t paso;
    const unsigned char *datos;
    size_t largo;
    int descriptor;
};

// With todos, every distinct code into hallados (room for capacidad; *cuantos is how many
// there are); without it, the first code read, as its one entry. modo: MODO_FOTO or
// MODO_FOTOGRAMA (lectura.h), the library's CB_MODO_FOTO and CB_MODO_FOTOGRAMA.
struct tabla_lectura {
    int (*lee)(const fuente_lectura &fuente, bool todos, int modo, cb_hallado *hallados,
               size_t capacidad, size_t *cuantos);
};
constexpr const char *NOMBRE_TABLA_LECTURA = "cb_modulo_lectura";
constexpr const char *MODULO_LECTURA = "codigo_barras_lectura.so";
