// The window's picture, and the writing of every picture in its format.
#include "imagen.h"

#include "geometria.h"
#include "lienzo.h"
#include "modulo_imagen.h"

#include <algorithm>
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
    return INICIO_CODIGO +
           static_cast<float>(modulos_del_codigo(elementos, cuantos)) * ANCHO_MODULO;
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

    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t n = piezas_del_codigo(elementos, cuantos, piezas);
    float pos = INICIO_CODIGO;
    for (size_t k = 0; k < n; k++) {
        const cb_pieza &p = piezas[k];
        float ancho = p.tipo == CB_PIEZA_SEPARADOR ? ANCHO_SEPARADOR : ancho_elemento[p.valor];
        rectangulo(cr, pos, ancho);
        pon_gris(l, gris_de_pieza(p.tipo));
        cairo_fill(cr);
        if (p.tipo != CB_PIEZA_SEPARADOR)
            glifo(l, pos, glifo_por_valor[p.valor]);
        pos += ancho;
    }
}

// The caller's writer, and the cause of its first failure: nothing is written after it.
struct salida_bytes {
    escritor_bytes escribe;
    void *cierre;
    int error;
};

static int escribe_salida(salida_bytes *s, const unsigned char *datos, size_t largo)
{
    if (s->error == 0 && largo > 0)
        s->error = s->escribe(s->cierre, datos, largo);
    return s->error;
}

