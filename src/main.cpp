#include "consola.h"
#include "dialogo.h"
#include "modulos.h"
#include "ordenes.h"

int main(int argc, char **argv)
{
    prepara_salida();
    if (hay_ordenes(argc, argv))
        return ejecuta_ordenes(argc, argv);

    dialogo_de_consola();

    termina_si_no_se_pudo_escribir();
    abre_ventana_del_modulo(&argc, argv, fin, final_codigo);
    return 0;
}
