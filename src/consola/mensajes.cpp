#include "mensajes.h"

#include "consola.h"
#include "estados.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Reasons in Spanish for the errno values that a picture, a file read, standard input or
// standard output can meet; any other is named by its number, never in the C library's
// English.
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
    // Standard input or output, which the message names.
    {EBADF, "esta cerrada"},
    {EFBIG, "fichero demasiado grande"},
    {ELOOP, "demasiados enlaces simbolicos"},
    {ENXIO, "es un socket o un dispositivo que falta"},
    {ELIBACC, "no se puede cargar el modulo de las imagenes"},
    {ETXTBSY, "el fichero se esta ejecutando"},
    {EAGAIN, "el recurso no esta disponible por ahora"},
    {EINTR, "llamada interrumpida"},
    {EEXIST, "el fichero ya existe"},
    {EBUSY, "el dispositivo o el fichero esta ocupado"},
    {EXDEV, "esta en otro sistema de ficheros"},
    {EINVAL, "argumento no valido"},
    {EMFILE, "demasiados ficheros abiertos en el proceso"},
    {ENFILE, "demasiados ficheros abiertos en el sistema"},
    {ENODEV, "no existe el dispositivo"},
    {EMLINK, "demasiados enlaces"},
    {ESPIPE, "no se puede mover la posicion"},
    {ENOTEMPTY, "el directorio no esta vacio"},
    {EOVERFLOW, "valor demasiado grande para su tipo"},
    {EOPNOTSUPP, "operacion no admitida"},
    {ENOSYS, "funcion no implementada"},
    {ENOTSOCK, "no es un socket"},
    {ECONNRESET, "la conexion se ha reiniciado"},
    {ENOTCONN, "el socket no esta conectado"},
    {ESHUTDOWN, "el socket esta cerrado para escribir"},
    {ETIMEDOUT, "se agoto el tiempo de espera"},
    {ESTALE, "el fichero remoto ya no es valido"},
    {ENOLCK, "no quedan cerrojos"},
    {ENODATA, "no hay datos"},
    {ENOLINK, "el enlace se ha cortado"},
    {EREMOTEIO, "error de entrada/salida remota"},
    {ENOMEDIUM, "no hay medio en el dispositivo"},
    {EMEDIUMTYPE, "tipo de medio incorrecto"},
    {EBADMSG, "datos danados"},
    {ECANCELED, "operacion cancelada"},
    {EFAULT, "direccion no valida"},
    {E2BIG, "lista de argumentos demasiado larga"},
    {EDEADLK, "se evito un bloqueo mutuo"},
    {ENOBUFS, "no queda espacio en los bufferes"},
    {EUCLEAN, "la estructura del sistema de ficheros necesita limpieza"},
    {EHWPOISON, "pagina de memoria danada"},
    {FALLO_ENLACE_AJENO, "permiso denegado: enlace simbolico de otro usuario en un directorio "
                         "compartido con el bit pegajoso"},
    {FALLO_FIFO_AJENA,
     "permiso denegado: FIFO de otro usuario en un directorio compartido con el bit pegajoso"},
    {FALLO_MISMO_FICHERO, "otra imagen de la misma linea va a ese fichero"},
    {FALLO_FICHERO_AJENO, "permiso denegado: fichero de otro usuario en un directorio "
                          "compartido con el bit pegajoso"},
    {FALLO_NOMBRE_CAMBIADO, "el nombre aparecio o cambio mientras se escribia: no se sigue"},
};

// The text of formato and its arguments, whatever its length.
static std::string texto_con_formato(const char *formato, va_list argumentos)
{
    va_list copia;
    va_copy(copia, argumentos);
    int largo = vsnprintf(nullptr, 0, formato, copia);
    va_end(copia);
    if (largo <= 0)
        return std::string();
    std::string texto(static_cast<size_t>(largo) + 1, '\0');
    vsnprintf(&texto[0], texto.size(), formato, argumentos);
    texto.pop_back();
    return texto;
}

// The program's name, the message and its line break.
static std::string linea_de_mensaje(const char *formato, va_list argumentos)
{
    return std::string(PROGRAMA) + ": " + texto_con_formato(formato, argumentos) + "\n";
}

