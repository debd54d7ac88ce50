// --leer: the code in a picture file, with the command line's messages.
#include "estados.h"
#include "lectura.h"
#include "mensajes.h"
#include "modulos.h"
#include "ordenes.h"

#include <cerrno>
#include <cstring>
#include <string>

static std::string nombre_de(const char *ruta)
{
    return strcmp(ruta, "-") == 0 ? "la entrada estandar" : visible(ruta);
}

static const char *razon_lectura(int numero)
{
    if (numero == ENOENT)
        return "no existe";
    if (numero == EFBIG)
        return "pasa de 1 GiB";
    return razon(numero);
}

static int falla_carga(resultado_carga resultado, const char *nombre)
{
    switch (resultado) {
    case CARGA_NO_ES_IMAGEN:
        return informa(SALIDA_FALLO, "%s no es una imagen PNG, JPEG ni PNM", nombre);
    case CARGA_CORTADA:
        return informa(SALIDA_FALLO, "la imagen %s esta cortada: faltan datos al final", nombre);
    case CARGA_DEMASIADO_GRANDE:
        return informa(SALIDA_FALLO,
                       "la imagen %s es demasiado grande: el maximo son %ld "
                       "megapixeles",
                       nombre, MAX_PIXELES / 1000000);
    case CARGA_LADO_EXCESIVO:
        return informa(SALIDA_FALLO,
                       "la imagen PNG %s es demasiado grande: como mucho se leen %ld pixeles "
                       "por lado",
                       nombre, LADO_MAXIMO_PNG);
    default:
        return informa(SALIDA_FALLO, "la imagen %s esta danada", nombre);
    }
}

int lee_codigo_de_imagen(const char *ruta, char *cifras, char *linea)
{
    std::string nombre = nombre_de(ruta);
    imagen_gris imagen;
    resultado_carga resultado = CARGA_BIEN;
    int fallo = carga_fichero(ruta, MAX_PIXELES, &imagen, &resultado);
    if (fallo != 0)
        return informa(SALIDA_FALLO, "no se puede leer %s: %s", nombre.c_str(),
                       razon_lectura(fallo));
    if (resultado != CARGA_BIEN)
        return falla_carga(resultado, nombre.c_str());
    codigo_leido leido;
    if (!lee_codigo(imagen, &leido))
        return informa(SALIDA_FALLO, "no se encuentra ningun codigo de barras en %s",
                       nombre.c_str());
    char *l = linea;
    for (int k = 0; k < leido.cuantas; k++) {
        if (k + 1 < leido.cuantas)
            cifras[k] = static_cast<char>('0' + leido.cifras[k]);
        *l++ = static_cast<char>('0' + leido.cifras[k]);
        *l++ = k + 1 < leido.cuantas ? ' ' : '\n';
    }
    *l = '\0';
    cifras[leido.cuantas - 1] = '\0';
    return SALIDA_BIEN;
}

extern "C" __attribute__((visibility("default"))) int
lee_codigo_del_modulo(const char *ruta, char *cifras, char *linea)
{
    return lee_codigo_de_imagen(ruta, cifras, linea);
}
