// The web page's calls into the library, compiled to WebAssembly with the library's own
// code, layout and reader. Each answer is a line of JSON in a buffer of this module, good
// until the next call: the page parses it and never keeps the pointer.
//
// The code and its layout go through the library's C API, whose calls for them live in
// src/codigo and make no system call: cb_codifica, cb_decodifica, cb_texto_barras,
// cb_disposicion, cb_puntos_enteros, cb_mensaje. The rest of the API loads the pictures' and
// the reader's modules with dlopen and opens files; the page calls what those calls reach:
// the sheet's cell as the pictures' module divides it (imagen.h), and for grey pixels the
// reader's search, lee_codigos_de_pixeles, which cb_lee_gris runs for every code.
#include "codigo_barras/codigo_barras.h"
#include "geometria.h"
#include "imagen.h"
#include "lectura.h"
#include "medidas_etiqueta.h"
#include "modulo_lectura.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define EXPORTA extern "C" __attribute__((used, visibility("default")))

static std::string respuesta;

static void anade(const char *formato, ...)
{
    char trozo[256];
    va_list argumentos;
    va_start(argumentos, formato);
    vsnprintf(trozo, sizeof trozo, formato, argumentos);
    va_end(argumentos);
    respuesta += trozo;
}

// Text that comes from the library (messages, digits, bars): no quotes or backslashes.
static void anade_error(cb_error error)
{
    anade("\"error\":%d,\"nombre\":\"%s\",\"mensaje\":\"%s\"", error, cb_nombre_error(error),
          cb_mensaje(error));
}

static void anade_piezas(const cb_codigo &codigo)
{
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t cuantas = 0;
    if (cb_disposicion(codigo.elementos, codigo.cuantos, piezas, CB_MAX_PIEZAS, &cuantas) !=
        CB_BIEN)
        cuantas = 0;
    char barras[CB_TAM_TEXTO_BARRAS];
    if (cb_texto_barras(codigo.elementos, codigo.cuantos, barras, sizeof barras) != CB_BIEN)
        barras[0] = '\0';
    anade(",\"barras\":\"%s\",\"piezas\":[", barras);
    for (size_t k = 0; k < cuantas; k++)
        anade("%s[%d,%d,%d,%d]", k > 0 ? "," : "", piezas[k].tipo, piezas[k].valor,
              piezas[k].inicio, piezas[k].ancho);
    anade("]");
}

// The digits' code: its bars as text, its check digit and its pieces as
// [tipo, valor, inicio, ancho] in narrow widths.
EXPORTA const char *web_codifica(const char *cifras)
{
    respuesta = "{";
    cb_codigo codigo = {};
    codigo.tamano = sizeof codigo;
    cb_error error = cb_codifica(cifras, &codigo);
    anade_error(error);
    if (error == CB_BIEN) {
        anade(",\"control\":%d", codigo.control);
        anade_piezas(codigo);
    }
    respuesta += "}";
    return respuesta.c_str();
}

// A bar text read as the menu's second option reads it: groups that are no digit's give no
// digit, and the check digit is not verified.
EXPORTA const char *web_decodifica(const char *barras)
{
    respuesta = "{";
    cb_codigo codigo = {};
    codigo.tamano = sizeof codigo;
    cb_error error = cb_decodifica(barras, CB_DECODIFICA_LAXO, &codigo);
    anade_error(error);
    if (error == CB_BIEN)
        anade(",\"cifras\":\"%s\"", codigo.cifras);
    respuesta += "}";
    return respuesta.c_str();
}