std::string con_formato(const char *formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    std::string texto = texto_con_formato(formato, argumentos);
    va_end(argumentos);
    return texto;
}

std::string texto_de_mensaje(const char *formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    std::string texto = linea_de_mensaje(formato, argumentos);
    va_end(argumentos);
    return texto;
}

// A message goes out in one write, so that programs sharing the error stream never cut
// into each other's lines.
int informa(int estado, const char *formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    std::string texto = linea_de_mensaje(formato, argumentos);
    va_end(argumentos);
    if (estado == SALIDA_USO)
        texto += std::string("Pruebe '") + PROGRAMA + " --help' para mas informacion.\n";
    escribe_todo(STDERR_FILENO, texto.data(), texto.size());
    return estado;
}

// The length of the valid UTF-8 sequence at the start of bytes, 0 for none: no overlong
// form, no surrogate, nothing past U+10FFFF.
static size_t largo_utf8(const unsigned char *bytes, size_t quedan)
{
    unsigned char c = bytes[0];
    size_t largo = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    if (largo == 0 || largo > quedan || c >= 0xf5)
        return 0;
    for (size_t k = 1; k < largo; k++)
        if ((bytes[k] & 0xc0) != 0x80)
            return 0;
    unsigned char segundo = bytes[1];
    if ((c == 0xe0 && segundo < 0xa0) || (c == 0xed && segundo >= 0xa0) ||
        (c == 0xf0 && segundo < 0x90) || (c == 0xf4 && segundo >= 0x90))
        return 0;
    return largo;
}

static void escapa(unsigned char c, std::string *texto)
{
    char escape[8];
    snprintf(escape, sizeof escape, "\\%03o", c);
    *texto += escape;
}

// Nothing raw reaches a terminal: control characters, C1 controls (U+0080 to U+009F,
// which terminals take as escape sequences) and bytes that are not UTF-8 are escaped, and
// so is the backslash that starts an escape. The first hasta bytes of valor, of largo.
static void anade_escapado(const char *valor, size_t largo, size_t hasta, std::string *texto_)
{
    std::string &texto = *texto_;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(valor);
    for (size_t k = 0; k < hasta;) {
        unsigned char c = bytes[k];
        if (c < ' ' || c == 0x7f) {
            escapa(c, &texto);
            k++;
        } else if (c == '\\') {
            texto += "\\\\";
            k++;
        } else if (c < 0x80) {
            texto += static_cast<char>(c);
            k++;
        } else {
            size_t secuencia = largo_utf8(bytes + k, largo - k);
            bool c1 = c == 0xc2 && secuencia == 2 && bytes[k + 1] < 0xa0;
            if (secuencia == 0 || c1) {
                size_t escapados = c1 ? 2 : 1;
                for (size_t j = 0; j < escapados; j++)
                    escapa(bytes[k + j], &texto);
                k += escapados;
            } else {
                texto.append(valor + k, secuencia);
                k += secuencia;
            }
        }
    }
}

std::string escapado(const char *valor)
{
    size_t largo = strlen(valor);
    std::string texto;
    anade_escapado(valor, largo, largo, &texto);
    return texto;
}

std::string visible(const char *valor)
{
    size_t largo = strlen(valor);
    std::string texto = "'";
    anade_escapado(valor, largo, std::min(largo, LARGO_VISIBLE), &texto);
    if (largo <= LARGO_VISIBLE)
        return texto + "'";
    return texto + "...' (" + std::to_string(largo) + " caracteres)";
}

const char *razon(int numero)
{
    for (const razon_error &r : razones)
        if (r.numero == numero)
            return r.texto;
    // A value of no entry is rare enough to be named by its number; a buffer of each
    // thread's keeps the text while the caller uses it.
    thread_local char desconocido[64];
    snprintf(desconocido, sizeof desconocido, "error del sistema numero %d", numero);
    return desconocido;
}

std::string milimetros(double mm)
{
    char texto[64];
    snprintf(texto, sizeof texto, "%.3f", mm);
    std::string escrito = texto;
    while (escrito.back() == '0')
        escrito.pop_back();
    if (escrito.back() == '.')
        escrito.pop_back();
    size_t punto = escrito.find('.');
    if (punto != std::string::npos)
        escrito[punto] = ',';
    return escrito;
}
