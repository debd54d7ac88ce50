// The module's exceptions. Every one carries the library's code (codigo), its identifier
// (nombre, "CB_ERROR_SIN_CODIGO") and its Spanish message (mensaje, also str() of it); those
// of a file named to the call carry the path (fichero). A kind of error that Python already
// names is also of Python's class: bad values are ValueError, memory MemoryError, and the
// system's errors OSError with their errno.
#include "excepciones.h"

#include <cerrno>
#include <cstring>

namespace
{

// The classes, made when the module is first imported and kept for the process.
enum clase {
    ERROR,
    ERROR_ARGUMENTO,
    ERROR_CIFRAS,
    ERROR_BARRAS,
    ERROR_IMAGEN,
    ERROR_SIN_CODIGO,
    ERROR_MEMORIA,
    ERROR_MODULO,
    ERROR_SISTEMA,
    ERROR_FICHERO_AJENO,
    NUM_CLASES
};

struct descripcion_clase {
    const char *nombre;
    clase base;           // of the module's; NUM_CLASES for the first
    PyObject **de_python; // a class of Python's it also derives from, or NULL
    const char *doc;
};

PyObject *clases[NUM_CLASES];

// Python's classes are variables of the interpreter, not constants: their addresses.
const descripcion_clase descripciones[NUM_CLASES] = {
    {"codigo_barras.Error", NUM_CLASES, &PyExc_Exception,
     "Error de codigo_barras: la base de todas las excepciones del modulo.\n\n"
     "Atributos: codigo (el numero del error en la biblioteca), nombre (su\n"
     "identificador, como 'CB_ERROR_SIN_CODIGO'), mensaje (en castellano, tambien\n"
     "str() de la excepcion) y fichero (la ruta dada a la llamada, o None)."},
    {"codigo_barras.ErrorArgumento", ERROR, &PyExc_ValueError,
     "Un argumento fuera de su rango, un espacio que no basta o un dibujo que pasa\n"
     "de los limites (CB_ERROR_ARGUMENTO, CB_ERROR_ESPACIO, CB_ERROR_DEMASIADO_GRANDE)."},
    {"codigo_barras.ErrorCifras", ERROR, &PyExc_ValueError,
     "Cifras que no valen: ninguna, algo que no es una cifra decimal o mas de 17\n"
     "(CB_ERROR_SIN_CIFRAS, CB_ERROR_NO_SON_CIFRAS, CB_ERROR_DEMASIADAS_CIFRAS)."},
    {"codigo_barras.ErrorBarras", ERROR, &PyExc_ValueError,
     "Un texto de barras que no es un codigo: mal formado, con un grupo que no es el\n"
     "de ninguna cifra o con el digito de control equivocado (CB_ERROR_BARRAS,\n"
     "CB_ERROR_GRUPO, CB_ERROR_CONTROL). El atributo grupo dice que grupo esta mal\n"
     "(desde 0, el delimitador de inicio), o es -1."},
    {"codigo_barras.ErrorImagen", ERROR, &PyExc_ValueError,
     "Una imagen que no se puede leer: no es PNG, JPEG, PNM ni PDF, esta cortada o danada,\n"
     "o es demasiado grande (CB_ERROR_NO_ES_IMAGEN, CB_ERROR_IMAGEN_CORTADA,\n"
     "CB_ERROR_IMAGEN_DANADA, CB_ERROR_IMAGEN_ENORME, CB_ERROR_LADO_EXCESIVO)."},
    {"codigo_barras.ErrorSinCodigo", ERROR, NULL,
     "La imagen no tiene ningun codigo legible (CB_ERROR_SIN_CODIGO)."},
    {"codigo_barras.ErrorMemoria", ERROR, &PyExc_MemoryError,
     "La memoria no basta (CB_ERROR_MEMORIA)."},
    {"codigo_barras.ErrorModulo", ERROR, NULL,
     "La biblioteca no puede cargar su codigo de las imagenes o de la lectura\n"
     "(CB_ERROR_MODULO)."},
    {"codigo_barras.ErrorSistema", ERROR, &PyExc_OSError,
     "Una llamada al sistema fallo (CB_ERROR_SISTEMA): es un OSError, con errno,\n"
     "strerror y filename."},
    {"codigo_barras.ErrorFicheroAjeno", ERROR_SISTEMA, &PyExc_PermissionError,
     "Un enlace simbolico, una FIFO o un fichero de otro usuario en un directorio\n"
     "compartido con el bit pegajoso, como /tmp, rechazado como lo rechaza el nucleo\n"
     "(CB_ERROR_ENLACE_AJENO, CB_ERROR_FIFO_AJENA, CB_ERROR_FICHERO_AJENO), o un nombre\n"
     "que aparecio o cambio mientras se escribia (CB_ERROR_NOMBRE_CAMBIADO): un\n"
     "PermissionError con errno EACCES."},
};

// The class of each of the library's errors.
clase clase_de(cb_error error)
{
    switch (error) {
    case CB_ERROR_ARGUMENTO:
    case CB_ERROR_ESPACIO:
    case CB_ERROR_DEMASIADO_GRANDE:
        return ERROR_ARGUMENTO;
    case CB_ERROR_SIN_CIFRAS:
    case CB_ERROR_NO_SON_CIFRAS:
    case CB_ERROR_DEMASIADAS_CIFRAS:
        return ERROR_CIFRAS;
    case CB_ERROR_BARRAS:
    case CB_ERROR_GRUPO:
    case CB_ERROR_CONTROL:
        return ERROR_BARRAS;
    case CB_ERROR_NO_ES_IMAGEN:
    case CB_ERROR_IMAGEN_CORTADA:
    case CB_ERROR_IMAGEN_DANADA:
    case CB_ERROR_IMAGEN_ENORME:
    case CB_ERROR_LADO_EXCESIVO:
        return ERROR_IMAGEN;
    case CB_ERROR_SIN_CODIGO:
        return ERROR_SIN_CODIGO;
    case CB_ERROR_MEMORIA:
        return ERROR_MEMORIA;
    case CB_ERROR_MODULO:
        return ERROR_MODULO;
    case CB_ERROR_SISTEMA:
        return ERROR_SISTEMA;
    case CB_ERROR_ENLACE_AJENO:
    case CB_ERROR_FIFO_AJENA:
    case CB_ERROR_FICHERO_AJENO:
    case CB_ERROR_NOMBRE_CAMBIADO:
        return ERROR_FICHERO_AJENO;
    default:
        return ERROR;
    }
}

int pon_atributo(PyObject *objeto, const char *nombre, PyObject *valor)
{
    if (!valor)
        return -1;
    int resultado = PyObject_SetAttrString(objeto, nombre, valor);
    Py_DECREF(valor);
    return resultado;
}

// The instance: OSError's (errno, strerror, filename), the others' (message,).
PyObject *instancia(clase de, int numero, PyObject *texto, PyObject *fichero)
{
    PyObject *ruta = fichero ? fichero : Py_None;
    if (de == ERROR_SISTEMA)
        return PyObject_CallFunction(clases[de], "iOO", numero, texto, ruta);
    if (de == ERROR_FICHERO_AJENO)
        return PyObject_CallFunction(clases[de], "iOO", EACCES, texto, ruta);
    return PyObject_CallFunctionObjArgs(clases[de], texto, NULL);
}

} // namespace

