/*
 * Runs the command line's orders if there are any, otherwise the console dialogue, and opens the
 * window when that dialogue lets it.
 */
#include "consola.h"
#include "dialogo.h"
#include "estados.h"
#include "modulos.h"
#include "ordenes.h"

int main(int argc, char **argv)
{
    prepara_salida();
    if (hay_ordenes(argc, argv))
        return ejecuta_ordenes(argc, argv);

    int estado;
    if (!dialogo_de_consola(&estado))
        return estado;
    if (no_se_pudo_escribir())
        return SALIDA_FALLO;
    abre_ventana_del_modulo(&argc, argv, fin, final_codigo);
}
