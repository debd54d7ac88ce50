// The label made to be printed: the code alone on white paper, between quiet zones, with
// the digits a person reads under the bars.
#include "geometria.h"
#include "lienzo.h"
#include "medidas_etiqueta.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <mutex>

// fontconfig keeps its configuration and caches, and cairo its fonts, for the life of the
// process, until cb_termina hands them back.
void suelta_letras()
{
    cairo_debug_reset_static_data();
    FcFini();
}

#ifdef __SANITIZE_ADDRESS__
#include <cstdlib>

// Under the leak checker they are handed back at exit: otherwise every block of theirs is
// looked up in the list of known leaks, which costs far more than the run.
static void suelta_letras_al_salir()
{
    static std::once_flag una_vez;
    std::call_once(una_vez, [] { atexit(suelta_letras); });
}
#else
static void suelta_letras_al_salir() {}
#endif

size_t piezas_del_codigo(const int *elementos, int cuantos, cb_pieza *piezas)
{
    size_t n = 0;
    if (cb_disposicion(elementos, cuantos, piezas, CB_MAX_PIEZAS, &n) != CB_BIEN)
        return 0;
    return n;
}

int modulos_del_codigo(const int *elementos, int cuantos)
{
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t n = piezas_del_codigo(elementos, cuantos, piezas);
    return n == 0 ? 0 : piezas[n - 1].inicio + piezas[n - 1].ancho;
}

// A line of text: the gap between it and the code, and its height in its font's size.
constexpr double HUECO_TEXTO = 2;
constexpr double LINEA_EN_EME = 1.2;

// The width of texto in a font whose digits are alto high: measured on a surface of its own,
// as every label is drawn with the same font and its widths scale with its size.
static double ancho_de_texto(const char *texto, double alto)
{
    cairo_surface_t *superficie = cairo_image_surface_create(CAIRO_FORMAT_A1, 1, 1);
    cairo_t *cr = cairo_create(superficie);
    cairo_select_font_face(cr, LETRA, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, alto / ALTO_CIFRA_EN_EME);
    cairo_text_extents_t medida;
    cairo_text_extents(cr, texto, &medida);
    cairo_destroy(cr);
    cairo_surface_destroy(superficie);
    return medida.x_advance;
}

// mm_unidad: the unit's length of a millimetre; punto: the grid of dots in the unit, or 0.
static medidas_etiqueta mide(const int *elementos, int cuantos, double modulo, double alto_barras,
                             double reduccion, const opciones_imagen &o, double mm_unidad,
                             double punto)
{
    bool con_texto = !o.sin_texto;
    double ancho_codigo =
        (2 * ZONA_QUIETA + modulos_del_codigo(elementos, cuantos) + MODULOS_SEPARADOR) * modulo;
    double vertical = con_texto ? MODULOS_EN_VERTICAL : MARGEN_ARRIBA + MARGEN_ABAJO;
    medidas_etiqueta m = {modulo,
                          alto_barras,
                          ancho_codigo,
                          alto_barras + vertical * modulo,
                          reduccion,
                          con_texto,
                          0,
                          o.control_junto,
                          0,
                          MARGEN_ARRIBA * modulo,
                          nullptr,
                          0,
                          0};
    if (o.texto == nullptr || o.texto[0] == '\0')
        return m;
    double alto = o.alto_texto_mm * mm_unidad;
    if (punto > 0)
        alto = std::max(punto, std::round(alto / punto) * punto);
    double linea = alto * LINEA_EN_EME / ALTO_CIFRA_EN_EME;
    double ancho_texto = ancho_de_texto(o.texto, alto) + 2 * MARGEN_ARRIBA * modulo;
    if (ancho_texto > m.ancho) {
        double izquierda = (ancho_texto - m.ancho) / 2;
        // The bars stay on the grid of dots.
        m.izquierda = punto > 0 ? std::floor(izquierda / punto) * punto : izquierda;
        m.ancho = punto > 0 ? std::ceil(ancho_texto / punto) * punto : ancho_texto;
    }
    m.texto = o.texto;
    m.letra_texto = alto / ALTO_CIFRA_EN_EME;
    double extra = linea + HUECO_TEXTO * modulo;
    if (punto > 0)
        extra = std::ceil(extra / punto) * punto;
    if (o.texto_arriba) {
        m.base_texto = MARGEN_ARRIBA * modulo + alto;
        m.arriba += extra;
    } else {
        m.base_texto = m.alto - MARGEN_ABAJO * modulo + HUECO_TEXTO * modulo + alto;
    }
    m.alto += extra;
    return m;
}

