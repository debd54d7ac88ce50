// The library's version, and the words and names of its error codes.
#include "codigo_barras/codigo_barras.h"

#ifndef VERSION_BIBLIOTECA
#error "VERSION_BIBLIOTECA must be defined by the build"
#endif

// Both texts are string literals, so the pointers handed out stay valid for the life of the
// library and nobody frees them.
struct error_conocido {
    const char *nombre;
    const char *mensaje;
};

// The # operator turns the argument into text as it is spelled, so the name always matches the
// code written in the entry. The code's number is not used: only the entry's position ties it to
// its error.
#define CB_ERROR_CON_NOMBRE(codigo, mensaje)                                                       \
    {                                                                                              \
#codigo, mensaje                                                                           \
    }

// In the order of cb_error.
static const error_conocido errores[] = {
    CB_ERROR_CON_NOMBRE(CB_BIEN, "correcto"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_ARGUMENTO, "argumento incorrecto"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_ESPACIO, "el espacio dado no basta"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_SIN_CIFRAS, "no hay cifras"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_NO_SON_CIFRAS, "no son cifras decimales: solo valen 0 a 9"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_DEMASIADAS_CIFRAS, "demasiadas cifras"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_BARRAS, "el codigo de barras no esta bien formado"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_MEMORIA, "memoria insuficiente"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_SISTEMA, "error del sistema"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_MODULO,
                        "no se puede cargar el modulo de las imagenes o de la lectura"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_DEMASIADO_GRANDE, "la imagen pasa de los limites"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_NO_ES_IMAGEN, "no es una imagen PNG, JPEG ni PNM"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_IMAGEN_CORTADA, "la imagen esta cortada: faltan datos al final"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_IMAGEN_DANADA, "la imagen esta danada"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_IMAGEN_ENORME, "la imagen es demasiado grande"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_SIN_CODIGO, "no se encuentra ningun codigo de barras"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_ENLACE_AJENO,
                        "permiso denegado: enlace simbolico de otro usuario en un directorio "
                        "compartido con el bit pegajoso"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_FIFO_AJENA, "permiso denegado: FIFO de otro usuario en un "
                                             "directorio compartido con el bit pegajoso"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_FICHERO_AJENO, "permiso denegado: fichero de otro usuario en un "
                                                "directorio compartido con el bit pegajoso"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_LADO_EXCESIVO,
                        "la imagen PNG es demasiado grande: tiene un lado de mas de un millon "
                        "de pixeles"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_GRUPO, "un grupo del codigo de barras no es de ninguna cifra"),
    CB_ERROR_CON_NOMBRE(CB_ERROR_CONTROL, "el digito de control del codigo de barras no cuadra"),
};
// This catches an entry missing or left over, but not two entries swapped, which would compile and
// give each error the other's words. A new code needs its entry at the same position as in
// cb_error.
static_assert(sizeof errores / sizeof errores[0] == CB_NUM_ERRORES, "one entry an error");

const char *cb_version(void)
{
    return VERSION_BIBLIOTECA;
}

int cb_version_numero(void)
{
    return CB_VERSION_NUMERO;
}

// The one place where a code becomes an index, shared by the two lookups below so that both treat
// unknown codes alike.
static const error_conocido *conocido(cb_error error)
{
    // A caller can pass a number that is no enumerator, so the code is compared as an int, where a
    // negative value stays negative.
    int numero = static_cast<int>(error);
    // The table has 22 entries, so 21 gives the last one, while -1 and 22 give nullptr instead of
    // reading outside it.
    return numero >= 0 && numero < CB_NUM_ERRORES ? &errores[numero] : nullptr;
}

// Never gives nullptr: an unknown code gets a fixed text, so the result can be printed without a
// test.
const char *cb_mensaje(cb_error error)
{
    const error_conocido *e = conocido(error);
    return e != nullptr ? e->mensaje : "error desconocido";
}

// Gives the identifier as the source spells it, such as CB_ERROR_GRUPO; the fallback for an
// unknown code is not an entry of the table.
const char *cb_nombre_error(cb_error error)
{
    const error_conocido *e = conocido(error);
    return e != nullptr ? e->nombre : "CB_ERROR_DESCONOCIDO";
}
