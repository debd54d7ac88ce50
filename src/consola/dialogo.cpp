#include "dialogo.h"
#include "consola.h"
#include "estados.h"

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

// False at the end of input.
static bool lee_opcion(int *opcion)
{
    do {
        printf("\n        Elija la opcion deseada... ");
        descarta_pendiente();
        if (lee_entero(opcion) == LECTURA_FIN)
            return false;
    } while (*opcion != OPCION_CIFRAS && *opcion != OPCION_BARRAS);
    return true;
}

// The dialogue's buffers, allocated once and never freed like every buffer of the program.
// They are held here rather than in locals so that they stay reachable after the dialogue
// has returned, while the window phase runs.
static char *grupo;
static char *cadena;
static int *cifras;

bool dialogo_de_consola(int *estado)
{
    int opcion = 0;
    int suma = 0;

    grupo = static_cast<char *>(reserva(TAM_GRUPO));
    if (grupo == nullptr) {
        *estado = SALIDA_FALLO;
        return false;
    }
    imprime_menu();
    if (!lee_opcion(&opcion)) {
        *estado = termina_por_fin_de_entrada();
        return false;
    }

    cadena = static_cast<char *>(reserva(TAM_CADENA));
    cifras = static_cast<int *>(reserva(sizeof(int) * TAM_CIFRAS));
    final = static_cast<int *>(reserva(sizeof(int) * MAX_ELEMENTOS));
    if (cadena == nullptr || cifras == nullptr || final == nullptr) {
        *estado = SALIDA_FALLO;
        return false;
    }

    if (opcion == OPCION_CIFRAS)
        *estado = codifica_cifras(cadena, cifras, &suma);
    else
        *estado = decodifica_barras(cadena, grupo);
    return *estado == SIGUE_EL_DIALOGO;
}

void libera_dialogo()
{
    free(grupo);
    free(cadena);
    free(cifras);
    free(final);
    free(fin);
    grupo = cadena = nullptr;
    cifras = final = fin = nullptr;
}
