#include "dialogo.h"
#include "consola.h"

#include <cstdio>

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

// The dialogue's buffers, allocated once and never freed like every buffer of the program.
// They are held here rather than in locals so that they stay reachable after the dialogue
// has returned, while the window phase runs.
static char *grupo;
static char *cadena;
static int *cifras;

void dialogo_de_consola()
{
    int opcion = 0;
    int suma = 0;

    grupo = static_cast<char *>(reserva(TAM_GRUPO));
    imprime_menu();
    lee_opcion(&opcion);

    cadena = static_cast<char *>(reserva(TAM_CADENA));
    cifras = static_cast<int *>(reserva(sizeof(int) * TAM_CIFRAS));
    final = static_cast<int *>(reserva(sizeof(int) * MAX_ELEMENTOS));

    if (opcion == OPCION_CIFRAS)
        codifica_cifras(cadena, cifras, &suma);
    else
        decodifica_barras(cadena, grupo);
}
