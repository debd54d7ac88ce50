// The command line: the conversions and the pictures without the dialogue.
#pragma once

#include "codigo_barras/codigo_barras.h"

#include <string>
#include <vector>

// The picture options, --png, --svg and --pdf, in that order; each writes its library
// format (CB_FORMATO_PNG, ...).
enum formato_pedido { PEDIDO_PNG, PEDIDO_SVG, PEDIDO_PDF, NUM_FORMATOS };
constexpr int FORMATO_DE_PEDIDO[NUM_FORMATOS] = {CB_FORMATO_PNG, CB_FORMATO_SVG, CB_FORMATO_PDF};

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
    // The picture files, by format (PEDIDO_PNG, ...).
    const char *imagen[NUM_FORMATOS];
    // The label's options, as given.
    bool etiqueta;
    const char *modulo;
    const char *alto;
    const char *ppp;
    const char *reduccion;
    bool sin_texto;
    // The sheet's options, as given.
    const char *hoja;
    const char *rejilla;
    const char *margen;
    const char *desde;
    const char *copias;
    bool ventana;
    bool ayuda;
    bool version;
    // argv[0], the toolkit's options for the window, and a closing nullptr.
    std::vector<char *> argumentos_toolkit;
};

// Why a value is no good for --cifras or --barras, as a message words it; empty for a
// good one, whose code goes to *codigo and, for --barras, the digits of its groups to
// cifras (room for CB_TAM_CIFRAS). --barras reads as version 1 of the library did: a group
// that is no digit's gives none, and the check digit is not verified.
std::string motivo_cifras(const char *cifras, cb_codigo *codigo);
std::string motivo_barras(const char *barras, cb_codigo *codigo, char *cifras);

// A picture whose name's suffix names another format than its option's (--png x.svg): a
// usage error, found before anything is written. nombres are the names given, or for a
// batch a sample line's. Returns SALIDA_BIEN or the status, already reported.
int comprueba_sufijos(const peticion &pedido, const std::string (&nombres)[NUM_FORMATOS]);

// The texts of an answer, added to *texto: the groups of the code separated by one space,
// or digits separated by one space.
void anade_codigo(const cb_codigo &codigo, std::string *texto);
void anade_cifras(const char *cifras, std::string *texto);

// Whether the request names any picture file.
bool alguna_imagen(const peticion &pedido);

// Two pictures to one file would leave only the last: a usage error, found before anything
// is written. escritos are the files the pictures go to, by format (empty for none): the
// names given, or for a batch a sample line's names, where one template given twice counts
// even without the sample's directory. Returns SALIDA_BIEN or the status, already reported.
int comprueba_ficheros_distintos(const peticion &pedido,
                                 const std::string (&escritos)[NUM_FORMATOS]);

// Whether argv holds an option of the program's own: one that starts with "--", or -h or
// -V. Without one the arguments are the toolkit's and the program runs its dialogue.
bool hay_ordenes(int argc, char **argv);

// Reads argv into *pedido. Returns SALIDA_BIEN when the arguments make a run, or the
// status of a usage error, already reported.
int lee_argumentos(int argc, char **argv, peticion *pedido);

// Checks the label's options of pedido and reads them into *opciones, the defaults for those
// not given. Returns SALIDA_BIEN, or the status of the error, already reported.
int lee_opciones_etiqueta(const peticion &pedido, cb_opciones_imagen *opciones);
// A plain decimal number, as in 0.33, 0,33 or 15 (only digits with entero), into *valor:
// no sign, no exponent, no spaces. False for anything else.
bool lee_numero(const char *texto, bool entero, double *valor);

// Checks the sheet's options of pedido, once the label's are read, and reads them into
// the sheet's fields of *opciones and opciones->copias. Returns SALIDA_BIEN, or the status of the
// error, already reported.
int comprueba_uso_hoja(const peticion &pedido);
int lee_opciones_hoja(const peticion &pedido, cb_opciones_imagen *opciones);
// Why the code's label does not fit a cell of the sheet, as a message words it; empty when
// it fits or there is no sheet.
std::string motivo_celda(const cb_opciones_imagen &opciones, const int *elementos, int cuantos);

// Whether the PNG label of the code, if one is asked for, is of a size that can be made;
// returns SALIDA_BIEN or the status of the error, already reported.
int comprueba_etiqueta_png(const peticion &pedido, const cb_opciones_imagen &opciones,
                           const int *elementos, int cuantos);

// Runs the command line and returns the exit status; with --ventana, opens the window
// after the text and does not return.
int ejecuta_ordenes(int argc, char **argv);

// --leer: the code in the picture at ruta ("-" for standard input). Returns SALIDA_BIEN with
// its digits as text in cifras (room for CB_TAM_CIFRAS), the check digit last; otherwise the
// status of the failure, already reported.
int lee_codigo_de_imagen(const char *ruta, char *cifras);

// --leer with several files or --todos: the codes of the pictures at rutas, read on every
// core, printed in the order given, one line a code: the digits, the check digit last, one
// space apart, after the file's name and a tab when there are several files (a file with no
// code gets that line with nothing after the tab, and a message with its number). Every
// code found with todos, the first otherwise. Returns SALIDA_BIEN when each file gave a code.
int lee_imagenes(const char *const *rutas, int cuantas, bool todos);

// The errno value that words the library's error code: errno itself for CB_ERROR_SISTEMA.
int numero_de_error(int error);

// The options for a picture of the format (PEDIDO_PNG, ...): a PNG or an SVG is one label,
// and only a PDF takes the copies and the sheet.
cb_opciones_imagen opciones_en_formato(const cb_opciones_imagen &opciones, int formato);

// The file layer's hook that keeps a replaced file's ACL and extended attributes, through
// the pictures' module, loaded from the program's modules' directory the first time.
bool copia_atributos_del_programa(int viejo, int nuevo, const char *nombre);
