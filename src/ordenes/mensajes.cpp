/*
 * Builds the program's messages. One function prints to the error stream and hands back the exit
 * status it was given, so a caller can report and return in one statement; another makes the same
 * kind of line as a string, for the caller to write. Two helpers prepare their arguments: a quoted
 * form of a user's value and a Spanish reason for an errno value.
 */
#include "mensajes.h"

#include "estados.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Reasons in Spanish for the errno values a picture or the output can meet; others go out
// as the C library words them.
struct razon_error {
    int numero;
    const char *texto;
};

static const razon_error razones[] = {
    {ENOENT, "no existe el directorio"},
    {ENOTDIR, "una parte de la ruta no es un directorio"},
    {EACCES, "permiso denegado"},
    {EPERM, "operacion no permitida"},
    {EROFS, "sistema de ficheros de solo lectura"},
    {ENOSPC, "no queda espacio en el dispositivo"},
    {EDQUOT, "cuota de disco excedida"},
    {EISDIR, "es un directorio"},
    {ENAMETOOLONG, "nombre demasiado largo"},
    {EIO, "error de entrada/salida"},
    {ENOMEM, "memoria insuficiente"},
    {EPIPE, "el lector ya no esta"},
    {EBADF, "la salida esta cerrada"},
    {EFBIG, "fichero demasiado grande"},
    {ELOOP, "demasiados enlaces simbolicos"},
    {ENXIO, "es un socket o un dispositivo que falta"},
    {ELIBACC, "no se puede cargar el modulo de las imagenes"},
};

int informa(int estado, const char *formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    fprintf(stderr, "%s: ", PROGRAMA);
    vfprintf(stderr, formato, argumentos);
    fputc('\n', stderr);
    va_end(argumentos);
    // Only a misuse of the options adds the hint about --help. With SALIDA_BIEN the same function
    // serves for warnings, since the status comes back unchanged.
    if (estado == SALIDA_USO)
        fprintf(stderr, "Pruebe '%s --help' para mas informacion.\n", PROGRAMA);
    return estado;
}

std::string texto_de_mensaje(const char *formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    char corto[256];
    int largo = vsnprintf(corto, sizeof corto, formato, argumentos);
    va_end(argumentos);
    std::string texto = PROGRAMA;
    texto += ": ";
    if (largo < 0)
        return texto + "\n";
    if (static_cast<size_t>(largo) < sizeof corto) {
        texto.append(corto, static_cast<size_t>(largo));
    } else {
        // The first vsnprintf used up the argument list, so it is started again. A 300-byte
        // message grows the string by 301: room for the closing null that vsnprintf writes and
        // pop_back then takes off.
        size_t inicio = texto.size();
        texto.resize(inicio + static_cast<size_t>(largo) + 1);
        va_start(argumentos, formato);
        vsnprintf(&texto[inicio], static_cast<size_t>(largo) + 1, formato, argumentos);
        va_end(argumentos);
        texto.pop_back();
    }
    return texto + "\n";
}

std::string visible(const char *valor)
{
    size_t largo = strlen(valor);
    std::string texto = "'";
    for (size_t k = 0; k < largo && k < LARGO_VISIBLE; k++) {
        unsigned char c = static_cast<unsigned char>(valor[k]);
        // A newline comes out as \012, so the message stays on one line; a typed backslash is
        // doubled below, so that it is not taken for such an escape.
        if (c < ' ' || c == 0x7f) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\%03o", c);
            texto += escape;
        } else if (c == '\\') {
            texto += "\\\\";
        } else {
            texto += static_cast<char>(c);
        }
    }
    if (largo <= LARGO_VISIBLE)
        return texto + "'";
    return texto + "...' (" + std::to_string(largo) + " caracteres)";
}

const char *razon(int numero)
{
    for (const razon_error &r : razones)
        if (r.numero == numero)
            return r.texto;
    return strerror(numero);
}
