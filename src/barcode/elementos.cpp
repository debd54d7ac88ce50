/*
 * Keeps the code being built in final and stores or prints its groups. A group's number alone
 * fixes its place, so groups may be stored in any order. Once final_codigo is set, termina_codigo
 * copies the elements to fin.
 */
#include "codigo_barras.h"

#include <cstdio>
#include <cstring>

int *final;
int *fin;
int final_codigo;
int i;

static const char caracter_elemento[] = "012";

// 10 stands for a check digit of 0 and takes the pattern of 0; other values have none.
static const int *patron_de(int digito)
{
    if (digito < 0 || digito > NUM_DIGITOS)
        return nullptr;
    return patron_digito[digito % NUM_DIGITOS];
}

static void guarda_grupo(const int *patron, int grupo)
{
    // final must already have room for this group; group 2 starts at element 2 *
    // ELEMENTOS_POR_GRUPO.
    memcpy(final + grupo * ELEMENTOS_POR_GRUPO, patron, sizeof(int) * ELEMENTOS_POR_GRUPO);
}

static void imprime_grupo(const int *patron)
{
    char texto[ELEMENTOS_POR_GRUPO + 2];
    for (int k = 0; k < ELEMENTOS_POR_GRUPO; k++)
        texto[k] = caracter_de_elemento(patron[k]);
    texto[ELEMENTOS_POR_GRUPO] = ' ';
    texto[ELEMENTOS_POR_GRUPO + 1] = '\0';
    fputs(texto, stdout);
}

char caracter_de_elemento(int valor)
{
    return caracter_elemento[valor];
}

void guarda_barras(int digito, int grupo)
{
    // A value without a pattern leaves the group as it was.
    if (const int *patron = patron_de(digito))
        guarda_grupo(patron, grupo);
}

void guarda_delimitador(int grupo)
{
    guarda_grupo(patron_delimitador, grupo);
}

void convierte_y_escribe_barras(int digito, int grupo)
{
    if (const int *patron = patron_de(digito)) {
        guarda_grupo(patron, grupo);
        imprime_grupo(patron);
    }
}

void delimitador(int grupo)
{
    guarda_delimitador(grupo);
    imprime_grupo(patron_delimitador);
}

void termina_codigo()
{
    fin = static_cast<int *>(reserva(sizeof(int) * final_codigo));
    memcpy(fin, final, sizeof(int) * final_codigo);
}

int digito_de_control(int suma)
{
    // The outer remainder turns 10 into 0: a sum of 27 gives 3, a sum of 30 gives 0.
    return (NUM_DIGITOS - suma % NUM_DIGITOS) % NUM_DIGITOS;
}
