// The window's code and the pictures' code live in modules of their own, each loaded
// only when it is first needed, so that a run without a window or a picture does not load
// the graphics libraries.
#pragma once

#include "imagen.h"

#include <string>
#include <vector>

// The module's file name, found in DIRECTORIO_MODULOS (set by the build, relative to the
// executable's directory: an installed program) or beside the executable (a build tree);
// never through the current directory or the environment.
constexpr const char *MODULO_VENTANA = "codigo_barras_ventana.so";
constexpr const char *MODULO_IMAGEN = "codigo_barras_imagen.so";
constexpr const char *MODULO_LECTURA = "codigo_barras_lectura.so";

// Loads a module, the first time, and finds one of its symbols; nullptr, with the reason in
// *fallo, when either cannot be done.
void *simbolo_del_modulo(const char *nombre, const char *simbolo, std::string *fallo);

// Loads the module and runs its abre_ventana; never returns. A module that cannot be
// loaded ends the process with SALIDA_FALLO after a message. Without a display to open
// (no DISPLAY and no -display among the toolkit's options) it ends as sin_pantalla(nullptr)
// before it loads anything.
[[noreturn]] void abre_ventana_del_modulo(int *argc, char **argv);

// Ends the process with SALIDA_FALLO after saying that no window can be opened on the
// display named: nullptr or empty when none is set.
[[noreturn]] void sin_pantalla(const char *nombre);

// What the pictures' module gives, under the one name NOMBRE_TABLA_IMAGEN: the functions of
// imagen.h, which the executable's own stand-ins call once the module is loaded. Without
// the module they fail with ELIBACC.
struct tabla_imagen {
    int (*escribe_imagen)(int, const char *, const int *, int, const opciones_imagen &);
    int (*escribe_imagen_en_destino)(int, destino *, const int *, int, const opciones_imagen &);
    hoja_pdf *(*abre_hoja_pdf)(destino *, const opciones_imagen &);
    int (*anade_pagina)(hoja_pdf *, const int *, int);
    int (*cierra_hoja_pdf)(hoja_pdf *);
    bool (*tamano_etiqueta_png)(const int *, int, const opciones_imagen &, long *, long *);
    int (*codifica_png_en_memoria)(const int *, int, const opciones_imagen &,
                                   std::vector<unsigned char> *);
};
constexpr const char *NOMBRE_TABLA_IMAGEN = "tabla_imagen_del_modulo";

// What the reader's module gives: lee_codigo_de_imagen (ordenes.h) under this name.
using funcion_lectura = int (*)(const char *, char *, char *);
constexpr const char *NOMBRE_LECTURA = "lee_codigo_del_modulo";
// And lee_imagenes (ordenes.h) under this one.
using funcion_lectura_varias = int (*)(const char *const *, int, bool);
constexpr const char *NOMBRE_LECTURA_VARIAS = "lee_imagenes_del_modulo";
