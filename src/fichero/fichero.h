// Where a picture's bytes go, reached as a careful tool reaches it. The writers of every
// format write through here. The program links it for its own files, and the library for
// cb_imagen_a_fichero; neither exports it.
//
// - A name that is not a regular file, a character or block device or a FIFO, is opened
//   and written through, as a shell's '>' would: nothing is made beside it and nothing
//   renamed. A FIFO's open waits for a reader. A socket cannot be opened (ENXIO).
// - An old regular file is replaced only if the user may write it, as for '>': it is
//   opened for writing first, and that open's error (EACCES, EROFS, ETXTBSY...) is the
//   failure. Root may write what root can write.
// - A regular file, old or new, is written beside its name under a temporary name of the
//   form .codigo_barras.XXXXXX, made anew (O_EXCL), and renamed over the name once
//   complete, so the name is either the whole new picture or what it was before. The new
//   file keeps the old one's owner and group, its permission bits without setuid, setgid
//   and the sticky bit, which mean nothing on a picture, its ACL and its extended
//   attributes (not file capabilities, atributos.h); a new file gets what '>' gives it:
//   0666 less the umask, or under the directory's default ACL, that ACL with 0666.
// - An old file is written in place, as '>' would, wherever a new file could not keep all
//   it has: where it has other hard links, so that every name keeps naming the one file;
//   where the rename cannot work (no temporary can be made in its directory, or it cannot
//   be renamed over: another user's file in a sticky directory, a file mounted on) or would
//   lose something (its ACL or an extended attribute cannot be set on the temporary); and
//   always for a user without CAP_SYS_ADMIN, who can neither see nor copy the trusted.*
//   attributes the file may carry, nor give another user's file its owner back. In place,
//   the picture is held in memory until complete and the old content replaced only then: a
//   failure while drawing leaves the file whole, a failure while writing it over does not.
// - Symbolic links are followed: the final target is what is written, or made for a
//   dangling link, and the links stay as they are. A directory is EISDIR.
// - In a sticky directory that everyone may write, such as /tmp, a symbolic link (in the
//   middle of the name or at its end) is followed, and a FIFO or an old regular file
//   written, only when its owner is the user or the directory's owner: the kernel's
//   protections of such directories, applied whatever the machine's setting for them
//   (FALLO_ENLACE_AJENO and the others below).
// - No name is looked up twice. The name is walked one part at a time, each part opened
//   without following it (O_PATH | O_NOFOLLOW) relative to the directory already checked
//   and checked as opened, each link read from the link opened and followed by hand; what
//   is written is the very file checked, opened again through its descriptor, and the
//   file's directory is held open: everything after is done in it by short names, so that
//   a name as long as the system takes works. A new file's rename never replaces a name
//   that appeared meanwhile, and an old file's only while its name still holds it: a name
//   that changes between the checks is FALLO_NOMBRE_CAMBIADO, never followed. Links of
//   /proc whose target is no name (a pipe's, a socket's) are followed by the kernel.
//
// While a temporary name exists, it is kept where a signal handler removes it
// (temporales.h).
#pragma once

#include "fallos.h"

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// The name that stands for standard output instead of a file.
constexpr const char *RUTA_SALIDA_ESTANDAR = "-";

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
    // Set by the caller after abre_destino: cierra_destino leaves the sync of the directory
    // after the rename to the caller, who may sync it once for many files.
    bool directorio_aparte;
    int descriptor;
    via_destino via;
    // The name written while the file is not complete, in directorio, renamed to final at
    // the end; empty when the bytes go straight to their place.
    std::string temporal;
    // The slot that keeps temporal for the signal handlers, or -1.
    int ranura;
    // The name as given; the directory of the regular file it names once links are
    // followed, open (or -1), and that file's name in it.
    std::string ruta;
    int directorio;
    std::string final;
    // The old regular file, open for writing while it is replaced, or -1; whether there
    // was one, and its status when it was checked, which its name must still hold when the
    // new one is renamed over it.
    int viejo;
    bool habia;
    struct stat visto;
    // The permission bits the picture file gets.
    mode_t permisos;
    std::string en_memoria;
    bool salida_estandar;
    // The errno value of the first write that failed; nothing is written after it.
    int error;
};

// For the program, which gives "-" and the names of its own standard output (the same
// file as descriptor 1, such as /dev/stdout or /proc/self/fd/1) to standard output:
// whether ruta is one, and standard output as a destination, what the program printed
// before it sent out first. For the library, they are names like any other.
bool es_salida_estandar(const char *ruta);
int abre_salida_estandar(destino *d);

// Whether two names, links followed, lead to one regular file, old or to be made: two
// pictures written there would leave only the last. Names that lead nowhere the file
// layer can write are not the same.
bool mismo_fichero(const char *una, const char *otra);

// Where a regular file's bytes go, to tell the files of one run apart: the device and inode
// of its directory and its name there, of the file the name holds now (ocupado), and of the
// file being written (the temporary that takes the name, or the old file in place).
struct sitio_destino {
    dev_t dispositivo_directorio;
    ino_t inodo_directorio;
    std::string nombre;
    bool ocupado;
    dev_t dispositivo_actual;
    ino_t inodo_actual;
    dev_t dispositivo_escrito;
    ino_t inodo_escrito;
};

// The sitio of an open regular file; false for standard output, a device or a FIFO.
bool sitio_de_destino(const destino *d, sitio_destino *s);

// Opens the destination of ruta. Returns 0, or the errno value of what failed.
int abre_destino(const char *ruta, destino *d);

// Writes all of datos, or keeps the cause of the failure in d->error and writes nothing
// more: cierra_destino then fails with it and leaves the old file. Returns d->error.
int escribe_destino(destino *d, const void *datos, size_t largo);
// The same as a writer of pictures (cb_escritor), whose cierre is the destino.
int escribe_en_destino(void *destino_abierto, const unsigned char *datos, size_t largo);

// For a caller that writes many files: starts the disk writing what a file written beside
// its name holds, without waiting; syncs it now, returning 0 or the errno value of what
// failed; the open directory such a file is renamed in (-1 for any other), until
// cierra_destino; and the sync of that directory, a failure of which is not reported, as
// the rename is done.
void adelanta_destino(destino *d);
int sincroniza_destino(destino *d);
int directorio_de_destino(const destino *d);
void sincroniza_directorio_abierto(int directorio);

// With completo, puts what was written in its place and returns 0 or the errno value of
// what failed (d->error first); without it, drops what was written. Either way d is done.
int cierra_destino(destino *d, bool completo);
