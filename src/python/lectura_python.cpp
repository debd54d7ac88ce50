// lee and lee_todos: the codes of a picture from a path, from its bytes, from a binary file
// object or from grey pixels in any buffer, read with the interpreter's lock released.
#include <cerrno>
#include <climits>
#include <cstring>

#include "excepciones.h"
#include "llamadas.h"
#include "resultados.h"

namespace
{

// Where the picture comes from, and what is held for it while the library reads it.
struct fuente {
    // Tells which of the fields below hold a value: ruta for FICHERO, datos and largo for MEMORIA,
    // datos, ancho, alto and paso for GRIS.
    enum { FICHERO, MEMORIA, GRIS } tipo;
    PyObject *ruta;  // the path's bytes (FICHERO)
    PyObject *leido; // what a file object's read() gave
    Py_buffer vista; // the buffer read, held until the reading ends
    // Set once PyObject_GetBuffer has succeeded, so that libera_fuente releases only a view that
    // was really taken.
    bool con_vista;
    void *copia; // a buffer laid out otherwise, copied into rows
    // Points into vista or copia and owns nothing: it is valid only until libera_fuente runs.
    const unsigned char *datos;
    size_t largo;    // MEMORIA
    int ancho, alto; // GRIS
    // Bytes from the start of one row to the start of the next, never less than ancho.
    size_t paso;
};

// Works on a source abandoned at any step, since prepara_fuente zeroes it first and what was not
// reached is still NULL or false. It needs the interpreter's lock, and leaves tipo alone because
// lee_fuente still reads it afterwards.
void libera_fuente(fuente *f)
{
    Py_XDECREF(f->ruta);
    if (f->con_vista)
        PyBuffer_Release(&f->vista);
    Py_XDECREF(f->leido);
    PyMem_Free(f->copia);
}

// A size given as ancho=, alto= or paso=: -1 when not given, -2 with an exception set.
long long tamano_dado(PyObject *valor, const char *nombre)
{
    if (!valor || valor == Py_None)
        return -1;
    long long n = PyLong_AsLongLong(valor);
    // PyLong_AsLongLong returns -1 both for a failure and for a real -1. The real one goes on to
    // the ValueError below, so it is never taken for a size that was not given.
    if (n == -1 && PyErr_Occurred())
        return -2;
    if (n < 0) {
        PyErr_Format(PyExc_ValueError, "%s no puede ser negativo", nombre);
        return -2;
    }
    return n;
}

// The bytes of a buffer of any layout, copied in C order when it is not one already.
int bytes_seguidos(fuente *f)
{
    if (PyBuffer_IsContiguous(&f->vista, 'C')) {
        f->datos = static_cast<const unsigned char *>(f->vista.buf);
        return 0;
    }
    // The block is stored in the source before it is filled, so libera_fuente frees it even if the
    // copy fails. An empty view still asks for one byte.
    f->copia = PyMem_Malloc(f->vista.len > 0 ? f->vista.len : 1);
    if (!f->copia) {
        PyErr_NoMemory();
        return -1;
    }
    if (PyBuffer_ToContiguous(f->copia, &f->vista, f->vista.len, 'C') < 0)
        return -1;
    f->datos = static_cast<const unsigned char *>(f->copia);
    return 0;
}

// Accepts "B" alone or after a byte-order mark, which means nothing for a single byte: "<B"
// passes, while "b" (signed) and "c" (characters) do not, though their items are one byte too.
bool un_byte_sin_signo(const Py_buffer &vista)
{
    // In the buffer protocol a NULL format stands for unsigned bytes.
    const char *formato = vista.format ? vista.format : "B";
    if (std::strchr("@=<>!", formato[0]))
        ++formato;
    return vista.itemsize == 1 && std::strcmp(formato, "B") == 0;
}

// Grey pixels from a buffer: two dimensions (rows, columns) of bytes, or one of bytes with
// ancho and alto given (and paso, if its rows lie further apart than ancho).
int pixeles_de_vista(fuente *f, long long ancho, long long alto, long long paso)
{
    const Py_buffer &v = f->vista;
    if (!un_byte_sin_signo(v)) {
        PyErr_Format(PyExc_TypeError,
                     "los pixeles deben ser bytes sin signo (grises de 8 bits, formato 'B'), "
                     "no de formato '%s'",
                     v.format ? v.format : "B");
        return -1;
    }
    if (v.ndim == 2) {
        // An ancho or alto that merely repeats the shape is let through; a paso is refused
        // whatever its value, because the strides already give it.
        if ((ancho >= 0 && ancho != v.shape[1]) || (alto >= 0 && alto != v.shape[0]) || paso >= 0) {
            PyErr_SetString(PyExc_ValueError,
                            "ancho, alto y paso solo valen para pixeles en una dimension: los "
                            "de dos los dan sus filas y columnas");
            return -1;
        }
        ancho = v.shape[1];
        alto = v.shape[0];
        // Rows of bytes side by side, however far apart, are read where they are.
        if (v.strides[1] == 1 && v.strides[0] >= v.shape[1]) {
            // For example, 640 columns cut from an array 800 bytes wide have strides (800, 1) and
            // are used in place with paso 800. Rows in reverse order, or every second column, take
            // the other branch and are packed with paso equal to ancho.
            f->datos = static_cast<const unsigned char *>(v.buf);
            paso = v.strides[0];
        } else {
            if (bytes_seguidos(f) < 0)
                return -1;
            paso = ancho;
        }
    } else {
        // prepara_fuente comes here as soon as one of the three sizes is given, so paso alone, or
        // only one side, has to be caught.
        if (ancho < 0 || alto < 0) {
            PyErr_SetString(PyExc_TypeError, "pixeles en una dimension necesitan ancho y alto");
            return -1;
        }
        if (paso < 0)
            paso = ancho;
        // The last row needs only ancho bytes, not a whole paso: 3 rows of 100 pixels 128 bytes
        // apart need 128 * 2 + 100 = 356 bytes, not 384. The division comes first so that the
        // product cannot overflow, and alto > 0 guards that division.
        if (paso < ancho ||
            (alto > 0 && (paso > LLONG_MAX / alto || paso * (alto - 1) + ancho > v.len))) {
            PyErr_Format(PyExc_ValueError,
                         "%zd bytes no son %lld filas de %lld pixeles a %lld bytes una de otra",
                         v.len, alto, ancho, paso);
            return -1;
        }
        if (bytes_seguidos(f) < 0)
            return -1;
    }
    // Sides past an int's are past every picture the library reads.
    if (ancho > INT_MAX || alto > INT_MAX) {
        // This has to come before the casts to int below, which would otherwise cut the sides
        // short.
        lanza_error(CB_ERROR_IMAGEN_ENORME, 0, NULL, -1);
        return -1;
    }
    f->tipo = fuente::GRIS;
    f->ancho = static_cast<int>(ancho);
    f->alto = static_cast<int>(alto);
    f->paso = static_cast<size_t>(paso);
    return 0;
}

// Sorts the object by kind, in order: a path, a file object, then a buffer. A failure can leave
// references or a view in *f, so libera_fuente must be called after either result.
int prepara_fuente(PyObject *objeto, PyObject *ancho_dado, PyObject *alto_dado, PyObject *paso_dado,
                   fuente *f)
{
    std::memset(f, 0, sizeof *f);
    long long ancho = tamano_dado(ancho_dado, "ancho");
    long long alto = tamano_dado(alto_dado, "alto");
    long long paso = tamano_dado(paso_dado, "paso");
    if (ancho == -2 || alto == -2 || paso == -2)
        return -1;
    bool con_tamano = ancho >= 0 || alto >= 0 || paso >= 0;

    // bytes do not count as a path: b"foto.jpg" goes on to the buffer branch and is taken as the
    // contents of a picture.
    if (PyUnicode_Check(objeto) || PyObject_HasAttrString(objeto, "__fspath__")) {
        if (con_tamano) {
            PyErr_SetString(PyExc_TypeError, "ancho, alto y paso solo valen para pixeles");
            return -1;
        }
        // Gives a new bytes object in the file system's encoding and refuses embedded null
        // characters, so it can be passed on as a C string.
        if (!PyUnicode_FSConverter(objeto, &f->ruta))
            return -1;
        f->tipo = fuente::FICHERO;
        return 0;
    }
    PyObject *con_buffer = objeto;
    // The buffer is preferred to read(): an mmap object, which has both, is used directly and its
    // position does not matter.
    if (!PyObject_CheckBuffer(objeto) && PyObject_HasAttrString(objeto, "read")) {
        if (con_tamano) {
            PyErr_SetString(PyExc_TypeError, "ancho, alto y paso solo valen para pixeles");
            return -1;
        }
        f->leido = PyObject_CallMethod(objeto, "read", NULL);
        if (!f->leido)
            return -1;
        // A file opened in text mode ends here, because its read() gives a str, which has no
        // buffer.
        if (!PyObject_CheckBuffer(f->leido)) {
            PyErr_Format(PyExc_TypeError,
                         "el fichero debe estar abierto en binario: read() dio %.200s",
                         Py_TYPE(f->leido)->tp_name);
            return -1;
        }
        con_buffer = f->leido;
    }
    if (!PyObject_CheckBuffer(con_buffer)) {
        PyErr_Format(PyExc_TypeError,
                     "la imagen debe ser una ruta (str u os.PathLike), sus bytes, un fichero "
                     "binario o pixeles grises en un buffer, no %.200s",
                     Py_TYPE(objeto)->tp_name);
        return -1;
    }
    // Asks for shape, strides and format and accepts read-only memory. Buffers that need pointers
    // to reach their rows are refused by the exporter.
    if (PyObject_GetBuffer(con_buffer, &f->vista, PyBUF_RECORDS_RO) < 0)
        return -1;
    f->con_vista = true;
    // Two dimensions are always pixels. One dimension is pixels only if a size was given: the same
    // 307200 bytes are a 640 by 480 grey picture with ancho and alto, and a picture file's
    // contents without them.
    if (f->vista.ndim == 2 || (f->vista.ndim == 1 && con_tamano && !f->leido))
        return pixeles_de_vista(f, ancho, alto, paso);
    // An array of shape (480, 640, 3), as colour pictures often have, is refused here.
    if (f->vista.ndim != 1 || con_tamano) {
        PyErr_Format(PyExc_TypeError,
                     "un buffer de %d dimensiones no es una imagen: se esperan sus bytes (una "
                     "dimension) o pixeles grises (dos, o una con ancho y alto)",
                     f->vista.ndim);
        return -1;
    }
    // Only the item size matters for a file's contents, so signed bytes pass here although
    // pixeles_de_vista refuses them.
    if (f->vista.itemsize != 1) {
        PyErr_SetString(PyExc_TypeError, "los bytes de una imagen deben ser de un byte cada uno");
        return -1;
    }
    // A view with gaps, such as memoryview(b)[::2], is packed first, because the library gets just
    // a pointer and a length.
    if (bytes_seguidos(f) < 0)
        return -1;
    f->tipo = fuente::MEMORIA;
    f->largo = static_cast<size_t>(f->vista.len);
    return 0;
}

// Leaving modo out and giving None both mean 'foto'. The names are compared exactly, so 'Foto' is
// a ValueError.
int modo_de(PyObject *modo, int *valor)
{
    if (!modo || modo == Py_None ||
        (PyUnicode_Check(modo) && PyUnicode_CompareWithASCIIString(modo, "foto") == 0)) {
        *valor = CB_MODO_FOTO;
        return 0;
    }
    if (PyUnicode_Check(modo) && PyUnicode_CompareWithASCIIString(modo, "fotograma") == 0) {
        *valor = CB_MODO_FOTOGRAMA;
        return 0;
    }
    PyErr_Format(PyExc_ValueError, "modo debe ser 'foto' o 'fotograma', no %R", modo);
    return -1;
}

// Reads the picture of the call's arguments: a reading of at least one code into *lectura
// and 0; 1 when there is no code and sin_codigo_vale; -1 with the exception set.
int lee_fuente(PyObject *argumentos, PyObject *nombrados, const char *llamada, int todos,
               bool sin_codigo_vale, cb_lectura **lectura)
{
    // The empty name makes the first argument positional only, and the $ in the format makes the
    // rest keyword only. The order here must match the format and the variables passed to the
    // parser.
    static const char *nombres[] = {"", "ancho", "alto", "paso", "modo", NULL};
    char formato[64];
    PyOS_snprintf(formato, sizeof formato, "O|$OOOO:%s", llamada);
    // The parser lends these references: they live as long as the call's arguments and must not be
    // released.
    PyObject *objeto, *ancho = NULL, *alto = NULL, *paso = NULL, *modo = NULL;
    if (!PyArg_ParseTupleAndKeywords(argumentos, nombrados, formato, const_cast<char **>(nombres),
                                     &objeto, &ancho, &alto, &paso, &modo))
        return -1;
    cb_opciones_lectura opciones;
    cb_opciones_lectura_defecto(&opciones);
    opciones.todos = todos;
    if (modo_de(modo, &opciones.modo) < 0)
        return -1;
    fuente f;
    if (prepara_fuente(objeto, ancho, alto, paso, &f) < 0) {
        libera_fuente(&f);
        return -1;
    }
    // Declared before the lock is released because Py_BEGIN_ALLOW_THREADS opens a block that
    // Py_END_ALLOW_THREADS closes, and both values are needed after it.
    cb_error error = CB_BIEN;
    int numero = 0;
    *lectura = NULL;
    // Until the lock is taken back no Python object may be created, released or called. The
    // library works on plain pointers, kept alive by the references and the view held in f.
    Py_BEGIN_ALLOW_THREADS switch (f.tipo)
    {
    case fuente::FICHERO:
        error = cb_lee_fichero(PyBytes_AS_STRING(f.ruta), &opciones, lectura);
        break;
    case fuente::MEMORIA:
        error = cb_lee_memoria(f.datos, f.largo, &opciones, lectura);
        break;
    case fuente::GRIS:
        error = cb_lee_gris(f.datos, f.ancho, f.alto, f.paso, &opciones, lectura);
        break;
    }
    // Saved at once, since taking the lock back or freeing the source may change errno.
    numero = errno;
    Py_END_ALLOW_THREADS libera_fuente(&f);
    if (error == CB_ERROR_SIN_CODIGO && sin_codigo_vale)
        return 1;
    if (error != CB_BIEN) {
        // The exception carries the path object as the caller gave it, not its encoded bytes; for
        // the other kinds of source fichero is None.
        lanza_error(error, numero, f.tipo == fuente::FICHERO ? objeto : NULL, -1);
        return -1;
    }
    return 0;
}

// Asks the library for one code of the reading and turns it into a Hallado. The size is filled in
// before the call to say how large a structure is being passed. A failure becomes a SystemError,
// not one of the module's own exceptions.
PyObject *hallado_en(const cb_lectura *lectura, size_t indice)
{
    cb_hallado hallado;
    hallado.tamano = sizeof hallado;
    cb_error error = cb_lectura_codigo(lectura, indice, &hallado);
    if (error != CB_BIEN) {
        PyErr_Format(PyExc_SystemError, "cb_lectura_codigo: %s", cb_nombre_error(error));
        return NULL;
    }
    return nuevo_hallado(&hallado);
}

// With sin_codigo_vale false, a picture without codes has already raised its exception, so index 0
// exists when hallado_en asks for it.
PyObject *lee(PyObject *, PyObject *argumentos, PyObject *nombrados)
{
    cb_lectura *lectura;
    if (lee_fuente(argumentos, nombrados, "lee", 0, false, &lectura) < 0)
        return NULL;
    PyObject *hallado = hallado_en(lectura, 0);
    // The Hallado holds Python objects made from the values, so the reading can go. If hallado is
    // NULL, its exception passes to the caller.
    cb_lectura_libera(lectura);
    return hallado;
}

PyObject *lee_todos(PyObject *, PyObject *argumentos, PyObject *nombrados)
{
    cb_lectura *lectura;
    int leido = lee_fuente(argumentos, nombrados, "lee_todos", 1, true, &lectura);
    if (leido < 0)
        return NULL;
    // A result of 1 means that no code was found: the list is then empty and the reading is not
    // asked for its count.
    size_t cuantos = leido == 1 ? 0 : cb_lectura_cuantos(lectura);
    PyObject *lista = PyList_New(static_cast<Py_ssize_t>(cuantos));
    for (size_t i = 0; lista && i < cuantos; ++i) {
        // PyList_SET_ITEM takes over the reference, so it is not released here. On failure
        // Py_CLEAR drops the half-filled list and sets it to NULL, which ends the loop and becomes
        // the result.
        PyObject *hallado = hallado_en(lectura, i);
        if (!hallado)
            Py_CLEAR(lista);
        else
            PyList_SET_ITEM(lista, static_cast<Py_ssize_t>(i), hallado);
    }
    cb_lectura_libera(lectura);
    return lista;
}

// Text shared by both docstrings, joined to them as adjacent string literals. It ends in one
// newline, so the piece after it starts with another to leave a blank line.
#define FUENTES_LECTURA                                                                            \
    "fuente es la imagen (PNG, JPEG o PNM, reconocida por su contenido) como ruta (str u\n"        \
    "os.PathLike), como sus bytes (bytes, bytearray o cualquier buffer de una\n"                   \
    "dimension) o como un fichero binario abierto para leer; o sus pixeles grises de 8\n"          \
    "bits, 0 negro y 255 blanco, en cualquier buffer de dos dimensiones (filas y\n"                \
    "columnas: un array de NumPy, un memoryview con su forma, con cualquier paso entre\n"          \
    "filas y columnas), o en uno de una dimension con ancho y alto (y paso, los bytes\n"           \
    "de una fila a la siguiente si no son ancho), como los bytes de una imagen de\n"               \
    "Pillow en modo 'L' con su tamano:\n\n"                                                        \
    "    >>> imagen = PIL.Image.open('foto.jpg').convert('L')\n"                                   \
    "    >>> lee(imagen.tobytes(), ancho=imagen.width, alto=imagen.height)\n\n"                    \
    "La imagen se lee con cualquier luz, girada en cualquier angulo, desenfocada, con\n"           \
    "ruido o pequena. modo='fotograma' se limita al tiempo de un fotograma de video.\n"

} // namespace

