/*
 * Fills the shared array final one group of elements at a time, printing each group as it is
 * stored, and then copies the finished code into an array of its own for the window. final must be
 * allocated before a group is written, and final_codigo set before the copy.
 */
#include "dialogo.h"

#include <cstdio>
#include <cstring>

int *final;
int *fin;
int final_codigo;
int i;

static const char caracter_elemento[] = "012";

static void guarda_grupo(const int *patron, int grupo)
{
    memcpy(final + grupo * ELEMENTOS_POR_GRUPO, patron, sizeof(int) * ELEMENTOS_POR_GRUPO);
}

static void imprime_grupo(const int *patron)
{
    // Two characters beyond the elements: the space that parts the groups and the terminator fputs
    // needs.
    char texto[ELEMENTOS_POR_GRUPO + 2];
    for (int k = 0; k < ELEMENTOS_POR_GRUPO; k++)
        texto[k] = caracter_elemento[patron[k]];
    texto[ELEMENTOS_POR_GRUPO] = ' ';
    texto[ELEMENTOS_POR_GRUPO + 1] = '\0';
    fputs(texto, stdout);
}

// 10 stands for a check digit of 0 and takes the pattern of 0; other values have none.
void convierte_y_escribe_barras(int digito, int grupo)
{
    if (const int *patron = cb_patron_cifra(digito)) {
        guarda_grupo(patron, grupo);
        imprime_grupo(patron);
    }
}

void delimitador(int grupo)
{
    guarda_grupo(cb_patron_delimitador(), grupo);
    imprime_grupo(cb_patron_delimitador());
}

bool termina_codigo()
{
    fin = static_cast<int *>(reserva(sizeof(int) * final_codigo));
    if (fin == nullptr)
        return false;
    memcpy(fin, final, sizeof(int) * final_codigo);
    return true;
}