// The window's drawing in world units: where the code starts, the bars' foot and head, each
// element value's width and glyph, and the glyphs' line width (a pixel at the window's
// opening scale).
EXPORTA const char *web_geometria()
{
    double semialto = DISTANCIA_CAMARA * std::tan(CAMPO_DE_VISION / 2 * M_PI / 180);
    respuesta = "{";
    anade("\"max_cifras\":%d,", CB_MAX_CIFRAS);
    anade("\"inicio\":%g,\"pie\":%g,\"cabeza\":%g,\"separador\":%g,\"trazo\":%g,\"anchos\":[",
          INICIO_CODIGO, PIE_BARRA, CABEZA_BARRA, ANCHO_SEPARADOR, semialto * 2 / ALTO_INICIAL);
    for (size_t v = 0; v < sizeof ancho_elemento / sizeof *ancho_elemento; v++)
        anade("%s%g", v > 0 ? "," : "", ancho_elemento[v]);
    anade("],\"glifos\":[");
    for (size_t v = 0; v < sizeof glifo_por_valor / sizeof *glifo_por_valor; v++) {
        anade("%s[", v > 0 ? "," : "");
        for (int k = 0; k < glifo_por_valor[v].cuantos; k++) {
            const double *t = glifo_por_valor[v].trazos[k];
            anade("%s[%g,%g,%g,%g]", k > 0 ? "," : "", t[0], t[1], t[2], t[3]);
        }
        anade("]");
    }
    anade("]}");
    return respuesta.c_str();
}

// A label's measures in millimetres, as the library draws it: with ppp > 0 its edges on that
// grid of printer's dots (the narrow width and the bars' height in whole dots, the bars a
// hair inside them). Then each digit's centre under its group, its baseline and the font.
EXPORTA const char *web_etiqueta(const char *cifras, double modulo_mm, double alto_mm, int ppp,
                                 double reduccion_mm, int sin_texto)
{
    respuesta = "{";
    cb_codigo codigo = {};
    codigo.tamano = sizeof codigo;
    cb_error error = cb_codifica(cifras, &codigo);
    double punto = ppp > 0 ? CB_MM_POR_PULGADA / ppp : 0;
    double modulo = modulo_mm, alto = alto_mm, reduccion = reduccion_mm, holgura = 0;
    if (error == CB_BIEN && ppp > 0) {
        error = cb_puntos_enteros(modulo_mm, ppp, &modulo);
        if (error == CB_BIEN)
            error = cb_puntos_enteros(alto_mm, ppp, &alto);
        modulo *= punto;
        alto *= punto;
        // No ink spread is no dot, unlike a width.
        reduccion = std::round(reduccion_mm / punto) * punto;
        holgura = HOLGURA_EN_PUNTOS * punto;
    }
    anade_error(error);
    if (error != CB_BIEN) {
        respuesta += "}";
        return respuesta.c_str();
    }
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t n = 0;
    cb_disposicion(codigo.elementos, codigo.cuantos, piezas, CB_MAX_PIEZAS, &n);
    int modulos = piezas[n - 1].inicio + piezas[n - 1].ancho;
    double vertical = sin_texto ? MARGEN_ARRIBA + MARGEN_ABAJO : MODULOS_EN_VERTICAL;
    anade(",\"modulo\":%.17g,\"alto_barras\":%.17g,\"reduccion\":%.17g,\"holgura\":%.17g", modulo,
          alto, reduccion, holgura);
    anade(",\"ancho\":%.17g,\"alto\":%.17g",
          (2 * ZONA_QUIETA + modulos + MODULOS_SEPARADOR) * modulo, alto + vertical * modulo);
    anade(",\"x0\":%.17g,\"arriba\":%.17g", ZONA_QUIETA * modulo, MARGEN_ARRIBA * modulo);
    anade(",\"linea_base\":%.17g,\"letra\":\"%s\",\"cuerpo\":%.17g",
          MARGEN_ARRIBA * modulo + alto + (HUECO_CIFRAS + ALTO_CIFRAS) * modulo, LETRA,
          ALTO_CIFRAS * modulo / ALTO_CIFRA_EN_EME);
    anade_piezas(codigo);
    // A group's separator is followed by its five elements; the delimiters have no digit.
    anade(",\"cifras\":[");
    int grupos = codigo.cuantos / CB_ELEMENTOS_POR_GRUPO;
    bool primera = true;
    for (size_t k = 0; k < n && !sin_texto; k++) {
        if (piezas[k].tipo != CB_PIEZA_SEPARADOR || k + CB_ELEMENTOS_POR_GRUPO >= n)
            continue;
        int g = static_cast<int>(k / (CB_ELEMENTOS_POR_GRUPO + 1));
        const cb_pieza &inicial = piezas[k + 1];
        const cb_pieza &ultima = piezas[k + CB_ELEMENTOS_POR_GRUPO];
        int cifra = cb_cifra_de_grupo(codigo.elementos + g * CB_ELEMENTOS_POR_GRUPO);
        if (g == 0 || g == grupos - 1 || cifra < 0)
            continue;
        anade("%s[%d,%.17g]", primera ? "" : ",", cifra,
              ZONA_QUIETA * modulo + (inicial.inicio + ultima.inicio + ultima.ancho) * modulo / 2);
        primera = false;
    }
    anade("]}");
    return respuesta.c_str();
}

