// What the library and the reader's module (codigo_barras_lectura.so) agree on: the module
// gives its reader in one table, under one name, returning a cb_error (with errno set for
// CB_ERROR_SISTEMA). The library loads it the first time a picture is read, so that a
// program that reads none does not load libpng and libjpeg.
#pragma once

#include "codigo_barras/codigo_barras.h"

#include <cstddef>
#include <vector>

// How much a reading may try: a still gets every way of reading, the slow ones included (the
// fitted shape, the finer profile, lines over the whole picture at many angles); a video
// frame keeps to a frame's budget, reading from edges alone, on the lines where the picture
// shows parallel edges and on a sparser sweep.
enum modo_lectura { MODO_FOTO = CB_MODO_FOTO, MODO_FOTOGRAMA = CB_MODO_FOTOGRAMA };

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

// A code found: its digits, the check digit last, as text; its middle, length, bars'
// height and direction in the picture (cb_hallado's fields).
struct codigo_hallado {
    char cifras[CB_TAM_CIFRAS];
    double x;
    double y;
    double largo;
    double alto;
    double angulo;
};

// With todos, every distinct code in reading order; without it, the first code read, as
// its one entry. modo is CB_MODO_FOTO or CB_MODO_FOTOGRAMA. CB_ERROR_SIN_CODIGO when there is
// none.
struct tabla_lectura {
    int (*lee)(const fuente_lectura &fuente, int modo, bool todos,
               std::vector<codigo_hallado> *hallados);
};
constexpr const char *NOMBRE_TABLA_LECTURA = "cb_modulo_lectura";
constexpr const char *MODULO_LECTURA = "codigo_barras_lectura.so";
