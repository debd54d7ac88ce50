// The code's picture, drawn by cairo: the window's picture, or a label made to be printed,
// in PNG, SVG or PDF, its bytes handed to a writer as they come.
#pragma once

#include "codigo_barras/codigo_barras.h"

#include <cstddef>

// How the picture is drawn: the window's picture, or with etiqueta a label of the given
// narrow width and bar height, in millimetres, and resolution for PNG, in pixels per inch.
struct opciones_imagen {
    bool etiqueta;
    double modulo_mm;
    double alto_mm;
    int ppp;
};

// A label's measures when none is given.
constexpr double MODULO_MM_DEFECTO = 0.33;
constexpr double ALTO_MM_DEFECTO = 15;
constexpr int PPP_DEFECTO = 300;

// The largest PNG label: a side, and all its pixels (one bit each while it is drawn).
constexpr long MAX_LADO_PNG = CB_MAX_LADO_PNG;
constexpr double MAX_PIXELES_PNG = CB_MAX_PIXELES_PNG;

// Where the bytes go: returns 0, or the errno value of what failed.
using escritor_bytes = int (*)(void *cierre, const unsigned char *datos, size_t largo);

// A label's size as a PNG, in pixels, into *ancho and *alto: the narrow width and the
// bars' height are rounded to whole pixels, at least 1. False when it is larger than
// MAX_LADO_PNG or MAX_PIXELES_PNG allow, and then the PNG writers refuse the label with
// EFBIG.
bool tamano_etiqueta_png(const int *elementos, int cuantos, const opciones_imagen &opciones,
                         long *ancho, long *alto);

// The picture's width in pixels for a code of `cuantos` elements: the window's opening
// width, or more at the same scale when the code does not fit in it.
int ancho_imagen(const int *elementos, int cuantos);
int alto_imagen();

// Draws the picture of the code in the given format (CB_FORMATO_...) and hands its bytes to
// escribe. It shares no state with any other call, so pictures can be drawn on several
// threads at once. Returns 0, or the errno value of what failed: the writer's own first.
int dibuja_imagen(int formato, const int *elementos, int cuantos, const opciones_imagen &opciones,
                  escritor_bytes escribe, void *cierre);

// A PDF of many pages, one code a page in the order they are added, each page the size of
// that code's picture (with etiqueta, the label's), written as the pages come.
struct hoja_pdf;
hoja_pdf *abre_hoja_pdf(const opciones_imagen &opciones, escritor_bytes escribe, void *cierre);
// Returns 0, or the errno value of what failed.
int anade_pagina(hoja_pdf *hoja, const int *elementos, int cuantos);
// Finishes the document and frees the hoja; returns 0 or the errno value of what failed.
int cierra_hoja_pdf(hoja_pdf *hoja);
