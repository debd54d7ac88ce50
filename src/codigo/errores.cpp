// The library's version and the words for its error codes.
#include "codigo_barras/codigo_barras.h"

#ifndef VERSION_BIBLIOTECA
#error "VERSION_BIBLIOTECA must be defined by the build"
#endif

// In the order of cb_error.
static const char *const mensajes[CB_NUM_ERRORES] = {
    "correcto",
    "argumento incorrecto",
    "el espacio dado no basta",
    "no hay cifras",
    "no son cifras decimales: solo valen 0 a 9",
    "demasiadas cifras",
    "el codigo de barras no esta bien formado",
    "memoria insuficiente",
    "error del sistema",
    "no se puede cargar el modulo de las imagenes o de la lectura",
    "la etiqueta PNG es demasiado grande",
    "no es una imagen PNG, JPEG ni PNM",
    "la imagen esta cortada: faltan datos al final",
    "la imagen esta danada",
    "la imagen es demasiado grande",
    "no se encuentra ningun codigo de barras",
    ("permiso denegado: enlace simbolico de otro usuario en un directorio compartido con el "
     "bit pegajoso"),
    "permiso denegado: FIFO de otro usuario en un directorio compartido con el bit pegajoso",
    "permiso denegado: fichero de otro usuario en un directorio compartido con el bit pegajoso",
    "la imagen PNG es demasiado grande: tiene un lado de mas de un millon de pixeles",
    "el nombre aparecio o cambio mientras se escribia: no se sigue",
};

const char *cb_version(void)
{
    return VERSION_BIBLIOTECA;
}

const char *cb_mensaje(int error)
{
    if (error < 0 || error >= CB_NUM_ERRORES)
        return "error desconocido";
    return mensajes[error];
}
