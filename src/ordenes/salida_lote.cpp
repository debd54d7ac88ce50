#include "salida_lote.h"

#include "consola.h"
#include "temporales.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

// How long the handler waits for an output that takes nothing before it gives up on it.
constexpr int ESPERA_DEL_MANEJADOR_MS = 1000;

// A block of whole lines: [0, listos) holds them, [0, enviados) has gone out. A handler
// reaches no state but what is static, and reads the two marks as the one thread that
// moves them left them.
struct canal {
    int descriptor;
    char bloque[TAM_BLOQUE_SALIDA];
    std::atomic<size_t> listos;
    std::atomic<size_t> enviados;
    // The most that one write sends: to a pipe, no more than it takes at once, so that a
    // write with the signals blocked never waits for the reader.
    size_t trozo;
    int error;
};

static_assert(std::atomic<size_t>::is_always_lock_free, "a signal handler reads the marks");

static canal canales[NUM_CANALES];
static sigset_t mascara_anterior;
static int bloqueos;

void bloquea_senales()
{
    if (bloqueos++ > 0)
        return;
    sigset_t todas;
    sigfillset(&todas);
    // A fault must still reach its handler, or end the process as it does.
    for (int sincrona : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT})
        sigdelset(&todas, sincrona);
    pthread_sigmask(SIG_BLOCK, &todas, &mascara_anterior);
}

void desbloquea_senales()
{
    if (--bloqueos == 0)
        pthread_sigmask(SIG_SETMASK, &mascara_anterior, nullptr);
}

// The end of the longest run of whole lines from desde that one write may send.
static size_t fin_del_trozo(const canal &c, size_t desde, size_t hasta)
{
    if (hasta - desde <= c.trozo)
        return hasta;
    size_t limite = desde + c.trozo;
    for (size_t k = limite; k > desde; k--)
        if (c.bloque[k - 1] == '\n')
            return k;
    return limite;
}

// Only async-signal-safe calls: poll and write.
static void escribe_lo_guardado()
{
    for (canal &c : canales) {
        if (c.error != 0)
            continue;
        size_t enviados = c.enviados.load();
        size_t listos = c.listos.load();
        while (enviados < listos) {
            pollfd vigilado = {c.descriptor, POLLOUT, 0};
            if (poll(&vigilado, 1, ESPERA_DEL_MANEJADOR_MS) <= 0 ||
                (vigilado.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                break;
            ssize_t n = write(c.descriptor, c.bloque + enviados,
                              fin_del_trozo(c, enviados, listos) - enviados);
            if (n > 0)
                enviados += static_cast<size_t>(n);
            else if (n == 0 || (errno != EINTR && !aun_no_esta_listo(errno)))
                break;
        }
    }
}

void prepara_salida_lote()
{
    const int descriptores[NUM_CANALES] = {STDOUT_FILENO, STDERR_FILENO};
    for (int k = 0; k < NUM_CANALES; k++) {
        canal &c = canales[k];
        c.descriptor = descriptores[k];
        c.listos.store(0);
        c.enviados.store(0);
        c.error = 0;
        struct stat st;
        bool fichero = fstat(c.descriptor, &st) == 0 && S_ISREG(st.st_mode);
        c.trozo = fichero ? sizeof c.bloque : PIPE_BUF;
    }
    al_terminar_por_senal(escribe_lo_guardado);
}

bool respuestas_a_tuberia()
{
    struct stat st;
    return fstat(STDOUT_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

int vacia_canal(canal_lote cual)
{
    canal &c = canales[cual];
    size_t listos = c.listos.load();
    while (c.error == 0 && c.enviados.load() < listos) {
        size_t enviados = c.enviados.load();
        // Waiting with the signals free: a signal here writes the block itself.
        if (c.trozo < sizeof c.bloque && !espera_descriptor(c.descriptor, POLLOUT))
            c.error = errno;
        if (c.error != 0)
            break;
        bloquea_senales();
        ssize_t n =
            write(c.descriptor, c.bloque + enviados, fin_del_trozo(c, enviados, listos) - enviados);
        int error = errno;
        if (n > 0)
            c.enviados.store(enviados + static_cast<size_t>(n));
        desbloquea_senales();
        if (n == 0)
            c.error = EIO;
        else if (n < 0 && aun_no_esta_listo(error))
            espera_descriptor(c.descriptor, POLLOUT);
        else if (n < 0 && error != EINTR)
            c.error = error;
    }
    bloquea_senales();
    c.listos.store(0);
    c.enviados.store(0);
    desbloquea_senales();
    return c.error;
}

void anade_al_canal(canal_lote cual, const char *texto, size_t largo)
{
    canal &c = canales[cual];
    if (c.listos.load() + largo > sizeof c.bloque)
        vacia_canal(cual);
    if (c.error != 0)
        return;
    size_t listos = c.listos.load();
    if (largo > sizeof c.bloque - listos)
        largo = sizeof c.bloque - listos;
    memcpy(c.bloque + listos, texto, largo);
    c.listos.store(listos + largo);
}
