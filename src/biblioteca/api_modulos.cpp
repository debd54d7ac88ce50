#include "api_modulos.h"

#ifndef MODULOS_DESDE_BIBLIOTECA
#error "MODULOS_DESDE_BIBLIOTECA must be defined by the build"
#endif

#include "carga.h"

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>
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

// The installed place (MODULOS_DESDE_BIBLIOTECA, relative to the library) or, in a build
// tree, beside the library.
static const void *carga_tabla(const char *nombre, const char *simbolo)
{
    std::string directorio = directorio_de_la_biblioteca();
    std::string fallo;
    return directorio.empty()
               ? nullptr
               : simbolo_de_modulo(directorio, MODULOS_DESDE_BIBLIOTECA, nombre, simbolo, &fallo);
}

// Once per process, from whichever thread asks first, under pthread_once, whose order the
// race checkers (ThreadSanitizer, helgrind) know. The table is published by the once.
static pthread_once_t imagen_una_vez = PTHREAD_ONCE_INIT;
static pthread_once_t lectura_una_vez = PTHREAD_ONCE_INIT;
static const tabla_imagen *tabla_imagen_cargada;
static const tabla_lectura *tabla_lectura_cargada;
// Whether the pictures' module is loaded, for cb_termina, which must not load it.
static std::atomic<bool> imagen_cargada;

static void carga_imagen()
{
    tabla_imagen_cargada =
        static_cast<const tabla_imagen *>(carga_tabla(MODULO_IMAGEN, NOMBRE_TABLA_IMAGEN));
    imagen_cargada.store(tabla_imagen_cargada != nullptr);
}

static void carga_lectura()
{
    tabla_lectura_cargada =
        static_cast<const tabla_lectura *>(carga_tabla(MODULO_LECTURA, NOMBRE_TABLA_LECTURA));
}

const tabla_imagen *modulo_imagen()
{
    pthread_once(&imagen_una_vez, carga_imagen);
    return tabla_imagen_cargada;
}

const tabla_lectura *modulo_lectura()
{
    pthread_once(&lectura_una_vez, carga_lectura);
    return tabla_lectura_cargada;
}

bool copia_con_modulo(int viejo, int nuevo, const char *nombre)
{
    const tabla_imagen *tabla = modulo_imagen();
    return tabla != nullptr && tabla->copia_acl_y_atributos(viejo, nuevo, nombre);
}

// The modules stay loaded (a later call uses them again); what their libraries keep for
// the process goes back.
void cb_termina(void)
{
    if (imagen_cargada.load())
        modulo_imagen()->suelta_letras();
}
