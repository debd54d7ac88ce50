// The module's two results, as named tuples: a code (Codigo) and a code found in a picture
// (Hallado).
#ifndef CODIGO_BARRAS_PYTHON_RESULTADOS_H
#define CODIGO_BARRAS_PYTHON_RESULTADOS_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "codigo_barras/codigo_barras.h"

// Makes the two types and adds them to the module; -1 with an exception set on failure.
int anade_resultados(PyObject *modulo);

// A new Codigo of the library's; NULL with an exception set on failure.
PyObject *nuevo_codigo(const cb_codigo *codigo);
// A new Hallado of the library's; NULL with an exception set on failure.
PyObject *nuevo_hallado(const cb_hallado *hallado);

#endif
