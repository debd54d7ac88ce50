// A length on a printer's grid of dots, as the library's callers and the pictures' module
// both measure it.
#pragma once

#include "codigo_barras/codigo_barras.h"

#include <cmath>

// mm in whole dots at ppp dots per inch, at least 1; for values already checked.
inline double puntos_enteros(double mm, int ppp)
{
    return std::fmax(1.0, std::round(mm * ppp / CB_MM_POR_PULGADA));
}
