// A label's lengths on the printer's grid of dots, and a sheet's cells.
#include "codigo_barras/codigo_barras.h"

#include <cmath>

double cb_puntos_enteros(double mm, int ppp)
{
    return std::fmax(1.0, std::round(mm * ppp / CB_MM_POR_PULGADA));
}

double cb_ancho_celda(const cb_hoja_etiquetas *hoja)
{
    if (hoja == nullptr || hoja->columnas < 1)
        return 0;
    return (hoja->ancho_mm - hoja->margen_mm[1] - hoja->margen_mm[3]) / hoja->columnas;
}

double cb_alto_celda(const cb_hoja_etiquetas *hoja)
{
    if (hoja == nullptr || hoja->filas < 1)
        return 0;
    return (hoja->alto_mm - hoja->margen_mm[0] - hoja->margen_mm[2]) / hoja->filas;
}
