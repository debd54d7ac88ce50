#include "consola.h"
#include "dialogo.h"
#include "estados.h"

#include <cstdio>

constexpr int NUM_DIGITOS = 10;

// Digits only, at most MAX_CIFRAS of them, as the library takes them.
bool cifras_aceptables(const char *cadena)
{
    int control;
    int error = cb_digito_de_control(cadena, &control);
    return error == CB_BIEN || error == CB_ERROR_SIN_CIFRAS;
}

// False at the end of input.
static bool lee_cifras(char *cadena)
{
    int lectura;
    do {
        printf("\n        Escriba las cifras decimales: \n\n        ");
        descarta_pendiente();
        lectura = lee_palabra(cadena, TAM_CADENA);
        if (lectura == LECTURA_FIN)
            return false;
    } while (lectura != LECTURA_BIEN || !cifras_aceptables(cadena));
    return true;
}

// Character i of the digit string (counted from 1) becomes group i, written and printed by
// the writers; the check digit group passes 10 for a sum that is a multiple of ten.
void escribe_codigo(const char *cadena, int *cifras, int *suma)
{
    printf("\n        El Codigo de Barras es el siguiente: \n\n        ");
    i = 0;
    delimitador(i);
    for (i = 1; cadena[i - 1] != '\0'; i++) {
        cifras[i] = cadena[i - 1] - '0';
        convierte_y_escribe_barras(cifras[i], i);
        *suma += cifras[i] * cb_peso_de_posicion(i);
    }
    int resto = *suma % NUM_DIGITOS;
    convierte_y_escribe_barras(NUM_DIGITOS - resto, i);
    i++;
    delimitador(i);
    final_codigo = ELEMENTOS_POR_GRUPO * i + ELEMENTOS_POR_GRUPO;
    printf("\n\n        Cifras decimales - digito de control: %s - %d", cadena,
           cb_control_de_suma(*suma));
}

int codifica_cifras(char *cadena, int *cifras, int *suma)
{
    if (!lee_cifras(cadena))
        return termina_por_fin_de_entrada();
    escribe_codigo(cadena, cifras, suma);
    return termina_codigo() ? SIGUE_EL_DIALOGO : SALIDA_FALLO;
}
