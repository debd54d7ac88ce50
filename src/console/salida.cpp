#include "codigo_barras.h"
#include "consola.h"
#include "estados.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

// Status of a run whose console output did not all reach standard output.
constexpr int SALIDA_PERDIDA = SALIDA_FALLO;

// The errno value of the first write to standard output that failed.
static int error_salida;

// The last byte written to standard output, for a message that must start on a line of
// its own.
static char ultimo_escrito = '\n';

// Writes everything or reports an error, which the stream keeps for ferror().
static ssize_t escribe_todo(void *, const char *datos, size_t largo)
{
    size_t escritos = 0;
    while (escritos < largo) {
        ssize_t n = write(STDOUT_FILENO, datos + escritos, largo - escritos);
        if (n > 0) {
            escritos += n;
            ultimo_escrito = datos[escritos - 1];
        } else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && aun_no_esta_listo(errno) && espera_descriptor(STDOUT_FILENO, POLLOUT))
            continue;
        else {
            if (error_salida == 0)
                error_salida = n < 0 ? errno : EIO;
            return -1;
        }
    }
    return static_cast<ssize_t>(largo);
}

void prepara_salida()
{
    cookie_io_functions_t funciones = {nullptr, escribe_todo, nullptr, nullptr};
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

void termina(int estado)
{
    fin_del_proceso(error_de_salida() != 0 ? SALIDA_PERDIDA : estado);
}

void termina_si_no_se_pudo_escribir()
{
    if (error_de_salida() != 0)
        termina(SALIDA_PERDIDA);
}
