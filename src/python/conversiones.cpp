// From digits to a code and back: codifica, decodifica and digito_de_control.
#include <cstring>

#include "excepciones.h"
#include "llamadas.h"
#include "resultados.h"

namespace
{

// The text of a str as the library takes it, or NULL with TypeError. A text holding a zero
// character, which the library would see as its end, is refused with the library's error
// for characters that do not belong (sin_cero).
const char *texto_de(PyObject *objeto, const char *que, cb_error sin_cero)
{
    if (!PyUnicode_Check(objeto)) {
        PyErr_Format(PyExc_TypeError, "%s deben ser un str, no %.200s", que,
                     Py_TYPE(objeto)->tp_name);
        return NULL;
    }
    Py_ssize_t largo;
    // The text belongs to objeto, which keeps it: it is not freed here and is good only while
    // objeto lives. A str with no UTF-8 form, such as one with a lone surrogate, gives NULL with
    // the exception already set.
    const char *texto = PyUnicode_AsUTF8AndSize(objeto, &largo);
    // For '1', '2', a zero character, '4' and '5', largo is 5 but strlen stops at 2, so the text
    // is refused instead of being read as 12.
    if (texto && std::strlen(texto) != static_cast<size_t>(largo)) {
        lanza_error(sin_cero, 0, NULL, -1);
        return NULL;
    }
    return texto;
}

// Registered as METH_O, so argumento is the one object given and not a tuple of arguments.
PyObject *codifica(PyObject *, PyObject *argumento)
{
    const char *cifras = texto_de(argumento, "las cifras", CB_ERROR_NO_SON_CIFRAS);
    if (!cifras)
        return NULL;
    cb_codigo codigo;
    codigo.tamano = sizeof codigo;
    cb_error error = cb_codifica(cifras, &codigo);
    if (error != CB_BIEN)
        return lanza_error(error, 0, NULL, -1);
    return nuevo_codigo(&codigo);
}

PyObject *decodifica(PyObject *, PyObject *argumentos, PyObject *nombrados)
{
    static const char *nombres[] = {"barras", "laxo", NULL};
    // Borrowed from the arguments, which outlive the call, so the text taken from it below stays
    // good too.
    PyObject *objeto;
    int laxo = 0;
    // The $ makes laxo keyword only, and p takes the truth of any object into an int; when laxo is
    // not given, its 0 stays.
    if (!PyArg_ParseTupleAndKeywords(argumentos, nombrados, "O|$p:decodifica",
                                     const_cast<char **>(nombres), &objeto, &laxo))
        return NULL;
    const char *barras = texto_de(objeto, "las barras", CB_ERROR_BARRAS);
    if (!barras)
        return NULL;
    cb_codigo codigo;
    codigo.tamano = sizeof codigo;
    cb_error error =
        cb_decodifica(barras, laxo ? CB_DECODIFICA_LAXO : CB_DECODIFICA_ESTRICTO, &codigo);
    // Here codigo is read even after a failure, for the group that is wrong; the calls that take
    // digits have no group to tell and pass -1.
    if (error != CB_BIEN)
        return lanza_error(error, 0, NULL, codigo.grupo_erroneo);
    return nuevo_codigo(&codigo);
}

// For '12345' the weighted sum is 1 + 6 + 3 + 12 + 5 = 27, and 3 more make 30, so the result is 3.
PyObject *digito_de_control(PyObject *, PyObject *argumento)
{
    const char *cifras = texto_de(argumento, "las cifras", CB_ERROR_NO_SON_CIFRAS);
    if (!cifras)
        return NULL;
    int control;
    cb_error error = cb_digito_de_control(cifras, &control);
    if (error != CB_BIEN)
        return lanza_error(error, 0, NULL, -1);
    return PyLong_FromLong(control);
}

} // namespace

// In each text, the first line up to the -- is what Python takes as the signature for help and
// inspect; the rest is the docstring. The row of NULLs ends the table.
PyMethodDef llamadas_conversiones[] = {
    {"codifica", como_llamada(codifica), METH_O,
     "codifica($module, cifras, /)\n--\n\n"
     "El codigo de barras de 1 a 17 cifras decimales.\n\n"
     "Devuelve un Codigo con las cifras, el digito de control, el texto de las barras\n"
     "y los elementos:\n\n"
     "    >>> codifica('12345').barras\n"
     "    '20000 11000 10100 01100 10010 01010 01100 20000'\n\n"
     "Lanza ErrorCifras si no hay cifras, si algo no es una cifra decimal o si hay\n"
     "mas de 17."},
    {"decodifica", como_llamada(decodifica), METH_VARARGS | METH_KEYWORDS,
     "decodifica($module, barras, /, *, laxo=False)\n--\n\n"
     "El codigo de un texto de barras: '0', '1' y '2', un caracter por elemento, sus\n"
     "grupos juntos o separados por un espacio, como los escribe Codigo.barras.\n\n"
     "    >>> decodifica('20000 11000 10100 01100 10010 01010 01100 20000').cifras\n"
     "    '12345'\n\n"
     "Cada grupo debe ser el de una cifra y el digito de control debe cuadrar; si no,\n"
     "lanza ErrorBarras, cuyo atributo grupo dice que grupo esta mal. Con laxo=True,\n"
     "como la opcion 2 del menu, un grupo que no es de ninguna cifra no da cifra y el\n"
     "digito de control no se comprueba (control es -1 si su grupo no es una cifra)."},
    {"digito_de_control", como_llamada(digito_de_control), METH_O,
     "digito_de_control($module, cifras, /)\n--\n\n"
     "El digito de control de 1 a 17 cifras decimales: el que completa hasta un\n"
     "multiplo de diez la suma de las cifras, pesadas 1, 3, 1, 3... desde la izquierda.\n\n"
     "    >>> digito_de_control('12345')\n"
     "    3\n\n"
     "Lanza ErrorCifras como codifica."},
    {NULL, NULL, 0, NULL},
};
