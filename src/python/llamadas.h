// The module's calls, a table of them for each file that defines them.
#ifndef CODIGO_BARRAS_PYTHON_LLAMADAS_H
#define CODIGO_BARRAS_PYTHON_LLAMADAS_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

// codifica, decodifica, digito_de_control (conversiones.cpp).
extern PyMethodDef llamadas_conversiones[];
// dibuja (dibujo_python.cpp).
extern PyMethodDef llamadas_dibujo[];
// lee, lee_todos (lectura_python.cpp).
extern PyMethodDef llamadas_lectura[];

// A C function of any of the calling conventions, as a method table holds it.
template <typename F> PyCFunction como_llamada(F funcion)
{
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(funcion));
}

#endif
