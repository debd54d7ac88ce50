// The temporary files of cb_imagen_a_fichero, for a caller's signal handler or the
// library's own, which only cb_protege_temporales sets.
#include "api_errores.h"
#include "temporales.h"

void cb_borra_temporales(void)
{
    borra_temporales();
}

static void al_recibir_senal(int senal)
{
    borra_temporales();
    termina_por_senal(senal);
}

cb_error cb_protege_temporales(void)
{
    int fallo = pon_manejadores(al_recibir_senal);
    if (fallo == 0)
        return CB_BIEN;
    errno = fallo;
    return CB_ERROR_SISTEMA;
}
