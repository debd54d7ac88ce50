// An ordered work ring, for the batch's lines and --leer's files: pieces of work are
// published in order into a ring of slots, done by whichever of the ring's threads is free,
// and handed out again in the order they were published. The slots' contents are the
// caller's, in an array of capacidad entries; the ring keeps only the order and which
// slots are done.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Does the work in the slot; called in one of the ring's threads.
using trabajo_de_anillo = void (*)(void *contexto, long ranura);

struct anillo_ordenado {
    long capacidad;
    // Counts of pieces since the start: published, taken by a thread, handed out. The
    // first and the last change only in the thread that publishes and hands out, which may
    // read them without the lock.
    long publicados;
    long tomados;
    long entregados;
    std::vector<char> hechos;
    bool cierre;
    trabajo_de_anillo trabaja;
    void *contexto;
    std::mutex cerrojo;
    std::condition_variable hay_trabajo;
    std::condition_variable hay_hecho;
    std::vector<std::thread> hilos;
};

// Starts hilos threads on a ring of capacidad slots. The threads inherit the caller's mask
// of signals.
void abre_anillo(anillo_ordenado *a, long capacidad, unsigned hilos, trabajo_de_anillo trabaja,
                 void *contexto);

// The slot of the piece of the given order.
long ranura_de(const anillo_ordenado &a, long orden);

// Whether a piece can be published without one being handed out first.
bool hay_hueco(anillo_ordenado *a);
// Publishes the piece in ranura_de(publicados), filled by the caller, for the threads.
void publica_en_anillo(anillo_ordenado *a);

// How many pieces at the head, not handed out, are done, up to hasta.
long hechos_en_cabeza(anillo_ordenado *a, long hasta);
// Waits until cuantos pieces at the head are done, or every piece in flight is if fewer,
// for at most segundos (forever when negative); returns how many are done at the head.
long espera_hechos(anillo_ordenado *a, long cuantos, double segundos);
// Marks n pieces at the head, done, as handed out: their slots are free again.
void entrega_de_anillo(anillo_ordenado *a, long n);
// Pieces published and not yet handed out.
long en_vuelo(anillo_ordenado *a);

// Ends the threads once every piece published is done; what is not handed out stays the
// caller's to hand out.
void cierra_anillo(anillo_ordenado *a);
