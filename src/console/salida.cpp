#include "codigo_barras.h"
#include "consola.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

// Status of a run whose console output did not all reach standard output.
constexpr int SALIDA_PERDIDA = EXIT_FAILURE;

// Writes everything or reports an error, which the stream keeps for ferror().
static ssize_t escribe_todo(void *, const char *datos, size_t largo)
{
    size_t escritos = 0;
    while (escritos < largo) {
        ssize_t n = write(STDOUT_FILENO, datos + escritos, largo - escritos);
        if (n > 0)
            escritos += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && aun_no_esta_listo(errno) && espera_descriptor(STDOUT_FILENO, POLLOUT))
            continue;
        else
            return -1;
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

void termina(int estado)
{
    fin_del_proceso(ferror(stdout) ? SALIDA_PERDIDA : estado);
}

void termina_si_no_se_pudo_escribir()
{
    if (ferror(stdout))
        termina(SALIDA_PERDIDA);
}
