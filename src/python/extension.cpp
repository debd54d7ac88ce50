// The module codigo_barras for Python 3: the library's calls as Python calls, its errors as
// exceptions and its results as named tuples. Installed as the __init__ of the package
// codigo_barras, beside its type hints.
#include "excepciones.h"
#include "llamadas.h"
#include "resultados.h"

namespace
{

// The method slot is NULL because crea_modulo adds the functions from several tables. The size of
// -1 tells Python that state lives in C globals, here the exception classes and the result types,
// not in per-module memory.
PyModuleDef definicion = {
    PyModuleDef_HEAD_INIT,
    "codigo_barras",
    "Codigos de barras dos de cinco con digito de control.\n\n"
    "Cada cifra es un grupo de cinco elementos, dos anchos y tres estrechos; un\n"
    "codigo es el delimitador 20000, un grupo por cifra, el del digito de control y\n"
    "20000 otra vez. El modulo convierte cifras en codigos y al reves, dibuja los\n"
    "codigos (PNG, SVG, PDF, tambien como etiquetas para imprimir) y los lee de fotos\n"
    "o de pixeles grises:\n\n"
    "    >>> import codigo_barras\n"
    "    >>> codigo_barras.codifica('12345').barras\n"
    "    '20000 11000 10100 01100 10010 01010 01100 20000'\n"
    "    >>> codigo_barras.dibuja('12345', 'etiqueta.png', etiqueta=True)\n"
    "    >>> codigo_barras.lee('etiqueta.png').cifras\n"
    "    '12345'\n\n"
    "Los errores son excepciones de la clase Error, una subclase por clase de error,\n"
    "con el codigo de la biblioteca, su identificador y su mensaje en castellano.\n"
    "Dibujar y leer sueltan el cerrojo global del interprete: varios hilos leen a la\n"
    "vez en varios procesadores. Es una capa sobre libcodigo_barras (codigo_barras(3)).",
    -1,
    NULL,
    NULL,
    NULL,
    NULL,
    NULL,
};

// PyModule_AddFunctions reads a table up to its entry with a NULL name. A new table of calls must
// be listed here to reach Python.
PyMethodDef *const tablas[] = {llamadas_conversiones, llamadas_dibujo, llamadas_lectura};

PyObject *crea_modulo()
{
    // The library loaded must be of the version this module was built against.
    if (cb_version_numero() / 10000 != CB_VERSION_MAYOR) {
        // Only the number above the last four decimal digits is compared: 10299 / 10000 is 1 and
        // passes where 1 is expected, while 20000 / 10000 is 2 and raises ImportError.
        PyErr_Format(PyExc_ImportError,
                     "codigo_barras necesita libcodigo_barras %d, y la cargada es la %s",
                     CB_VERSION_MAYOR, cb_version());
        return NULL;
    }
    PyObject *modulo = PyModule_Create(&definicion);
    if (!modulo)
        return NULL;
    for (PyMethodDef *tabla : tablas)
        if (PyModule_AddFunctions(modulo, tabla) < 0) {
            Py_DECREF(modulo);
            return NULL;
        }
    // The chain stops at the first failure, which leaves its exception set, so the NULL returned
    // below always has a cause.
    if (anade_excepciones(modulo) < 0 || anade_resultados(modulo) < 0 ||
        PyModule_AddStringConstant(modulo, "__version__", cb_version()) < 0 ||
        PyModule_AddIntConstant(modulo, "VERSION_NUMERO", cb_version_numero()) < 0 ||
        PyModule_AddIntConstant(modulo, "MAX_CIFRAS", CB_MAX_CIFRAS) < 0) {
        Py_DECREF(modulo);
        return NULL;
    }
    return modulo;
}

} // namespace

// The import machinery looks this symbol up by name: what follows PyInit_ must stay equal to the
// module's name.
PyMODINIT_FUNC PyInit_codigo_barras(void)
{
    return crea_modulo();
}
