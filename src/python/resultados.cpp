// The module's results as named tuples (struct sequences): fields by name and by position,
// compared and printed as tuples.
#include "resultados.h"

#include <cstring>
#include <initializer_list>

namespace
{

PyStructSequence_Field campos_codigo[] = {
    {"cifras", "las cifras decimales del codigo, sin el digito de control (str)"},
    {"control", "el digito de control (int)"},
    {"barras", "el texto de las barras, sus grupos separados por un espacio (str)"},
    {"elementos",
     "los elementos, de izquierda a derecha: 0 estrecho, 1 ancho, 2 delimitador (tuple)"},
    {NULL, NULL},
};

PyStructSequence_Desc descripcion_codigo = {
    "codigo_barras.Codigo",
    "Un codigo de barras: sus cifras, su digito de control, el texto de sus barras y\n"
    "sus elementos.",
    campos_codigo,
    4,
};

PyStructSequence_Field campos_hallado[] = {
    {"cifras", "las cifras decimales leidas, sin el digito de control (str)"},
    {"control", "el digito de control, comprobado (int)"},
    {"x", "el centro del codigo, en pixeles desde el borde izquierdo (float)"},
    {"y", "el centro del codigo, en pixeles desde el borde de arriba (float)"},
    {"largo", "su largo en pixeles en la direccion en que se leyo (float)"},
    {"alto", "el alto de sus barras en pixeles (float)"},
    {"angulo", "la direccion en que se leyo, en radianes, con y hacia abajo (float)"},
    {NULL, NULL},
};

PyStructSequence_Desc descripcion_hallado = {
    "codigo_barras.Hallado",
    "Un codigo leido en una imagen: sus cifras, su digito de control y donde esta.",
    campos_hallado,
    7,
};

// The two types, made when the module is first imported and kept for the process.
PyTypeObject *tipo_codigo;
PyTypeObject *tipo_hallado;

int anade_tipo(PyObject *modulo, PyStructSequence_Desc *descripcion, PyTypeObject **tipo)
{
    *tipo = PyStructSequence_NewType(descripcion);
    if (!*tipo)
        return -1;
    Py_INCREF(*tipo);
    if (PyModule_AddObject(modulo, std::strchr(descripcion->name, '.') + 1,
                           reinterpret_cast<PyObject *>(*tipo)) < 0) {
        Py_DECREF(*tipo);
        return -1;
    }
    return 0;
}

// Fills the fields of a new sequence from values that are new references, any of them NULL
// after a failure: the sequence, or NULL with the exception set.
PyObject *llena(PyTypeObject *tipo, std::initializer_list<PyObject *> valores)
{
    PyObject *secuencia = PyStructSequence_New(tipo);
    bool completa = secuencia != NULL;
    Py_ssize_t i = 0;
    for (PyObject *valor : valores) {
        if (!valor)
            completa = false;
        if (secuencia && valor)
            PyStructSequence_SetItem(secuencia, i, valor);
        else
            Py_XDECREF(valor);
        ++i;
    }
    if (!completa) {
        Py_XDECREF(secuencia);
        return NULL;
    }
    return secuencia;
}

// The digits without the check digit, which the library writes last.
PyObject *cifras_sin_control(const char *cifras)
{
    size_t largo = std::strlen(cifras);
    return PyUnicode_FromStringAndSize(cifras, largo > 0 ? static_cast<Py_ssize_t>(largo) - 1 : 0);
}

} // namespace

int anade_resultados(PyObject *modulo)
{
    if (anade_tipo(modulo, &descripcion_codigo, &tipo_codigo) < 0)
        return -1;
    return anade_tipo(modulo, &descripcion_hallado, &tipo_hallado);
}

PyObject *nuevo_codigo(const cb_codigo *codigo)
{
    char barras[CB_TAM_TEXTO_BARRAS];
    cb_error error = cb_texto_barras(codigo->elementos, codigo->cuantos, barras, sizeof barras);
    if (error != CB_BIEN) {
        PyErr_Format(PyExc_SystemError, "cb_texto_barras: %s", cb_nombre_error(error));
        return NULL;
    }
    PyObject *elementos = PyTuple_New(codigo->cuantos);
    if (!elementos)
        return NULL;
    for (int i = 0; i < codigo->cuantos; ++i) {
        PyObject *elemento = PyLong_FromLong(codigo->elementos[i]);
        if (!elemento) {
            Py_DECREF(elementos);
            return NULL;
        }
        PyTuple_SET_ITEM(elementos, i, elemento);
    }
    // A bar text decoded leniently may have a check group that is no digit's: then every
    // digit of the text is a data digit and there is no check digit (-1).
    bool con_control =
        codigo->cuantos >= 2 * CB_ELEMENTOS_POR_GRUPO &&
        cb_cifra_de_grupo(codigo->elementos + codigo->cuantos - 2 * CB_ELEMENTOS_POR_GRUPO) >= 0;
    PyObject *cifras =
        con_control ? cifras_sin_control(codigo->cifras) : PyUnicode_FromString(codigo->cifras);
    return llena(tipo_codigo, {cifras, PyLong_FromLong(con_control ? codigo->control : -1),
                               PyUnicode_FromString(barras), elementos});
}

PyObject *nuevo_hallado(const cb_hallado *hallado)
{
    size_t largo = std::strlen(hallado->cifras);
    long control = largo > 0 ? hallado->cifras[largo - 1] - '0' : -1;
    return llena(tipo_hallado,
                 {cifras_sin_control(hallado->cifras), PyLong_FromLong(control),
                  PyFloat_FromDouble(hallado->x), PyFloat_FromDouble(hallado->y),
                  PyFloat_FromDouble(hallado->largo), PyFloat_FromDouble(hallado->alto),
                  PyFloat_FromDouble(hallado->angulo)});
}
