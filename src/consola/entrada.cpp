#include "consola.h"
#include "dialogo.h"
#include "estados.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// Standard input is read through this buffer only, so that we always know what has
// been received and not yet taken.
static char recibido[4096];
static size_t tomados, recibidos;
static bool entrada_agotada;

// A character of the current line has been looked at and its line break not yet taken.
static bool linea_empezada;

// Only a read of nothing is the end of input; a read error, such as that of a terminal
// that hung up, counts as one too.
static void recibe()
{
    ssize_t n;
    while ((n = read(STDIN_FILENO, recibido, sizeof recibido)) < 0) {
        if (errno == EINTR)
            continue;
        if (!aun_no_esta_listo(errno) || !espera_descriptor(STDIN_FILENO, POLLIN))
            break;
    }
    tomados = 0;
    recibidos = n > 0 ? n : 0;
    entrada_agotada = n <= 0;
}

static int mira()
{
    if (tomados == recibidos && !entrada_agotada)
        recibe();
    if (tomados == recibidos)
        return EOF;
    int c = static_cast<unsigned char>(recibido[tomados]);
    if (c != '\n')
        linea_empezada = true;
    return c;
}

static void toma()
{
    linea_empezada = recibido[tomados] != '\n';
    tomados++;
}

static bool es_blanco(int c)
{
    return c != EOF && isspace(c);
}

static bool es_cifra(int c)
{
    return c != EOF && isdigit(c);
}

static int salta_blancos()
{
    int c;
    while (es_blanco(c = mira()))
        toma();
    return c;
}

// On a terminal the rest of the line and the type-ahead go; on a pipe or a file
// only the rest of the line, so that one answer per line drives the dialogue.
void descarta_pendiente()
{
    if (isatty(STDIN_FILENO)) {
        tomados = recibidos = 0;
        tcflush(STDIN_FILENO, TCIFLUSH);
    } else if (linea_empezada) {
        int c;
        while ((c = mira()) != EOF) {
            toma();
            if (c == '\n')
                break;
        }
    }
    linea_empezada = false;
}

int lee_entero(int *valor)
{
    int c = salta_blancos();
    bool negativo = c == '-';
    if (c == '+' || c == '-') {
        toma();
        c = mira();
    }
    if (c == EOF)
        return LECTURA_FIN;
    if (!es_cifra(c))
        return LECTURA_MALA;
    // Past the limit the value stops growing, so it cannot overflow; the digits are still taken.
    const long long limite = negativo ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long n = 0;
    for (; es_cifra(c); c = mira()) {
        toma();
        if (n <= limite)
            n = n * 10 + (c - '0');
    }
    if (n > limite)
        return LECTURA_MALA;
    *valor = static_cast<int>(negativo ? -n : n);
    return LECTURA_BIEN;
}

// A word too long for destino is taken whole, so its tail is never read as the next
// answer; it and a word holding a NUL byte are reported as LECTURA_MALA.
int lee_palabra(char *destino, size_t capacidad)
{
    int c = salta_blancos();
    if (c == EOF)
        return LECTURA_FIN;
    size_t largo = 0;
    bool cabe = true;
    for (; c != EOF && !es_blanco(c); c = mira()) {
        toma();
        if (largo + 1 < capacidad && c != '\0')
            destino[largo++] = static_cast<char>(c);
        else
            cabe = false;
    }
    destino[largo] = '\0';
    return cabe ? LECTURA_BIEN : LECTURA_MALA;
}

void lee_caracter()
{
    if (mira() != EOF)
        toma();
}

int termina_por_fin_de_entrada()
{
    fputs("\n", stdout);
    return estado_final(SALIDA_RECHAZO);
}

void reinicia_entrada()
{
    tomados = recibidos = 0;
    entrada_agotada = false;
    linea_empezada = false;
}
