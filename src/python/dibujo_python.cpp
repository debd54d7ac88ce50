// dibuja: a code's picture or label, as bytes, to a path or to a binary file object, drawn
// with the interpreter's lock released.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

#include "excepciones.h"
#include "llamadas.h"
#include "resultados.h"

namespace
{

// The keyword options that go straight into cb_opciones_imagen; those not given keep the
// library's defaults.
enum tipo_opcion { ENTERO, REAL, SI_NO };

// Ties a keyword to a field of cb_opciones_imagen by its offset, so that one function, pon_opcion,
// can fill them all and a new simple option needs only a row in the table.
struct opcion_dibujo {
    const char *nombre;
    // Decides both how the Python value is read and what is written at the offset: an int for
    // ENTERO and SI_NO, a double for REAL. It must match the field's own type, or the write would
    // spill over its neighbour or fill only part of it.
    tipo_opcion tipo;
    size_t desplazamiento;
};

// formato and margen_mm are not here, as a name and a group of four numbers need readers of their
// own; lee_opciones picks those two out by name.
const opcion_dibujo opciones_dibujo[] = {
    {"etiqueta", SI_NO, offsetof(cb_opciones_imagen, etiqueta)},
    {"modulo_mm", REAL, offsetof(cb_opciones_imagen, modulo_mm)},
    {"alto_mm", REAL, offsetof(cb_opciones_imagen, alto_mm)},
    {"ppp", ENTERO, offsetof(cb_opciones_imagen, ppp)},
    {"en_puntos", SI_NO, offsetof(cb_opciones_imagen, en_puntos)},
    {"reduccion_mm", REAL, offsetof(cb_opciones_imagen, reduccion_mm)},
    {"sin_texto", SI_NO, offsetof(cb_opciones_imagen, sin_texto)},
    {"copias", ENTERO, offsetof(cb_opciones_imagen, copias)},
    {"columnas", ENTERO, offsetof(cb_opciones_imagen, columnas)},
    {"filas", ENTERO, offsetof(cb_opciones_imagen, filas)},
    {"hoja_ancho_mm", REAL, offsetof(cb_opciones_imagen, hoja_ancho_mm)},
    {"hoja_alto_mm", REAL, offsetof(cb_opciones_imagen, hoja_alto_mm)},
    {"desde", ENTERO, offsetof(cb_opciones_imagen, desde)},
};

// The formats by name, as formato= takes them.
const struct {
    const char *nombre;
    int formato;
} formatos[] = {
    {"png", CB_FORMATO_PNG},
    {"svg", CB_FORMATO_SVG},
    {"pdf", CB_FORMATO_PDF},
};

// Returns 0, or -1 with a Python exception set and the field left as it was.
int pon_opcion(const opcion_dibujo &opcion, PyObject *valor, cb_opciones_imagen *opciones)
{
    char *campo = reinterpret_cast<char *>(opciones) + opcion.desplazamiento;
    switch (opcion.tipo) {
    case SI_NO: {
        // Any object will do, by its truth, as in an if; -1 means that asking for it raised.
        int si = PyObject_IsTrue(valor);
        if (si < 0)
            return -1;
        *reinterpret_cast<int *>(campo) = si;
        return 0;
    }
    case REAL: {
        double real = PyFloat_AsDouble(valor);
        // -1.0 is also a number that may be given, so it is a failure only with an exception
        // pending. The integer reads below make the same test.
        if (real == -1.0 && PyErr_Occurred())
            return -1;
        *reinterpret_cast<double *>(campo) = real;
        return 0;
    }
    case ENTERO: {
        // A float is refused here rather than cut to a whole number; a bool passes, being an int
        // to Python.
        if (!PyLong_Check(valor)) {
            PyErr_Format(PyExc_TypeError, "%s debe ser un int, no %.200s", opcion.nombre,
                         Py_TYPE(valor)->tp_name);
            return -1;
        }
        int desborda;
        // A value past a long gives -1 with desborda set and no exception, so the test for an
        // exception lets it through and the range test after it must look at desborda. With a
        // 64-bit long, 3000000000 fits and is caught by INT_MAX instead.
        long entero = PyLong_AsLongAndOverflow(valor, &desborda);
        if (entero == -1 && PyErr_Occurred())
            return -1;
        // Past an int's range is past every option's range, as the library would say.
        if (desborda || entero < INT_MIN || entero > INT_MAX) {
            lanza_error(CB_ERROR_ARGUMENTO, 0, NULL, -1);
            return -1;
        }
        *reinterpret_cast<int *>(campo) = static_cast<int>(entero);
        return 0;
    }
    }
    return 0;
}

int pon_formato(PyObject *valor, cb_opciones_imagen *opciones)
{
    if (valor == Py_None) {
        opciones->formato = CB_FORMATO_SEGUN_NOMBRE;
        return 0;
    }
    // The names match only as written, so 'PNG' is refused; anything that is not a str falls
    // through to the same ValueError.
    if (PyUnicode_Check(valor))
        for (const auto &f : formatos)
            if (PyUnicode_CompareWithASCIIString(valor, f.nombre) == 0) {
                opciones->formato = f.formato;
                return 0;
            }
    PyErr_Format(PyExc_ValueError, "formato debe ser 'png', 'svg', 'pdf' o None, no %R", valor);
    return -1;
}

// margen_mm: one number for the four margins, or four (top, right, bottom, left).
int pon_margen(PyObject *valor, cb_opciones_imagen *opciones)
{
    // An array type may be both a number and a sequence; it is read as a sequence, so that four
    // margins in an array are not taken for one.
    if (PyNumber_Check(valor) && !PySequence_Check(valor)) {
        double margen = PyFloat_AsDouble(valor);
        if (margen == -1.0 && PyErr_Occurred())
            return -1;
        for (double &m : opciones->margen_mm)
            m = margen;
        return 0;
    }
    // Gives a list or tuple, building one from another iterable, so the items can be taken by
    // index; the reference is released once at the end, whatever the loop met.
    PyObject *cuatro = PySequence_Fast(valor, "margen_mm debe ser un numero o cuatro");
    if (!cuatro)
        return -1;
    int resultado = 0;
    // Checked before the loop, which takes items 0 to 3 without looking at the size.
    if (PySequence_Fast_GET_SIZE(cuatro) != 4) {
        PyErr_SetString(PyExc_ValueError, "margen_mm debe ser un numero o cuatro");
        resultado = -1;
    }
    for (Py_ssize_t i = 0; resultado == 0 && i < 4; ++i) {
        double margen = PyFloat_AsDouble(PySequence_Fast_GET_ITEM(cuatro, i));
        if (margen == -1.0 && PyErr_Occurred())
            resultado = -1;
        opciones->margen_mm[i] = margen;
    }
    Py_DECREF(cuatro);
    return resultado;
}

// The keyword options over the library's defaults, which None keeps too; -1 with an exception set
// for an unknown name or a value of the wrong type.
int lee_opciones(PyObject *nombrados, cb_opciones_imagen *opciones)
{
    // Set before anything else, so that an option not given, or given as None, needs no more work.
    cb_opciones_imagen_defecto(opciones);
    if (!nombrados)
        return 0;
    PyObject *clave, *valor;
    Py_ssize_t posicion = 0;
    // Converting a value can run Python code, and the dictionary must not change size during the
    // walk; dibuja passes a copy of its own, which that code is not handed.
    while (PyDict_Next(nombrados, &posicion, &clave, &valor)) {
        const opcion_dibujo *opcion = NULL;
        for (const auto &o : opciones_dibujo)
            if (PyUnicode_CompareWithASCIIString(clave, o.nombre) == 0)
                opcion = &o;
        bool formato = PyUnicode_CompareWithASCIIString(clave, "formato") == 0;
        bool margen = PyUnicode_CompareWithASCIIString(clave, "margen_mm") == 0;
        int hecho = 0;
        // Tested before None, so that a misspelt name is refused even when its value is None.
        // dibuja has already taken destino out, or it would be refused here.
        if (!opcion && !formato && !margen) {
            PyErr_Format(PyExc_TypeError, "dibuja() no tiene el argumento %R", clave);
            hecho = -1;
        } else if (valor == Py_None) {
            // the library's default
        } else if (formato) {
            hecho = pon_formato(valor, opciones);
        } else if (margen) {
            hecho = pon_margen(valor, opciones);
        } else {
            hecho = pon_opcion(*opcion, valor, opciones);
        }
        if (hecho != 0)
            return -1;
    }
    return 0;
}

// The code to draw: digits (str), a Codigo or anything with its elementos, or a sequence of
// elements.
int lee_codigo(PyObject *objeto, cb_codigo *codigo)
{
    codigo->tamano = sizeof *codigo;
    if (PyUnicode_Check(objeto)) {
        Py_ssize_t largo;
        const char *cifras = PyUnicode_AsUTF8AndSize(objeto, &largo);
        if (!cifras)
            return -1;
        // As in conversiones.cpp, a zero character within the str would end the digits early for
        // the library, so it counts as a character that is no digit.
        cb_error error = std::strlen(cifras) != static_cast<size_t>(largo)
                             ? CB_ERROR_NO_SON_CIFRAS
                             : cb_codifica(cifras, codigo);
        if (error != CB_BIEN) {
            lanza_error(error, 0, NULL, -1);
            return -1;
        }
        return 0;
    }
    // An object without elementos is taken to be the sequence itself. The extra reference makes
    // both cases alike, so that one release below serves for either.
    PyObject *elementos = PyObject_GetAttrString(objeto, "elementos");
    if (!elementos) {
        PyErr_Clear();
        Py_INCREF(objeto);
        elementos = objeto;
    }
    PyObject *secuencia =
        PySequence_Fast(elementos, "el codigo debe ser cifras (str), un Codigo o sus elementos");
    Py_DECREF(elementos);
    if (!secuencia)
        return -1;
    Py_ssize_t cuantos = PySequence_Fast_GET_SIZE(secuencia);
    int resultado = 0;
    // Refused before the loop, which would otherwise write past the end of codigo->elementos.
    if (cuantos > CB_MAX_ELEMENTOS) {
        lanza_error(CB_ERROR_ARGUMENTO, 0, NULL, -1);
        resultado = -1;
    }
    for (Py_ssize_t i = 0; resultado == 0 && i < cuantos; ++i) {
        // Where long has 64 bits, 4294967297 would become 1 if cut to an int; it is stored as -1
        // instead. An item that is no integer raises, and ends the loop through resultado.
        long valor = PyLong_AsLong(PySequence_Fast_GET_ITEM(secuencia, i));
        if (valor == -1 && PyErr_Occurred())
            resultado = -1;
        // The library checks the values; one past an int would wrap into a good one.
        codigo->elementos[i] = valor < INT_MIN || valor > INT_MAX ? -1 : static_cast<int>(valor);
    }
    codigo->cuantos = static_cast<int>(cuantos);
    Py_DECREF(secuencia);
    return resultado;
}

// A binary file object's write, called by the library for each piece of the picture: with
// the interpreter's lock taken again, and until the piece is all written (a raw file may take
// part of it). Its exception stops the picture and is the call's.
struct escritor_python {
    // Borrowed: dibuja holds its own reference to the destination until the drawing is over.
    PyObject *fichero;
    // Set once a Python exception is pending. It stops the writing and tells dibuja to leave that
    // exception as it is.
    bool fallo;
};

// Returns 0 when the piece is written, or EIO to the library when it is not; the real cause stays
// behind as the pending Python exception.
int escribe_en_fichero(void *cierre, const unsigned char *datos, size_t largo)
{
    auto *escritor = static_cast<escritor_python *>(cierre);
    // dibuja released the lock around the drawing, and no Python object may be touched without it.
    // It is given back before returning to the library.
    PyGILState_STATE estado = PyGILState_Ensure();
    while (largo > 0 && !escritor->fallo) {
        // A fresh copy of what remains in each round, so the file object may keep the bytes it was
        // given after datos is gone.
        PyObject *trozo = PyBytes_FromStringAndSize(reinterpret_cast<const char *>(datos),
                                                    static_cast<Py_ssize_t>(largo));
        PyObject *escrito =
            trozo ? PyObject_CallMethod(escritor->fichero, "write", "O", trozo) : NULL;
        Py_XDECREF(trozo);
        if (!escrito) {
            escritor->fallo = true;
            break;
        }
        // Stands as it is when write returns None, which counts as the whole piece taken.
        size_t hecho = largo;
        if (escrito != Py_None) {
            Py_ssize_t n = PyLong_AsSsize_t(escrito);
            // A count below zero or above what was offered cannot be right and would break the
            // arithmetic on what remains. If the result was not an integer, its conversion has
            // already raised, and that exception is kept.
            if (n < 0 || static_cast<size_t>(n) > largo) {
                if (!PyErr_Occurred())
                    PyErr_Format(PyExc_OSError, "write() devolvio %zd de %zu bytes", n, largo);
                escritor->fallo = true;
            }
            hecho = n < 0 ? 0 : static_cast<size_t>(n);
        }
        Py_DECREF(escrito);
        // When write takes 5000 bytes of 8192, datos moves on by 5000 and the next round offers
        // the other 3192.
        datos += hecho;
        largo -= hecho;
    }
    PyGILState_Release(estado);
    return escritor->fallo ? EIO : 0;
}

// Turns every argument into C values first, then draws with the lock released, in memory, to a
// path or through escribe_en_fichero. It returns bytes for the first and None for the others, or
// NULL with an exception set.
PyObject *dibuja(PyObject *, PyObject *argumentos, PyObject *nombrados)
{
    PyObject *objeto = NULL, *destino = Py_None;
    // Both come back as borrowed references, and destino keeps Py_None when only the code is
    // given.
    if (!PyArg_UnpackTuple(argumentos, "dibuja", 1, 2, &objeto, &destino))
        return NULL;
    // destino may be given by name too; the others named are the drawing's options.
    PyObject *opciones_dadas = NULL;
    if (nombrados) {
        // Copied because destino is taken out of it below, and the dictionary received is not this
        // function's to change.
        opciones_dadas = PyDict_Copy(nombrados);
        if (!opciones_dadas)
            return NULL;
        PyObject *nombrado = PyDict_GetItemString(opciones_dadas, "destino");
        if (nombrado && PyTuple_GET_SIZE(argumentos) > 1) {
            Py_DECREF(opciones_dadas);
            PyErr_SetString(PyExc_TypeError, "dibuja() recibe destino dos veces");
            return NULL;
        }
        if (nombrado)
            destino = nombrado;
    }
    // A reference of the call's own, for the destination taken from the options' copy.
    Py_INCREF(destino);
    // Deleting a name that was not given raises KeyError, which is the usual case here and is
    // cleared.
    if (opciones_dadas && PyDict_DelItemString(opciones_dadas, "destino") < 0)
        PyErr_Clear();
    cb_opciones_imagen opciones;
    cb_codigo codigo;
    int leido = lee_opciones(opciones_dadas, &opciones);
    // The options are now plain numbers in opciones, with nothing pointing into the dictionary.
    Py_XDECREF(opciones_dadas);
    // The code is read only if the options were good, so with both wrong the exception is the one
    // for the options.
    if (leido < 0 || lee_codigo(objeto, &codigo) < 0) {
        Py_DECREF(destino);
        return NULL;
    }

    PyObject *resultado = NULL;
    cb_error error;
    int numero = 0;
    if (destino == Py_None) {
        unsigned char *datos = NULL;
        size_t largo = 0;
        // From here to the end of the block no Python object may be used: the library gets only
        // the local codigo and opciones and fills datos and largo.
        Py_BEGIN_ALLOW_THREADS error =
            cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &opciones, &datos, &largo);
        // Kept at once, before taking the lock back or any other call can change errno.
        numero = errno;
        Py_END_ALLOW_THREADS if (error == CB_BIEN)
        {
            // If this copy fails, resultado stays NULL with MemoryError set, and the library's
            // buffer is still freed on the next line.
            resultado = PyBytes_FromStringAndSize(reinterpret_cast<char *>(datos),
                                                  static_cast<Py_ssize_t>(largo));
            cb_libera(datos);
        }
        else
        {
            lanza_error(error, numero, NULL, -1);
        }
    } else if (PyUnicode_Check(destino) || PyBytes_Check(destino) ||
               PyObject_HasAttrString(destino, "__fspath__")) {
        PyObject *ruta = NULL;
        // Encodes the path as the file system wants it, in a new bytes object. A failure, such as
        // a zero character in the path, leaves its exception set and resultado NULL.
        if (PyUnicode_FSConverter(destino, &ruta)) {
            const char *nombre = PyBytes_AS_STRING(ruta);
            Py_BEGIN_ALLOW_THREADS error =
                cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &opciones, nombre);
            numero = errno;
            // Only now, as nombre points into ruta and the library was using it until the drawing
            // ended; the lock is held again, as the release needs.
            Py_END_ALLOW_THREADS Py_DECREF(ruta);
            if (error == CB_BIEN) {
                Py_INCREF(Py_None);
                resultado = Py_None;
            } else {
                lanza_error(error, numero, destino, -1);
            }
        }
    } else if (PyObject_HasAttrString(destino, "write")) {
        // Tried after the paths, so an object with both __fspath__ and write is treated as a path.
        // The writer lives on this stack, which is enough because the library uses it only during
        // the call.
        escritor_python escritor = {destino, false};
        Py_BEGIN_ALLOW_THREADS error = cb_imagen_a_escritor(
            codigo.elementos, codigo.cuantos, &opciones, escribe_en_fichero, &escritor);
        numero = errno;
        // Looked at before error, since raising the library's error would replace the exception
        // that the file object raised.
        Py_END_ALLOW_THREADS if (escritor.fallo)
        {
            // The writer's own exception, set in escribe_en_fichero, is the call's.
        }
        else if (error == CB_BIEN)
        {
            Py_INCREF(Py_None);
            resultado = Py_None;
        }
        else
        {
            lanza_error(error, numero, NULL, -1);
        }
    } else {
        PyErr_Format(PyExc_TypeError,
                     "destino debe ser None, una ruta (str, bytes u os.PathLike) o un fichero "
                     "binario abierto para escribir, no %.200s",
                     Py_TYPE(destino)->tp_name);
    }
    // Reached by every destination, drawn or refused, and matches the reference taken before the
    // options were read.
    Py_DECREF(destino);
    return resultado;
}

} // namespace

