#include "temporales.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/random.h>
#include <unistd.h>

enum estado_ranura : long long { RANURA_LIBRE, RANURA_LLENANDOSE, RANURA_LISTA };

// A slot's state and the process that took it, in one word that a handler reads at once:
// the process id times four, plus the state. A child made by fork() sees its parent's
// slots under its parent's id, and neither waits for them nor removes their names.
struct ranura_temporal {
    std::atomic<long long> estado;
    int directorio;
    char nombre[NAME_MAX + 1];
};

static long long estado_de(pid_t proceso, estado_ranura estado)
{
    return static_cast<long long>(proceso) * 4 + estado;
}

struct registro_temporales {
    ranura_temporal ranuras[RANURAS_TEMPORALES];
    // How many borra_temporales are running: no slot is filled meanwhile.
    std::atomic<int> borrando;
};

static_assert(std::atomic<long long>::is_always_lock_free, "a signal handler reads the slots");
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the count");

// A signal handler reaches no state but what is static: this table is the one there is.
static registro_temporales registro;

static sigset_t conjunto_de_senales()
{
    sigset_t conjunto;
    sigemptyset(&conjunto);
    for (int senal : SENALES_QUE_TERMINAN)
        sigaddset(&conjunto, senal);
    return conjunto;
}

// Only async-signal-safe calls: getpid and unlinkat.
void borra_temporales()
{
    registro.borrando.fetch_add(1);
    pid_t este = getpid();
    for (ranura_temporal &ranura : registro.ranuras) {
        while (ranura.estado.load() == estado_de(este, RANURA_LLENANDOSE)) {
        }
        if (ranura.estado.load() == estado_de(este, RANURA_LISTA))
            unlinkat(ranura.directorio, ranura.nombre, 0);
    }
    registro.borrando.fetch_sub(1);
}

int pon_manejadores(void (*manejador)(int))
{
    struct sigaction accion = {};
    accion.sa_handler = manejador;
    accion.sa_mask = conjunto_de_senales();
    accion.sa_flags = SA_RESTART;
    for (int senal : SENALES_QUE_TERMINAN) {
        struct sigaction anterior;
        if (sigaction(senal, nullptr, &anterior) != 0)
            return errno;
        if ((anterior.sa_flags & SA_SIGINFO) == 0 && anterior.sa_handler == SIG_DFL &&
            sigaction(senal, &accion, nullptr) != 0)
            return errno;
    }
    return 0;
}

void termina_por_senal(int senal)
{
    struct sigaction por_defecto = {};
    por_defecto.sa_handler = SIG_DFL;
    sigaction(senal, &por_defecto, nullptr);
    // Blocked while the handler runs, the signal ends the process as it returns.
    raise(senal);
}

// A slot free for this process: a free one, or one a parent process took before the fork
// that made this one, which is the parent's to remove and not this one's.
static int toma_ranura()
{
    pid_t este = getpid();
    for (int k = 0; k < RANURAS_TEMPORALES; k++) {
        ranura_temporal &r = registro.ranuras[k];
        long long visto = r.estado.load();
        bool libre = visto == RANURA_LIBRE || visto / 4 != este;
        if (libre && r.estado.compare_exchange_strong(visto, estado_de(este, RANURA_LLENANDOSE)))
            return k;
    }
    return -1;
}

constexpr int INTENTOS_TEMPORAL = 100;
constexpr size_t LARGO_AZAR = 6;
constexpr char LETRAS_AZAR[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// mkstemp in a directory open by descriptor, which the C library has no call for: a name
// that is never looked up by a path as long as the directory's own.
static int crea_al_azar(int directorio, std::string *nombre)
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
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    errno = EEXIST;
    return -1;
}

int crea_temporal(int directorio, std::string *nombre, int *ranura)
{
    sigset_t senales = conjunto_de_senales(), antes;
    pthread_sigmask(SIG_BLOCK, &senales, &antes);
    // A slot taken while borra_temporales looks at the slots could be filled after it has
    // passed it, and keep a name that nobody removes: it is given back until that ends (in
    // a handler, the end of the process). Taking the slot before reading the count, as
    // borra_temporales counts itself before reading the slots, leaves no order in which
    // both miss the other.
    for (;;) {
        *ranura = toma_ranura();
        if (registro.borrando.load() == 0)
            break;
        olvida_temporal(*ranura);
        while (registro.borrando.load() != 0)
            sched_yield();
    }
    int descriptor = crea_al_azar(directorio, nombre);
    int error = errno;
    if (*ranura >= 0) {
        ranura_temporal &r = registro.ranuras[*ranura];
        if (descriptor >= 0 && nombre->size() < sizeof r.nombre) {
            r.directorio = directorio;
            memcpy(r.nombre, nombre->c_str(), nombre->size() + 1);
            r.estado.store(estado_de(getpid(), RANURA_LISTA));
        } else {
            olvida_temporal(*ranura);
            *ranura = -1;
        }
    }
    pthread_sigmask(SIG_SETMASK, &antes, nullptr);
    errno = error;
    return descriptor;
}

void olvida_temporal(int ranura)
{
    if (ranura >= 0)
        registro.ranuras[ranura].estado.store(RANURA_LIBRE);
}
