// Pictures of codes as cameras and scanners give them, made here from a few numbers and a
// seed, the same on every run: the reader's corpus test and its benchmark draw them.
#pragma once

#include "lectura.h"

#include <string>
#include <vector>

// One picture: a code (or none) drawn, then spoiled as a camera spoils it.
struct escena {
    int ancho = 240, alto = 120;  // the picture
    std::vector<int> grupos;      // digits then check digit (any: wrong ones too); empty: none
    double modulo = 3;            // pixels a module at the code's middle
    double grados = 0;            // the code turned anticlockwise
    double alto_barras = 40;      // pixels
    double cx = 0.5, cy = 0.5;    // the code's middle, as a share of the picture's sides
    double perspectiva = 0;       // the module at the code's end against its start, less one
    double curvatura = 0;         // bars on a cylinder: the share of a half turn the code spans
    double enfoque = 0;           // focus blur: Gaussian sigma, pixels
    double movimiento = 0;        // motion blur: length in pixels ...
    double grados_movimiento = 0; // ... and its direction
    double sombra = 0;            // light lost past a line across the code's middle, as a share
    double grados_sombra = 70;    // the shadow's edge against the code's direction
    double gradiente = 0;         // light lost from left to right, as a share
    int grupo_tapado = -1;        // a group covered (0 the start delimiter) ...
    double tapa = 0;              // ... over this share of the bars' height, from the top
    double doble = 0;             // a fainter copy's weight (0 to 1) ...
    double doble_modulos = 2;     // ... and its offset along the code, in modules
    int negro = 20, blanco = 235;
    double ruido = 0;       // Gaussian, grey levels
    double reduccion = 1;   // drawn this many times larger, then averaged down
    int calidad_jpeg = 0;   // through a JPEG of this quality when not 0
    bool negativo = false;  // light bars on dark
    bool cortado = false;   // the code's end past the picture's right side
    int grupo_borrado = -1; // a digit's group painted white
    // The ground: 0 plain, 1 stripes, 2 lines of text, 3 a ruled notebook, 4 wood grain.
    int fondo = 0;
    double periodo_fondo = 9;
    unsigned semilla = 1;
};

// The picture, grey.
imagen_gris dibuja_escena(const escena &e);

// The digits with their right check digit last.
std::vector<int> con_control(const std::vector<int> &cifras);

// A corpus case: a name, its picture, the digits it holds (empty when it holds no valid code).
struct caso_corpus {
    std::string nombre;
    escena e;
    std::vector<int> verdad;
};

// The corpus in its families, each case named family_NN; `fotogramas` adds the camera
// frames of 640 x 480 and 1280 x 720 (the benchmark's too).
std::vector<caso_corpus> corpus_lectura(bool fotogramas);
