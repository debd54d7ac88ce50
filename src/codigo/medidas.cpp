// A label's lengths on the printer's grid of dots.
#include "medidas.h"
#include "codigo_barras/codigo_barras.h"

cb_error cb_puntos_enteros(double mm, int ppp, double *puntos)
{
    if (puntos == nullptr || !std::isfinite(mm) || mm < 0 || mm > CB_MAX_LADO_HOJA_MM ||
        ppp < CB_MIN_PPP || ppp > CB_MAX_PPP)
        return CB_ERROR_ARGUMENTO;
    *puntos = puntos_enteros(mm, ppp);
    return CB_BIEN;
}