// No ink spread is no dot, unlike a width.
static double reduccion_en_puntos(double mm, int ppp)
{
    return std::round(mm * ppp / MM_POR_PULGADA);
}

medidas_etiqueta mide_etiqueta_png(const int *elementos, int cuantos,
                                   const opciones_imagen &opciones)
{
    int ppp = opciones.ppp;
    return mide(elementos, cuantos, puntos_enteros(opciones.modulo_mm, ppp),
                puntos_enteros(opciones.alto_mm, ppp),
                reduccion_en_puntos(opciones.reduccion_mm, ppp), opciones, ppp / MM_POR_PULGADA, 1);
}

medidas_etiqueta mide_etiqueta(const int *elementos, int cuantos, const opciones_imagen &opciones)
{
    if (!opciones.en_puntos)
        return mide(elementos, cuantos, opciones.modulo_mm, opciones.alto_mm, opciones.reduccion_mm,
                    opciones, 1, 0);
    int ppp = opciones.ppp;
    double punto = MM_POR_PULGADA / ppp;
    medidas_etiqueta medidas =
        mide(elementos, cuantos, puntos_enteros(opciones.modulo_mm, ppp) * punto,
             puntos_enteros(opciones.alto_mm, ppp) * punto,
             reduccion_en_puntos(opciones.reduccion_mm, ppp) * punto, opciones, 1, punto);
    // A vector file keeps its edges to a few thousandths of a dot (cairo's fixed point), and
    // a renderer or printer that fills every pixel an edge touches, or one it enters, would
    // then widen or narrow some bars by a dot: a bar a hair inside its dots fills the same
    // dots under every rule.
    medidas.holgura = HOLGURA_EN_PUNTOS * punto;
    return medidas;
}

void tamano_etiqueta_mm(const int *elementos, int cuantos, const opciones_imagen &opciones,
                        double *ancho, double *alto)
{
    medidas_etiqueta medidas = mide_etiqueta(elementos, cuantos, opciones);
    *ancho = medidas.ancho;
    *alto = medidas.alto;
}

bool tamano_etiqueta_png(const int *elementos, int cuantos, const opciones_imagen &opciones,
                         long *ancho, long *alto)
{
    medidas_etiqueta medidas = mide_etiqueta_png(elementos, cuantos, opciones);
    *ancho = std::lround(medidas.ancho);
    *alto = std::lround(medidas.alto);
    return *ancho <= MAX_LADO_PNG && *alto <= MAX_LADO_PNG &&
           static_cast<double>(*ancho) * *alto <= MAX_PIXELES_PNG;
}

static void escribe_cifra(const lienzo &l, int cifra, double centro, double linea_base)
{
    char texto[2] = {static_cast<char>('0' + cifra), '\0'};
    cairo_text_extents_t medida;
    cairo_text_extents(l.cr, texto, &medida);
    cairo_move_to(l.cr, centro - medida.x_bearing - medida.width / 2, linea_base);
    cairo_show_text(l.cr, texto);
}

// Without the font, cairo draws the digits in whatever fontconfig offers instead, often a
// thin one: the caller may tell the user.
bool hay_letra_de_etiqueta()
{
    FcPattern *patron = FcNameParse(reinterpret_cast<const FcChar8 *>(LETRA));
    bool hallada = false;
    if (patron != nullptr && FcConfigSubstitute(nullptr, patron, FcMatchPattern)) {
        FcDefaultSubstitute(patron);
        FcResult resultado;
        FcPattern *letra = FcFontMatch(nullptr, patron, &resultado);
        FcChar8 *familia;
        for (int k = 0; letra != nullptr && !hallada &&
                        FcPatternGetString(letra, FC_FAMILY, k, &familia) == FcResultMatch;
             k++)
            hallada = strcmp(reinterpret_cast<const char *>(familia), LETRA) == 0;
        if (letra != nullptr)
            FcPatternDestroy(letra);
    }
    if (patron != nullptr)
        FcPatternDestroy(patron);
    return hallada;
}

