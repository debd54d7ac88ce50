// The walk over a code's elements that every drawing of it shares: where each separator and
// element lies, in narrow widths, and whether it is black or white.
#include "codigo_barras/codigo_barras.h"
#include "valores.h"

// The elements of a group alternate bar and space.
static const int tipo_en_grupo[CB_ELEMENTOS_POR_GRUPO] = {
    CB_PIEZA_BARRA, CB_PIEZA_ESPACIO, CB_PIEZA_BARRA, CB_PIEZA_ESPACIO, CB_PIEZA_BARRA};

cb_error cb_disposicion(const int *elementos, int cuantos, cb_pieza *piezas, size_t capacidad,
                        size_t *cuantas)
{
    if (elementos == nullptr || piezas == nullptr || cuantas == nullptr || cuantos < 1 ||
        cuantos > CB_MAX_ELEMENTOS || !valores_validos(elementos, cuantos))
        return CB_ERROR_ARGUMENTO;
    size_t necesarias = static_cast<size_t>(cuantos + (cuantos + CB_ELEMENTOS_POR_GRUPO - 1) /
                                                          CB_ELEMENTOS_POR_GRUPO);
    if (capacidad < necesarias) {
        *cuantas = necesarias;
        return CB_ERROR_ESPACIO;
    }
    int x = 0;
    size_t n = 0;
    for (int k = 0; k < cuantos; k++) {
        int lugar = k % CB_ELEMENTOS_POR_GRUPO;
        if (lugar == 0) {
            piezas[n++] = {CB_PIEZA_SEPARADOR, -1, -1, x, MODULOS_SEPARADOR};
            x += MODULOS_SEPARADOR;
        }
        int ancho = cb_ancho_de_valor(elementos[k]);
        piezas[n++] = {tipo_en_grupo[lugar], elementos[k], k, x, ancho};
        x += ancho;
    }
    *cuantas = n;
    return CB_BIEN;
}
