/*
 * Makes a non-blocking descriptor behave like a blocking one: each read or write is tried first,
 * and poll is entered only when it was not ready.
 */
#include "espera.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

bool aun_no_esta_listo(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

bool espera_descriptor(int descriptor, short suceso)
{
    pollfd vigilado = {descriptor, suceso, 0};
    int n;
    do
        n = poll(&vigilado, 1, -1);
    while (n < 0 && errno == EINTR);
    // An error or hang-up also counts as ready; the caller's retry then meets it.
    return n > 0;
}

ssize_t lee_esperando(int descriptor, void *bloque, size_t largo)
{
    for (;;) {
        ssize_t n = read(descriptor, bloque, largo);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (!aun_no_esta_listo(errno) || !espera_descriptor(descriptor, POLLIN))
            return -1;
    }
}

int escribe_todo(int descriptor, const char *bytes, size_t largo)
{
    while (largo > 0) {
        ssize_t n = write(descriptor, bytes, largo);
        if (n > 0) {
            // After a partial write, 4 bytes of 10, the next starts at byte 4 with 6 left.
            bytes += n;
            largo -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && aun_no_esta_listo(errno) && espera_descriptor(descriptor, POLLOUT)) {
            continue;
        } else {
            return n < 0 ? errno : EIO;
        }
    }
    return 0;
}
