// A picture file read for the command line, with its messages.
#include "lectura.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Turns one picture into the text of its barcode. The path's bytes are read, decoded to grey and
// searched for a code, and each stage that fails prints one line to stderr and ends the call with
// false. Errors name the input through the same label, built once at the start.
constexpr const char *PROGRAMA = "codigo_barras";

static const char *nombre_de(const char *ruta)
{
    return strcmp(ruta, "-") == 0 ? "la entrada estandar" : ruta;
}

static const char *razon_lectura(int numero)
{
    switch (numero) {
    case ENOENT:
        return "no existe";
    case EACCES:
        return "permiso denegado";
    case EISDIR:
        return "es un directorio";
    case EFBIG:
        return "es demasiado grande";
    case ENOMEM:
        return "memoria insuficiente";
    case EIO:
        return "error de entrada/salida";
    default:
        return strerror(numero);
    }
}

// Quotes mark a real path; the phrase for "-" goes without them. A path too long for texto is cut,
// closing quote included, which affects messages only.
static void citado(const char *ruta, char *texto, size_t tamano)
{
    if (strcmp(ruta, "-") == 0)
        snprintf(texto, tamano, "%s", nombre_de(ruta));
    else
        snprintf(texto, tamano, "'%s'", ruta);
}

// On success cifras holds the digits without the last one and linea all of them, spaced and ended
// by a newline: 1, 2, 3 give "12" and "1 2 3\n". The caller's buffers need room for cuantas and 2
// * cuantas + 1 chars. On failure neither is written.
bool lee_fichero_de_codigo(const char *ruta, char *cifras, char *linea)
{
    char nombre[4096];
    citado(ruta, nombre, sizeof nombre);
    std::vector<unsigned char> datos;
    int fallo = lee_fichero(ruta, &datos);
    if (fallo != 0) {
        fprintf(stderr, "%s: no se puede leer %s: %s\n", PROGRAMA, nombre, razon_lectura(fallo));
        return false;
    }
    imagen_gris imagen;
    switch (carga_imagen(datos.data(), datos.size(), MAX_PIXELES, &imagen)) {
    case CARGA_BIEN:
        break;
    case CARGA_NO_ES_IMAGEN:
        fprintf(stderr, "%s: %s no es una imagen PNG, JPEG ni PNM\n", PROGRAMA, nombre);
        return false;
    case CARGA_CORTADA:
        fprintf(stderr, "%s: la imagen %s esta cortada: faltan datos al final\n", PROGRAMA, nombre);
        return false;
    case CARGA_DANADA:
        fprintf(stderr, "%s: la imagen %s esta danada\n", PROGRAMA, nombre);
        return false;
    case CARGA_DEMASIADO_GRANDE:
        fprintf(stderr, "%s: la imagen %s es demasiado grande: el maximo son %ld megapixeles\n",
                PROGRAMA, nombre, MAX_PIXELES / 1000000);
        return false;
    }
    // Swapping with an empty vector frees the file's bytes before the search; clear() would keep
    // the capacity.
    std::vector<unsigned char>().swap(datos);
    codigo_leido leido;
    if (!lee_codigo(imagen, &leido)) {
        fprintf(stderr, "%s: no se encuentra ningun codigo de barras en %s\n", PROGRAMA, nombre);
        return false;
    }
    char *l = linea;
    for (int k = 0; k < leido.cuantas; k++) {
        if (k + 1 < leido.cuantas)
            cifras[k] = static_cast<char>('0' + leido.cifras[k]);
        *l++ = static_cast<char>('0' + leido.cifras[k]);
        *l++ = k + 1 < leido.cuantas ? ' ' : '\n';
    }
    *l = '\0';
    // Needs cuantas to be at least 1.
    cifras[leido.cuantas - 1] = '\0';
    return true;
}
