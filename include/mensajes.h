// The command line's messages on the error stream, each a line that starts with the
// program's name.
#pragma once

#include <string>

constexpr const char *PROGRAMA = "codigo_barras";

// Prints the message; for SALIDA_USO, then the pointer to --help. Returns estado.
int informa(int estado, const char *formato, ...) __attribute__((format(printf, 2, 3)));

// The line that informa would print, line break included, for a caller that writes it
// itself.
std::string texto_de_mensaje(const char *formato, ...) __attribute__((format(printf, 1, 2)));

// A value as a message shows it, between quotes: control characters escaped in octal
// (\033), and a value of more than LARGO_VISIBLE bytes cut, with its length named.
constexpr size_t LARGO_VISIBLE = 60;
std::string visible(const char *valor);

// The reason for an errno value, in Spanish where the program has its own words.
const char *razon(int numero);
