// The window's picture, and the writing of every picture in its format.
#include "imagen.h"

#include "codigo_barras.h"
#include "fichero.h"
#include "geometria.h"
#include "lienzo.h"
#include "modulos.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// OpenGL's default line width.
constexpr double GROSOR_TRAZO = 1.0;
constexpr double PI = 3.14159265358979323846;

// Pixels per world unit on the plane z = 0 with the window at its opening size: half the
// window's height covers the camera's half field of view at its distance.
static double escala()
{
    double semialto = DISTANCIA_CAMARA * tan(CAMPO_DE_VISION / 2 * PI / 180);
    return ALTO_INICIAL / 2.0 / semialto;
}

// World x and y to the picture's column and row, with x = 0 at the window's centre and
// pixel k covering k to k + 1, as OpenGL's viewport maps them.
static double columna(double x)
{
    return ANCHO_INICIAL / 2.0 + x * escala();
}

static double fila(double y)
{
    return ALTO_INICIAL / 2.0 - y * escala();
}

static float fin_del_codigo(const int *elementos, int cuantos)
{
    float pos = INICIO_CODIGO;
    for (int k = 0; k < cuantos; k++) {
        if (k % ELEMENTOS_POR_GRUPO == 0)
            pos += ANCHO_SEPARADOR;
        pos += ancho_elemento[elementos[k]];
    }
    return pos;
}

// A code that runs past the window's edge gets as much white after its end as the
// window has before its start.
int ancho_imagen(const int *elementos, int cuantos)
{
    double fin = columna(fin_del_codigo(elementos, cuantos));
    if (fin <= ANCHO_INICIAL)
        return ANCHO_INICIAL;
    return static_cast<int>(lround(fin + columna(INICIO_CODIGO)));
}

int alto_imagen()
{
    return ALTO_INICIAL;
}

// The PNG is drawn on a surface of one bit a pixel, its alpha, as ink: a set bit is black.
// Black is laid over, white clears; either costs far less than replacing the pixels.
void pon_gris(const lienzo &l, int gris)
{
    if (!l.un_bit) {
        cairo_set_source_rgb(l.cr, gris, gris, gris);
        return;
    }
    cairo_set_source_rgba(l.cr, 0, 0, 0, 1);
    cairo_set_operator(l.cr, gris == NEGRO ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_CLEAR);
}

// The vertices are floats, summed as the window sums them.
static void rectangulo(cairo_t *cr, float pos, float ancho)
{
    double x0 = columna(pos), x1 = columna(pos + ancho);
    double y0 = fila(CABEZA_BARRA), y1 = fila(PIE_BARRA);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
}

// A segment is the band of the line's width along it, cut square at its ends: a filled
// shape, which renderers of SVG and PDF sample at the pixels' centres as they do the
// bars, where some would widen a thin stroke to whole pixels..
static void trazo_relleno(cairo_t *cr, double x0, double y0, double x1, double y1)
{
    double largo = hypot(x1 - x0, y1 - y0);
    double nx = -(y1 - y0) / largo * GROSOR_TRAZO / 2;
    double ny = (x1 - x0) / largo * GROSOR_TRAZO / 2;
    cairo_move_to(cr, x0 + nx, y0 + ny);
    cairo_line_to(cr, x1 + nx, y1 + ny);
    cairo_line_to(cr, x1 - nx, y1 - ny);
    cairo_line_to(cr, x0 - nx, y0 - ny);
    cairo_close_path(cr);
    cairo_fill(cr);
}

static void glifo(const lienzo &l, float pos, const glifo_elemento &g)
{
    cairo_t *cr = l.cr;
    pon_gris(l, NEGRO);
    for (int k = 0; k < g.cuantos; k++) {
        const double *trazo = g.trazos[k];
        trazo_relleno(
            cr, columna(static_cast<float>(pos + trazo[0])), fila(static_cast<float>(trazo[1])),
            columna(static_cast<float>(pos + trazo[2])), fila(static_cast<float>(trazo[3])));
    }
}

// The window's frame: the background, then group by group a separator and the elements,
// each with its glyph, one fill a shape.
static void dibuja_ventana(const lienzo &l, const int *elementos, int cuantos)
{
    cairo_t *cr = l.cr;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    pon_gris(l, FONDO);
    cairo_paint(cr);

    float pos = INICIO_CODIGO;
    for (int k = 0; k < cuantos; k++) {
        int lugar = k % ELEMENTOS_POR_GRUPO;
        if (lugar == 0) {
            rectangulo(cr, pos, ANCHO_SEPARADOR);
            pon_gris(l, BLANCO);
            cairo_fill(cr);
            pos += ANCHO_SEPARADOR;
        }
        int valor = elementos[k];
        rectangulo(cr, pos, ancho_elemento[valor]);
        pon_gris(l, color_en_grupo[lugar]);
        cairo_fill(cr);
        glifo(l, pos, glifo_por_valor[valor]);
        pos += ancho_elemento[valor];
    }
}

