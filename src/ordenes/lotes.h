// Many codes in one run: `--cifras -` and `--barras -` take their values from standard
// input, one a line, and answer each line with one line, in order.
#pragma once

#include "ordenes.h"

#include <cstddef>
#include <string>
#include <vector>

// The value that stands for standard input.
constexpr const char *VALOR_ENTRADA_ESTANDAR = "-";

// The longest line kept: longer than any valid value; and the longest CSV row (--columna).
// The rest of a longer line is read and dropped, so that memory does not grow with it.
constexpr size_t LARGO_MAXIMO_LINEA = 128;
constexpr size_t LARGO_MAXIMO_FILA = 1024;

// How many lines may be in flight at once per drawing thread: the window of work that
// keeps memory flat (fewer where the file layer keeps fewer temporary names).
constexpr int TRABAJOS_POR_HILO = 16;

// Whether the request is a batch.
bool es_lote(const peticion &pedido);

// The pictures' names checked for a batch: a name with a placeholder for PNG and SVG, any
// name but '-' for PDF (without a placeholder, one document with one page a code).
// Returns SALIDA_BIEN or the status of a usage error, already reported.
int comprueba_lote(const peticion &pedido);

// Reads standard input to its end and writes the answers; returns the exit status: 1
// when any line was bad or any picture or the output could not be written.
//
// An answer, for `--cifras -`: the digits, a tab, the check digit, a tab and the code,
// its groups separated by one space; for `--barras -`: the bar string, a tab and the
// digits separated by one space. A bad line gets an empty line and a message on the error
// stream that names its number. A line end may be CR LF; a byte order mark may open the
// input; the last line may lack its line break.
//
// When no more input is waiting, every answer given so far is written out before the
// next read, so that a program at the other end of two pipes gets each answer at once;
// with plenty of input, answers go out in large blocks, and to a pipe soon after their
// files are in place. An answer is written once its line's files are in place and on the
// disk. Answers and numbered messages go out in whole lines, in the order of the lines;
// a signal that ends the batch first writes out every one held. A sheet with no page is
// a failure.
int ejecuta_lote(const peticion &pedido, const cb_opciones_imagen &opciones);
