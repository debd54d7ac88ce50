// The dialogue's heap allocation, alone in this file so that it is not inlined into the
// dialogue, where the optimiser could then drop the pointers the leak checker finds the
// dialogue's buffers by.
#include "dialogo.h"

#include <cstdlib>

void *reserva(unsigned long bytes)
{
    return malloc(bytes);
}
