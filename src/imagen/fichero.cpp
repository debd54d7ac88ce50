#include "fichero.h"

#include "consola.h"
#include "imagen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr mode_t PERMISOS_NUEVO_FICHERO = 0666;
constexpr mode_t BITS_DE_PERMISOS = 07777;
constexpr const char *NOMBRE_TEMPORAL = ".codigo_barras.XXXXXX";

static std::string directorio_de(const std::string &ruta)
{
    size_t barra = ruta.rfind('/');
    if (barra == std::string::npos)
        return ".";
    return barra == 0 ? "/" : ruta.substr(0, barra);
}

// umask can only be read by setting it, which would race with files created on other
// threads of a batch: it is read once, the first time.
static mode_t lee_mascara()
{
    mode_t mascara = umask(0);
    umask(mascara);
    return mascara;
}

static mode_t mascara_del_proceso()
{
    static const mode_t mascara = lee_mascara();
    return mascara;
}

// A file that is replaced keeps its permissions; a new one gets those the umask allows.
static int pon_permisos(int descriptor, const char *ruta)
{
    struct stat anterior;
    mode_t permisos;
    if (stat(ruta, &anterior) == 0 && S_ISREG(anterior.st_mode)) {
        permisos = anterior.st_mode & BITS_DE_PERMISOS;
    } else {
        permisos = PERMISOS_NUEVO_FICHERO & ~mascara_del_proceso();
    }
    return fchmod(descriptor, permisos) == 0 ? 0 : errno;
}

// The rename is on the disk only once the directory is; a failure here leaves the new
// picture in place, so it is not reported.
static void sincroniza_directorio(const std::string &directorio)
{
    int descriptor = open(directorio.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

int abre_destino(const char *ruta, destino *d)
{
    d->ruta = ruta;
    d->error = 0;
    d->temporal.clear();
    d->salida_estandar = strcmp(ruta, RUTA_SALIDA_ESTANDAR) == 0;
    if (d->salida_estandar) {
        // What the command line printed before goes out first.
        d->descriptor = STDOUT_FILENO;
        return error_de_salida();
    }
    d->temporal = directorio_de(d->ruta) + "/" + NOMBRE_TEMPORAL;
    d->descriptor = mkstemp(&d->temporal[0]);
    if (d->descriptor < 0)
        return errno;
    int fallo = pon_permisos(d->descriptor, ruta);
    if (fallo != 0) {
        close(d->descriptor);
        unlink(d->temporal.c_str());
    }
    return fallo;
}

int escribe_destino(destino *d, const void *datos, size_t largo)
{
    const char *bytes = static_cast<const char *>(datos);
    while (d->error == 0 && largo > 0) {
        ssize_t n = write(d->descriptor, bytes, largo);
        if (n > 0) {
            bytes += n;
            largo -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && aun_no_esta_listo(errno) && espera_descriptor(d->descriptor, POLLOUT)) {
            continue;
        } else {
            d->error = n < 0 ? errno : EIO;
        }
    }
    return d->error;
}

int cierra_destino(destino *d, bool completo)
{
    if (d->salida_estandar)
        return completo ? d->error : 0;
    int fallo = completo ? d->error : 0;
    if (completo && fallo == 0 && fsync(d->descriptor) != 0)
        fallo = errno;
    if (close(d->descriptor) != 0 && completo && fallo == 0)
        fallo = errno;
    if (completo && fallo == 0 && rename(d->temporal.c_str(), d->ruta.c_str()) != 0)
        fallo = errno;
    if (!completo || fallo != 0) {
        unlink(d->temporal.c_str());
        return fallo;
    }
    sincroniza_directorio(directorio_de(d->ruta));
    return 0;
}