static void prepara_letra(const lienzo &l, double modulo)
{
    suelta_letras_al_salir();
    cairo_select_font_face(l.cr, LETRA, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(l.cr, ALTO_CIFRAS * modulo / ALTO_CIFRA_EN_EME);
    if (l.un_bit) {
        cairo_font_options_t *opciones = cairo_font_options_create();
        cairo_font_options_set_antialias(opciones, CAIRO_ANTIALIAS_NONE);
        cairo_set_font_options(l.cr, opciones);
        cairo_font_options_destroy(opciones);
    }
}

static void escribe_texto(const lienzo &l, const medidas_etiqueta &medidas)
{
    cairo_set_font_size(l.cr, medidas.letra_texto);
    cairo_text_extents_t medida;
    cairo_text_extents(l.cr, medidas.texto, &medida);
    cairo_move_to(l.cr, (medidas.ancho - medida.x_advance) / 2, medidas.base_texto);
    cairo_show_text(l.cr, medidas.texto);
}

// Every bar, then under each group between the delimiters its digit, centred on the
// group's elements, the check digit a digit's width further right unless it runs in; and
// the line of text.
void dibuja_etiqueta(const lienzo &l, const int *elementos, int cuantos,
                     const medidas_etiqueta &medidas)
{
    cairo_t *cr = l.cr;
    double m = medidas.modulo;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The label's own white, not the whole surface: a sheet holds many.
    pon_gris(l, BLANCO);
    cairo_rectangle(cr, 0, 0, medidas.ancho, medidas.alto);
    cairo_fill(cr);

    double arriba = medidas.arriba;
    double x0 = medidas.izquierda + ZONA_QUIETA * m;
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t n = piezas_del_codigo(elementos, cuantos, piezas);
    pon_gris(l, NEGRO);
    for (size_t k = 0; k < n; k++)
        if (gris_de_pieza(piezas[k].tipo) == NEGRO)
            cairo_rectangle(cr, x0 + piezas[k].inicio * m + medidas.holgura,
                            arriba + medidas.holgura,
                            piezas[k].ancho * m - medidas.reduccion - 2 * medidas.holgura,
                            medidas.alto_barras - 2 * medidas.holgura);
    cairo_fill(cr);

    if (!medidas.con_texto && medidas.texto == nullptr)
        return;
    prepara_letra(l, m);
    if (medidas.con_texto) {
        double linea_base = arriba + medidas.alto_barras + (HUECO_CIFRAS + ALTO_CIFRAS) * m;
        cairo_text_extents_t cero;
        cairo_text_extents(cr, "0", &cero);
        // A group's separator is followed by its five elements.
        int grupos = cuantos / CB_ELEMENTOS_POR_GRUPO;
        for (size_t k = 0; k < n; k++) {
            if (piezas[k].tipo != CB_PIEZA_SEPARADOR || k + CB_ELEMENTOS_POR_GRUPO >= n)
                continue;
            int g = static_cast<int>(k / (CB_ELEMENTOS_POR_GRUPO + 1));
            const cb_pieza &primera = piezas[k + 1];
            const cb_pieza &ultima = piezas[k + CB_ELEMENTOS_POR_GRUPO];
            int cifra = cb_cifra_de_grupo(elementos + g * CB_ELEMENTOS_POR_GRUPO);
            double centro = x0 + (primera.inicio + ultima.inicio + ultima.ancho) * m / 2;
            if (g == grupos - 2 && !medidas.control_junto)
                centro += cero.x_advance;
            if (g > 0 && g < grupos - 1 && cifra >= 0)
                escribe_cifra(l, cifra, centro, linea_base);
        }
    }
    if (medidas.texto != nullptr)
        escribe_texto(l, medidas);
}
