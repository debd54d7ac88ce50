/*
 * Turns a string of decimal digits into the groups of a bar code, with a weighted check digit
 * after them. One walk over the digits serves both the printing and the storing route, which
 * differ in the pair of functions handed to it. The walk works on the globals i, final and
 * final_codigo, so two encodings cannot overlap.
 */
#include "codigo_barras.h"
#include "consola.h"

#include <cstdio>
#include <cstring>

constexpr int PESO_POSICION_IMPAR = 1;
constexpr int PESO_POSICION_PAR = 3;

// An empty string passes, as the loop finds nothing to refuse.
bool solo_cifras(const char *cadena)
{
    for (; *cadena != '\0'; cadena++)
        if (*cadena < '0' || *cadena > '9')
            return false;
    return true;
}

bool cifras_aceptables(const char *cadena)
{
    return solo_cifras(cadena) && strlen(cadena) <= static_cast<size_t>(MAX_CIFRAS);
}

static void lee_cifras(char *cadena)
{
    int lectura;
    do {
        printf("\n        Escriba las cifras decimales: \n\n        ");
        descarta_pendiente();
        lectura = lee_palabra(cadena, TAM_CADENA);
        // LECTURA_FIN also fails the loop's condition, so without this exit the question would
        // repeat.
        if (lectura == LECTURA_FIN)
            termina_por_fin_de_entrada();
    } while (lectura != LECTURA_BIEN || !cifras_aceptables(cadena));
}

// Character i of the digit string (counted from 1) becomes group i. Each group goes
// through pon_barras or pon_delimitador, which store it and may print it.
static void recorre_cifras(const char *cadena, int *cifras, int *suma,
                           void (*pon_barras)(int digito, int grupo),
                           void (*pon_delimitador)(int grupo))
{
    i = 0;
    pon_delimitador(i);
    for (i = 1; cadena[i - 1] != '\0'; i++) {
        cifras[i] = cadena[i - 1] - '0';
        pon_barras(cifras[i], i);
        *suma += cifras[i] * (i % 2 == 1 ? PESO_POSICION_IMPAR : PESO_POSICION_PAR);
    }
    // The caller must start *suma at 0. For 123 it reaches 1 + 6 + 3 = 10, so resto is 0 and 10
    // goes to pon_barras, which takes it as 0.
    int resto = *suma % NUM_DIGITOS;
    pon_barras(NUM_DIGITOS - resto, i);
    i++;
    pon_delimitador(i);
    // Here i is the closing delimiter's group: 5 for three digits, giving a length of six groups.
    final_codigo = ELEMENTOS_POR_GRUPO * i + ELEMENTOS_POR_GRUPO;
}

void escribe_codigo(const char *cadena, int *cifras, int *suma)
{
    printf("\n        El Codigo de Barras es el siguiente: \n\n        ");
    recorre_cifras(cadena, cifras, suma, convierte_y_escribe_barras, delimitador);
    printf("\n\n        Cifras decimales - digito de control: %s - %d", cadena,
           digito_de_control(*suma));
}

void guarda_codigo(const char *cadena, int *cifras, int *suma)
{
    recorre_cifras(cadena, cifras, suma, guarda_barras, guarda_delimitador);
}

void codifica_cifras(char *cadena, int *cifras, int *suma)
{
    lee_cifras(cadena);
    escribe_codigo(cadena, cifras, suma);
    termina_codigo();
}
