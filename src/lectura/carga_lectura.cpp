// --leer as the executable has it: the reader's module is loaded the first time, so that a
// run that reads no picture does not load the picture libraries.
#include "estados.h"
#include "mensajes.h"
#include "modulos.h"
#include "ordenes.h"

int lee_codigo_de_imagen(const char *ruta, char *cifras, char *linea)
{
    std::string fallo;
    void *simbolo = simbolo_del_modulo(MODULO_LECTURA, NOMBRE_LECTURA, &fallo);
    if (simbolo == nullptr)
        return informa(SALIDA_FALLO, "no se pueden leer imagenes: %s", fallo.c_str());
    return reinterpret_cast<funcion_lectura>(simbolo)(ruta, cifras, linea);
}

int lee_imagenes(const char *const *rutas, int cuantas, bool todos)
{
    std::string fallo;
    void *simbolo = simbolo_del_modulo(MODULO_LECTURA, NOMBRE_LECTURA_VARIAS, &fallo);
    if (simbolo == nullptr)
        return informa(SALIDA_FALLO, "no se pueden leer imagenes: %s", fallo.c_str());
    return reinterpret_cast<funcion_lectura_varias>(simbolo)(rutas, cuantas, todos);
}
