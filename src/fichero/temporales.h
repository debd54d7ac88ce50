// Temporary files that a signal must not leave behind. A picture file is written under a
// temporary name beside its own; while that name exists it is kept in a slot of a fixed
// table, with the open directory it is in, the process that made it, and in a plain char
// buffer that a signal handler can read. borra_temporales, which a handler may call,
// removes every name of this process's in the table: a child made by fork() inherits the
// table and never removes its parent's names.
//
// Nothing here installs a handler by itself: whoever owns the process does, with
// pon_manejadores, for SENALES_QUE_TERMINAN.
//
// Each write in flight takes a slot of its own, so that writers in several threads can
// keep their names at once; a slot is filled with those signals blocked in the thread that
// fills it, and borra_temporales running in another thread waits for it to be filled. With
// more than RANURAS_TEMPORALES temporaries at once, the others are made all the same but
// not kept: a signal can leave them.
#pragma once

#include <csignal>
#include <string>

constexpr int RANURAS_TEMPORALES = 16;

// The signals whose default action ends the process.
constexpr int SENALES_QUE_TERMINAN[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                        SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

// Makes a file in the open directory from the template in *nombre, a name without '/'
// whose last six characters are XXXXXX as for mkstemp, which gets its name, and keeps the
// directory and the name in a slot, whose number goes to *ranura (-1 when none was free).
// Returns the open descriptor, or -1 with errno set.
int crea_temporal(int directorio, std::string *nombre, int *ranura);

// Frees the slot once its file is renamed or removed; -1 is no slot.
void olvida_temporal(int ranura);

// Removes every temporary of this process's kept in the table. Async-signal-safe. A
// temporary being made while it runs waits for it to end.
void borra_temporales();

// Sets manejador for each of SENALES_QUE_TERMINAN whose action is the default, with all of
// them blocked while it runs; a signal ignored or handled by someone else is left alone.
// Returns 0 or the errno value of sigaction.
int pon_manejadores(void (*manejador)(int));

// For the end of a handler: ends the process by the signal, under its default action, so
// that its parent sees that signal.
void termina_por_senal(int senal);
