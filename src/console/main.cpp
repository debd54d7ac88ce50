/*
 * Carries out the command line's options if there are any, else runs the dialogue and then the
 * window.
 */
#include "consola.h"
#include "estados.h"
#include "ordenes.h"
#include "pantalla.h"

int main(int argc, char **argv)
{
    prepara_salida();
    if (hay_ordenes(argc, argv))
        return ejecuta_ordenes(argc, argv);

    dialogo_de_consola();

    termina_si_no_se_pudo_escribir();
    abre_ventana(&argc, argv);
    return 0;
}
