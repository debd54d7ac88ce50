// The window's code and its graphics libraries live in a module of their own, loaded only
// when a window opens, so that a run without a window does not load them.
#pragma once

// The module's file name, found in DIRECTORIO_MODULOS (set by the build, relative to the
// executable's directory: an installed program) or beside the executable (a build tree);
// never through the current directory or the environment.
constexpr const char *MODULO_VENTANA = "codigo_barras_ventana.so";

// Loads the module and runs its abre_ventana; never returns. A module that cannot be
// loaded ends the process with SALIDA_FALLO after a message.
[[noreturn]] void abre_ventana_del_modulo(int *argc, char **argv);
