// --leer as the executable has it: the reader's module is loaded the first time, so that a
// run that reads no picture does not load the picture libraries.
#include "estados.h"
#include "mensajes.h"
#include "modulos.h"
#include "ordenes.h"

#include <dlfcn.h>

int lee_codigo_de_imagen(const char *ruta, char *cifras, char *linea)
{
    std::string fallo;
    void *modulo = carga_modulo(MODULO_LECTURA, &fallo);
    void *simbolo = modulo != nullptr ? dlsym(modulo, NOMBRE_LECTURA) : nullptr;
    if (simbolo == nullptr)
        return informa(SALIDA_FALLO, "no se pueden leer imagenes: %s", fallo.c_str());
    return reinterpret_cast<funcion_lectura>(simbolo)(ruta, cifras, linea);
}
