// Temporary files that a signal must not leave behind. A picture file is written under a
// temporary name beside its own; while that name exists it is kept in a slot of a fixed
// table, with the open directory it is in and in a plain char buffer that a signal handler
// can read, and SIGHUP, SIGINT,
// SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ, SIGALRM, SIGUSR1 and SIGUSR2, the signals whose
// default action ends the process, remove every name in the table and then end the
// process by the same signal, under its default action, so that its parent sees that
// signal. The handlers are set once, at the first temporary, for the signals whose
// action is then the default; a signal ignored or handled by someone else is left alone.
//
// Each write in flight takes a slot of its own, so that writers in several threads can
// keep their names at once; a slot is filled with those signals blocked in the thread that
// fills it, and a handler running in another thread waits for it to be filled. With more
// than RANURAS_TEMPORALES temporaries at once, the others are made all the same but not
// kept: a signal can leave them.
#pragma once

#include "codigo_barras/codigo_barras.h"

#include <string>
#include <sys/types.h>

constexpr int RANURAS_TEMPORALES = CB_MAX_TEMPORALES;

// Makes a file of the permission bits given (before the umask, or the directory's default
// ACL) in the open directory from the template in *nombre, a name without '/'
// whose last six characters are XXXXXX as for mkstemp, which gets its name, and keeps the
// directory and the name in a slot, whose number goes to *ranura (-1 when none was free).
// Returns the open descriptor, or -1 with errno set.
int crea_temporal(int directorio, std::string *nombre, mode_t permisos, int *ranura);

// Frees the slot once its file is renamed or removed; -1 is no slot.
void olvida_temporal(int ranura);

// A function for the handler to call once the temporary names are removed, before the
// process ends: what was finished and not yet written out can go then. It makes only
// async-signal-safe calls. Setting it sets the handlers, as a first temporary does.
void al_terminar_por_senal(void (*funcion)());
