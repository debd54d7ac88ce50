#include "fichero.h"

#include "espera.h"
#include "temporales.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

constexpr mode_t PERMISOS_NUEVO_FICHERO = 0666;
// Setuid, setgid and the sticky bit are not kept: a picture is no program.
constexpr mode_t PERMISOS_CONSERVADOS = 0777;
constexpr mode_t BITS_ESPECIALES = 07000;
constexpr const char *NOMBRE_TEMPORAL = ".codigo_barras.XXXXXX";
// The kernel's own limit of links followed in one name.
constexpr int MAX_ENLACES = 40;
constexpr int FLAGS_ESCRITURA = O_WRONLY | O_NOCTTY | O_CLOEXEC;
// Directories are only walked: opened without read permission, as a path's are.
constexpr int FLAGS_DIRECTORIO = O_PATH | O_DIRECTORY | O_CLOEXEC;

static std::string directorio_de(const std::string &ruta)
{
    size_t barra = ruta.rfind('/');
    if (barra == std::string::npos)
        return ".";
    return barra == 0 ? "/" : ruta.substr(0, barra);
}

static void cierra_si_abierto(int *descriptor)
{
    if (*descriptor >= 0)
        close(*descriptor);
    *descriptor = -1;
}

bool es_salida_estandar(const char *ruta)
{
    if (strcmp(ruta, RUTA_SALIDA_ESTANDAR) == 0)
        return true;
    struct stat salida, nombrado;
    return ruta[0] != '\0' && fstat(STDOUT_FILENO, &salida) == 0 && stat(ruta, &nombrado) == 0 &&
           salida.st_dev == nombrado.st_dev && salida.st_ino == nombrado.st_ino;
}

// The umask without setting it, which would change it for a moment for every thread.
static mode_t mascara_actual()
{
    FILE *estado = fopen("/proc/self/status", "re");
    if (estado != nullptr) {
        char linea[256];
        unsigned int mascara;
        while (fgets(linea, sizeof linea, estado) != nullptr) {
            if (sscanf(linea, "Umask: %o", &mascara) == 1) {
                fclose(estado);
                return static_cast<mode_t>(mascara);
            }
        }
        fclose(estado);
    }
    mode_t mascara = umask(0);
    umask(mascara);
    return mascara;
}

// A name that ends in '/' and is not there names a directory, which a picture cannot
// make: as for '>', EISDIR where its parent is.
static int falta_con_barra(const std::string &ruta)
{
    std::string sin_barra = ruta;
    while (sin_barra.size() > 1 && sin_barra.back() == '/')
        sin_barra.pop_back();
    struct stat padre;
    return stat(directorio_de(sin_barra).c_str(), &padre) == 0 ? EISDIR : ENOENT;
}

// Adds the parts of ruta to the parts still to walk, a stack with the next part last; an
// absolute ruta starts again from the root. A name that ends in '/' must be a directory.
static int anade_partes(const std::string &ruta, int *directorio,
                        std::vector<std::string> *pendientes)
{
    if (ruta[0] == '/') {
        int raiz = open("/", FLAGS_DIRECTORIO);
        if (raiz < 0)
            return errno;
        cierra_si_abierto(directorio);
        *directorio = raiz;
    }
    size_t fin = ruta.size();
    if (ruta.back() == '/')
        pendientes->push_back(".");
    while (fin > 0) {
        size_t barra = ruta.rfind('/', fin - 1);
        size_t inicio = barra == std::string::npos ? 0 : barra + 1;
        if (fin > inicio)
            pendientes->push_back(ruta.substr(inicio, fin - inicio));
        fin = barra == std::string::npos ? 0 : barra;
    }
    return 0;
}

// The kernel's rule for a sticky directory that everyone may write: only what belongs to
// the user or to the directory's owner is followed or written there.
static bool ajeno_en_compartido(int directorio, const struct stat &st)
{
    struct stat dir;
    if (fstat(directorio, &dir) != 0 || (dir.st_mode & S_ISVTX) == 0 ||
        (dir.st_mode & S_IWOTH) == 0)
        return false;
    return st.st_uid != geteuid() && st.st_uid != dir.st_uid;
}

static int lee_enlace(int directorio, const std::string &nombre, std::string *objetivo)
{
    char texto[PATH_MAX];
    ssize_t largo = readlinkat(directorio, nombre.c_str(), texto, sizeof texto);
    if (largo < 0)
        return errno;
    if (static_cast<size_t>(largo) == sizeof texto)
        return ENAMETOOLONG;
    if (largo == 0)
        return ENOENT;
    objetivo->assign(texto, static_cast<size_t>(largo));
    return 0;
}

