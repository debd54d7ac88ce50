// Reading the code back from a picture: the loaders of PNG, JPEG and PNM files into one grey
// picture, and the search for the code in it.
#pragma once

#include "codigo_barras/codigo_barras.h"

#include <cstddef>
#include <vector>

// One byte a pixel, 0 black and 255 white, row after row.
struct imagen_gris {
    int ancho = 0;
    int alto = 0;
    std::vector<unsigned char> pixeles;
};

// What the loaders make of a file.
enum resultado_carga {
    CARGA_BIEN,
    CARGA_NO_ES_IMAGEN,
    CARGA_CORTADA,
    CARGA_DANADA,
    CARGA_DEMASIADO_GRANDE,
    CARGA_LADO_EXCESIVO, // a PNG side past libpng's limit of LADO_MAXIMO_PNG
};
constexpr long LADO_MAXIMO_PNG = CB_MAX_LADO_LECTURA_PNG;

// The largest picture read: 64 megapixels, well above a 12-megapixel photo, so that a header
// cannot make the program reserve gigabytes. A PNM file, read whole, is capped too.
constexpr long MAX_PIXELES = CB_MAX_PIXELES_LECTURA;
constexpr size_t MAX_BYTES_FICHERO = CB_MAX_BYTES_LECTURA;

// The picture in datos, its format told by its first bytes: PNG of any kind (transparency
// shows white), JPEG baseline or progressive, grey, colour, CMYK or YCCK, PNM P1 to P6, a
// PDF's pages one under another (paginas_pdf.h). The
// sizes in the header are checked against max_pixeles before anything is reserved.
resultado_carga carga_imagen(const unsigned char *datos, size_t largo, long max_pixeles,
                             imagen_gris *imagen);

// The same from the file at ruta, or standard input for "-", read as a stream: bytes that
// are no picture are refused before more is read, and PNG and JPEG are decoded as they
// come. Returns 0 with the loader's result in *resultado, or the errno value of a file
// that cannot be read (EFBIG: a PNM past MAX_BYTES_FICHERO).
int carga_fichero(const char *ruta, long max_pixeles, imagen_gris *imagen,
                  resultado_carga *resultado);
// The same from an open descriptor, read to its end as a stream and left open.
int carga_descriptor(int descriptor, long max_pixeles, imagen_gris *imagen,
                     resultado_carga *resultado);

// A code read: its digits, the check digit last.
// inicio and fin: where along the profile it was read, its first and its last edge.
struct codigo_leido {
    int cuantas = 0;
    int cifras[CB_MAX_GRUPOS];
    double inicio = 0, fin = 0;
};

// A group that is no digit.
constexpr int NINGUNA_CIFRA = -1;

// Groups of digits a readable code holds: at least one digit and its check digit.
constexpr int MIN_GRUPOS_CIFRA = 2;
constexpr int MAX_GRUPOS_CIFRA = CB_MAX_GRUPOS - 2;

// Edges along one scan line, and the code they hold.
struct borde {
    double posicion; // in samples along the line
    int signo;       // +1 dark to light, -1 light to dark
};

// The extremes of a profile's slope (the difference of the samples either side) of at least
// minimo, each with the steepest of them within `ventana` samples.
struct extremo_pendiente {
    int k;
    float pendiente;
    float mayor_cercano;
};
void extremos_de_perfil(const float *perfil, int largo, float minimo, int ventana,
                        std::vector<extremo_pendiente> *extremos);
// The edges among those extremes, as bordes_de_perfil chooses them.
void bordes_de_extremos(const float *perfil, int largo,
                        const std::vector<extremo_pendiente> &extremos, float minimo,
                        float relativo, bool a_media_altura, std::vector<borde> *bordes);

// Edges of a grey profile: extremes of its slope, placed between samples by a parabola.
// An edge counts when its slope is at least minimo and at least the share `relativo` of the
// steepest slope within `ventana` samples; neighbours of one sign keep the steepest.
// a_media_altura moves each edge to where the profile crosses halfway between the dark
// and light around it, which blur shifts less than the slope's peak.
void bordes_de_perfil(const float *perfil, int largo, float minimo, float relativo, int ventana,
                      bool a_media_altura, std::vector<borde> *bordes);

// A code along the profile, read in both directions: every group a digit, both delimiters,
// white before and after, the check digit right. True and the digits if found.
// fino: the profile is sampled at less than a pixel, where the groups are read more strictly.
bool codigo_en_perfil(const float *perfil, int largo, const std::vector<borde> &bordes,
                      codigo_leido *leido, bool fino = false);

// A code along the profile read from its shape rather than its edges, for blur that leaves
// narrow elements without edges: the start delimiter's bar (an edge of bordes and the next)
// gives the start, the blur and the levels; the end delimiter the module; each group is the
// digit whose blurred pattern the profile matches clearly best. Both directions, both
// polarities, the check digit right unless con_control is false (to compare with another
// reading).
bool codigo_por_forma(const float *perfil, int largo, const std::vector<borde> &bordes,
                      codigo_leido *leido, bool con_control = true);

// Whether the digits end in their check digit (weights 1, 3, 1, 3, ... from the left).
bool control_correcto(const codigo_leido &leido);

// The code in the picture, agreed on by at least two separate scan lines.
bool lee_codigo(const imagen_gris &imagen, codigo_leido *leido);

// A code found in a picture: its middle, in pixels from the top left corner; its length
// along the direction `angulo` (radians, y down) in which it was read; the height of its bars.
struct codigo_en_imagen {
    codigo_leido leido;
    double x = 0, y = 0;
    double largo = 0, alto = 0;
    double angulo = 0;
};

// The same for a grey picture in memory whose rows start `paso` bytes apart (at least ancho).
bool lee_codigo_de_pixeles(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                           codigo_leido *leido);
void lee_codigos_de_pixeles(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                            std::vector<codigo_en_imagen> *codigos);

// Every distinct code in the picture, each agreed on by two scan lines, in reading order:
// rows from the top, codes whose middles lie within half a code's height of each other in
// one row, left to right within it; the rows of a sheet turned up to 20 degrees.
void lee_codigos(const imagen_gris &imagen, std::vector<codigo_en_imagen> *codigos);
