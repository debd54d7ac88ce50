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
//   form .codigo_barras.XXXXXX, and renamed over the name once complete, so the name is
//   either the whole new picture or what it was before. The new file keeps the old one's
//   owner and group wherever the program may set them (as root always; as a user, the
//   group when the user is in it), its permission bits without setuid, setgid and the
//   sticky bit, which mean nothing on a picture, its ACL and its extended attributes
//   (not file capabilities); a new file gets 0666 less the umask, and the directory's
//   default ACL.
// - An old file with other hard links is written in place, so that every name keeps
//   naming the one file, as '>' would; so is an old file where the rename cannot work (no
//   temporary can be made in its directory, or it cannot be renamed over: another user's
//   file in a sticky directory, a file mounted on) or would lose something (its ACL or an extended
//   attribute cannot be set on the temporary). In place, the picture is held in memory until
//   complete and the old content replaced only then: a failure while drawing leaves the file whole,
//   a failure while writing it over does not.
// - Symbolic links are followed: the final target is what is written, or made for a
//   dangling link, and the links stay as they are. A directory is EISDIR.
// - In a sticky directory that everyone may write, such as /tmp, a symbolic link (in the
//   middle of the name or at its end) is followed, and a FIFO or an old regular file
//   written, only when its owner is the user or the directory's owner: the kernel's
//   protections of such directories, applied whatever the machine's setting for them
//   (FALLO_ENLACE_AJENO and the others below).
// - The name is walked one part at a time, each link followed by hand, and the file's
//   directory is held open: everything after is done in it by short names, so that a name
//   as long as the system takes works, and the directory checked is the one written.
//
// While a temporary name exists, it is kept where a signal handler removes it
// (temporales.h).
#pragma once

#include "fallos.h"

#include <cstddef>
#include <string>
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

// Copies the old file's ACL and extended attributes, from the descriptor viejo to nuevo;
// nombre is the file's, for messages. False when any could not be set on nuevo. The caller
// gives it, from code it may load only when needed.
using copia_atributos = bool (*)(int viejo, int nuevo, const char *nombre);

struct destino {
    // Without it an old file is written in place, which keeps everything.
    copia_atributos copia;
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
    // The old regular file, open for writing while it is replaced, or -1.
    int viejo;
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

// Opens the destination of ruta. Returns 0, or the errno value of what failed.
int abre_destino(const char *ruta, destino *d, copia_atributos copia);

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
