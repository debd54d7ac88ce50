// The stocks --hoja knows by name.
#pragma once

#include <cstddef>

// A page, in millimetres; a stock of labels has columns too (0 for a page alone), its
// labels' size, the pitch from a label's corner to the next one's, and the first label's
// top left corner on the page.
struct hoja_conocida {
    const char *nombre;
    const char *otro_nombre; // or nullptr
    double ancho_mm;
    double alto_mm;
    int columnas;
    int filas;
    double etiqueta_ancho_mm;
    double etiqueta_alto_mm;
    double paso_x_mm;
    double paso_y_mm;
    double primera_x_mm;
    double primera_y_mm;
};

// The stock of that name, in any case; nullptr for none.
const hoja_conocida *busca_hoja(const char *nombre);
// Every stock, in the table's order.
const hoja_conocida *hojas_conocidas(size_t *cuantas);
