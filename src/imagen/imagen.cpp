// The window's picture, and the writing of every picture in its format.
#include "imagen.h"

#include "geometria.h"
#include "lienzo.h"
#include "modulo_imagen.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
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

int escribe_salida(salida_bytes *s, const unsigned char *datos, size_t largo)
{
    if (s->error == 0 && largo > 0)
        s->error = s->escribe(s->cierre, datos, largo);
    return s->error;
}

cairo_status_t escribe_bytes(void *cierre, const unsigned char *datos, unsigned int largo)
{
    salida_bytes *s = static_cast<salida_bytes *>(cierre);
    return escribe_salida(s, datos, largo) == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Cairo's SVG says nothing of the antialiasing being off, and a renderer would smooth the
// bars' edges into greys: the root element gets shape-rendering="crispEdges", right after
// its "<svg". And cairo numbers its surfaces for the whole process, so that a document's
// ids (id="surface6") would change with the pictures drawn before it: they are numbered
// again from 1, in the order they appear. The document is held whole for both.
constexpr const char *ELEMENTO_RAIZ_SVG = "<svg";
constexpr const char *BORDES_NITIDOS = " shape-rendering=\"crispEdges\"";
constexpr const char *NOMBRE_SUPERFICIE = "surface";

cairo_status_t escribe_svg(void *cierre, const unsigned char *datos, unsigned int largo)
try {
    static_cast<flujo_svg *>(cierre)->documento.append(reinterpret_cast<const char *>(datos),
                                                       largo);
    return CAIRO_STATUS_SUCCESS;
} catch (...) {
    return CAIRO_STATUS_NO_MEMORY;
}

// Every "surfaceN" that is an id or a reference to one ('"' or '#' before it) becomes
// "surfaceM", M its order of first appearance.
static std::string numera_superficies(const std::string &documento)
{
    std::string resultado;
    std::map<std::string, int> numeros;
    size_t largo_nombre = strlen(NOMBRE_SUPERFICIE), desde = 0;
    for (size_t k = documento.find(NOMBRE_SUPERFICIE); k != std::string::npos;
         k = documento.find(NOMBRE_SUPERFICIE, k + largo_nombre)) {
        size_t fin = k + largo_nombre;
        while (fin < documento.size() && isdigit(static_cast<unsigned char>(documento[fin])))
            fin++;
        if (fin == k + largo_nombre || k == 0 ||
            (documento[k - 1] != '"' && documento[k - 1] != '#'))
            continue;
        auto numero = numeros.emplace(documento.substr(k, fin - k), numeros.size() + 1).first;
        resultado.append(documento, desde, k - desde);
        resultado += NOMBRE_SUPERFICIE + std::to_string(numero->second);
        desde = fin;
    }
    resultado.append(documento, desde, std::string::npos);
    return resultado;
}

// Returns 0 or the errno value of what failed.
int termina_svg(flujo_svg *flujo)
try {
    std::string documento = numera_superficies(flujo->documento);
    size_t raiz = documento.find(ELEMENTO_RAIZ_SVG);
    if (raiz != std::string::npos)
        documento.insert(raiz + strlen(ELEMENTO_RAIZ_SVG), BORDES_NITIDOS);
    return escribe_salida(flujo->d, reinterpret_cast<const unsigned char *>(documento.data()),
                          documento.size());
} catch (...) {
    return ENOMEM;
}

int error_de_cairo(cairo_status_t estado, const salida_bytes &d)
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

pagina mide_pagina(int formato, const int *elementos, int cuantos, const opciones_imagen &opciones)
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

void dibuja_pagina(const lienzo &l, const pagina &p, const int *elementos, int cuantos)
{
    cairo_scale(l.cr, p.escala, p.escala);
    if (p.etiqueta)
        dibuja_etiqueta(l, elementos, cuantos, p.medidas);
    else
        dibuja_ventana(l, elementos, cuantos);
}

cairo_surface_t *superficie_vectorial(int formato, flujo_svg *flujo, const pagina &p)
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

// The PDF's title: the one asked for, or the code's digits.
void pon_titulo(cairo_surface_t *superficie, const opciones_imagen &opciones, const int *elementos,
                int cuantos)
{
    std::string titulo = opciones.titulo != nullptr
                             ? std::string(opciones.titulo)
                             : texto_de_cifras(elementos, cuantos, opciones.control_junto);
    cairo_pdf_surface_set_metadata(superficie, CAIRO_PDF_METADATA_TITLE, titulo.c_str());
}

std::string texto_de_cifras(const int *elementos, int cuantos, bool control_junto)
{
    std::string texto;
    int grupos = cuantos / CB_ELEMENTOS_POR_GRUPO;
    for (int g = 1; g < grupos - 1; g++) {
        int cifra = cb_cifra_de_grupo(elementos + g * CB_ELEMENTOS_POR_GRUPO);
        if (g == grupos - 2 && !control_junto && g > 1)
            texto += ' ';
        texto += cifra >= 0 ? static_cast<char>('0' + cifra) : '?';
    }
    return texto;
}

// A label's PDF of copies, or a sheet, is a document of many pages.
static int escribe_hoja(escritor_bytes escribe, void *cierre, const int *elementos, int cuantos,
                        const opciones_imagen &opciones)
{
    hoja_pdf *hoja = abre_hoja_pdf(opciones, escribe, cierre);
    if (hoja == nullptr)
        return ENOMEM;
    int fallo = anade_pagina(hoja, elementos, cuantos, opciones.texto);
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
    flujo_svg flujo = {&d, std::string()};
    cairo_surface_t *superficie = superficie_vectorial(formato, &flujo, p);
    if (formato == CB_FORMATO_PDF)
        pon_titulo(superficie, opciones, elementos, cuantos);
    cairo_t *cr = cairo_create(superficie);
    dibuja_pagina({cr, false}, p, elementos, cuantos);
    cairo_status_t estado = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(superficie);
    if (estado == CAIRO_STATUS_SUCCESS)
        estado = cairo_surface_status(superficie);
    cairo_surface_destroy(superficie);
    if (estado == CAIRO_STATUS_SUCCESS && formato == CB_FORMATO_SVG) {
        int fallo = termina_svg(&flujo);
        if (d.error == 0)
            d.error = fallo;
    }
    return error_de_cairo(estado, d);
}

extern "C" __attribute__((visibility("default"))) const tabla_imagen cb_modulo_imagen = {
    dibuja_imagen,       abre_hoja_pdf,      anade_pagina,          cierra_hoja_pdf,
    tamano_etiqueta_png, tamano_etiqueta_mm, hay_letra_de_etiqueta, suelta_letras,
    abre_hoja_svg,
};
