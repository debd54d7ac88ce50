// What the program and the window's module (codigo_barras_ventana.so) agree on. The program
// loads the module only when a window opens, so that a run without one does not load the
// graphics libraries; the module finds its code and the program's messages in what it is
// handed, and takes nothing from the program by name.
#pragma once

// What the program lends the window: the two ways the window phase can fail, each of which
// reports on the error stream and ends the process: neither returns.
struct servicios_ventana {
    // No display to open: pantalla is the name of the one asked for, or nullptr.
    void (*sin_pantalla)(const char *pantalla);
    // The toolkit's own error, in its words.
    void (*error_del_toolkit)(const char *detalle);
};

// Opens the window with the finished code of cuantos elements, which the caller keeps for
// the life of the process, and runs the toolkit's main loop; never returns. The module gives
// it under this name.
using abre_ventana_modulo = void (*)(int *argc, char **argv, int *codigo, int cuantos,
                                     const servicios_ventana *servicios);
constexpr const char *NOMBRE_ABRE_VENTANA = "cb_ventana_abre";
constexpr const char *MODULO_VENTANA = "codigo_barras_ventana.so";
