// What the reader's benchmarks share: the thread's processor time, and the reader called as
// a still and as a frame from functions of their own, which callgrind counts by name
// (bench/instrucciones.sh).
#pragma once

#include "lectura.h"

#include <ctime>

// In milliseconds: on a shared machine, less disturbed by the others than the wall clock
// (their runs still evict its caches).
inline double ahora()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

__attribute__((noinline)) inline bool lee_foto(const imagen_gris &imagen, codigo_leido *leido)
{
    return lee_codigo(imagen, leido, MODO_FOTO);
}

__attribute__((noinline)) inline bool lee_fotograma(const imagen_gris &imagen, codigo_leido *leido)
{
    return lee_codigo(imagen, leido, MODO_FOTOGRAMA);
}
