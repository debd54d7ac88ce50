// The command line's messages on the error stream, each a line that starts with the
// program's name.
#pragma once

#include "fallos.h"

#include <string>

constexpr const char *PROGRAMA = "codigo_barras";

// Prints the message, in one write; for SALIDA_USO, then the pointer to --help, in the
// same write. Returns estado.
int informa(int estado, const char *formato, ...) __attribute__((format(printf, 2, 3)));

// snprintf into a string, for the reasons a message gives.
std::string con_formato(const char *formato, ...) __attribute__((format(printf, 1, 2)));

// The line that informa would print, line break included, for a caller that writes it
// itself.
std::string texto_de_mensaje(const char *formato, ...) __attribute__((format(printf, 1, 2)));

// A value as a message shows it, between quotes: control characters, C1 controls and
// bytes that are not UTF-8 escaped in octal (\033), and a value of more than LARGO_VISIBLE
// bytes cut, with its length named.
constexpr size_t LARGO_VISIBLE = 60;
std::string visible(const char *valor);

// The reason for an errno value, in Spanish where the program has its own words, and for
// the file layer's refusals beyond their range (fallos.h).
const char *razon(int numero);

// Millimetres as a Spanish user writes them: up to three decimals, with a decimal comma.
std::string milimetros(double mm);
