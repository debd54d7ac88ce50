// What the picture writers of src/imagen share: the surface a picture is drawn on, the
// label's layout, and the encoder of one-bit PNG files.
#pragma once

#include "imagen.h"

#include <cairo.h>
#include <cstddef>
#include <string>

// A drawing in progress. With un_bit the surface has one bit a pixel, its alpha, set where
// the picture is black.
struct lienzo {
    cairo_t *cr;
    bool un_bit;
};

void pon_gris(const lienzo &l, int gris);

// The code's pieces (cb_disposicion), into piezas (room for CB_MAX_PIEZAS); how many, 0 for
// a code that cannot be drawn. And the code's width in narrow widths, separators included.
size_t piezas_del_codigo(const int *elementos, int cuantos, cb_pieza *piezas);
int modulos_del_codigo(const int *elementos, int cuantos);

// A label's measures, in the unit it is drawn in (pixels, millimetres or points).
struct medidas_etiqueta {
    double modulo;      // the narrow width
    double alto_barras; // the bars' height
    double ancho;       // the whole label
    double alto;
    double reduccion; // taken off every bar's right edge
    bool con_texto;
    double holgura; // taken off all four edges of every bar, see mide_etiqueta
    bool control_junto;
    double izquierda; // the code's quiet zone starts here: a wide text centres the code
    double arriba;    // the bars' top
    // The line of text, or nullptr: the size of its font and its baseline.
    const char *texto;
    double letra_texto;
    double base_texto;
};

// In millimetres, on the grid of dots with en_puntos.
medidas_etiqueta mide_etiqueta(const int *elementos, int cuantos, const opciones_imagen &opciones);

// The label drawn from the origin: white paper, the bars, the digits underneath.
void dibuja_etiqueta(const lienzo &l, const int *elementos, int cuantos,
                     const medidas_etiqueta &medidas);

// The label in whole pixels: the narrow width and the bars' height rounded, at least 1,
// and the ink spread rounded.
medidas_etiqueta mide_etiqueta_png(const int *elementos, int cuantos,
                                   const opciones_imagen &opciones);

constexpr double PUNTOS_POR_PULGADA = 72.0;

// Encodes a surface of format CAIRO_FORMAT_A1, a set bit black, as a PNG of one-bit grey,
// with pixels_por_metro in a pHYs chunk unless it is 0. Returns 0 or an errno value.
int codifica_png(cairo_surface_t *superficie, long pixeles_por_metro, escritor_bytes escribe,
                 void *cierre);

// The caller's writer, and the cause of its first failure: nothing is written after it.
struct salida_bytes {
    escritor_bytes escribe;
    void *cierre;
    int error;
};
int escribe_salida(salida_bytes *s, const unsigned char *datos, size_t largo);
// cairo's writers over a salida_bytes. escribe_svg holds the document whole, and
// termina_svg, once the surface is finished, writes it with crisp edges on the root element
// and its surfaces numbered from 1 (returns 0 or the errno value of what failed).
cairo_status_t escribe_bytes(void *cierre, const unsigned char *datos, unsigned int largo);
struct flujo_svg {
    salida_bytes *d;
    std::string documento;
};
cairo_status_t escribe_svg(void *cierre, const unsigned char *datos, unsigned int largo);
int termina_svg(flujo_svg *flujo);
// The errno value of what failed: the writer's first, else cairo's status.
int error_de_cairo(cairo_status_t estado, const salida_bytes &d);

// A picture's page: its size in the surface's unit, and the surface units in one unit of
// the drawing (pixels for the window's picture; pixels, millimetres or, scaled to points,
// millimetres for a label).
struct pagina {
    bool etiqueta;
    double ancho;
    double alto;
    double escala;
    medidas_etiqueta medidas;
};
pagina mide_pagina(int formato, const int *elementos, int cuantos, const opciones_imagen &opciones);
void dibuja_pagina(const lienzo &l, const pagina &p, const int *elementos, int cuantos);
cairo_surface_t *superficie_vectorial(int formato, flujo_svg *flujo, const pagina &p);

// The code's digits as the label prints them, the check digit apart unless control_junto;
// '?' for a group that is no digit's.
std::string texto_de_cifras(const int *elementos, int cuantos, bool control_junto);
// A PDF's title: the options', or the code's digits.
void pon_titulo(cairo_surface_t *superficie, const opciones_imagen &opciones, const int *elementos,
                int cuantos);