int anade_excepciones(PyObject *modulo)
{
    for (int i = 0; i < NUM_CLASES; ++i) {
        const descripcion_clase &d = descripciones[i];
        PyObject *bases = d.base == NUM_CLASES ? PyTuple_Pack(1, *d.de_python)
                          : d.de_python        ? PyTuple_Pack(2, clases[d.base], *d.de_python)
                                               : PyTuple_Pack(1, clases[d.base]);
        if (!bases)
            return -1;
        clases[i] = PyErr_NewExceptionWithDoc(d.nombre, d.doc, bases, NULL);
        Py_DECREF(bases);
        if (!clases[i])
            return -1;
        // The module keeps its own reference; this file keeps the first for the process.
        Py_INCREF(clases[i]);
        if (PyModule_AddObject(modulo, std::strchr(d.nombre, '.') + 1, clases[i]) < 0) {
            Py_DECREF(clases[i]);
            return -1;
        }
    }
    return 0;
}

PyObject *lanza_error(cb_error error, int numero, PyObject *fichero, int grupo)
{
    clase de = clase_de(error);
    // The system's errors add the cause, as C words it.
    PyObject *texto = de == ERROR_SISTEMA
                          ? PyUnicode_FromFormat("%s: %s", cb_mensaje(error), std::strerror(numero))
                          : PyUnicode_FromString(cb_mensaje(error));
    if (!texto)
        return NULL;
    PyObject *excepcion = instancia(de, numero, texto, fichero);
    if (!excepcion) {
        Py_DECREF(texto);
        return NULL;
    }
    int fallo =
        pon_atributo(excepcion, "codigo", PyLong_FromLong(error)) < 0 ||
        pon_atributo(excepcion, "nombre", PyUnicode_FromString(cb_nombre_error(error))) < 0 ||
        PyObject_SetAttrString(excepcion, "mensaje", texto) < 0 ||
        PyObject_SetAttrString(excepcion, "fichero", fichero ? fichero : Py_None) < 0 ||
        (de == ERROR_BARRAS && pon_atributo(excepcion, "grupo", PyLong_FromLong(grupo)) < 0);
    Py_DECREF(texto);
    if (!fallo)
        PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(excepcion)), excepcion);
    Py_DECREF(excepcion);
    return NULL;
}
