// What the library and the pictures' module (codigo_barras_imagen.so) agree on: the module
// gives the functions of imagen.h in one table, under one name. The library loads it the
// first time a picture is drawn, so that a program that draws none does not load cairo.
#pragma once

#include "imagen.h"

struct tabla_imagen {
    int (*dibuja_imagen)(int, const int *, int, const opciones_imagen &, escritor_bytes, void *);
    hoja_pdf *(*abre_hoja_pdf)(const opciones_imagen &, escritor_bytes, void *);
    int (*anade_pagina)(hoja_pdf *, const int *, int);
    int (*cierra_hoja_pdf)(hoja_pdf *);
    bool (*tamano_etiqueta_png)(const int *, int, const opciones_imagen &, long *, long *);
    void (*tamano_etiqueta_mm)(const int *, int, const opciones_imagen &, double *, double *);
    bool (*hay_letra_de_etiqueta)();
    bool (*copia_acl_y_atributos)(int, int, const char *);
    void (*suelta_letras)();
};
constexpr const char *NOMBRE_TABLA_IMAGEN = "cb_modulo_imagen";
constexpr const char *MODULO_IMAGEN = "codigo_barras_imagen.so";
