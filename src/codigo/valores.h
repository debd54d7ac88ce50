// What the code's functions and the library check of the elements they are given, and the
// width of the white before every group.
#pragma once

#include "codigo_barras/codigo_barras.h"

// The separator before every group, in narrow widths; the elements' widths are
// cb_ancho_de_valor's.
constexpr int MODULOS_SEPARADOR = 1;

// Whether each of the first cuantos elements is a value the code has: narrow, wide or
// delimiter.
inline bool valores_validos(const int *elementos, int cuantos)
{
    for (int k = 0; k < cuantos; k++)
        if (elementos[k] < CB_ESTRECHO || elementos[k] > CB_DELIMITADOR)
            return false;
    return true;
}
