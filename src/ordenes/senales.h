// The program's own handlers of the signals that end it (temporales.h lists them): before
// the process ends by the signal, the temporary files of the pictures in progress go, the
// library's (cb_borra_temporales) and the program's own file layer's, and then what the
// batch has finished and not yet written out. Where someone else handles or ignores a
// signal, it is left alone.
#pragma once

// Sets the handlers, once; later calls do nothing.
void protege_el_programa();

// A function for the handler to call once the temporary names are removed, before the
// process ends: what was finished and not yet written out can go then. It makes only
// async-signal-safe calls. Setting it sets the handlers.
void al_terminar_por_senal(void (*funcion)());
