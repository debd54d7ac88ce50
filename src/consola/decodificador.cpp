#include "consola.h"
#include "dialogo.h"
#include "estados.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int error;
int contador_de_doses;

constexpr int MIN_ELEMENTOS = 2 * ELEMENTOS_POR_GRUPO;
constexpr int MAX_DOSES = 2;

// A group read as a decimal number has its elements as decimal digits, position 5 last.
int cifra_de_valor(int n)
{
    int grupo[ELEMENTOS_POR_GRUPO];
    for (int k = ELEMENTOS_POR_GRUPO - 1; k >= 0; k--, n /= 10)
        grupo[k] = n % 10;
    if (n != 0)
        return NINGUNA_CIFRA;
    int digito = cb_cifra_de_grupo(grupo);
    return digito < 0 ? NINGUNA_CIFRA : digito;
}

void convierte_y_escribe_decimal(int n)
{
    int digito = cifra_de_valor(n);
    if (digito != NINGUNA_CIFRA)
        printf("%d ", digito);
}

// Only a length that holds whole groups, both delimiters and fits final is parsed,
// so nothing outside the typed string or the entries written for it is read.
static bool largo_aceptable(int largo)
{
    return largo >= MIN_ELEMENTOS && largo <= MAX_ELEMENTOS && largo % ELEMENTOS_POR_GRUPO == 0;
}

static void analiza(const char *cadena)
{
    for (i = 0; cadena[i] != '\0'; i++) {
        switch (cadena[i]) {
        case '0':
            final[i] = ELEMENTO_ESTRECHO;
            break;
        case '1':
            final[i] = ELEMENTO_ANCHO;
            break;
        case '2':
            final[i] = ELEMENTO_DELIMITADOR;
            contador_de_doses++;
            break;
        default:
            error = 1;
        }
    }
}

static bool es_delimitador(int primero)
{
    return memcmp(final + primero, cb_patron_delimitador(), sizeof(int) * ELEMENTOS_POR_GRUPO) == 0;
}

bool barras_bien_formadas(const char *cadena)
{
    int largo = static_cast<int>(strlen(cadena));
    if (!largo_aceptable(largo))
        return false;
    analiza(cadena);
    final_codigo = largo;
    return error == 0 && contador_de_doses <= MAX_DOSES && es_delimitador(0) &&
           es_delimitador(final_codigo - ELEMENTOS_POR_GRUPO);
}

// The text of the group at cadena[primero], read as a decimal number.
static int valor_del_grupo(const char *cadena, int primero, char *grupo)
{
    memcpy(grupo, cadena + primero, ELEMENTOS_POR_GRUPO);
    grupo[ELEMENTOS_POR_GRUPO] = '\0';
    return atoi(grupo);
}

void escribe_cifras(const char *cadena, char *grupo)
{
    printf("\n        Las cifras decimales (incluyendo digito de control) son: \n\n        ");
    for (i = ELEMENTOS_POR_GRUPO; cadena[i] != '2'; i += ELEMENTOS_POR_GRUPO)
        convierte_y_escribe_decimal(valor_del_grupo(cadena, i, grupo));
}

// The program waits for one more line before it ends, so that the message is read: a
// console window that closes with the program would take it away at once. The rest of the
// refused line is dropped first, so that only a line typed after the message ends the wait.
static int rechaza()
{
    printf("\n        Codigo de barras introducido incorrecto. Fin de programa\n");
    descarta_pendiente();
    lee_caracter();
    return estado_final(SALIDA_RECHAZO);
}

int decodifica_barras(char *cadena, char *grupo)
{
    printf("\n        Escriba el codigo de barras: \n\n        ");
    descarta_pendiente();
    int lectura = lee_palabra(cadena, TAM_CADENA);
    if (lectura == LECTURA_FIN)
        return termina_por_fin_de_entrada();
    if (lectura != LECTURA_BIEN || !barras_bien_formadas(cadena))
        return rechaza();
    escribe_cifras(cadena, grupo);
    return termina_codigo() ? SIGUE_EL_DIALOGO : SALIDA_FALLO;
}
