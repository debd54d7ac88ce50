/*
 * Tells a descriptor that is merely not ready from a failure, and waits for one without a time
 * limit.
 */
#include "consola.h"

#include <cerrno>
#include <poll.h>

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
    return n > 0;
}
