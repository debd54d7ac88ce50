// --leer: the codes in picture files, with the command line's messages.
#include "estados.h"
#include "lectura.h"
#include "mensajes.h"
#include "modulos.h"
#include "ordenes.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Turns picture files into printed digits or a message saying why there are none. Each path goes
// through codigos_de_fichero, which loads the picture, searches it and leaves either codes or a
// reason. lee_codigo_de_imagen does this once and fills the caller's buffers, while lee_imagenes
// shares the paths among threads and prints from the calling thread alone. The workers and that
// thread share the answers and the next index under one mutex. The two exported functions at the
// end only forward to these.
static std::string nombre_de(const char *ruta)
{
    return strcmp(ruta, "-") == 0 ? "la entrada estandar" : visible(ruta);
}

static const char *razon_lectura(int numero)
{
    if (numero == ENOENT)
        return "no existe";
    // EFBIG is how carga_fichero reports a PNM past MAX_BYTES_FICHERO, the reader's own limit. The
    // text spells the limit out, so it has to change along with that constant.
    if (numero == EFBIG)
        return "pasa de 1 GiB";
    return razon(numero);
}

// The attribute has the compiler check the arguments from the second on against the format. GCC
// takes it on a declaration but not after the declarator of a definition, hence the separate
// prototype.
static std::string con_formato(const char *formato, ...) __attribute__((format(printf, 1, 2)));

static std::string con_formato(const char *formato, ...)
{
    char texto[512];
    va_list argumentos;
    va_start(argumentos, formato);
    // vsnprintf stops at the buffer's size, so a message with a very long path is cut to 511
    // characters and still ends in a null.
    vsnprintf(texto, sizeof texto, formato, argumentos);
    va_end(argumentos);
    return texto;
}

static std::string motivo_carga(resultado_carga resultado, const char *nombre)
{
    switch (resultado) {
    case CARGA_NO_ES_IMAGEN:
        return con_formato("%s no es una imagen PNG, JPEG ni PNM", nombre);
    case CARGA_CORTADA:
        return con_formato("la imagen %s esta cortada: faltan datos al final", nombre);
    case CARGA_DEMASIADO_GRANDE:
        // The division drops the fraction: a limit of 64500000 pixels would print as 64.
        return con_formato("la imagen %s es demasiado grande: el maximo son %ld megapixeles",
                           nombre, MAX_PIXELES / 1000000);
    case CARGA_LADO_EXCESIVO:
        return con_formato("la imagen PNG %s es demasiado grande: como mucho se leen %ld "
                           "pixeles por lado",
                           nombre, LADO_MAXIMO_PNG);
    default:
        return con_formato("la imagen %s esta danada", nombre);
    }
}

// The codes of one file: the first found, or every one with todos. Empty, with the reason
// in *motivo, when the file cannot be read or holds none.
static void codigos_de_fichero(const char *ruta, bool todos, std::vector<codigo_leido> *codigos,
                               std::string *motivo)
{
    // An empty list is how the callers recognise failure, so codes left from an earlier call must
    // go first.
    codigos->clear();
    std::string nombre = nombre_de(ruta);
    imagen_gris imagen;
    resultado_carga resultado = CARGA_BIEN;
    int fallo = carga_fichero(ruta, MAX_PIXELES, &imagen, &resultado);
    if (fallo != 0) {
        *motivo = con_formato("no se puede leer %s: %s", nombre.c_str(), razon_lectura(fallo));
        return;
    }
    // The loader's result counts only once fallo is 0: an unreadable file is told by its errno
    // value, a readable one that does not decode by this result.
    if (resultado != CARGA_BIEN) {
        *motivo = motivo_carga(resultado, nombre.c_str());
        return;
    }
    if (todos) {
        std::vector<codigo_en_imagen> hallados;
        lee_codigos(imagen, &hallados);
        for (const codigo_en_imagen &c : hallados)
            codigos->push_back(c.leido);
    } else {
        codigo_leido leido;
        if (lee_codigo(imagen, &leido))
            codigos->push_back(leido);
    }
    if (codigos->empty())
        *motivo = con_formato("no se encuentra ningun codigo de barras en %s", nombre.c_str());
}

// Every digit one space apart, the check digit last.
static std::string digitos(const codigo_leido &leido)
{
    std::string texto;
    for (int k = 0; k < leido.cuantas; k++) {
        if (k > 0)
            texto += ' ';
        // Adding to '0' gives the right character only for values 0 to 9, so a group holding
        // NINGUNA_CIFRA must not get this far.
        texto += static_cast<char>('0' + leido.cifras[k]);
    }
    return texto;
}

