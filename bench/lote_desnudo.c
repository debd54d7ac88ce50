/* The reference for a batch of text: the same conversion of one line of digits to its
   check digit and code, read with getline and written through one buffered stdout, with
   nothing else (no byte order mark, no long lines, no waiting). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *const patrones[10] = {"00011", "11000", "10100", "01100", "10010",
                                         "01010", "00110", "10001", "01001", "00101"};

int main(void)
{
    static char bloque[1 << 16];
    setvbuf(stdout, bloque, _IOFBF, sizeof bloque);
    char *linea = NULL;
    size_t capacidad = 0;
    ssize_t largo;
    int estado = 0;
    while ((largo = getline(&linea, &capacidad, stdin)) >= 0) {
        while (largo > 0 && (linea[largo - 1] == '\n' || linea[largo - 1] == '\r'))
            linea[--largo] = '\0';
        int bien = largo >= 1 && largo <= 17;
        for (ssize_t k = 0; bien && k < largo; k++)
            bien = linea[k] >= '0' && linea[k] <= '9';
        if (!bien) {
            fprintf(stderr, "bad line\n");
            putchar('\n');
            estado = 1;
            continue;
        }
        int suma = 0;
        for (ssize_t k = 0; k < largo; k++)
            suma += (linea[k] - '0') * (k % 2 == 0 ? 1 : 3);
        int control = (10 - suma % 10) % 10;
        fputs(linea, stdout);
        printf("\t%d\t20000", control);
        for (ssize_t k = 0; k < largo; k++) {
            putchar(' ');
            fputs(patrones[linea[k] - '0'], stdout);
        }
        printf(" %s 20000\n", patrones[control]);
    }
    free(linea);
    return estado;
}