static cairo_status_t escribe_bytes(void *cierre, const unsigned char *datos, unsigned int largo)
{
    salida_bytes *s = static_cast<salida_bytes *>(cierre);
    return escribe_salida(s, datos, largo) == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Cairo's SVG says nothing of the antialiasing being off, and a renderer would smooth the
// bars' edges into greys: the root element gets shape-rendering="crispEdges", put in as
// the stream goes by, right after its "<svg".
constexpr const char *ELEMENTO_RAIZ_SVG = "<svg";
constexpr const char *BORDES_NITIDOS = " shape-rendering=\"crispEdges\"";

struct flujo_svg {
    salida_bytes *d;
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

static int error_de_cairo(cairo_status_t estado, const salida_bytes &d)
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
    medidas_etiqueta medidas = formato == CB_FORMATO_PNG
                                   ? mide_etiqueta_png(elementos, cuantos, opciones)
                                   : mide_etiqueta(elementos, cuantos, opciones);
    double escala = formato == CB_FORMATO_PDF ? PUNTOS_POR_PULGADA / MM_POR_PULGADA : 1;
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
    if (formato == CB_FORMATO_PDF)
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
    return lround(opciones.ppp * 1000.0 / MM_POR_PULGADA);
}

// A PNG is drawn in memory, on one bit a pixel, and then encoded.
static int escribe_png(const int *elementos, int cuantos, const opciones_imagen &opciones,
                       escritor_bytes escribe, void *cierre)
{
    // A label too large for memory is refused before its surface is made, whoever asks.
    long ancho, alto;
    if (opciones.etiqueta && !tamano_etiqueta_png(elementos, cuantos, opciones, &ancho, &alto))
        return EFBIG;
    pagina p = mide_pagina(CB_FORMATO_PNG, elementos, cuantos, opciones);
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

static int escribe_salida_png(void *cierre, const unsigned char *datos, size_t largo)
{
    return escribe_salida(static_cast<salida_bytes *>(cierre), datos, largo);
}

// A label's PDF of copies, or a sheet, is a document of many pages.
static int escribe_hoja(escritor_bytes escribe, void *cierre, const int *elementos, int cuantos,
                        const opciones_imagen &opciones)
{
    hoja_pdf *hoja = abre_hoja_pdf(opciones, escribe, cierre);
    if (hoja == nullptr)
        return ENOMEM;
    int fallo = anade_pagina(hoja, elementos, cuantos);
    int al_cerrar = cierra_hoja_pdf(hoja);
    return fallo != 0 ? fallo : al_cerrar;
}

// SVG and PDF are written as they are drawn, and complete only once the surface is
// finished.
int dibuja_imagen(int formato, const int *elementos, int cuantos, const opciones_imagen &opciones,
                  escritor_bytes escribe, void *cierre)
{
    salida_bytes d = {escribe, cierre, 0};
    if (formato == CB_FORMATO_PNG) {
        int fallo = escribe_png(elementos, cuantos, opciones, escribe_salida_png, &d);
        return d.error != 0 ? d.error : fallo;
    }
    if (formato == CB_FORMATO_PDF && opciones.etiqueta &&
        (opciones.hoja.columnas > 0 || opciones.copias > 1))
        return escribe_hoja(escribe, cierre, elementos, cuantos, opciones);
    pagina p = mide_pagina(formato, elementos, cuantos, opciones);
    flujo_svg flujo = {&d, 0};
    cairo_surface_t *superficie = superficie_vectorial(formato, &flujo, p);
    cairo_t *cr = cairo_create(superficie);
    dibuja_pagina({cr, false}, p, elementos, cuantos);
    cairo_status_t estado = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(superficie);
    if (estado == CAIRO_STATUS_SUCCESS)
        estado = cairo_surface_status(superficie);
    cairo_surface_destroy(superficie);
    return error_de_cairo(estado, d);
}

struct hoja_pdf {
    salida_bytes d;
    cairo_surface_t *superficie;
    opciones_imagen opciones;
    // On a sheet: the next cell, and whether the page holds a label yet.
    int celda;
    bool pagina_empezada;
};

static bool en_hoja(const opciones_imagen &opciones)
{
    return opciones.etiqueta && opciones.hoja.columnas > 0;
}

hoja_pdf *abre_hoja_pdf(const opciones_imagen &opciones, escritor_bytes escribe, void *cierre)
{
    const hoja_etiquetas &h = opciones.hoja;
    hoja_pdf *hoja =
        new (std::nothrow) hoja_pdf{{escribe, cierre, 0}, nullptr, opciones, h.desde, false};
    if (hoja == nullptr)
        return nullptr;
    // The first page's size is set when it is added, but for a sheet's.
    double puntos = PUNTOS_POR_PULGADA / MM_POR_PULGADA;
    hoja->superficie = en_hoja(opciones)
                           ? cairo_pdf_surface_create_for_stream(
                                 escribe_bytes, &hoja->d, h.ancho_mm * puntos, h.alto_mm * puntos)
                           : cairo_pdf_surface_create_for_stream(escribe_bytes, &hoja->d,
                                                                 ANCHO_INICIAL, alto_imagen());
    return hoja;
}

// A length on a grid of dots, when the label is drawn on one.
static double en_la_rejilla(double mm, const opciones_imagen &opciones)
{
    if (!opciones.en_puntos)
        return mm;
    double punto = MM_POR_PULGADA / opciones.ppp;
    return std::round(mm / punto) * punto;
}

// The label centred in the sheet's next cell, after a new page when the page is full.
static void anade_a_la_hoja(hoja_pdf *hoja, cairo_t *cr, const int *elementos, int cuantos)
{
    const opciones_imagen &o = hoja->opciones;
    const hoja_etiquetas &h = o.hoja;
    if (hoja->celda == h.columnas * h.filas) {
        cairo_show_page(cr);
        hoja->celda = 0;
    }
    medidas_etiqueta medidas = mide_etiqueta(elementos, cuantos, o);
    double ancho = ancho_celda(h), alto = alto_celda(h);
    int columna = hoja->celda % h.columnas, fila = hoja->celda / h.columnas;
    double x = h.margen_mm[3] + columna * ancho + (ancho - medidas.ancho) / 2;
    double y = h.margen_mm[0] + fila * alto + (alto - medidas.alto) / 2;
    double puntos = PUNTOS_POR_PULGADA / MM_POR_PULGADA;
    cairo_save(cr);
    cairo_scale(cr, puntos, puntos);
    cairo_translate(cr, en_la_rejilla(x, o), en_la_rejilla(y, o));
    dibuja_etiqueta({cr, false}, elementos, cuantos, medidas);
    cairo_restore(cr);
    hoja->celda++;
    hoja->pagina_empezada = true;
}

int anade_pagina(hoja_pdf *hoja, const int *elementos, int cuantos)
{
    cairo_t *cr = cairo_create(hoja->superficie);
    int copias = hoja->opciones.etiqueta ? std::max(1, hoja->opciones.copias) : 1;
    for (int k = 0; k < copias; k++) {
        if (en_hoja(hoja->opciones)) {
            anade_a_la_hoja(hoja, cr, elementos, cuantos);
            continue;
        }
        pagina p = mide_pagina(CB_FORMATO_PDF, elementos, cuantos, hoja->opciones);
        cairo_pdf_surface_set_size(hoja->superficie, p.ancho, p.alto);
        cairo_save(cr);
        dibuja_pagina({cr, false}, p, elementos, cuantos);
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    cairo_status_t estado = cairo_status(cr);
    cairo_destroy(cr);
    return error_de_cairo(estado, hoja->d);
}

int cierra_hoja_pdf(hoja_pdf *hoja)
{
    if (hoja->pagina_empezada && hoja->celda > 0) {
        cairo_t *cr = cairo_create(hoja->superficie);
        cairo_show_page(cr);
        cairo_destroy(cr);
    }
    cairo_surface_finish(hoja->superficie);
    int fallo = error_de_cairo(cairo_surface_status(hoja->superficie), hoja->d);
    cairo_surface_destroy(hoja->superficie);
    delete hoja;
    return fallo;
}

extern "C" __attribute__((visibility("default"))) const tabla_imagen cb_modulo_imagen = {
    dibuja_imagen,         abre_hoja_pdf,         anade_pagina,
    cierra_hoja_pdf,       tamano_etiqueta_png,   tamano_etiqueta_mm,
    hay_letra_de_etiqueta, copia_acl_y_atributos, suelta_letras,
};
