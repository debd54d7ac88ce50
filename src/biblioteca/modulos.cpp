#include "modulos.h"

#ifndef MODULOS_DESDE_BIBLIOTECA
#error "MODULOS_DESDE_BIBLIOTECA must be defined by the build"
#endif

#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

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

// The installed place first (MODULOS_DESDE_BIBLIOTECA, relative to the library); a build
// tree keeps the modules beside the library. Never through the environment or the current
// directory.
static const void *carga(const char *nombre, const char *simbolo)
{
    std::string directorio = directorio_de_la_biblioteca();
    if (directorio.empty())
        return nullptr;
    const std::string lugares[] = {directorio + "/" + MODULOS_DESDE_BIBLIOTECA + "/" + nombre,
                                   directorio + "/" + nombre};
    for (const std::string &ruta : lugares) {
        if (access(ruta.c_str(), F_OK) != 0)
            continue;
        // Kept for the life of the process, as every user of its tables may still hold them.
        void *modulo = dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (modulo != nullptr)
            return dlsym(modulo, simbolo);
    }
    return nullptr;
}

// Once per process, from whichever thread asks first.
const tabla_imagen *modulo_imagen()
{
    static std::once_flag una_vez;
    static const tabla_imagen *tabla;
    std::call_once(una_vez, [] {
        tabla = static_cast<const tabla_imagen *>(carga(MODULO_IMAGEN, NOMBRE_TABLA_IMAGEN));
    });
    return tabla;
}

const tabla_lectura *modulo_lectura()
{
    static std::once_flag una_vez;
    static const tabla_lectura *tabla;
    std::call_once(una_vez, [] {
        tabla = static_cast<const tabla_lectura *>(carga(MODULO_LECTURA, NOMBRE_TABLA_LECTURA));
    });
    return tabla;
}

bool copia_con_modulo(int viejo, int nuevo, const char *nombre)
{
    const tabla_imagen *tabla = modulo_imagen();
    return tabla != nullptr && tabla->copia_acl_y_atributos(viejo, nuevo, nombre);
}
