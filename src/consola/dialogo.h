// The console dialogue's code: the element array in which a code is built, the finished code
// that the window draws, and the encoder and decoder of the menu's two options, which print
// as they go. The code's rules themselves come from the library.
#pragma once

#include "codigo_barras/codigo_barras.h"

// Element values: each element of the code is one bar or space.
constexpr int ELEMENTO_ESTRECHO = CB_ESTRECHO;
constexpr int ELEMENTO_ANCHO = CB_ANCHO;
constexpr int ELEMENTO_DELIMITADOR = CB_DELIMITADOR;

constexpr int ELEMENTOS_POR_GRUPO = CB_ELEMENTOS_POR_GRUPO;
constexpr int MAX_GRUPOS = CB_MAX_GRUPOS;
constexpr int MAX_ELEMENTOS = CB_MAX_ELEMENTOS;

// The code being built, MAX_ELEMENTOS entries, and the finished code that is drawn.
extern int *final;
extern int *fin;
extern int final_codigo;

// Running index shared by the encoder and the decoder; each sets it before use.
extern int i;

// Console buffers allocated by the dialogue.
constexpr int TAM_GRUPO = ELEMENTOS_POR_GRUPO + 1;
// A typed word of up to 399 characters and its terminator. Either conversion takes far
// less (17 digits, 100 elements) and tests the length itself; the room beyond lets a word
// that is too long be read and refused by that test like any other wrong answer. A word
// past 399 characters is taken whole and refused by lee_palabra instead, so the size
// changes nothing that a user sees.
constexpr int TAM_CADENA = 400;
constexpr int TAM_CIFRAS = 100;

// Writers: store one group in final and print its text.
void convierte_y_escribe_barras(int digito, int grupo);
void delimitador(int grupo);

// Copies the first final_codigo elements of final into a new fin; false when memory ran
// out.
bool termina_codigo();

// The conversions return SIGUE_EL_DIALOGO when the code is ready for the window, or the
// status the program ends with.
constexpr int SIGUE_EL_DIALOGO = 256;

// Digit string encoder (option 1). Two delimiter groups and the check digit group leave
// room for this many digits.
constexpr int MAX_CIFRAS = CB_MAX_CIFRAS;
bool cifras_aceptables(const char *cadena);
int codifica_cifras(char *cadena, int *cifras, int *suma);
void escribe_codigo(const char *cadena, int *cifras, int *suma);

// Bar string decoder (option 2).
extern int error;
extern int contador_de_doses;
int decodifica_barras(char *cadena, char *grupo);
bool barras_bien_formadas(const char *cadena);
void escribe_cifras(const char *cadena, char *grupo);
void convierte_y_escribe_decimal(int n);
// The digit whose group, read as a decimal number, is n; NINGUNA_CIFRA if none.
constexpr int NINGUNA_CIFRA = -1;
int cifra_de_valor(int n);

// Heap allocation; nullptr when memory runs out, which ends the dialogue with status 1.
void *reserva(unsigned long bytes);
