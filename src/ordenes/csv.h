// A batch's line as a CSV row, as RFC 4180 writes one: fields separated by commas, a field
// in double quotes may hold commas and doubled quotes.
#pragma once

#include <string>
#include <vector>

// The fields of the row into *campos; empty, or why the row is no CSV, as a message words it.
// A quoted field cannot go on past the line's end.
std::string campos_de_fila(const char *fila, std::vector<std::string> *campos);

// Whether texto is well-formed UTF-8 with no control characters.
bool es_utf8(const std::string &texto);
