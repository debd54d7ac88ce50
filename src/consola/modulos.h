// The window lives in a module of its own, loaded only when a window opens (see
// modulo_ventana.h).
#pragma once

#include <string>

// The symbol simbolo of the module nombre, loaded from the program's modules' directory;
// nullptr with the reason in *fallo when either cannot be had.
void *simbolo_del_modulo(const char *nombre, const char *simbolo, std::string *fallo);

// Loads the window's module and opens the window with the code of cuantos elements, which
// the window draws every frame and so must stay as it is; never returns. A module that cannot be
// loaded ends the process with SALIDA_FALLO after a message. Without a display to open (no DISPLAY
// and no -display among the toolkit's options) it ends as sin_pantalla(nullptr) before it loads
// anything.
[[noreturn]] void abre_ventana_del_modulo(int *argc, char **argv, int *codigo, int cuantos);

// Ends the process with SALIDA_FALLO after saying that no window can be opened on the
// display named: nullptr or empty when none is set.
[[noreturn]] void sin_pantalla(const char *nombre);
