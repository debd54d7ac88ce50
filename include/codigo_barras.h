// The bar code shared by the console phase and the window phase.
#pragma once

// Element values: each element of the code is one bar or space.
constexpr int ELEMENTO_ESTRECHO = 0;
constexpr int ELEMENTO_ANCHO = 1;
constexpr int ELEMENTO_DELIMITADOR = 2;

constexpr int ELEMENTOS_POR_GRUPO = 5;
constexpr int MAX_GRUPOS = 20;
constexpr int MAX_ELEMENTOS = MAX_GRUPOS * ELEMENTOS_POR_GRUPO;

constexpr int NUM_DIGITOS = 10;

// Two of five: a digit is the sum of the weights of its two wide positions,
// and zero, which no pair sums to, takes 4 + 7.
inline constexpr int peso_posicion[ELEMENTOS_POR_GRUPO] = {0, 1, 2, 4, 7};

inline constexpr int patron_digito[NUM_DIGITOS][ELEMENTOS_POR_GRUPO] = {
    {0, 0, 0, 1, 1}, {1, 1, 0, 0, 0}, {1, 0, 1, 0, 0}, {0, 1, 1, 0, 0}, {1, 0, 0, 1, 0},
    {0, 1, 0, 1, 0}, {0, 0, 1, 1, 0}, {1, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, {0, 0, 1, 0, 1},
};

inline constexpr int patron_delimitador[ELEMENTOS_POR_GRUPO] = {2, 0, 0, 0, 0};

// The code being built, MAX_ELEMENTOS entries, and the finished code that is drawn.
extern int *final;
extern int *fin;
extern int final_codigo;

// Running index shared by the encoder, the decoder and the drawing; each sets it before use.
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
// The same without the text.
void guarda_barras(int digito, int grupo);
void guarda_delimitador(int grupo);
// '0', '1' or '2' for an element's value.
char caracter_de_elemento(int valor);

// Copies the first final_codigo elements of final into a new fin.
void termina_codigo();

int digito_de_control(int suma);

// Digit string encoder (option 1). Two delimiter groups and the check digit group leave
// room for this many digits.
constexpr int MAX_CIFRAS = MAX_GRUPOS - 3;
bool solo_cifras(const char *cadena);
void codifica_cifras(char *cadena, int *cifras, int *suma);
bool cifras_aceptables(const char *cadena);
void escribe_codigo(const char *cadena, int *cifras, int *suma);
// Stores the code of cadena in final, as escribe_codigo does, printing nothing.
void guarda_codigo(const char *cadena, int *cifras, int *suma);

// Bar string decoder (option 2).
extern int error;
extern int contador_de_doses;
void decodifica_barras(char *cadena, char *grupo);
bool barras_bien_formadas(const char *cadena);
void escribe_cifras(const char *cadena, char *grupo);
void convierte_y_escribe_decimal(int n);
// The digit whose group, read as a decimal number, is n; NINGUNA_CIFRA if none.
constexpr int NINGUNA_CIFRA = -1;
int cifra_de_valor(int n);
// The digits of the groups between the delimiters of a well-formed code, without the
// groups that are no digit, into cifras (room for MAX_GRUPOS); returns how many.
int cifras_de_barras(const char *cadena, int *cifras);

// Heap allocation that ends the process with status 1 when memory runs out.
void *reserva(unsigned long bytes);

// Ends the process with that status; every end of the console dialogue goes through it.
[[noreturn]] void fin_del_proceso(int estado);
