// Writing to and waiting for a descriptor that may be in non-blocking mode, set by whoever
// shares it: its flags are theirs, so instead of changing them the program waits, without a
// time limit, until the descriptor is ready.
#pragma once

#include <cstddef>
#include <sys/types.h>

// Whether a failed read or write only found the descriptor not ready.
bool aun_no_esta_listo(int error);
// Waits until the descriptor is ready for the suceso (POLLIN, POLLOUT) asked for; false
// when the wait itself fails.
bool espera_descriptor(int descriptor, short suceso);
// Reads what the descriptor has, up to largo bytes, waiting that way while it has nothing
// yet: the one read of standard input for the dialogue, the batch and the reader. Returns
// what read(2) returns, -1 with errno set for a failure other than EINTR or not being ready.
ssize_t lee_esperando(int descriptor, void *bloque, size_t largo);
// Writes all of bytes to the descriptor, waiting that way while it takes nothing; returns 0
// or the errno value of the write that failed (EIO for one that wrote nothing).
int escribe_todo(int descriptor, const char *bytes, size_t largo);
