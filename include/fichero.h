// Where a picture's bytes go: a file, reached as a careful tool reaches it, or standard
// output. The writers of every format write through here.
#pragma once

#include <cstddef>
#include <string>

struct destino {
    int descriptor;
    // The name written while the file is not complete, renamed to ruta at the end; empty
    // when the bytes go straight to their place.
    std::string temporal;
    std::string ruta;
    bool salida_estandar;
    // The errno value of the first write that failed; nothing is written after it.
    int error;
};

// Opens the destination of ruta, or standard output for "-". Returns 0, or the errno
// value of what failed.
int abre_destino(const char *ruta, destino *d);

// Writes all of datos, or keeps the cause of the failure in d->error and writes nothing
// more. Returns d->error.
int escribe_destino(destino *d, const void *datos, size_t largo);

// With completo, puts what was written in its place and returns 0 or the errno value of
// what failed (d->error first); without it, drops what was written. Either way d is done.
int cierra_destino(destino *d, bool completo);
