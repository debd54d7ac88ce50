#include "consola.h"
#include "dialogo.h"
#include "estados.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// Status of a run whose console output did not all reach standard output.
constexpr int SALIDA_PERDIDA = SALIDA_FALLO;

// The errno value of the first write to standard output that failed.
static int error_salida;

// The last byte written to standard output, for a message that must start on a line of
// its own.
static char ultimo_escrito = '\n';

// Writes everything or reports an error, which the stream keeps for ferror().
static ssize_t escribe_en_salida(void *, const char *datos, size_t largo)
{
    int fallo = escribe_todo(STDOUT_FILENO, datos, largo);
    if (fallo != 0) {
        if (error_salida == 0)
            error_salida = fallo;
        return -1;
    }
    if (largo > 0)
        ultimo_escrito = datos[largo - 1];
    return static_cast<ssize_t>(largo);
}

void prepara_salida()
{
    cookie_io_functions_t funciones = {nullptr, escribe_en_salida, nullptr, nullptr};
    FILE *salida = fopencookie(nullptr, "w", funciones);
    // Without memory for it the process's own stream still writes, only without the wait.
    if (salida != nullptr)
        stdout = salida;
    // Prompts end without a line break and must show at once, on a pipe as on a terminal.
    setvbuf(stdout, nullptr, _IONBF, 0);
}

// The stream is unbuffered by now, and keeps its one-byte buffer unless given another.
static char bloque_salida[TAM_BLOQUE_SALIDA];

void salida_en_bloques()
{
    setvbuf(stdout, bloque_salida, _IOFBF, sizeof bloque_salida);
}

int error_de_salida()
{
    if (fflush(stdout) == 0 && !ferror(stdout))
        return 0;
    if (error_salida != 0)
        return error_salida;
    return errno != 0 ? errno : EIO;
}

bool salida_a_media_linea()
{
    return ultimo_escrito != '\n';
}

// Whether what goes to the error stream lands after what went to standard output: one
// file, or two terminals.
static bool errores_junto_a_la_salida()
{
    struct stat salida, errores;
    if (fstat(STDOUT_FILENO, &salida) != 0 || fstat(STDERR_FILENO, &errores) != 0)
        return false;
    if (salida.st_dev == errores.st_dev && salida.st_ino == errores.st_ino)
        return true;
    return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO);
}

void aviso_en_linea_propia()
{
    if (salida_a_media_linea() && errores_junto_a_la_salida())
        fputc('\n', stderr);
}

int estado_final(int estado)
{
    return error_de_salida() != 0 ? SALIDA_PERDIDA : estado;
}

bool no_se_pudo_escribir()
{
    return error_de_salida() != 0;
}
