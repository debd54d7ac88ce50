// What the code's functions and the library check of the elements they are given.
#pragma once

#include "codigo_barras/codigo_barras.h"

// Whether each of the first cuantos elements is a value the code has: narrow, wide or
// delimiter.
inline bool valores_validos(const int *elementos, int cuantos)
{
    for (int k = 0; k < cuantos; k++)
        if (elementos[k] < CB_ESTRECHO || elementos[k] > CB_DELIMITADOR)
            return false;
    return true;
}
