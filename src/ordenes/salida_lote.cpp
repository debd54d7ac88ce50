#include "salida_lote.h"

#include "consola.h"
#include "senales.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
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
    // The most that one write sends: to a pipe or a terminal, no more than it takes at
    // once, so that a write with the signals blocked does not wait for the reader.
    size_t trozo;
    // A pipe's capacity, for how much it takes at once; 0 for anything else.
    size_t capacidad_tuberia;
    int error;
    // A terminal, where a line of progress may stand.
    bool terminal;
};

static_assert(std::atomic<size_t>::is_always_lock_free, "a signal handler reads the marks");

static canal canales[NUM_CANALES];
// The length of the line of progress on the error stream, 0 while there is none.
static std::atomic<size_t> largo_progreso;
// The mask before the outermost bloquea_senales, and the one it sets.
static sigset_t mascara_anterior;
static sigset_t mascara_bloqueada;
static int bloqueos;

void bloquea_senales()
{
    if (bloqueos++ > 0)
        return;
    sigfillset(&mascara_bloqueada);
    // A fault must still reach its handler, or end the process as it does.
    for (int sincrona : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT})
        sigdelset(&mascara_bloqueada, sincrona);
    pthread_sigmask(SIG_BLOCK, &mascara_bloqueada, &mascara_anterior);
}

void desbloquea_senales()
{
    if (--bloqueos == 0)
        pthread_sigmask(SIG_SETMASK, &mascara_anterior, nullptr);
}

// The end of the longest run of whole lines from desde that one write may send.
static size_t fin_del_trozo(const canal &c, size_t desde, size_t hasta, size_t trozo)
{
    if (hasta - desde <= trozo)
        return hasta;
    size_t limite = desde + trozo;
    for (size_t k = limite; k > desde; k--)
        if (c.bloque[k - 1] == '\n')
            return k;
    return limite;
}

// Spaces over the line of progress, the cursor back at its start; only write, so that a
// handler may call it.
static void tapa_progreso()
{
    char blancos[LARGO_MAXIMO_PROGRESO + 2];
    size_t largo = largo_progreso.load();
    if (largo == 0)
        return;
    memset(blancos, ' ', sizeof blancos);
    blancos[0] = blancos[largo + 1] = '\r';
    ssize_t ignorado = write(STDERR_FILENO, blancos, largo + 2);
    (void)ignorado;
    largo_progreso.store(0);
}

// Only async-signal-safe calls: poll and write. The messages first, as vacia_canal's
// callers write them.
static void escribe_lo_guardado()
{
    tapa_progreso();
    for (canal_lote cual : {CANAL_MENSAJES, CANAL_RESPUESTAS}) {
        canal &c = canales[cual];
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
                              fin_del_trozo(c, enviados, listos, c.trozo) - enviados);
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
        struct stat st = {};
        bool espera_al_lector = fstat(c.descriptor, &st) != 0 || S_ISFIFO(st.st_mode) ||
                                S_ISSOCK(st.st_mode) || isatty(c.descriptor);
        c.trozo = espera_al_lector ? PIPE_BUF : sizeof c.bloque;
        int capacidad = S_ISFIFO(st.st_mode) ? fcntl(c.descriptor, F_GETPIPE_SZ) : -1;
        c.capacidad_tuberia = capacidad > 0 ? static_cast<size_t>(capacidad) : 0;
        c.terminal = isatty(c.descriptor) != 0;
    }
    largo_progreso.store(0);
    al_terminar_por_senal(escribe_lo_guardado);
}

bool respuestas_a_tuberia()
{
    struct stat st;
    return fstat(STDOUT_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// What a pipe takes without waiting: its free pages but one, as the unread bytes may
// start in the middle of one; PIPE_BUF when that cannot be told.
static size_t cabe_en_tuberia(const canal &c)
{
    int sin_leer;
    if (c.capacidad_tuberia == 0 || ioctl(c.descriptor, FIONREAD, &sin_leer) != 0)
        return c.trozo;
    size_t pagina = PIPE_BUF;
    size_t paginas = c.capacidad_tuberia / pagina;
    size_t ocupadas = (static_cast<size_t>(sin_leer) + pagina - 1) / pagina + 1;
    return paginas > ocupadas + 1 ? (paginas - ocupadas) * pagina : c.trozo;
}

// Whether the output takes a write, waiting with the signals as they were before the
// block; false with errno set when the wait fails.
static bool espera_sitio(const canal &c, const sigset_t *durante_la_espera)
{
    for (;;) {
        pollfd vigilado = {c.descriptor, POLLOUT, 0};
        int n = ppoll(&vigilado, 1, nullptr, durante_la_espera);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

int vacia_canal(canal_lote cual)
{
    canal &c = canales[cual];
    size_t listos = c.listos.load();
    // The writes go with the signals blocked, so that the mark of what went out is always
    // true for a handler; the waits go with them free, where a signal writes the block
    // itself. Inside a caller's block, they stay blocked throughout.
    if (listos > c.enviados.load() && c.terminal)
        tapa_progreso();
    bool ya_bloqueadas = bloqueos > 0;
    bloquea_senales();
    const sigset_t *durante_la_espera = ya_bloqueadas ? &mascara_bloqueada : &mascara_anterior;
    while (c.error == 0 && c.enviados.load() < listos) {
        size_t enviados = c.enviados.load();
        if (c.trozo < sizeof c.bloque && !espera_sitio(c, durante_la_espera)) {
            c.error = errno;
            break;
        }
        size_t trozo = std::max(c.trozo, cabe_en_tuberia(c));
        ssize_t n = write(c.descriptor, c.bloque + enviados,
                          fin_del_trozo(c, enviados, listos, trozo) - enviados);
        if (n > 0)
            c.enviados.store(enviados + static_cast<size_t>(n));
        else if (n == 0)
            c.error = EIO;
        else if (aun_no_esta_listo(errno))
            espera_sitio(c, durante_la_espera);
        else if (errno != EINTR)
            c.error = errno;
    }
    c.listos.store(0);
    c.enviados.store(0);
    desbloquea_senales();
    return c.error;
}

bool cabe_en_canal(canal_lote cual, size_t largo)
{
    const canal &c = canales[cual];
    return c.listos.load() + largo <= sizeof c.bloque;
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

void muestra_progreso(const char *texto)
{
    if (!canales[CANAL_MENSAJES].terminal)
        return;
    vacia_canal(CANAL_MENSAJES);
    size_t largo = std::min(strlen(texto), LARGO_MAXIMO_PROGRESO);
    size_t antes = largo_progreso.load();
    char linea[LARGO_MAXIMO_PROGRESO + 1];
    linea[0] = '\r';
    memcpy(linea + 1, texto, largo);
    // What is left of a longer line before it is covered.
    size_t tapados = antes > largo ? antes - largo : 0;
    memset(linea + 1 + largo, ' ', tapados);
    escribe_todo(STDERR_FILENO, linea, 1 + largo + tapados);
    largo_progreso.store(std::max(largo, antes));
}

void borra_progreso()
{
    tapa_progreso();
}
