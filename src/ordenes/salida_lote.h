// A batch's two outputs, its answers on standard output and its numbered messages on the
// error stream, each held in a block of whole lines and written out in whole lines. A
// signal that ends the batch writes out, from its handler, every line held and not yet
// written, so that no answer that was given is lost and no output ends in the middle of
// a line.
#pragma once

#include <cstddef>

enum canal_lote { CANAL_RESPUESTAS, CANAL_MENSAJES, NUM_CANALES };

// Sets up both outputs and the handler's part. Threads started after it block the
// signals, so that a handler runs only in the calling thread, where the blocks are
// written.
void prepara_salida_lote();

// Holds whole lines; a full block is written out first. Lines after a failed write are
// dropped.
void anade_al_canal(canal_lote canal, const char *texto, size_t largo);

// Whether largo more bytes fit in what the output holds, without writing it out first.
bool cabe_en_canal(canal_lote canal, size_t largo);

// Writes out what the output holds. Returns 0, or the errno value of the write that
// failed (that one and every later call).
int vacia_canal(canal_lote canal);

// A line of progress on the error stream where it is a terminal, drawn over the last one;
// erased before anything else goes to a terminal, and by borra_progreso.
constexpr size_t LARGO_MAXIMO_PROGRESO = 78;
// Seconds before a run shows its progress, and between two updates.
constexpr double ESPERA_PROGRESO = 1.0;
constexpr double PAUSA_PROGRESO = 0.25;
void muestra_progreso(const char *texto);
void borra_progreso();

// Whether standard output is a pipe or a socket: a reader there may go away.
bool respuestas_a_tuberia();

// Keeps the signals that end the process from being handled in the calling thread until
// the matching desbloquea_senales: what happens between the two is seen whole by a
// handler.
void bloquea_senales();
void desbloquea_senales();