// Where a name leads: the directory that holds its last part, open, and that part's name
// there, there or not. The name is walked one part at a time, as the kernel walks it, but
// each symbolic link, in the middle or at the end, is followed here, under the rule of
// shared directories whatever the machine's setting.
struct lugar {
    int directorio;
    std::string nombre;
    bool existe;
    struct stat st;
};

static int busca_lugar(const std::string &ruta, lugar *l)
{
    std::vector<std::string> pendientes;
    l->directorio = open(".", FLAGS_DIRECTORIO);
    int fallo = l->directorio < 0 ? errno : anade_partes(ruta, &l->directorio, &pendientes);
    int enlaces = 0;
    while (fallo == 0 && !pendientes.empty()) {
        l->nombre = pendientes.back();
        pendientes.pop_back();
        bool ultima = pendientes.empty();
        l->existe = fstatat(l->directorio, l->nombre.c_str(), &l->st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!l->existe && (errno != ENOENT || !ultima)) {
            fallo = errno;
        } else if (!l->existe || (ultima && !S_ISLNK(l->st.st_mode))) {
            return 0;
        } else if (S_ISLNK(l->st.st_mode)) {
            std::string objetivo;
            if (ajeno_en_compartido(l->directorio, l->st))
                fallo = FALLO_ENLACE_AJENO;
            else if (++enlaces > MAX_ENLACES)
                fallo = ELOOP;
            else if ((fallo = lee_enlace(l->directorio, l->nombre, &objetivo)) == 0)
                fallo = anade_partes(objetivo, &l->directorio, &pendientes);
        } else if (!S_ISDIR(l->st.st_mode)) {
            fallo = ENOTDIR;
        } else {
            int siguiente = openat(l->directorio, l->nombre.c_str(), FLAGS_DIRECTORIO | O_NOFOLLOW);
            fallo = siguiente < 0 ? errno : 0;
            cierra_si_abierto(&l->directorio);
            l->directorio = siguiente;
        }
    }
    // An empty name, or one that is nothing but '/'.
    if (fallo == 0)
        fallo = EISDIR;
    cierra_si_abierto(&l->directorio);
    return fallo;
}

// As root the old owner and group; as a user, the old group when the user is in it.
static void conserva_dueno(int descriptor, const struct stat &viejo)
{
    if (fchown(descriptor, viejo.st_uid, viejo.st_gid) == 0)
        return;
    int ignorado = fchown(descriptor, static_cast<uid_t>(-1), viejo.st_gid);
    (void)ignorado;
}

static void descarta_temporal(destino *d)
{
    cierra_si_abierto(&d->descriptor);
    unlinkat(d->directorio, d->temporal.c_str(), 0);
    olvida_temporal(d->ranura);
    d->ranura = -1;
    d->temporal.clear();
}

// The temporary could not keep what the old file has: written in place instead.
constexpr int FALLO_PERDERIA_ATRIBUTOS = -1;

static int abre_temporal(destino *d, const struct stat *viejo)
{
    d->temporal = NOMBRE_TEMPORAL;
    d->descriptor = crea_temporal(d->directorio, &d->temporal, &d->ranura);
    if (d->descriptor < 0) {
        d->temporal.clear();
        return errno;
    }
    d->via = VIA_TEMPORAL;
    if (viejo != nullptr)
        conserva_dueno(d->descriptor, *viejo);
    if (fchmod(d->descriptor, d->permisos) != 0) {
        int fallo = errno;
        descarta_temporal(d);
        return fallo;
    }
    if (viejo != nullptr &&
        (d->copia == nullptr || !d->copia(d->viejo, d->descriptor, d->final.c_str()))) {
        descarta_temporal(d);
        return FALLO_PERDERIA_ATRIBUTOS;
    }
    return 0;
}

static int abre_en_sitio(destino *d)
{
    d->descriptor = d->viejo;
    d->viejo = -1;
    d->via = VIA_EN_SITIO;
    return 0;
}

// A regular file, old (l->existe) or new, in l->directorio, which d takes.
static int abre_fichero(destino *d, lugar *l)
{
    d->directorio = l->directorio;
    l->directorio = -1;
    d->final = l->nombre;
    if (!l->existe) {
        d->permisos = PERMISOS_NUEVO_FICHERO & ~mascara_actual();
        return abre_temporal(d, nullptr);
    }
    // As '>' opens it: a file the user may not write is not replaced either.
    d->viejo = openat(d->directorio, d->final.c_str(), FLAGS_ESCRITURA | O_NOFOLLOW);
    if (d->viejo < 0)
        return errno;
    d->permisos = l->st.st_mode & PERMISOS_CONSERVADOS;
    if (l->st.st_nlink > 1)
        return abre_en_sitio(d);
    int fallo = abre_temporal(d, &l->st);
    // No temporary can be made beside the file, or it would not keep all the old one has.
    if (fallo == EACCES || fallo == EPERM || fallo == FALLO_PERDERIA_ATRIBUTOS)
        return abre_en_sitio(d);
    return fallo;
}

