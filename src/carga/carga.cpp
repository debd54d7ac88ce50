/*
 * Tries a module's two possible paths in order and looks up the symbol in the first that loads.
 */
#include "carga.h"

#include <dlfcn.h>
#include <unistd.h>

void *simbolo_de_modulo(const std::string &directorio, const char *relativo, const char *nombre,
                        const char *simbolo, std::string *fallo)
{
    const std::string lugares[] = {directorio + "/" + relativo + "/" + nombre,
                                   directorio + "/" + nombre};
    *fallo = std::string("no se encuentra ") + nombre;
    for (const std::string &ruta : lugares) {
        // A missing file leaves *fallo alone, so an earlier dlopen error survives.
        if (access(ruta.c_str(), F_OK) != 0)
            continue;
        void *modulo = dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (modulo == nullptr) {
            const char *error = dlerror();
            *fallo = error != nullptr ? error : ruta;
            continue;
        }
        void *encontrado = dlsym(modulo, simbolo);
        // A module that loads without the symbol ends the search; the second place is not tried.
        if (encontrado == nullptr)
            *fallo = std::string("el modulo no tiene ") + simbolo;
        return encontrado;
    }
    return nullptr;
}