int lee_codigo_de_imagen(const char *ruta, char *cifras, char *linea)
{
    std::vector<codigo_leido> codigos;
    std::string motivo;
    codigos_de_fichero(ruta, false, &codigos, &motivo);
    if (codigos.empty())
        return informa(SALIDA_FALLO, "%s", motivo.c_str());
    const codigo_leido &leido = codigos[0];
    // The loop stops one short, leaving the check digit out of cifras, while linea carries it.
    // Read as 1 2 3 6, the code gives "123" in cifras and "1 2 3 6" with a newline in linea.
    for (int k = 0; k + 1 < leido.cuantas; k++)
        cifras[k] = static_cast<char>('0' + leido.cifras[k]);
    cifras[leido.cuantas - 1] = '\0';
    // n digits take n characters, n - 1 spaces, a newline and the final null, 2n + 1 in all. The
    // caller's linea must have room for that with n at MAX_GRUPOS.
    snprintf(linea, 2 * MAX_GRUPOS + 1, "%s\n", digitos(leido).c_str());
    return SALIDA_BIEN;
}

// Several files, or every code: the files are read on every core, each worker one picture
// at a time, and the answers go out in the order given as soon as each is ready.
struct respuesta {
    bool lista = false;
    std::vector<codigo_leido> codigos;
    std::string motivo;
};

int lee_imagenes(const char *const *rutas, int cuantas, bool todos)
{
    // Sized before any thread starts and never resized, so a slot's index stays good throughout.
    std::vector<respuesta> respuestas(static_cast<size_t>(cuantas));
    std::mutex cerrojo;
    std::condition_variable hecha;
    int siguiente = 0;
    auto trabaja = [&]() {
        for (;;) {
            int k;
            {
                std::lock_guard<std::mutex> guarda(cerrojo);
                // Taking the index and advancing it under one lock gives each file to exactly one
                // worker. A worker ends when none are left.
                if (siguiente == cuantas)
                    return;
                k = siguiente++;
            }
            respuesta r;
            // Loading and searching run without the lock, otherwise the workers would take turns
            // instead of running side by side.
            codigos_de_fichero(rutas[k], todos, &r.codigos, &r.motivo);
            r.lista = true;
            std::lock_guard<std::mutex> guarda(cerrojo);
            // The answer and its lista flag arrive together under the lock, so the printing thread
            // cannot see a flag without its codes.
            respuestas[static_cast<size_t>(k)] = std::move(r);
            hecha.notify_all();
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; at least one worker is needed
    // or the wait below would never end.
    unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> trabajadores;
    // No more threads than files: 8 cores and 3 files start 3 workers.
    for (unsigned t = 0; t < nucleos && static_cast<int>(t) < cuantas; t++)
        trabajadores.emplace_back(trabaja);
    int estado = SALIDA_BIEN;
    bool varias = cuantas > 1;
    for (int k = 0; k < cuantas; k++) {
        respuesta r;
        {
            std::unique_lock<std::mutex> guarda(cerrojo);
            // A wake-up may be for another file, so the condition looks at slot k alone. If file 2
            // finishes before file 1, it stays in its slot until file 1 is printed.
            hecha.wait(guarda, [&]() { return respuestas[static_cast<size_t>(k)].lista; });
            r = std::move(respuestas[static_cast<size_t>(k)]);
        }
        if (r.codigos.empty()) {
            // One file without a code makes the whole run return SALIDA_FALLO, yet the remaining
            // files are still read and printed.
            estado = SALIDA_FALLO;
            if (varias) {
                // With several files, one that failed still gets a line, its path and an empty
                // field, flushed before the message is issued.
                printf("%s\t\n", rutas[k]);
                fflush(stdout);
                informa(SALIDA_FALLO, "fichero %d: %s", k + 1, r.motivo.c_str());
            } else {
                informa(SALIDA_FALLO, "%s", r.motivo.c_str());
            }
            continue;
        }
        for (const codigo_leido &leido : r.codigos) {
            if (varias)
                printf("%s\t", rutas[k]);
            printf("%s\n", digitos(leido).c_str());
        }
        fflush(stdout);
    }
    // Every thread must be joined before the vector is destroyed, since destroying a joinable
    // std::thread ends the program. The workers also use this function's locals by reference.
    for (std::thread &t : trabajadores)
        t.join();
    return estado;
}

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name in a shared object.
extern "C" __attribute__((visibility("default"))) int
lee_codigo_del_modulo(const char *ruta, char *cifras, char *linea)
{
    return lee_codigo_de_imagen(ruta, cifras, linea);
}

extern "C" __attribute__((visibility("default"))) int
lee_imagenes_del_modulo(const char *const *rutas, int cuantas, bool todos)
{
    return lee_imagenes(rutas, cuantas, todos);
}
