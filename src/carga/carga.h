// Loading a module of the program's or the library's, from a directory its loader knows and
// never through the environment or the current directory.
#pragma once

#include <string>

// Finds simbolo in the module nombre, loaded (the first time; it stays for the life of the
// process) from directorio/relativo/, where an installed tree keeps it, or else from
// directorio/, where a build tree does. nullptr, with the reason in *fallo, when either
// cannot be done.
void *simbolo_de_modulo(const std::string &directorio, const char *relativo, const char *nombre,
                        const char *simbolo, std::string *fallo);