static cairo_status_t escribe_bytes(void *cierre, const unsigned char *datos, unsigned int largo)
{
    destino *d = static_cast<destino *>(cierre);
    return escribe_destino(d, datos, largo) == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Cairo's SVG says nothing of the antialiasing being off, and a renderer would smooth the
// bars' edges into greys: the root element gets shape-rendering="crispEdges", put in as
// the stream goes by, right after its "<svg".
constexpr const char *ELEMENTO_RAIZ_SVG = "<svg";
constexpr const char *BORDES_NITIDOS = " shape-rendering=\"crispEdges\"";

struct flujo_svg {
    destino *d;
    size_t letras_raiz_vistas;
};

static cairo_status_t escribe_svg(void *cierre, const unsigned char *datos, unsigned int largo)
{
    flujo_svg *flujo = static_cast<flujo_svg *>(cierre);
    size_t largo_raiz = strlen(ELEMENTO_RAIZ_SVG);
    size_t &vistas = flujo->letras_raiz_vistas;
    for (unsigned int k = 0; k < largo && vistas < largo_raiz; k++) {
        if (datos[k] != ELEMENTO_RAIZ_SVG[vistas])
            vistas = datos[k] == ELEMENTO_RAIZ_SVG[0] ? 1 : 0;
        else if (++vistas == largo_raiz) {
            const auto *atributo = reinterpret_cast<const unsigned char *>(BORDES_NITIDOS);
            cairo_status_t estado = escribe_bytes(flujo->d, datos, k + 1);
            if (estado == CAIRO_STATUS_SUCCESS)
                estado = escribe_bytes(flujo->d, atributo, strlen(BORDES_NITIDOS));
            if (estado != CAIRO_STATUS_SUCCESS)
                return estado;
            datos += k + 1;
            largo -= k + 1;
            break;
        }
    }
    return escribe_bytes(flujo->d, datos, largo);
}

static int error_de_cairo(cairo_status_t estado, const destino &d)
{
    // A write that failed is the cause, whatever cairo made of it: its PDF surface can
    // even end in success after one.
    if (d.error != 0)
        return d.error;
    switch (estado) {
    case CAIRO_STATUS_SUCCESS:
        return 0;
    case CAIRO_STATUS_NO_MEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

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

static pagina mide_pagina(int formato, const int *elementos, int cuantos,
                          const opciones_imagen &opciones)
{
    if (!opciones.etiqueta)
        return {false,
                static_cast<double>(ancho_imagen(elementos, cuantos)),
                static_cast<double>(alto_imagen()),
                1,
                {}};
    medidas_etiqueta medidas =
        formato == FORMATO_PNG
            ? mide_etiqueta_png(elementos, cuantos, opciones)
            : mide_etiqueta(elementos, cuantos, opciones.modulo_mm, opciones.alto_mm);
    double escala = formato == FORMATO_PDF ? PUNTOS_POR_PULGADA / MM_POR_PULGADA : 1;
    return {true, medidas.ancho * escala, medidas.alto * escala, escala, medidas};
}

static void dibuja_pagina(const lienzo &l, const pagina &p, const int *elementos, int cuantos)
{
    cairo_scale(l.cr, p.escala, p.escala);
    if (p.etiqueta)
        dibuja_etiqueta(l, elementos, cuantos, p.medidas);
    else
        dibuja_ventana(l, elementos, cuantos);
}

static cairo_surface_t *superficie_vectorial(int formato, flujo_svg *flujo, const pagina &p)
{
    if (formato == FORMATO_PDF)
        return cairo_pdf_surface_create_for_stream(escribe_bytes, flujo->d, p.ancho, p.alto);
    cairo_surface_t *superficie =
        cairo_svg_surface_create_for_stream(escribe_svg, flujo, p.ancho, p.alto);
    // Otherwise cairo gives the size in points, and a renderer scales the window's picture
    // by 4/3; a label states its size in millimetres, one user unit a millimetre.
    cairo_svg_surface_set_document_unit(superficie,
                                        p.etiqueta ? CAIRO_SVG_UNIT_MM : CAIRO_SVG_UNIT_PX);
    return superficie;
}

// Pixels per inch to pixels per metre, for the PNG's pHYs; the window's picture states
// none.
static long pixeles_por_metro(const opciones_imagen &opciones)
{
    if (!opciones.etiqueta)
        return 0;
    return lround(opciones.ppp * 1000 / MM_POR_PULGADA);
}

// A PNG is drawn in memory, on one bit a pixel, and then encoded.
static int escribe_png(const int *elementos, int cuantos, const opciones_imagen &opciones,
                       escritor_bytes escribe, void *cierre)
{
    // A label too large for memory is refused before its surface is made, whoever asks.
    long ancho, alto;
    if (opciones.etiqueta && !tamano_etiqueta_png(elementos, cuantos, opciones, &ancho, &alto))
        return EFBIG;
    pagina p = mide_pagina(FORMATO_PNG, elementos, cuantos, opciones);
    cairo_surface_t *superficie = cairo_image_surface_create(
        CAIRO_FORMAT_A1, static_cast<int>(lround(p.ancho)), static_cast<int>(lround(p.alto)));
    cairo_t *cr = cairo_create(superficie);
    dibuja_pagina({cr, true}, p, elementos, cuantos);
    cairo_status_t estado = cairo_status(cr);
    cairo_destroy(cr);
    if (estado == CAIRO_STATUS_SUCCESS)
        estado = cairo_surface_status(superficie);
    int fallo = estado == CAIRO_STATUS_NO_MEMORY ? ENOMEM
                : estado != CAIRO_STATUS_SUCCESS ? EIO
                                                 : 0;
    if (fallo == 0)
        fallo = codifica_png(superficie, pixeles_por_metro(opciones), escribe, cierre);
    cairo_surface_destroy(superficie);
    return fallo;
}

static int escribe_en_destino_png(void *cierre, const unsigned char *datos, size_t largo)
{
    return escribe_destino(static_cast<destino *>(cierre), datos, largo);
}

static int escribe_en_memoria(void *cierre, const unsigned char *datos, size_t largo)
{
    auto *memoria = static_cast<std::vector<unsigned char> *>(cierre);
    try {
        memoria->insert(memoria->end(), datos, datos + largo);
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    }
    return 0;
}

int codifica_png_en_memoria(const int *elementos, int cuantos, const opciones_imagen &opciones,
                            std::vector<unsigned char> *datos)
{
    datos->clear();
    return escribe_png(elementos, cuantos, opciones, escribe_en_memoria, datos);
}

// SVG and PDF are written as they are drawn, and complete only once the surface is
// finished.
static int escribe_en_destino(int formato, destino *d, const int *elementos, int cuantos,
                              const opciones_imagen &opciones)
{
    if (formato == FORMATO_PNG) {
        int fallo = escribe_png(elementos, cuantos, opciones, escribe_en_destino_png, d);
        return d->error != 0 ? d->error : fallo;
    }
    pagina p = mide_pagina(formato, elementos, cuantos, opciones);
    flujo_svg flujo = {d, 0};
    cairo_surface_t *superficie = superficie_vectorial(formato, &flujo, p);
    cairo_t *cr = cairo_create(superficie);
    dibuja_pagina({cr, false}, p, elementos, cuantos);
    cairo_status_t estado = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(superficie);
    if (estado == CAIRO_STATUS_SUCCESS)
        estado = cairo_surface_status(superficie);
    cairo_surface_destroy(superficie);
    return error_de_cairo(estado, *d);
}

int escribe_imagen_en_destino(int formato, destino *d, const int *elementos, int cuantos,
                              const opciones_imagen &opciones)
{
    return escribe_en_destino(formato, d, elementos, cuantos, opciones);
}

int escribe_imagen(int formato, const char *ruta, const int *elementos, int cuantos,
                   const opciones_imagen &opciones)
{
    destino d;
    int fallo = abre_destino(ruta, &d);
    if (fallo != 0)
        return fallo;
    fallo = escribe_en_destino(formato, &d, elementos, cuantos, opciones);
    int al_cerrar = cierra_destino(&d, fallo == 0);
    return fallo != 0 ? fallo : al_cerrar;
}

struct hoja_pdf {
    destino *d;
    cairo_surface_t *superficie;
    opciones_imagen opciones;
};

hoja_pdf *abre_hoja_pdf(destino *d, const opciones_imagen &opciones)
{
    // The first page's size is set when it is added.
    cairo_surface_t *superficie =
        cairo_pdf_surface_create_for_stream(escribe_bytes, d, ANCHO_INICIAL, alto_imagen());
    return new hoja_pdf{d, superficie, opciones};
}

int anade_pagina(hoja_pdf *hoja, const int *elementos, int cuantos)
{
    pagina p = mide_pagina(FORMATO_PDF, elementos, cuantos, hoja->opciones);
    cairo_pdf_surface_set_size(hoja->superficie, p.ancho, p.alto);
    cairo_t *cr = cairo_create(hoja->superficie);
    dibuja_pagina({cr, false}, p, elementos, cuantos);
    cairo_show_page(cr);
    cairo_status_t estado = cairo_status(cr);
    cairo_destroy(cr);
    return error_de_cairo(estado, *hoja->d);
}

int cierra_hoja_pdf(hoja_pdf *hoja)
{
    cairo_surface_finish(hoja->superficie);
    int fallo = error_de_cairo(cairo_surface_status(hoja->superficie), *hoja->d);
    cairo_surface_destroy(hoja->superficie);
    delete hoja;
    return fallo;
}

extern "C" __attribute__((visibility("default"))) const tabla_imagen tabla_imagen_del_modulo = {
    escribe_imagen,  escribe_imagen_en_destino, abre_hoja_pdf,           anade_pagina,
    cierra_hoja_pdf, tamano_etiqueta_png,       codifica_png_en_memoria, copia_acl_y_atributos,
};
