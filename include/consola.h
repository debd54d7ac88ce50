// Console reads. Each read is preceded by descarta_pendiente().
#pragma once

#include <cstddef>

constexpr int LECTURA_BIEN = 0;
constexpr int LECTURA_MALA =
    1;                         // not a number, a number out of range, or a word that cannot be held
constexpr int LECTURA_FIN = 2; // end of input before anything was read

void descarta_pendiente();
int lee_entero(int *valor);
int lee_palabra(char *destino, size_t capacidad);
void lee_caracter();

// Prints a line break and ends with status -1.
[[noreturn]] void termina_por_fin_de_entrada();

// Forgets whatever has been received and not taken, and that input has ended, as when the
// process starts: for running the dialogue again in the same process.
void reinicia_entrada();

// The menu, the option and the conversion chosen, up to the code that the window draws.
void dialogo_de_consola();
