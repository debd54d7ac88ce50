// The stocks --hoja knows by name: pages, and the common label stocks of A4 and Letter,
// named by their geometry, PAGE-COLUMNSxROWS-WIDTHxHEIGHT of a label in millimetres.
#include "hojas.h"

#include <strings.h>

constexpr double A4_ANCHO = 210, A4_ALTO = 297;
constexpr double CARTA_ANCHO = 215.9, CARTA_ALTO = 279.4;

// page: name, other name, size. Label stock besides: columns and rows, the label, the pitch
// (from one label's corner to the next one's) and the first label's top left corner.
static const hoja_conocida hojas[] = {
    {"A4", nullptr, A4_ANCHO, A4_ALTO, 0, 0, 0, 0, 0, 0, 0, 0},
    {"A5", nullptr, 148, 210, 0, 0, 0, 0, 0, 0, 0, 0},
    {"A6", nullptr, 105, 148, 0, 0, 0, 0, 0, 0, 0, 0},
    {"carta", "letter", CARTA_ANCHO, CARTA_ALTO, 0, 0, 0, 0, 0, 0, 0, 0},
    {"legal", nullptr, 215.9, 355.6, 0, 0, 0, 0, 0, 0, 0, 0},
    {"4x6in", nullptr, 101.6, 152.4, 0, 0, 0, 0, 0, 0, 0, 0},
    {"A4-3x8-70x37", nullptr, A4_ANCHO, A4_ALTO, 3, 8, 70, 37, 70, 37, 0, 0.5},
    {"A4-3x7-70x42.3", nullptr, A4_ANCHO, A4_ALTO, 3, 7, 70, 42.3, 70, 42.3, 0, 0.45},
    {"A4-4x10-52.5x29.7", nullptr, A4_ANCHO, A4_ALTO, 4, 10, 52.5, 29.7, 52.5, 29.7, 0, 0},
    {"A4-3x7-63.5x38.1", nullptr, A4_ANCHO, A4_ALTO, 3, 7, 63.5, 38.1, 66.04, 38.1, 7.21, 15.15},
    {"A4-3x8-63.5x33.9", nullptr, A4_ANCHO, A4_ALTO, 3, 8, 63.5, 33.9, 66.04, 33.9, 7.21, 12.9},
    {"A4-2x7-99.1x38.1", nullptr, A4_ANCHO, A4_ALTO, 2, 7, 99.1, 38.1, 101.6, 38.1, 4.65, 15.15},
    {"A4-2x8-99.1x33.9", nullptr, A4_ANCHO, A4_ALTO, 2, 8, 99.1, 33.9, 101.6, 33.9, 4.65, 12.9},
    {"A4-2x4-99.1x67.7", nullptr, A4_ANCHO, A4_ALTO, 2, 4, 99.1, 67.7, 101.6, 67.7, 4.65, 13.1},
    {"A4-5x13-38.1x21.2", nullptr, A4_ANCHO, A4_ALTO, 5, 13, 38.1, 21.2, 40.64, 21.2, 4.67, 10.7},
    {"carta-3x10-66.7x25.4", "letter-3x10-66.7x25.4", CARTA_ANCHO, CARTA_ALTO, 3, 10, 66.675, 25.4,
     69.85, 25.4, 4.7625, 12.7},
    {"carta-2x10-101.6x25.4", "letter-2x10-101.6x25.4", CARTA_ANCHO, CARTA_ALTO, 2, 10, 101.6, 25.4,
     104.775, 25.4, 4.7625, 12.7},
    {"carta-2x5-101.6x50.8", "letter-2x5-101.6x50.8", CARTA_ANCHO, CARTA_ALTO, 2, 5, 101.6, 50.8,
     104.775, 50.8, 4.7625, 12.7},
    {"carta-2x3-101.6x84.7", "letter-2x3-101.6x84.7", CARTA_ANCHO, CARTA_ALTO, 2, 3, 101.6, 84.667,
     104.775, 84.667, 4.7625, 12.7},
    {"carta-4x20-44.5x12.7", "letter-4x20-44.5x12.7", CARTA_ANCHO, CARTA_ALTO, 4, 20, 44.45, 12.7,
     52.3875, 12.7, 7.14375, 12.7},
};

const hoja_conocida *busca_hoja(const char *nombre)
{
    for (const hoja_conocida &h : hojas)
        if (strcasecmp(nombre, h.nombre) == 0 ||
            (h.otro_nombre != nullptr && strcasecmp(nombre, h.otro_nombre) == 0))
            return &h;
    return nullptr;
}

const hoja_conocida *hojas_conocidas(size_t *cuantas)
{
    *cuantas = sizeof hojas / sizeof hojas[0];
    return hojas;
}