// What is not a regular file, reached through links: written through, as '>' would.
static int abre_directo(destino *d, const lugar &l)
{
    if (S_ISFIFO(l.st.st_mode) && ajeno_en_compartido(l.directorio, l.st))
        return FALLO_FIFO_AJENA;
    d->via = VIA_DIRECTA;
    d->descriptor = openat(l.directorio, l.nombre.c_str(), FLAGS_ESCRITURA | O_NOFOLLOW);
    return d->descriptor < 0 ? errno : 0;
}

static int abre_lugar(destino *d, lugar *l)
{
    if (l->existe && S_ISDIR(l->st.st_mode))
        return EISDIR;
    if (l->existe && !S_ISREG(l->st.st_mode))
        return abre_directo(d, *l);
    if (l->existe && ajeno_en_compartido(l->directorio, l->st))
        return FALLO_FICHERO_AJENO;
    // A name under /proc/self/fd of a pipe or a socket leads to no name that a link
    // holds: the kernel opens it.
    struct stat st;
    if (!l->existe && stat(d->ruta.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode)) {
            d->via = VIA_DIRECTA;
            d->descriptor = open(d->ruta.c_str(), FLAGS_ESCRITURA);
            return d->descriptor < 0 ? errno : 0;
        }
    }
    return abre_fichero(d, l);
}

static void prepara_destino(const char *ruta, destino *d, copia_atributos copia)
{
    d->copia = copia;
    d->directorio_aparte = false;
    d->descriptor = -1;
    d->temporal.clear();
    d->ranura = -1;
    d->ruta = ruta;
    d->directorio = -1;
    d->final.clear();
    d->viejo = -1;
    d->permisos = 0;
    d->en_memoria.clear();
    d->error = 0;
    d->salida_estandar = false;
}

int abre_salida_estandar(destino *d)
{
    prepara_destino(RUTA_SALIDA_ESTANDAR, d, nullptr);
    d->salida_estandar = true;
    d->via = VIA_SALIDA_ESTANDAR;
    d->descriptor = STDOUT_FILENO;
    errno = 0;
    if (fflush(stdout) != 0 || ferror(stdout))
        return errno != 0 ? errno : EIO;
    return 0;
}

int abre_destino(const char *ruta, destino *d, copia_atributos copia)
{
    prepara_destino(ruta, d, copia);
    if (ruta[0] == '\0')
        return ENOENT;
    if (d->ruta.back() == '/') {
        struct stat st;
        if (stat(ruta, &st) == 0)
            return S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR;
        return errno == ENOENT ? falta_con_barra(d->ruta) : errno;
    }
    lugar l;
    int fallo = busca_lugar(d->ruta, &l);
    if (fallo != 0)
        return fallo;
    fallo = abre_lugar(d, &l);
    cierra_si_abierto(&l.directorio);
    if (fallo != 0) {
        cierra_si_abierto(&d->viejo);
        cierra_si_abierto(&d->directorio);
        d->descriptor = -1;
    }
    return fallo;
}

// A regular file, old or to be made, as the device and inode of the file or of its
// directory with its name there.
struct identidad {
    dev_t dispositivo;
    ino_t inodo;
    std::string nombre;
};

static bool identifica(const char *ruta, identidad *id)
{
    lugar l;
    struct stat st;
    if (ruta[0] == '\0' || ruta[strlen(ruta) - 1] == '/' || es_salida_estandar(ruta) ||
        busca_lugar(ruta, &l) != 0)
        return false;
    bool regular =
        l.existe ? S_ISREG(l.st.st_mode) : stat(ruta, &st) != 0 && fstat(l.directorio, &l.st) == 0;
    id->dispositivo = l.st.st_dev;
    id->inodo = l.st.st_ino;
    id->nombre = l.existe ? std::string() : l.nombre;
    close(l.directorio);
    return regular;
}

bool mismo_fichero(const char *una, const char *otra)
{
    identidad a, b;
    return identifica(una, &a) && identifica(otra, &b) && a.dispositivo == b.dispositivo &&
           a.inodo == b.inodo && a.nombre == b.nombre;
}

int escribe_destino(destino *d, const void *datos, size_t largo)
{
    if (d->error != 0)
        return d->error;
    const char *bytes = static_cast<const char *>(datos);
    if (datos == nullptr && largo > 0) {
        d->error = EINVAL;
    } else if (d->via == VIA_EN_SITIO) {
        // Held whole until the end: memory that runs out fails the file like a write.
        try {
            d->en_memoria.append(bytes, largo);
        } catch (const std::bad_alloc &) {
            d->error = ENOMEM;
        } catch (const std::length_error &) {
            d->error = EFBIG;
        }
    } else {
        d->error = escribe_todo(d->descriptor, bytes, largo);
    }
    return d->error;
}

