// The two places where the program deals with the process as a whole: the heap
// allocation that must not fail and the end of the process. They are alone in this file
// so that a harness that runs the dialogue again and again in one process (the fuzzing
// target) can put its own in their place when it links the library.
#include "dialogo.h"
#include "estados.h"

#include <cstdlib>

void *reserva(unsigned long bytes)
{
    void *memoria = malloc(bytes);
    if (memoria == nullptr)
        fin_del_proceso(SALIDA_FALLO);
    return memoria;
}

void fin_del_proceso(int estado)
{
    exit(estado);
}