// CPython takes the first line of each docstring, up to the "--", as the signature that help() and
// inspect show, so it must be kept in step with nombres in lee_fuente. The flags must match the
// three-parameter functions, because como_llamada's cast hides any difference from the compiler.
PyMethodDef llamadas_lectura[] = {
    {"lee", como_llamada(lee), METH_VARARGS | METH_KEYWORDS,
     "lee($module, fuente, /, *, ancho=None, alto=None, paso=None, modo='foto')\n--\n\n"
     "Lee un codigo de barras de una imagen y devuelve un Hallado: sus cifras, su\n"
     "digito de control (comprobado) y donde esta en la imagen.\n\n" FUENTES_LECTURA
     "\nSuelta el cerrojo global del interprete mientras lee. Lanza ErrorSinCodigo si no\n"
     "hay ningun codigo legible, ErrorImagen si no es una imagen o esta cortada,\n"
     "danada o es demasiado grande, ErrorSistema (un OSError) si el fichero no se puede\n"
     "leer; TypeError o ValueError si la fuente no es de ninguna de esas clases."},
    {"lee_todos", como_llamada(lee_todos), METH_VARARGS | METH_KEYWORDS,
     "lee_todos($module, fuente, /, *, ancho=None, alto=None, paso=None, modo='foto')\n--\n\n"
     "Lee todos los codigos distintos de una imagen y devuelve una lista de Hallado,\n"
     "en orden de lectura: por filas desde arriba (los codigos cuyos centros distan\n"
     "menos de medio alto de codigo estan en la misma fila) y de izquierda a derecha\n"
     "en cada fila; un codigo repetido, una vez, donde aparece primero. Sin ningun\n"
     "codigo legible, la lista esta vacia.\n\n" FUENTES_LECTURA
     "\nSuelta el cerrojo global del interprete mientras lee. Lanza las excepciones de\n"
     "lee, salvo ErrorSinCodigo."},
    {NULL, NULL, 0, NULL},
};
