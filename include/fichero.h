// Where a picture's bytes go, reached as a careful tool reaches it. The writers of every
// format write through here.
//
// - "-", or a name of the program's own standard output (the same file as descriptor 1,
//   such as /dev/stdout or /proc/self/fd/1), is standard output.
// - A name that is not a regular file, a character or block device or a FIFO, is opened
//   and written through, as a shell's '>' would: nothing is made beside it and nothing
//   renamed. A FIFO's open waits for a reader. A socket cannot be opened (ENXIO).
// - A regular file, old or new, is written beside its name under a temporary name of the
//   form .codigo_barras.XXXXXX, and renamed over the name once complete, so the name is
//   either the whole new picture or what it was before. The new file keeps the old one's
//   owner and group wherever the program may set them (as root always; as a user, the
//   group when the user is in it) and its permission bits without setuid, setgid and the
//   sticky bit, which mean nothing on a picture; a new file gets 0666 less the umask.
// - An old file with other hard links is written in place, so that every name keeps
//   naming the one file, as '>' would; so is an old file that can be written where the
//   rename cannot work (no temporary can be made in its directory, or it cannot be
//   renamed over: a sticky directory, a file mounted on). In place, the picture is held in
//   memory until complete and the old content replaced only then: a failure while drawing
//   leaves the file whole, a failure while writing it over does not.
// - Symbolic links are followed: the final target is what is written, or made for a
//   dangling link, and the links stay as they are. A directory is EISDIR.
//
// While a temporary name exists, a signal that ends the program removes it (temporales.h).
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

enum via_destino {
    VIA_SALIDA_ESTANDAR,
    // Written through to a device or a FIFO.
    VIA_DIRECTA,
    // Written to temporal, renamed to final.
    VIA_TEMPORAL,
    // Held in en_memoria, written over final by cierra_destino.
    VIA_EN_SITIO,
};

struct destino {
    int descriptor;
    via_destino via;
    // The name written while the file is not complete, renamed to final at the end; empty
    // when the bytes go straight to their place.
    std::string temporal;
    // The slot that keeps temporal for the signal handlers, or -1.
    int ranura;
    // The name as given, and the regular file it names once links are followed.
    std::string ruta;
    std::string final;
    // The permission bits the picture file gets.
    mode_t permisos;
    std::string en_memoria;
    bool salida_estandar;
    // The errno value of the first write that failed; nothing is written after it.
    int error;
    // Set by the caller after abre_destino: cierra_destino leaves the sync of the
    // directory after the rename to the caller, who may sync it once for many files
    // (sincroniza_directorio_de).
    bool directorio_aparte;
};

// Whether ruta is "-" or names the file that standard output is.
bool es_salida_estandar(const char *ruta);

// Opens the destination of ruta. Returns 0, or the errno value of what failed.
int abre_destino(const char *ruta, destino *d);

// Writes all of datos, or keeps the cause of the failure in d->error and writes nothing
// more. Returns d->error.
int escribe_destino(destino *d, const void *datos, size_t largo);

// Syncs the directory that holds ruta, so that a rename in it is on the disk; a failure
// changes nothing in place and is not reported.
void sincroniza_directorio_de(const std::string &ruta);

// With completo, puts what was written in its place and returns 0 or the errno value of
// what failed (d->error first); without it, drops what was written. Either way d is done.
int cierra_destino(destino *d, bool completo);
