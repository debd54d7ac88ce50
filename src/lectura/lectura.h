// Reading the code back from a picture: the loaders of PNG, JPEG and PNM files into one grey
// picture, and the search for the code in it.
#pragma once

#include "codigo_barras/codigo_barras.h"
#include "modulo_lectura.h"

#include <cstddef>
#include <functional>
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
    CARGA_LADO_EXCESIVO,      // a PNG side past libpng's limit of LADO_MAXIMO_PNG
    CARGA_DEMASIADAS_PASADAS, // a progressive JPEG of more scans than its limits allow
};
// The most scans of a progressive JPEG read: the number past which libjpeg-turbo's TurboJPEG
// API fails when asked to limit them (TJFLAG_LIMITSCANS, which its documentation words as
// "an unreasonably large number of scans", naming no number).
constexpr int MAX_PASADAS_JPEG = CB_MAX_PASADAS_JPEG;
// And the most scans over the whole of a picture of max_pixeles, which libjpeg decodes over
// every block they cover however few bytes they hold: their blocks together are at most as
// many. As many as a block's coefficients, each of which a file may send in a scan of its own.
constexpr long PASADAS_ENTERAS_JPEG = CB_MAX_PASADAS_ENTERAS_JPEG;
// libjpeg keeps a progressive JPEG's coefficients for the whole picture, 2 bytes a sample of
// every component, whatever its scans hold: its memory is capped at BYTES_PIXEL_JPEG_PROGRESIVO
// a pixel of max_pixeles, and MARGEN_MEMORIA_JPEG for its tables and rows, which count too.
constexpr long BYTES_PIXEL_JPEG_PROGRESIVO = CB_MAX_BYTES_PIXEL_JPEG_PROGRESIVO;
constexpr long MARGEN_MEMORIA_JPEG = 4L << 20;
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

// A code's length in modules: the start delimiter, a separator and a digit's five elements
// for each group, a separator and the end delimiter.
constexpr int MODULOS_DELIMITADOR = 8;
constexpr int MODULOS_GRUPO = 8;
constexpr int MODULOS_GRUPO_FINAL = 9;
inline double modulos_del_codigo(int grupos)
{
    return MODULOS_DELIMITADOR + MODULOS_GRUPO * grupos + MODULOS_GRUPO_FINAL;
}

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

// One scan line read as the search reads a line of its best cells, every way of reading the
// mode allows, from its profile sampled every pixel; remuestrea(paso, &perfil) gives the same
// line sampled every paso pixels (the finer profile). One line alone: the search's rule of
// two agreeing lines is not applied. For tests that sweep many lines without pictures.
bool codigo_de_linea(const std::vector<float> &perfil,
                     const std::function<void(double, std::vector<float> *)> &remuestrea,
                     modo_lectura modo, codigo_leido *leido);

// The code in the picture, agreed on by at least two separate scan lines.
// A code found in a picture: its middle, in pixels from the top left corner; its length
// along the direction `angulo` (radians, y down) in which it was read; the height of its bars.
struct codigo_en_imagen {
    codigo_leido leido;
    double x = 0, y = 0;
    double largo = 0, alto = 0;
    double angulo = 0;
};

// With lugar, where the code lies too.
bool lee_codigo(const imagen_gris &imagen, codigo_leido *leido, modo_lectura modo = MODO_FOTO,
                codigo_en_imagen *lugar = nullptr);

// The same for a grey picture in memory whose rows start `paso` bytes apart (at least ancho).
bool lee_codigo_de_pixeles(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                           codigo_leido *leido, modo_lectura modo = MODO_FOTO,
                           codigo_en_imagen *lugar = nullptr);
void lee_codigos_de_pixeles(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                            std::vector<codigo_en_imagen> *codigos, modo_lectura modo = MODO_FOTO);

// Every distinct code in the picture, each agreed on by two scan lines, in reading order:
// rows from the top, codes whose middles lie within half a code's height of each other in
// one row, left to right within it; the rows of a sheet turned up to 20 degrees.
void lee_codigos(const imagen_gris &imagen, std::vector<codigo_en_imagen> *codigos,
                 modo_lectura modo = MODO_FOTO);
