#include "temporales.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

enum estado_ranura : int { RANURA_LIBRE, RANURA_LLENANDOSE, RANURA_LISTA };

struct ranura_temporal {
    std::atomic<int> estado;
    int directorio;
    char nombre[NAME_MAX + 1];
};

struct registro_temporales {
    ranura_temporal ranuras[RANURAS_TEMPORALES];
    std::atomic<bool> manejadores_puestos;
    // Set by the handler before it looks at the slots: no temporary is made after it.
    std::atomic<bool> terminando;
    std::atomic<void (*)()> al_terminar;
};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");

// A signal handler reaches no state but what is static: this table is the one there is.
static registro_temporales registro;

static constexpr int SENALES_QUE_TERMINAN[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                               SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2};

static sigset_t conjunto_de_senales()
{
    sigset_t conjunto;
    sigemptyset(&conjunto);
    for (int senal : SENALES_QUE_TERMINAN)
        sigaddset(&conjunto, senal);
    return conjunto;
}

// Only async-signal-safe calls: unlinkat, sigaction, raise, and the function given to
// al_terminar_por_senal.
static void al_recibir_senal(int senal)
{
    registro.terminando.store(true);
    for (ranura_temporal &ranura : registro.ranuras) {
        while (ranura.estado.load() == RANURA_LLENANDOSE) {
        }
        if (ranura.estado.load() == RANURA_LISTA)
            unlinkat(ranura.directorio, ranura.nombre, 0);
    }
    void (*al_terminar)() = registro.al_terminar.load();
    if (al_terminar != nullptr)
        al_terminar();
    struct sigaction por_defecto = {};
    por_defecto.sa_handler = SIG_DFL;
    sigaction(senal, &por_defecto, nullptr);
    // Blocked while the handler runs, the signal ends the process as it returns.
    raise(senal);
}

static void pon_manejadores()
{
    bool puestos = false;
    if (!registro.manejadores_puestos.compare_exchange_strong(puestos, true))
        return;
    struct sigaction accion = {};
    accion.sa_handler = al_recibir_senal;
    accion.sa_mask = conjunto_de_senales();
    accion.sa_flags = SA_RESTART;
    for (int senal : SENALES_QUE_TERMINAN) {
        struct sigaction anterior;
        if (sigaction(senal, nullptr, &anterior) == 0 && !(anterior.sa_flags & SA_SIGINFO) &&
            anterior.sa_handler == SIG_DFL)
            sigaction(senal, &accion, nullptr);
    }
}

static int toma_ranura()
{
    for (int k = 0; k < RANURAS_TEMPORALES; k++) {
        int libre = RANURA_LIBRE;
        if (registro.ranuras[k].estado.compare_exchange_strong(libre, RANURA_LLENANDOSE))
            return k;
    }
    return -1;
}

constexpr int INTENTOS_TEMPORAL = 100;
constexpr size_t LARGO_AZAR = 6;
constexpr char LETRAS_AZAR[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// mkstemp in a directory open by descriptor, which the C library has no call for: a name
// that is never looked up by a path as long as the directory's own.
static int crea_al_azar(int directorio, std::string *nombre, mode_t permisos)
{
    size_t inicio = nombre->size() - LARGO_AZAR;
    for (int intento = 0; intento < INTENTOS_TEMPORAL; intento++) {
        unsigned char azar[LARGO_AZAR];
        if (getrandom(azar, sizeof azar, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof azar)) {
            unsigned long mezcla = static_cast<unsigned long>(clock()) * 2654435761u +
                                   static_cast<unsigned long>(getpid()) + intento;
            for (unsigned char &c : azar) {
                c = static_cast<unsigned char>(mezcla);
                mezcla = mezcla * 6364136223846793005u + 1442695040888963407u;
            }
        }
        for (size_t k = 0; k < LARGO_AZAR; k++)
            (*nombre)[inicio + k] = LETRAS_AZAR[azar[k] % (sizeof LETRAS_AZAR - 1)];
        int descriptor = openat(directorio, nombre->c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permisos);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

int crea_temporal(int directorio, std::string *nombre, mode_t permisos, int *ranura)
{
    pon_manejadores();
    sigset_t senales = conjunto_de_senales(), antes;
    pthread_sigmask(SIG_BLOCK, &senales, &antes);
    *ranura = toma_ranura();
    // A slot taken after the handler has looked at it would keep a name that nobody
    // removes: once the process is ending, this thread waits for the end, its signals
    // blocked. Taking the slot before reading the flag, as the handler sets the flag before
    // reading the slots, leaves no order in which both miss the other.
    if (registro.terminando.load()) {
        if (*ranura >= 0)
            registro.ranuras[*ranura].estado.store(RANURA_LIBRE);
        for (;;)
            pause();
    }
    int descriptor = crea_al_azar(directorio, nombre, permisos);
    int error = errno;
    if (*ranura >= 0) {
        ranura_temporal &r = registro.ranuras[*ranura];
        if (descriptor >= 0 && nombre->size() < sizeof r.nombre) {
            r.directorio = directorio;
            memcpy(r.nombre, nombre->c_str(), nombre->size() + 1);
            r.estado.store(RANURA_LISTA);
        } else {
            r.estado.store(RANURA_LIBRE);
            *ranura = -1;
        }
    }
    pthread_sigmask(SIG_SETMASK, &antes, nullptr);
    errno = error;
    return descriptor;
}

void al_terminar_por_senal(void (*funcion)())
{
    registro.al_terminar.store(funcion);
    pon_manejadores();
}

void olvida_temporal(int ranura)
{
    if (ranura >= 0)
        registro.ranuras[ranura].estado.store(RANURA_LIBRE);
}
