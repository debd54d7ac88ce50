// The label made to be printed: the code alone on white paper, between quiet zones, with
// the digits a person reads under the bars.
#include "codigo_barras.h"
#include "geometria.h"
#include "lienzo.h"
#include "mensajes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <mutex>

#ifdef __SANITIZE_ADDRESS__
#include <cstdlib>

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

// The widths in narrow widths, as the window draws them: 1, 2 and 4, and a separator of 1
// before every group. A PNG draws each as a whole number of pixels.
constexpr double modulos(float ancho)
{
    return ancho / ANCHO_CERO;
}
static_assert(modulos(ANCHO_UNO) == 2 && modulos(ANCHO_DOS) == 4 && modulos(ANCHO_SEPARADOR) == 1,
              "a label's widths are whole numbers of narrow widths");

// The layout in narrow widths. White before the first bar and after the last: the quiet
// zone and a separator's width.
constexpr double ZONA_QUIETA = 10;
constexpr double MARGEN_ARRIBA = 4;
constexpr double HUECO_CIFRAS = 2; // from the bars' foot to the digits' top
constexpr double ALTO_CIFRAS = 6;
constexpr double MARGEN_ABAJO = 4;
constexpr double MODULOS_EN_VERTICAL = MARGEN_ARRIBA + HUECO_CIFRAS + ALTO_CIFRAS + MARGEN_ABAJO;

// How far inside its dots a bar is drawn, on a grid of dots, in dots.
constexpr double HOLGURA_EN_PUNTOS = 0.1;

constexpr const char *LETRA = "DejaVu Sans";
// The height of that font's digits in its em.
constexpr double ALTO_CIFRA_EN_EME = 0.729;

static double modulos_del_codigo(const int *elementos, int cuantos)
{
    double total = 0;
    for (int k = 0; k < cuantos; k++) {
        if (k % ELEMENTOS_POR_GRUPO == 0)
            total += modulos(ANCHO_SEPARADOR);
        total += modulos(ancho_elemento[elementos[k]]);
    }
    return total;
}

static medidas_etiqueta mide(const int *elementos, int cuantos, double modulo, double alto_barras,
                             double reduccion, bool con_texto)
{
    double ancho =
        2 * ZONA_QUIETA + modulos_del_codigo(elementos, cuantos) + modulos(ANCHO_SEPARADOR);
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

// The digit of a group, read as the decimal number its elements spell; NINGUNA_CIFRA if
// it is no digit's pattern.
static int cifra_del_grupo(const int *grupo)
{
    int valor = 0;
    for (int k = 0; k < ELEMENTOS_POR_GRUPO; k++)
        valor = valor * 10 + grupo[k];
    return cifra_de_valor(valor);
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
// thin one: the user is told once.
static void avisa_si_falta_la_letra()
{
    static std::once_flag una_vez;
    std::call_once(una_vez, [] {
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
        if (!hallada)
            fprintf(stderr,
                    "%s: aviso: falta la letra %s (paquete fonts-dejavu-core); las cifras de "
                    "la etiqueta salen con otra\n",
                    PROGRAMA, LETRA);
    });
}

static void prepara_letra(const lienzo &l, double modulo)
{
    suelta_letras_al_salir();
    avisa_si_falta_la_letra();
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
    double x = ZONA_QUIETA * m;
    pon_gris(l, NEGRO);
    for (int k = 0; k < cuantos; k++) {
        int lugar = k % ELEMENTOS_POR_GRUPO;
        if (lugar == 0)
            x += modulos(ANCHO_SEPARADOR) * m;
        double ancho = modulos(ancho_elemento[elementos[k]]) * m;
        if (color_en_grupo[lugar] == NEGRO)
            cairo_rectangle(cr, x + medidas.holgura, arriba,
                            ancho - medidas.reduccion - 2 * medidas.holgura, medidas.alto_barras);
        x += ancho;
    }
    cairo_fill(cr);

    if (!medidas.con_texto)
        return;
    prepara_letra(l, m);
    double linea_base = arriba + medidas.alto_barras + (HUECO_CIFRAS + ALTO_CIFRAS) * m;
    x = ZONA_QUIETA * m;
    int grupos = cuantos / ELEMENTOS_POR_GRUPO;
    for (int g = 0; g < grupos; g++) {
        const int *grupo = elementos + g * ELEMENTOS_POR_GRUPO;
        x += modulos(ANCHO_SEPARADOR) * m;
        double ancho = modulos_del_codigo(grupo, ELEMENTOS_POR_GRUPO) - modulos(ANCHO_SEPARADOR);
        int cifra = cifra_del_grupo(grupo);
        if (g > 0 && g < grupos - 1 && cifra != NINGUNA_CIFRA)
            escribe_cifra(l, cifra, x + ancho * m / 2, linea_base);
        x += ancho * m;
    }
}
