/*
 * Runs pieces of work on several threads and gives them back in publishing order. Three counters
 * under one mutex only grow, and a piece's slot is its count modulo the capacity. The caller
 * checks for a gap, fills the slot, publishes it, waits for the head, uses the results and only
 * then hands them out, which frees the slots.
 */
#include "anillo.h"

#include <chrono>

static void trabaja_en_anillo(anillo_ordenado *a)
{
    std::unique_lock<std::mutex> cerrojo(a->cerrojo);
    for (;;) {
        a->hay_trabajo.wait(cerrojo, [a] { return a->cierre || a->tomados < a->publicados; });
        // Reached with nothing to take only when closing, so pieces already published are still
        // done before the thread ends.
        if (a->tomados >= a->publicados)
            return;
        long ranura = ranura_de(*a, a->tomados++);
        cerrojo.unlock();
        a->trabaja(a->contexto, ranura);
        cerrojo.lock();
        a->hechos[static_cast<size_t>(ranura)] = 1;
        a->hay_hecho.notify_all();
    }
}

void abre_anillo(anillo_ordenado *a, long capacidad, unsigned hilos, trabajo_de_anillo trabaja,
                 void *contexto)
{
    a->capacidad = capacidad;
    a->publicados = a->tomados = a->entregados = 0;
    a->hechos.assign(static_cast<size_t>(capacidad), 0);
    a->cierre = false;
    a->trabaja = trabaja;
    a->contexto = contexto;
    for (unsigned k = 0; k < hilos; k++)
        a->hilos.emplace_back(trabaja_en_anillo, a);
}

long ranura_de(const anillo_ordenado &a, long orden)
{
    return orden % a.capacidad;
}

bool hay_hueco(anillo_ordenado *a)
{
    std::lock_guard<std::mutex> cerrojo(a->cerrojo);
    return a->publicados - a->entregados < a->capacidad;
}

void publica_en_anillo(anillo_ordenado *a)
{
    std::lock_guard<std::mutex> cerrojo(a->cerrojo);
    // Clears the mark of the slot's previous piece, or the new one would count as done before its
    // work ran: with capacity 4, piece 5 reuses slot 1.
    a->hechos[static_cast<size_t>(ranura_de(*a, a->publicados))] = 0;
    a->publicados++;
    a->hay_trabajo.notify_one();
}

// With the lock held.
static long cuenta_hechos(const anillo_ordenado &a, long hasta)
{
    // Stops at the first unfinished piece: marks 1, 1, 0, 1 from the head give 2.
    long n = 0;
    while (n < hasta && a.entregados + n < a.publicados &&
           a.hechos[static_cast<size_t>(ranura_de(a, a.entregados + n))])
        n++;
    return n;
}

long hechos_en_cabeza(anillo_ordenado *a, long hasta)
{
    std::lock_guard<std::mutex> cerrojo(a->cerrojo);
    return cuenta_hechos(*a, hasta);
}

long espera_hechos(anillo_ordenado *a, long cuantos, double segundos)
{
    std::unique_lock<std::mutex> cerrojo(a->cerrojo);
    auto bastan = [a, cuantos] {
        // Capped by what is in flight: with 2 pieces out, a wait for 5 ends at 2, and an empty
        // ring ends it at once.
        long objetivo = std::min(cuantos, a->publicados - a->entregados);
        return cuenta_hechos(*a, objetivo) >= objetivo;
    };
    if (segundos < 0)
        a->hay_hecho.wait(cerrojo, bastan);
    else
        a->hay_hecho.wait_for(cerrojo, std::chrono::duration<double>(segundos), bastan);
    return cuenta_hechos(*a, cuantos);
}

void entrega_de_anillo(anillo_ordenado *a, long n)
{
    std::lock_guard<std::mutex> cerrojo(a->cerrojo);
    a->entregados += n;
}

long en_vuelo(anillo_ordenado *a)
{
    std::lock_guard<std::mutex> cerrojo(a->cerrojo);
    return a->publicados - a->entregados;
}

void cierra_anillo(anillo_ordenado *a)
{
    {
        std::lock_guard<std::mutex> cerrojo(a->cerrojo);
        a->cierre = true;
        a->hay_trabajo.notify_all();
    }
    for (std::thread &hilo : a->hilos)
        hilo.join();
    a->hilos.clear();
}