// Needs METH_VARARGS with METH_KEYWORDS because dibuja sorts its named arguments itself; the
// signature in the text is for the reader and for help, and must be kept in step with
// opciones_dibujo by hand.
PyMethodDef llamadas_dibujo[] = {
    {"dibuja", como_llamada(dibuja), METH_VARARGS | METH_KEYWORDS,
     "dibuja($module, codigo, /, destino=None, *, formato=None, etiqueta=None,\n"
     "       modulo_mm=None, alto_mm=None, ppp=None, en_puntos=None, reduccion_mm=None,\n"
     "       sin_texto=None, copias=None, columnas=None, filas=None, hoja_ancho_mm=None,\n"
     "       hoja_alto_mm=None, margen_mm=None, desde=None)\n--\n\n"
     "Dibuja un codigo: el dibujo de la ventana del programa (800 x 500 pixeles, mas\n"
     "ancho si el codigo no cabe) o, con etiqueta=True, una etiqueta para imprimir.\n\n"
     "codigo son sus cifras (str), un Codigo o sus elementos. Sin destino devuelve los\n"
     "bytes del dibujo; con una ruta (str, bytes u os.PathLike) lo guarda en ese\n"
     "fichero, con cuidado (el fichero es el dibujo entero o lo que era antes); con un\n"
     "fichero binario abierto para escribir, lo escribe en el. En esos casos devuelve\n"
     "None.\n\n"
     "formato es 'png', 'svg' o 'pdf'; sin el, lo elige el sufijo de la ruta (.png,\n"
     ".svg, .pdf), y sin sufijo un dibujo es PNG y las copias o una hoja, PDF.\n"
     "Las demas opciones son las de la biblioteca; las que no se dan, o se dan None,\n"
     "tienen sus valores por defecto (una etiqueta de 0.33 mm y 15 mm a 300 ppp, una\n"
     "copia, sin hoja):\n"
     "modulo_mm y alto_mm, el ancho del elemento estrecho y el alto de las barras de la\n"
     "etiqueta en milimetros; ppp, los pixeles (puntos de la impresora) por pulgada de\n"
     "una etiqueta PNG; en_puntos, los bordes de SVG y PDF en esa rejilla de puntos;\n"
     "reduccion_mm, lo que se quita a cada barra por la tinta que se corre; sin_texto,\n"
     "sin las cifras; copias, cuantas etiquetas en PDF; columnas y filas, una hoja de\n"
     "hoja_ancho_mm x hoja_alto_mm partida en celdas dentro de margen_mm (un numero o\n"
     "cuatro: arriba, derecha, abajo, izquierda), llena desde la celda desde.\n\n"
     "    >>> dibuja('12345', etiqueta=True, ppp=203)[:4]\n"
     "    b'\\x89PNG'\n\n"
     "Suelta el cerrojo global del interprete mientras dibuja. Lanza ErrorCifras,\n"
     "ErrorArgumento (una opcion fuera de su rango, un formato que el nombre\n"
     "contradice, un dibujo demasiado grande), ErrorSistema (un OSError) y\n"
     "ErrorFicheroAjeno; TypeError o ValueError por argumentos de tipo equivocado."},
    {NULL, NULL, 0, NULL},
};
