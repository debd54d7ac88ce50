/*
 * Ends the process on a signal only after the temporary files are removed and the function held in
 * the atomic al_terminar, if there is one, has run.
 */
#include "senales.h"

#include "codigo_barras/codigo_barras.h"
#include "temporales.h"

#include <atomic>

static std::atomic<bool> manejadores_puestos;
static std::atomic<void (*)()> al_terminar;

// Only async-signal-safe calls: the two removals, the function given, and the end.
static void al_recibir_senal(int senal)
{
    cb_borra_temporales();
    borra_temporales();
    void (*funcion)() = al_terminar.load();
    if (funcion != nullptr)
        funcion();
    termina_por_senal(senal);
}

void protege_el_programa()
{
    bool puestos = false;
    if (manejadores_puestos.compare_exchange_strong(puestos, true))
        pon_manejadores(al_recibir_senal);
}

void al_terminar_por_senal(void (*funcion)())
{
    // Stored first, so that the handler, once set, already finds the function.
    al_terminar.store(funcion);
    protege_el_programa();
}