int escribe_en_destino(void *destino_abierto, const unsigned char *datos, size_t largo)
{
    return escribe_destino(static_cast<destino *>(destino_abierto), datos, largo);
}

// The old content goes only now, with the whole picture at hand.
static int escribe_encima(int descriptor, const std::string &bytes, mode_t permisos)
{
    if (ftruncate(descriptor, 0) != 0)
        return errno;
    int fallo = escribe_todo(descriptor, bytes.data(), bytes.size());
    if (fallo == 0 && fsync(descriptor) != 0)
        fallo = errno;
    // Where the user may not change the mode, the kernel has already dropped setuid, and
    // setgid wherever it would let a program run with the group.
    struct stat st;
    if (fallo == 0 && fstat(descriptor, &st) == 0 && (st.st_mode & BITS_ESPECIALES) != 0) {
        int ignorado = fchmod(descriptor, permisos);
        (void)ignorado;
    }
    return fallo;
}

static int lee_todo(int directorio, const char *nombre, std::string *bytes)
{
    int descriptor = openat(directorio, nombre, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    char bloque[1 << 16];
    ssize_t n;
    while ((n = read(descriptor, bloque, sizeof bloque)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int fallo = errno;
            close(descriptor);
            return fallo;
        }
        bytes->append(bloque, static_cast<size_t>(n));
    }
    close(descriptor);
    return 0;
}

// The complete temporary could not be renamed over a file that can be written: a file
// mounted on, or another user's in a sticky directory. It is copied over instead.
static int copia_encima(destino *d, int error_renombrando)
{
    if (d->viejo < 0 ||
        (error_renombrando != EPERM && error_renombrando != EBUSY && error_renombrando != EXDEV))
        return error_renombrando;
    std::string bytes;
    if (lee_todo(d->directorio, d->temporal.c_str(), &bytes) != 0)
        return error_renombrando;
    return escribe_encima(d->viejo, bytes, d->permisos);
}

// The rename is on the disk only once the directory is; a failure here leaves the new
// picture in place, so it is not reported.
static void sincroniza_directorio(int directorio)
{
    int descriptor = openat(directorio, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

static int cierra_temporal(destino *d, bool completo)
{
    int fallo = completo ? d->error : 0;
    if (completo && fallo == 0 && fsync(d->descriptor) != 0)
        fallo = errno;
    if (close(d->descriptor) != 0 && completo && fallo == 0)
        fallo = errno;
    d->descriptor = -1;
    bool renombrado = false;
    if (completo && fallo == 0) {
        renombrado =
            renameat(d->directorio, d->temporal.c_str(), d->directorio, d->final.c_str()) == 0;
        if (!renombrado)
            fallo = copia_encima(d, errno);
    }
    if (!renombrado)
        unlinkat(d->directorio, d->temporal.c_str(), 0);
    olvida_temporal(d->ranura);
    d->ranura = -1;
    if (renombrado && !d->directorio_aparte)
        sincroniza_directorio(d->directorio);
    return fallo;
}

void adelanta_destino(destino *d)
{
    if (d->via == VIA_TEMPORAL && d->error == 0)
        sync_file_range(d->descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int sincroniza_destino(destino *d)
{
    if (d->via != VIA_TEMPORAL || d->error != 0)
        return d->error;
    return fsync(d->descriptor) == 0 ? 0 : errno;
}

int directorio_de_destino(const destino *d)
{
    return d->via == VIA_TEMPORAL ? d->directorio : -1;
}

void sincroniza_directorio_abierto(int directorio)
{
    sincroniza_directorio(directorio);
}

int cierra_destino(destino *d, bool completo)
{
    int fallo = completo ? d->error : 0;
    switch (d->via) {
    case VIA_SALIDA_ESTANDAR:
        return fallo;
    case VIA_TEMPORAL:
        fallo = cierra_temporal(d, completo);
        break;
    case VIA_EN_SITIO:
        if (completo && fallo == 0)
            fallo = escribe_encima(d->descriptor, d->en_memoria, d->permisos);
        d->en_memoria.clear();
        break;
    case VIA_DIRECTA:
        break;
    }
    if (d->descriptor >= 0 && close(d->descriptor) != 0 && completo && fallo == 0)
        fallo = errno;
    d->descriptor = -1;
    if (d->viejo >= 0 && close(d->viejo) != 0 && completo && fallo == 0)
        fallo = errno;
    d->viejo = -1;
    cierra_si_abierto(&d->directorio);
    return fallo;
}
