// The names of a batch's pictures: templates with placeholders for the line's number and
// value, and for a CSV row's columns.
#pragma once

#include <string>
#include <vector>

// The placeholders: the line's number, from 1, and its value. Only a valid line gets
// files, and a valid value is digits or 0, 1 and 2 only, so a value never reaches another
// directory.
constexpr const char *MARCA_NUMERO = "{n}";
constexpr const char *MARCA_VALOR = "{valor}";
// {n:0W}: the line's number padded with zeros to W digits, W from 1 to 9, so that a
// listing of the files sorts in the order of the lines.
constexpr const char *MARCA_NUMERO_CON_ANCHO = "{n:0";

// A "{n:" that is no {n:0W}, or nullptr.
const char *marca_mal_formada(const char *plantilla);

// Whether the name has a placeholder: a name a line. With csv, a column's {N} or {NOMBRE}
// counts too.
bool con_marcas(const char *plantilla, bool csv);

// The column a {...} of a template (or --columna, --texto) names: a number from 1 or a
// header's name; -1 for none.
int columna_de_marca(const std::string &marca, const std::vector<std::string> *cabecera);

// The name of a line's file from a template: {n}, {n:0W} and {valor} replaced and, for a CSV
// row (campos not nullptr), {N} by the column N (from 1) and {NOMBRE} by the header's column
// of that name, each made safe for a file's name.
std::string nombre_de_linea(const char *plantilla, long numero, const char *valor,
                            const std::vector<std::string> *campos,
                            const std::vector<std::string> *cabecera);
