// Console reads. Each read is preceded by descarta_pendiente().
#pragma once

#include <cstddef>

constexpr int LECTURA_BIEN = 0;
constexpr int LECTURA_MALA =
    1;                         // not a number, a number out of range, or a word that cannot be held
constexpr int LECTURA_FIN = 2; // end of input before anything was read

// Standard input and output may be in non-blocking mode, set by whoever shares them: the
// console waits for them (espera.h).
#include "espera.h"

void descarta_pendiente();
int lee_entero(int *valor);
int lee_palabra(char *destino, size_t capacidad);
void lee_caracter();

// At the end of input at a prompt: prints a line break and gives the status to end with,
// SALIDA_RECHAZO (see estado_final()).
int termina_por_fin_de_entrada();

// Makes standard output an unbuffered stream that waits while a non-blocking descriptor is
// full and counts only a real write error as lost output. main calls it before printing.
void prepara_salida();

// For the command line, which has no prompt to show: standard output in blocks of this
// size, written when full and at the end.
constexpr int TAM_BLOQUE_SALIDA = 1 << 16;
void salida_en_bloques();

// Sends what standard output holds; 0 when everything written to it has gone out, else the
// errno value of the write that failed. The one test of lost output.
int error_de_salida();

// Whether the last byte written to standard output was not a line break: the dialogue
// ends its last line without one.
bool salida_a_media_linea();

// Before a message on the error stream: a line break when the dialogue's last line, with
// none of its own, is in the same file or on a terminal as the error stream is, so that the
// message starts a line of its own.
void aviso_en_linea_propia();

// The status to end with: estado, or 1 when anything written to standard output was lost,
// so that a script can tell lost output from the end of input or a rejected code.
int estado_final(int estado);

// A dialogue that could not be written out (a full disk, a closed standard output, a reader
// gone) did not give the user the code, and must not end as a success behind a window:
// whether that happened.
bool no_se_pudo_escribir();

// Forgets whatever has been received and not taken, and that input has ended, as when the
// process starts: for running the dialogue again in the same process.
void reinicia_entrada();

// The menu, the option and the conversion chosen, up to the code that the window draws:
// true when the code is ready for the window (fin, final_codigo); false when the dialogue
// ends the program, with the status to end with in *estado (main returns it).
bool dialogo_de_consola(int *estado);

// Frees the dialogue's buffers and the finished code: for running the dialogue again in the
// same process, as a fuzzing target does.
void libera_dialogo();