// A sheet's cell in millimetres, as the pictures' module divides the page, or
// CB_ERROR_ARGUMENTO with no cell.
EXPORTA const char *web_celda(double ancho_mm, double alto_mm, int columnas, int filas,
                              double arriba, double derecha, double abajo, double izquierda)
{
    hoja_etiquetas hoja = {columnas, filas, ancho_mm, alto_mm, {arriba, derecha, abajo, izquierda},
                           0};
    respuesta = "{";
    bool hay_celda = columnas >= 1 && filas >= 1;
    anade_error(hay_celda ? CB_BIEN : CB_ERROR_ARGUMENTO);
    if (hay_celda)
        anade(",\"ancho\":%.17g,\"alto\":%.17g", ancho_celda(hoja), alto_celda(hoja));
    respuesta += "}";
    return respuesta.c_str();
}

// Every code in a grey picture, ancho x alto bytes, 0 black: its digits, its middle, its
// length along angulo and its bars' height, in pixels. modo is CB_MODO_FOTO or
// CB_MODO_FOTOGRAMA.
EXPORTA const char *web_lee(const unsigned char *pixeles, int ancho, int alto, int modo)
{
    std::vector<codigo_en_imagen> codigos;
    if (modo == CB_MODO_FOTO || modo == CB_MODO_FOTOGRAMA)
        lee_codigos_de_pixeles(pixeles, ancho, alto, static_cast<size_t>(ancho), &codigos,
                               static_cast<modo_lectura>(modo));
    respuesta = "[";
    for (size_t k = 0; k < codigos.size(); k++) {
        const codigo_en_imagen &c = codigos[k];
        std::string cifras;
        for (int d = 0; d < c.leido.cuantas; d++)
            cifras += static_cast<char>('0' + c.leido.cifras[d]);
        anade("%s{\"cifras\":\"%s\",\"x\":%.2f,\"y\":%.2f,\"largo\":%.2f,\"alto\":%.2f,"
              "\"angulo\":%.4f}",
              k > 0 ? "," : "", cifras.c_str(), c.x, c.y, c.largo, c.alto, c.angulo);
    }
    respuesta += "]";
    return respuesta.c_str();
}

// The browser's RGBA pixels, ancho x alto, to grey on white, with the weights the reader's
// loaders give a colour picture's channels.
EXPORTA void web_a_gris(const unsigned char *rgba, int ancho, int alto, unsigned char *gris)
{
    constexpr int PESO_R = 299, PESO_G = 587, PESO_B = 114, PESOS = 1000, BLANCO_GRIS = 255;
    size_t n = static_cast<size_t>(ancho) * static_cast<size_t>(alto);
    for (size_t k = 0; k < n; k++, rgba += 4) {
        int luz = (rgba[0] * PESO_R + rgba[1] * PESO_G + rgba[2] * PESO_B) / PESOS;
        gris[k] = static_cast<unsigned char>((luz * rgba[3] + BLANCO_GRIS * (255 - rgba[3])) / 255);
    }
}

EXPORTA void *web_reserva(size_t largo)
{
    return malloc(largo);
}

EXPORTA void web_libera(void *datos)
{
    free(datos);
}

EXPORTA const char *web_version()
{
    return cb_version();
}
