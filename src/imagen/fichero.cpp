#include "fichero.h"

#include "consola.h"
#include "imagen.h"
#include "temporales.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr mode_t PERMISOS_NUEVO_FICHERO = 0666;
// Setuid, setgid and the sticky bit are not kept: a picture is no program.
constexpr mode_t PERMISOS_CONSERVADOS = 0777;
constexpr mode_t BITS_ESPECIALES = 07000;
constexpr const char *NOMBRE_TEMPORAL = ".codigo_barras.XXXXXX";
// The kernel's own limit of links followed in one name.
constexpr int MAX_ENLACES = 40;
constexpr int FLAGS_ESCRITURA = O_WRONLY | O_NOCTTY | O_CLOEXEC;

static std::string directorio_de(const std::string &ruta)
{
    size_t barra = ruta.rfind('/');
    if (barra == std::string::npos)
        return ".";
    return barra == 0 ? "/" : ruta.substr(0, barra);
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

// The name that ruta reaches once every symbolic link at its end is followed, there or not.
static int sigue_enlaces(const std::string &ruta, std::string *final)
{
    std::string actual = ruta;
    char objetivo[PATH_MAX];
    for (int k = 0; k <= MAX_ENLACES; k++) {
        struct stat st;
        bool hay = lstat(actual.c_str(), &st) == 0;
        if (!hay && errno != ENOENT)
            return errno;
        if (!hay || !S_ISLNK(st.st_mode)) {
            *final = actual;
            return 0;
        }
        ssize_t largo = readlink(actual.c_str(), objetivo, sizeof objetivo);
        if (largo < 0)
            return errno;
        if (static_cast<size_t>(largo) == sizeof objetivo)
            return ENAMETOOLONG;
        std::string siguiente(objetivo, static_cast<size_t>(largo));
        actual = siguiente[0] == '/' ? siguiente : directorio_de(actual) + "/" + siguiente;
    }
    return ELOOP;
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
    close(d->descriptor);
    unlink(d->temporal.c_str());
    olvida_temporal(d->ranura);
    d->ranura = -1;
}

static int abre_temporal(destino *d, const struct stat *viejo)
{
    d->temporal = directorio_de(d->final) + "/" + NOMBRE_TEMPORAL;
    d->descriptor = crea_temporal(&d->temporal, &d->ranura);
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
    return 0;
}

static int abre_en_sitio(destino *d)
{
    d->descriptor = open(d->final.c_str(), FLAGS_ESCRITURA);
    if (d->descriptor < 0)
        return errno;
    d->via = VIA_EN_SITIO;
    return 0;
}

static int abre_fichero(destino *d)
{
    struct stat viejo;
    bool existe = lstat(d->final.c_str(), &viejo) == 0;
    if (existe && S_ISDIR(viejo.st_mode))
        return EISDIR;
    existe = existe && S_ISREG(viejo.st_mode);
    d->permisos =
        existe ? viejo.st_mode & PERMISOS_CONSERVADOS : PERMISOS_NUEVO_FICHERO & ~mascara_actual();
    if (existe && viejo.st_nlink > 1)
        return abre_en_sitio(d);
    int fallo = abre_temporal(d, existe ? &viejo : nullptr);
    // No temporary can be made beside the file, and the file itself may be writable.
    if ((fallo == EACCES || fallo == EPERM) && existe && abre_en_sitio(d) == 0)
        return 0;
    return fallo;
}

int abre_destino(const char *ruta, destino *d)
{
    d->descriptor = -1;
    d->temporal.clear();
    d->ranura = -1;
    d->ruta = ruta;
    d->final.clear();
    d->permisos = 0;
    d->en_memoria.clear();
    d->error = 0;
    d->directorio_aparte = false;
    d->salida_estandar = es_salida_estandar(ruta);
    if (d->salida_estandar) {
        // What the command line printed before goes out first.
        d->via = VIA_SALIDA_ESTANDAR;
        d->descriptor = STDOUT_FILENO;
        return error_de_salida();
    }
    if (ruta[0] == '\0')
        return ENOENT;
    struct stat st;
    if (stat(ruta, &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode)) {
            d->via = VIA_DIRECTA;
            d->descriptor = open(ruta, FLAGS_ESCRITURA);
            return d->descriptor < 0 ? errno : 0;
        }
    } else if (errno != ENOENT) {
        return errno;
    } else if (d->ruta.back() == '/') {
        return falta_con_barra(d->ruta);
    }
    int fallo = sigue_enlaces(d->ruta, &d->final);
    return fallo != 0 ? fallo : abre_fichero(d);
}

int escribe_destino(destino *d, const void *datos, size_t largo)
{
    if (d->error != 0)
        return d->error;
    const char *bytes = static_cast<const char *>(datos);
    if (d->via == VIA_EN_SITIO)
        d->en_memoria.append(bytes, largo);
    else
        d->error = escribe_todo(d->descriptor, bytes, largo);
    return d->error;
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

static int lee_todo(const char *ruta, std::string *bytes)
{
    int descriptor = open(ruta, O_RDONLY | O_CLOEXEC);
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
    if (error_renombrando != EPERM && error_renombrando != EBUSY && error_renombrando != EXDEV)
        return error_renombrando;
    std::string bytes;
    if (lee_todo(d->temporal.c_str(), &bytes) != 0)
        return error_renombrando;
    int descriptor = open(d->final.c_str(), FLAGS_ESCRITURA);
    if (descriptor < 0)
        return error_renombrando;
    int fallo = escribe_encima(descriptor, bytes, d->permisos);
    if (close(descriptor) != 0 && fallo == 0)
        fallo = errno;
    return fallo;
}

// The rename is on the disk only once the directory is; a failure here leaves the new
// picture in place, so it is not reported.
static void sincroniza_directorio(const std::string &directorio)
{
    int descriptor = open(directorio.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    bool renombrado = false;
    if (completo && fallo == 0) {
        renombrado = rename(d->temporal.c_str(), d->final.c_str()) == 0;
        if (!renombrado)
            fallo = copia_encima(d, errno);
    }
    if (!renombrado)
        unlink(d->temporal.c_str());
    olvida_temporal(d->ranura);
    d->ranura = -1;
    if (renombrado && !d->directorio_aparte)
        sincroniza_directorio(directorio_de(d->final));
    return fallo;
}

void sincroniza_directorio_de(const std::string &ruta)
{
    sincroniza_directorio(directorio_de(ruta));
}

int cierra_destino(destino *d, bool completo)
{
    int fallo = completo ? d->error : 0;
    switch (d->via) {
    case VIA_SALIDA_ESTANDAR:
        return fallo;
    case VIA_TEMPORAL:
        return cierra_temporal(d, completo);
    case VIA_EN_SITIO:
        if (completo && fallo == 0)
            fallo = escribe_encima(d->descriptor, d->en_memoria, d->permisos);
        d->en_memoria.clear();
        break;
    case VIA_DIRECTA:
        break;
    }
    if (close(d->descriptor) != 0 && completo && fallo == 0)
        fallo = errno;
    return fallo;
}
