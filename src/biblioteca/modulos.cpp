#include "modulos.h"

#ifndef MODULOS_DESDE_BIBLIOTECA
#error "MODULOS_DESDE_BIBLIOTECA must be defined by the build"
#endif

#include "carga.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

// The directory this library was loaded from, as the dynamic loader knows it.
static std::string directorio_de_la_biblioteca()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&directorio_de_la_biblioteca), &info) == 0 ||
        info.dli_fname == nullptr)
        return std::string();
    std::string ruta = info.dli_fname;
    size_t barra = ruta.rfind('/');
    return barra == std::string::npos ? std::string(".") : ruta.substr(0, barra);
}

// Once per process, from whichever thread asks first.
struct modulo_perezoso {
    std::once_flag una_vez;
    const void *tabla;
};

// The installed place (MODULOS_DESDE_BIBLIOTECA, relative to the library) or, in a build
// tree, beside the library.
static const void *tabla_de(modulo_perezoso *m, const char *nombre, const char *simbolo)
{
    std::call_once(m->una_vez, [m, nombre, simbolo] {
        std::string directorio = directorio_de_la_biblioteca();
        std::string fallo;
        m->tabla = directorio.empty() ? nullptr
                                      : simbolo_de_modulo(directorio, MODULOS_DESDE_BIBLIOTECA,
                                                          nombre, simbolo, &fallo);
    });
    return m->tabla;
}

const tabla_imagen *modulo_imagen()
{
    static modulo_perezoso imagen;
    return static_cast<const tabla_imagen *>(tabla_de(&imagen, MODULO_IMAGEN, NOMBRE_TABLA_IMAGEN));
}

const tabla_lectura *modulo_lectura()
{
    static modulo_perezoso lectura;
    return static_cast<const tabla_lectura *>(
        tabla_de(&lectura, MODULO_LECTURA, NOMBRE_TABLA_LECTURA));
}
