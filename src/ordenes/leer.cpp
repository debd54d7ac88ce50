// --leer: the code in a picture file, with the command line's messages.
#include "estados.h"
#include "mensajes.h"
#include "ordenes.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

constexpr const char *RUTA_ENTRADA_ESTANDAR = "-";

static std::string nombre_de(const char *ruta)
{
    return strcmp(ruta, RUTA_ENTRADA_ESTANDAR) == 0 ? "la entrada estandar" : visible(ruta);
}

static const char *razon_lectura(int numero)
{
    if (numero == ENOENT)
        return "no existe";
    if (numero == EFBIG)
        return "pasa de 1 GiB";
    return razon(numero);
}

static int falla(int error, const char *nombre)
{
    switch (error) {
    case CB_ERROR_NO_ES_IMAGEN:
        return informa(SALIDA_FALLO, "%s no es una imagen PNG, JPEG ni PNM", nombre);
    case CB_ERROR_IMAGEN_CORTADA:
        return informa(SALIDA_FALLO, "la imagen %s esta cortada: faltan datos al final", nombre);
    case CB_ERROR_IMAGEN_ENORME:
        return informa(SALIDA_FALLO,
                       "la imagen %s es demasiado grande: el maximo son %ld "
                       "megapixeles",
                       nombre, CB_MAX_PIXELES_LECTURA / 1000000);
    case CB_ERROR_IMAGEN_DANADA:
        return informa(SALIDA_FALLO, "la imagen %s esta danada", nombre);
    case CB_ERROR_SIN_CODIGO:
        return informa(SALIDA_FALLO, "no se encuentra ningun codigo de barras en %s", nombre);
    case CB_ERROR_MODULO:
        return informa(SALIDA_FALLO, "no se pueden leer imagenes: %s", cb_mensaje(error));
    default:
        return informa(SALIDA_FALLO, "no se puede leer %s: %s", nombre,
                       razon_lectura(numero_de_error(error)));
    }
}

int lee_codigo_de_imagen(const char *ruta, char *cifras)
{
    std::string nombre = nombre_de(ruta);
    cb_lectura leido;
    int error = strcmp(ruta, RUTA_ENTRADA_ESTANDAR) == 0 ? cb_lee_descriptor(STDIN_FILENO, &leido)
                                                         : cb_lee_fichero(ruta, &leido);
    if (error != CB_BIEN)
        return falla(error, nombre.c_str());
    for (int k = 0; k < leido.cuantas; k++)
        cifras[k] = static_cast<char>('0' + leido.cifras[k]);
    cifras[leido.cuantas] = '\0';
    return SALIDA_BIEN;
}
