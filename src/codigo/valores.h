// What the code's functions and the library check of the elements they are given, and the
// width of the white before every group.
#pragma once

#include "codigo_barras/codigo_barras.h"

// The widths of the code, in narrow widths: each element's by its value (CB_ESTRECHO,
// CB_ANCHO, CB_DELIMITADOR), which cb_ancho_de_valor gives, and the separator before every
// group. The layout, the window, the pictures and the labels all take them from here.
constexpr int MODULOS_ELEMENTO[] = {1, 2, 4};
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
