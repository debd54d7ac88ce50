// The label made to be printed: the code alone on white paper, between quiet zones, with
// the digits a person reads under the bars.
#include "geometria.h"
#include "lienzo.h"
#include "medidas_etiqueta.h"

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

static medidas_etiqueta mide(const int *elementos, int cuantos, double modulo, double alto_barras,
                             double reduccion, bool con_texto)
{
    double ancho = 2 * ZONA_QUIETA + modulos_del_codigo(elementos, cuantos) + MODULOS_SEPARADOR;
    double vertical = con_texto ? MODULOS_EN_VERTICAL : MARGEN_ARRIBA + MARGEN_ABAJO;
    return {
        modulo, alto_barras, ancho * modulo, alto_barras + vertical * modulo, reduccion, con_texto,
        0};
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
                reduccion_en_puntos(opciones.reduccion_mm, ppp), !opciones.sin_texto);
}

medidas_etiqueta mide_etiqueta(const int *elementos, int cuantos, const opciones_imagen &opciones)
{
    if (!opciones.en_puntos)
        return mide(elementos, cuantos, opciones.modulo_mm, opciones.alto_mm, opciones.reduccion_mm,
                    !opciones.sin_texto);
    int ppp = opciones.ppp;
    double punto = MM_POR_PULGADA / ppp;
    medidas_etiqueta medidas =
        mide(elementos, cuantos, puntos_enteros(opciones.modulo_mm, ppp) * punto,
             puntos_enteros(opciones.alto_mm, ppp) * punto,
             reduccion_en_puntos(opciones.reduccion_mm, ppp) * punto, !opciones.sin_texto);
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

// Every bar, then under each group between the delimiters its digit, centred on the
// group's elements.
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

    double arriba = MARGEN_ARRIBA * m;
    double x0 = ZONA_QUIETA * m;
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t n = piezas_del_codigo(elementos, cuantos, piezas);
    pon_gris(l, NEGRO);
    for (size_t k = 0; k < n; k++)
        if (gris_de_pieza(piezas[k].tipo) == NEGRO)
            cairo_rectangle(cr, x0 + piezas[k].inicio * m + medidas.holgura, arriba,
                            piezas[k].ancho * m - medidas.reduccion - 2 * medidas.holgura,
                            medidas.alto_barras);
    cairo_fill(cr);

    if (!medidas.con_texto)
        return;
    prepara_letra(l, m);
    double linea_base = arriba + medidas.alto_barras + (HUECO_CIFRAS + ALTO_CIFRAS) * m;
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
        if (g > 0 && g < grupos - 1 && cifra >= 0)
            escribe_cifra(l, cifra, centro, linea_base);
    }
}
