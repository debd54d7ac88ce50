// The code's picture written to a file or to standard output, through cairo: the window's
// picture, or a label made to be printed.
#pragma once

#include <cmath>
#include <vector>

constexpr int FORMATO_PNG = 0;
constexpr int FORMATO_SVG = 1;
constexpr int FORMATO_PDF = 2;
constexpr int NUM_FORMATOS = 3;

// The name that stands for standard output instead of a file.
constexpr const char *RUTA_SALIDA_ESTANDAR = "-";

// A sheet of labels: the page, in millimetres, split inside its margins into a grid of
// equal cells, filled row by row from the top left, one label centred in each.
struct hoja_etiquetas {
    int columnas; // 0: no sheet, one page a label
    int filas;
    double ancho_mm;
    double alto_mm;
    double margen_mm[4]; // top, right, bottom, left
    int desde;           // the first page's first cell, from 0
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

// A length in whole dots at ppp dots per inch, at least 1: how a label's narrow width and
// bars' height are drawn on a grid of dots.
constexpr double MM_POR_PULGADA = 25.4;
inline double puntos_enteros(double mm, int ppp)
{
    return std::fmax(1.0, std::round(mm * ppp / MM_POR_PULGADA));
}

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
constexpr long MAX_LADO_PNG = 30000;
constexpr double MAX_PIXELES_PNG = 50e6;

// A label's size as a PNG, in pixels, into *ancho and *alto: the narrow width and the
// bars' height are rounded to whole pixels, at least 1. False when it is larger than
// MAX_LADO_PNG or MAX_PIXELES_PNG allow, and then the PNG writers refuse the label with
// EFBIG.
bool tamano_etiqueta_png(const int *elementos, int cuantos, const opciones_imagen &opciones,
                         long *ancho, long *alto);

// A label's size in millimetres as SVG and PDF draw it, into *ancho and *alto.
void tamano_etiqueta_mm(const int *elementos, int cuantos, const opciones_imagen &opciones,
                        double *ancho, double *alto);

// The picture's width in pixels for a code of `cuantos` elements: the window's opening
// width, or more at the same scale when the code does not fit in it.
int ancho_imagen(const int *elementos, int cuantos);
int alto_imagen();

// Writes the picture of the code in the given format to ruta, or to stdout for "-".
// A file is written beside ruta under another name and renamed into place once complete,
// so ruta is either the whole new picture or what it was before. Returns 0, or the errno
// value of what failed.
int escribe_imagen(int formato, const char *ruta, const int *elementos, int cuantos,
                   const opciones_imagen &opciones);

// The PNG file of the code, the same bytes that escribe_imagen writes, into *datos (what
// it held is replaced): for a caller that writes them itself. It shares no state with any
// other call, so pictures can be drawn on several threads at once. Returns 0, or the
// errno value of what failed.
int codifica_png_en_memoria(const int *elementos, int cuantos, const opciones_imagen &opciones,
                            std::vector<unsigned char> *datos);

struct destino;

// The same picture written to a destination opened with abre_destino, which the caller
// closes: a batch draws on several threads and puts the files in place in order.
int escribe_imagen_en_destino(int formato, destino *d, const int *elementos, int cuantos,
                              const opciones_imagen &opciones);

// A PDF of many pages, one code a page in the order they are added, each page the size of
// that code's picture (with etiqueta, the label's), written to d as the pages come; a
// label copias times, and on a sheet (hoja with columns) in the sheet's cells instead, as
// many pages as they fill. A label must fit its cell (see tamano_etiqueta_mm).
struct hoja_pdf;
// nullptr when the pictures' code cannot be loaded (see modulos.h).
hoja_pdf *abre_hoja_pdf(destino *d, const opciones_imagen &opciones);
// Returns 0, or the errno value of what failed.
int anade_pagina(hoja_pdf *hoja, const int *elementos, int cuantos);
// Finishes the document, with the sheet's last page, and frees the hoja; returns 0 or the errno
// value of what failed.
int cierra_hoja_pdf(hoja_pdf *hoja);
