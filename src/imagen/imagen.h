// The code's picture, drawn by cairo: the window's picture, or a label made to be printed,
// in PNG, SVG or PDF, its bytes handed to a writer as they come.
#pragma once

#include "codigo_barras/codigo_barras.h"
#include "medidas.h"

#include <cmath>
#include <cstddef>

// A sheet of labels: the page, in millimetres, split inside its margins (top, right, bottom,
// left) into a grid of equal cells, filled row by row from the top left starting at cell
// desde, one label centred in each.
struct hoja_etiquetas {
    int columnas; // 0: no sheet
    int filas;
    double ancho_mm;
    double alto_mm;
    double margen_mm[4];
    int desde;
};

// How the picture is drawn: the window's picture, or with etiqueta a label of the given
// narrow width and bar height, in millimetres, and resolution for PNG, in pixels per inch.
// With en_puntos, SVG and PDF put every edge on that resolution's grid of dots too.
// reduccion_mm makes every bar narrower and every space wider (ink spread). A PDF of many
// pages has each code copias times, on the cells of hoja when it has columns.
struct opciones_imagen {
    bool etiqueta;
    double modulo_mm;
    double alto_mm;
    int ppp;
    bool en_puntos = false;
    double reduccion_mm = 0;
    bool sin_texto = false;
    int copias = 1;
    hoja_etiquetas hoja = {};
};

constexpr double MM_POR_PULGADA = CB_MM_POR_PULGADA;

// A sheet's cell, in millimetres.
inline double ancho_celda(const hoja_etiquetas &h)
{
    return (h.ancho_mm - h.margen_mm[1] - h.margen_mm[3]) / h.columnas;
}
inline double alto_celda(const hoja_etiquetas &h)
{
    return (h.alto_mm - h.margen_mm[0] - h.margen_mm[2]) / h.filas;
}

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

// A label's size in millimetres as SVG and PDF draw it, into *ancho and *alto.
void tamano_etiqueta_mm(const int *elementos, int cuantos, const opciones_imagen &opciones,
                        double *ancho, double *alto);

// Whether the labels' font is there; without it their digits come out in another.
bool hay_letra_de_etiqueta();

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
// that code's picture (with etiqueta, the label's), written as the pages come; a label
// copias times, and on a sheet (hoja with columns) in the sheet's cells instead, as many
// pages as they fill. A label must fit its cell (see tamano_etiqueta_mm).
struct hoja_pdf;
hoja_pdf *abre_hoja_pdf(const opciones_imagen &opciones, escritor_bytes escribe, void *cierre);
// Returns 0, or the errno value of what failed.
int anade_pagina(hoja_pdf *hoja, const int *elementos, int cuantos);
// Finishes the document, with the sheet's last page, and frees the hoja; returns 0 or the
// errno value of what failed.
int cierra_hoja_pdf(hoja_pdf *hoja);

// For the file layer, which replaces a picture file: copies the old file's ACL and its
// extended attributes (not file capabilities, nor what /etc/xattr.conf says to skip) from
// the descriptor viejo to nuevo; nombre is the file's, for nothing but the libraries'
// messages. False when any could not be set on nuevo. Here, in the pictures' code, so
// that only a run that writes a picture loads libacl and libattr.
bool copia_acl_y_atributos(int viejo, int nuevo, const char *nombre);

// Hands back what fontconfig and cairo keep for the life of the process (cb_termina); both
// take it again when next used.
void suelta_letras();
