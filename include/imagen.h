// The code's picture written to a file or to standard output, through cairo: the window's
// picture, or a label made to be printed.
#pragma once

#include <vector>

constexpr int FORMATO_PNG = 0;
constexpr int FORMATO_SVG = 1;
constexpr int FORMATO_PDF = 2;
constexpr int NUM_FORMATOS = 3;

// The name that stands for standard output instead of a file.
constexpr const char *RUTA_SALIDA_ESTANDAR = "-";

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
constexpr long MAX_LADO_PNG = 30000;
constexpr double MAX_PIXELES_PNG = 50e6;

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
// that code's picture (with etiqueta, the label's), written to d as the pages come.
struct hoja_pdf;
// nullptr when the pictures' code cannot be loaded (see modulos.h).
hoja_pdf *abre_hoja_pdf(destino *d, const opciones_imagen &opciones);
// Returns 0, or the errno value of what failed.
int anade_pagina(hoja_pdf *hoja, const int *elementos, int cuantos);
// Finishes the document and frees the hoja; returns 0 or the errno value of what failed.
int cierra_hoja_pdf(hoja_pdf *hoja);

// For the file layer, which replaces a picture file: copies the old file's ACL and its
// extended attributes (not file capabilities, nor what /etc/xattr.conf says to skip) from
// the descriptor viejo to nuevo; nombre is the file's, for nothing but the libraries'
// messages. False when any could not be set on nuevo. Here, in the pictures' code, so
// that only a run that writes a picture loads libacl and libattr.
bool copia_acl_y_atributos(int viejo, int nuevo, const char *nombre);
