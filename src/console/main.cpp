#include "codigo_barras.h"
#include "consola.h"
#include "ordenes.h"
#include "pantalla.h"

#include <cstdio>
#include <cstdlib>

constexpr int OPCION_CIFRAS = 1;
constexpr int OPCION_BARRAS = 2;

static void imprime_menu()
{
    printf("\n        *******\n        M E N U\n        *******\n\n");
    printf("        1. CIFRAS DECIMALES A CODIGO DE BARRAS\n");
    printf("        2. CODIGO DE BARRAS A CIFRAS DECIMALES\n");
}

static void lee_opcion(int *opcion)
{
    do {
        printf("\n        Elija la opcion deseada... ");
        descarta_pendiente();
        if (lee_entero(opcion) == LECTURA_FIN)
            termina_por_fin_de_entrada();
    } while (*opcion != OPCION_CIFRAS && *opcion != OPCION_BARRAS);
}

int main(int argc, char **argv)
{
    int opcion = 0;
    int suma = 0;
    prepara_salida();
    if (hay_ordenes(argc, argv))
        return ejecuta_ordenes(argc, argv);

    char *grupo = static_cast<char *>(reserva(TAM_GRUPO));
    imprime_menu();
    lee_opcion(&opcion);

    char *cadena = static_cast<char *>(reserva(TAM_CADENA));
    int *cifras = static_cast<int *>(reserva(sizeof(int) * TAM_CIFRAS));
    final = static_cast<int *>(reserva(sizeof(int) * MAX_ELEMENTOS));

    if (opcion == OPCION_CIFRAS)
        codifica_cifras(cadena, cifras, &suma);
    else
        decodifica_barras(cadena, grupo);

    termina_si_no_se_pudo_escribir();
    abre_ventana(&argc, argv);
    return 0;
}
