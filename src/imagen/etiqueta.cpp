// The label made to be printed: the code alone on white paper, between quiet zones, with
// the digits a person reads under the bars.
#include "geometria.h"
#include "lienzo.h"

#include <cmath>

#ifdef __SANITIZE_ADDRESS__
#include <cstdlib>
#include <fontconfig/fontconfig.h>
#include <mutex>

// fontconfig keeps its configuration and caches, and cairo its fonts, for the life of the
// process. Under the leak checker they are handed back at exit: otherwise every block of
// theirs is looked up in the list of known leaks, which costs far more than the run.
static void suelta_letras()
{
    cairo_debug_reset_static_data();
    FcFini();
}

static void suelta_letras_al_salir()
{
    static std::once_flag una_vez;
    std::call_once(una_vez, [] { atexit(suelta_letras); });
}
#else
static void suelta_letras_al_salir() {}
#endif

// The layout in narrow widths. White before the first bar and after the last: the quiet
// zone and a separator's width.
constexpr double ZONA_QUIETA = 10;
constexpr double MARGEN_ARRIBA = 4;
constexpr double HUECO_CIFRAS = 2; // from the bars' foot to the digits' top
constexpr double ALTO_CIFRAS = 6;
constexpr double MARGEN_ABAJO = 4;
constexpr double MODULOS_SEPARADOR = 1;
constexpr double MODULOS_EN_VERTICAL = MARGEN_ARRIBA + HUECO_CIFRAS + ALTO_CIFRAS + MARGEN_ABAJO;

constexpr const char *LETRA = "DejaVu Sans";
// The height of that font's digits in its em.
constexpr double ALTO_CIFRA_EN_EME = 0.729;

// The code's pieces (cb_disposicion), into piezas; how many.
static size_t piezas_del_codigo(const int *elementos, int cuantos, cb_pieza *piezas)
{
    size_t n = 0;
    if (cb_disposicion(elementos, cuantos, piezas, CB_MAX_PIEZAS, &n) != CB_BIEN)
        return 0;
    return n;
}

static double modulos_del_codigo(const int *elementos, int cuantos)
{
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t n = piezas_del_codigo(elementos, cuantos, piezas);
    return n == 0 ? 0 : piezas[n - 1].inicio + piezas[n - 1].ancho;
}

medidas_etiqueta mide_etiqueta(const int *elementos, int cuantos, double modulo, double alto_barras)
{
    double ancho = 2 * ZONA_QUIETA + modulos_del_codigo(elementos, cuantos) + MODULOS_SEPARADOR;
    return {modulo, alto_barras, ancho * modulo, alto_barras + MODULOS_EN_VERTICAL * modulo};
}

static double en_pixeles(double mm, int ppp)
{
    return std::fmax(1.0, std::round(mm * ppp / MM_POR_PULGADA));
}

medidas_etiqueta mide_etiqueta_png(const int *elementos, int cuantos,
                                   const opciones_imagen &opciones)
{
    return mide_etiqueta(elementos, cuantos, en_pixeles(opciones.modulo_mm, opciones.ppp),
                         en_pixeles(opciones.alto_mm, opciones.ppp));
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
    pon_gris(l, BLANCO);
    cairo_paint(cr);

    double arriba = MARGEN_ARRIBA * m;
    double x0 = ZONA_QUIETA * m;
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t n = piezas_del_codigo(elementos, cuantos, piezas);
    pon_gris(l, NEGRO);
    for (size_t k = 0; k < n; k++)
        if (gris_de_pieza(piezas[k].tipo) == NEGRO)
            cairo_rectangle(cr, x0 + piezas[k].inicio * m, arriba, piezas[k].ancho * m,
                            medidas.alto_barras);
    cairo_fill(cr);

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
