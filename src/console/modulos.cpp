/*
 * Loads the window's module, calls its function and ends the process when that returns or cannot
 * be had. The module is looked for in two places reckoned from the executable's directory. The
 * reason for a failure comes back through fallo, and abre_ventana_del_modulo prints it.
 */
#include "modulos.h"

#ifndef DIRECTORIO_MODULOS
#error "DIRECTORIO_MODULOS must be defined by the build"
#endif

#include "codigo_barras.h"
#include "consola.h"
#include "estados.h"
#include "mensajes.h"

#include <cstdio>
#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <unistd.h>

using funcion_ventana = void (*)(int *, char **);
constexpr const char *NOMBRE_ABRE_VENTANA = "abre_ventana";

// The executable's own directory, as the kernel knows it.
static std::string directorio_del_programa()
{
    char ruta[PATH_MAX];
    ssize_t largo = readlink("/proc/self/exe", ruta, sizeof ruta - 1);
    if (largo <= 0)
        return std::string();
    // readlink writes no terminator, so the length it returned marks the end.
    std::string programa(ruta, static_cast<size_t>(largo));
    return programa.substr(0, programa.rfind('/'));
}

// The installed place first; a build tree keeps the module beside the executable.
static void *carga_modulo(const char *nombre, std::string *fallo)
{
    std::string directorio = directorio_del_programa();
    if (directorio.empty()) {
        *fallo = "no se encuentra el propio programa";
        return nullptr;
    }
    const std::string lugares[] = {directorio + "/" + DIRECTORIO_MODULOS + "/" + nombre,
                                   directorio + "/" + nombre};
    *fallo = std::string("no se encuentra ") + nombre;
    // A place without the file is passed over and leaves fallo as it is; a file that does not load
    // replaces fallo, and the next place is still tried. The caller thus sees the last load error,
    // or "no se encuentra" when neither file exists.
    for (const std::string &ruta : lugares) {
        if (access(ruta.c_str(), F_OK) != 0)
            continue;
        void *modulo = dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (modulo != nullptr)
            return modulo;
        const char *error = dlerror();
        *fallo = error != nullptr ? error : ruta;
    }
    return nullptr;
}

void *simbolo_del_modulo(const char *nombre, const char *simbolo, std::string *fallo)
{
    void *modulo = carga_modulo(nombre, fallo);
    if (modulo == nullptr)
        return nullptr;
    void *encontrado = dlsym(modulo, simbolo);
    if (encontrado == nullptr)
        *fallo = std::string("el modulo no tiene ") + simbolo;
    // The module stays open, because the pointer is valid only while it is loaded.
    return encontrado;
}

void abre_ventana_del_modulo(int *argc, char **argv)
{
    std::string fallo;
    void *simbolo = simbolo_del_modulo(MODULO_VENTANA, NOMBRE_ABRE_VENTANA, &fallo);
    if (simbolo == nullptr) {
        // An unfinished line is closed only when the error stream is a terminal, so a redirected
        // one receives just the message.
        if (salida_a_media_linea() && isatty(STDERR_FILENO))
            fputc('\n', stderr);
        fprintf(stderr, "%s: no se puede abrir la ventana: %s\n", PROGRAMA, fallo.c_str());
        fin_del_proceso(SALIDA_FALLO);
    }
    reinterpret_cast<funcion_ventana>(simbolo)(argc, argv);
    fin_del_proceso(SALIDA_BIEN);
}
