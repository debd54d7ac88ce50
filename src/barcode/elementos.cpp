#include "codigo_barras.h"

#include <cstdio>
#include <cstring>

int *final;
int *fin;
int final_codigo;
int i;

static const char caracter_elemento[] = "012";

static void escribe_grupo(const int (&patron)[ELEMENTOS_POR_GRUPO], int grupo)
{
    char texto[ELEMENTOS_POR_GRUPO + 2];
    for (int k = 0; k < ELEMENTOS_POR_GRUPO; k++) {
        final[grupo * ELEMENTOS_POR_GRUPO + k] = patron[k];
        texto[k] = caracter_elemento[patron[k]];
    }
    texto[ELEMENTOS_POR_GRUPO] = ' ';
    texto[ELEMENTOS_POR_GRUPO + 1] = '\0';
    fputs(texto, stdout);
}

// 10 stands for a check digit of 0 and takes the pattern of 0.
void convierte_y_escribe_barras(int digito, int grupo)
{
    if (digito < 0 || digito > NUM_DIGITOS)
        return;
    escribe_grupo(patron_digito[digito % NUM_DIGITOS], grupo);
}

void delimitador(int grupo)
{
    escribe_grupo(patron_delimitador, grupo);
}

void termina_codigo()
{
    fin = static_cast<int *>(reserva(sizeof(int) * final_codigo));
    memcpy(fin, final, sizeof(int) * final_codigo);
}

int digito_de_control(int suma)
{
    return (NUM_DIGITOS - suma % NUM_DIGITOS) % NUM_DIGITOS;
}
