// The module's exceptions: one base class, a subclass for each kind of the library's errors,
// and the raising of the one an error code calls for.
#ifndef CODIGO_BARRAS_PYTHON_EXCEPCIONES_H
#define CODIGO_BARRAS_PYTHON_EXCEPCIONES_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "codigo_barras/codigo_barras.h"

// Makes the classes and adds them to the module; -1 with an exception set on failure.
int anade_excepciones(PyObject *modulo);

// Raises the exception of error, with its code, identifier and Spanish message; numero is the
// errno of CB_ERROR_SISTEMA, fichero the path the call was given (or NULL), grupo the wrong
// group of a bar text (or -1). Always returns NULL.
PyObject *lanza_error(cb_error error, int numero, PyObject *fichero, int grupo);

#endif
