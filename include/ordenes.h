// The command line: the conversions and the pictures without the dialogue.
#pragma once

#include "imagen.h"

#include <string>
#include <vector>

// What the command line asked for. A value is the argument as given, nullptr when its
// option was not given.
struct peticion {
    // The conversion: exactly one of the three.
    const char *cifras;
    const char *barras;
    const char *leer;
    // The files after --leer's, and --todos.
    std::vector<const char *> mas_lecturas;
    bool todos;
    // The picture files, by format (FORMATO_PNG, ...).
    const char *imagen[NUM_FORMATOS];
    // The label's options, as given.
    bool etiqueta;
    const char *modulo;
    const char *alto;
    const char *ppp;
    bool ventana;
    bool ayuda;
    bool version;
    // argv[0], the toolkit's options for the window, and a closing nullptr.
    std::vector<char *> argumentos_toolkit;
};

// Why a value is no good for --cifras or --barras, as a message words it; empty for a
// good one. motivo_barras leaves the code in final, as the decoder reads it.
std::string motivo_cifras(const char *cifras);
std::string motivo_barras(const char *barras);

// The texts of an answer, added to *texto: the groups of the code in final separated by
// one space, or the digits of a well-formed bar string separated by one space.
void anade_codigo(std::string *texto);
void anade_cifras_de_barras(const char *barras, std::string *texto);

// Whether the request names any picture file.
bool alguna_imagen(const peticion &pedido);

// Whether argv holds an option of the program's own: one that starts with "--", or -h or
// -V. Without one the arguments are the toolkit's and the program runs its dialogue.
bool hay_ordenes(int argc, char **argv);

// Reads argv into *pedido. Returns SALIDA_BIEN when the arguments make a run, or the
// status of a usage error, already reported.
int lee_argumentos(int argc, char **argv, peticion *pedido);

// Checks the label's options of pedido and reads them into *opciones, the defaults for those
// not given. Returns SALIDA_BIEN, or the status of the error, already reported.
int lee_opciones_etiqueta(const peticion &pedido, opciones_imagen *opciones);
// Whether the PNG label of the code, if one is asked for, is of a size that can be made;
// returns SALIDA_BIEN or the status of the error, already reported.
int comprueba_etiqueta_png(const peticion &pedido, const opciones_imagen &opciones,
                           const int *elementos, int cuantos);

// Runs the command line and returns the exit status; with --ventana, opens the window
// after the text and does not return.
int ejecuta_ordenes(int argc, char **argv);

// --leer: the code in the picture at ruta ("-" for standard input). Returns SALIDA_BIEN with
// the data digits as text in cifras (room for MAX_GRUPOS + 1) and, in linea (room for
// 2 * MAX_GRUPOS + 1), every digit one space apart, the check digit last, and a line break;
// otherwise the status of the failure, already reported.
int lee_codigo_de_imagen(const char *ruta, char *cifras, char *linea);

// --leer with several files or --todos: the codes of the pictures at rutas, read on every
// core, printed in the order given, one line a code: the digits as lee_codigo_de_imagen
// gives them, after the file's name and a tab when there are several files (a file with no
// code gets that line with nothing after the tab, and a message with its number). Every
// code found with todos, the first otherwise. Returns SALIDA_BIEN when each file gave a code.
int lee_imagenes(const char *const *rutas, int cuantas, bool todos);
