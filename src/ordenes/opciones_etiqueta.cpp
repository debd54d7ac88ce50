// The label's options: --etiqueta, its measures --modulo, --alto, --ppp and --reduccion,
// and --sin-texto.
#include "estados.h"
#include "mensajes.h"
#include "ordenes.h"

#include <cmath>
#include <cstdlib>
#include <string>

enum { MEDIDA_MODULO, MEDIDA_ALTO, MEDIDA_PPP, MEDIDA_REDUCCION, NUM_MEDIDAS };

struct medida_etiqueta {
    const char *nombre;
    const char *peticion::*valor;
    double minimo;
    double maximo;
    bool entera;
    const char *que_es;
};

// In the order of the enum.
static const medida_etiqueta medidas[NUM_MEDIDAS] = {
    {"modulo", &peticion::modulo, CB_MIN_MODULO_MM, CB_MAX_MODULO_MM, false, "milimetros"},
    {"alto", &peticion::alto, CB_MIN_ALTO_MM, CB_MAX_ALTO_MM, false, "milimetros"},
    {"ppp", &peticion::ppp, CB_MIN_PPP, CB_MAX_PPP, true, "pixeles por pulgada, un numero entero"},
    {"reduccion", &peticion::reduccion, 0, CB_MAX_REDUCCION_MM, false, "milimetros"},
};

// A narrow width that rounding to whole dots moves by more than this share is told.
constexpr double CAMBIO_AVISADO = 0.05;
// Fewer dots than this a narrow width, and a reader may not tell narrow from wide.
constexpr double PUNTOS_LEGIBLES = 2;

// Plain decimal digits with at most one point or comma, as in 0.33, 0,33 or 15: no sign,
// no exponent, no spaces, nothing after.
static bool es_numero(const char *texto, bool entero)
{
    int cifras = 0, puntos = 0;
    for (const char *c = texto; *c != '\0'; c++) {
        if (*c >= '0' && *c <= '9')
            cifras++;
        else if ((*c == '.' || *c == ',') && !entero)
            puntos++;
        else
            return false;
    }
    return cifras > 0 && puntos <= 1;
}

bool lee_numero(const char *texto, bool entero, double *valor)
{
    if (!es_numero(texto, entero))
        return false;
    std::string con_punto = texto;
    for (char &c : con_punto)
        if (c == ',')
            c = '.';
    *valor = strtod(con_punto.c_str(), nullptr);
    return true;
}

static int lee_medida(const medida_etiqueta &medida, const char *texto, double *valor)
{
    if (!lee_numero(texto, medida.entera, valor))
        *valor = -1;
    if (*valor >= medida.minimo && *valor <= medida.maximo)
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO, "'--%s' necesita %s de %g a %g, no %s", medida.nombre,
                   medida.que_es, medida.minimo, medida.maximo, visible(texto).c_str());
}

// A length in whole dots, for measures already in range.
static double puntos(double mm, int ppp)
{
    double enteros = 1;
    cb_puntos_enteros(mm, ppp, &enteros);
    return enteros;
}

// Whether a picture asked for is drawn on a grid of dots: a PNG always, SVG and PDF when
// --ppp is given.
static bool en_puntos(const peticion &pedido, const cb_opciones_imagen &opciones, bool vectorial)
{
    if (!vectorial)
        return pedido.imagen[PEDIDO_PNG] != nullptr;
    return opciones.en_puntos &&
           (pedido.imagen[PEDIDO_SVG] != nullptr || pedido.imagen[PEDIDO_PDF] != nullptr);
}

// The ink spread must leave some of the narrowest bar, as each picture draws it.
static int comprueba_reduccion(const peticion &pedido, const cb_opciones_imagen &o)
{
    double reduccion = o.reduccion_mm;
    if (reduccion == 0)
        return SALIDA_BIEN;
    bool sin_resto = false;
    if (en_puntos(pedido, o, false) || en_puntos(pedido, o, true))
        sin_resto = std::round(reduccion * o.ppp / CB_MM_POR_PULGADA) >= puntos(o.modulo_mm, o.ppp);
    bool vectorial_libre = !o.en_puntos && (pedido.imagen[PEDIDO_SVG] != nullptr ||
                                            pedido.imagen[PEDIDO_PDF] != nullptr);
    if (vectorial_libre && reduccion >= o.modulo_mm)
        sin_resto = true;
    if (!sin_resto)
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO,
                   "'--reduccion' de %s mm no deja nada de la barra estrecha, de %s mm a %d ppp",
                   milimetros(reduccion).c_str(), milimetros(o.modulo_mm).c_str(), o.ppp);
}

// A narrow width drawn in whole dots can come out far from the one asked for: the user is
// told, and the run goes on.
static void avisa_del_modulo(const peticion &pedido, const cb_opciones_imagen &o)
{
    if (!en_puntos(pedido, o, false) && !en_puntos(pedido, o, true))
        return;
    double enteros = puntos(o.modulo_mm, o.ppp);
    double usado = enteros * CB_MM_POR_PULGADA / o.ppp;
    double cambio = (usado - o.modulo_mm) / o.modulo_mm;
    if (std::fabs(cambio) <= CAMBIO_AVISADO && enteros >= PUNTOS_LEGIBLES)
        return;
    informa(SALIDA_BIEN,
            "aviso: a %d ppp la barra estrecha mide %s mm (%.0f %s), no %s mm (%+.0f %%)%s", o.ppp,
            milimetros(usado).c_str(), enteros, enteros == 1 ? "punto" : "puntos",
            milimetros(o.modulo_mm).c_str(), cambio * 100,
            enteros < PUNTOS_LEGIBLES ? "; con menos de 2 puntos el codigo puede no leerse" : "");
}

int lee_opciones_etiqueta(const peticion &pedido, cb_opciones_imagen *opciones)
{
    for (const medida_etiqueta &medida : medidas)
        if (pedido.*medida.valor != nullptr && !pedido.etiqueta)
            return informa(SALIDA_USO, "'--%s' solo vale con '--etiqueta'", medida.nombre);
    if (pedido.sin_texto && !pedido.etiqueta)
        return informa(SALIDA_USO, "'--sin-texto' solo vale con '--etiqueta'");
    if (pedido.etiqueta && !alguna_imagen(pedido))
        return informa(SALIDA_USO, "'--etiqueta' necesita una imagen: '--png', '--svg' o '--pdf'");
    int resultado = comprueba_uso_hoja(pedido);
    if (resultado != SALIDA_BIEN)
        return resultado;
    cb_opciones_imagen defecto;
    cb_opciones_imagen_defecto(&defecto);
    double valores[NUM_MEDIDAS] = {defecto.modulo_mm, defecto.alto_mm,
                                   static_cast<double>(defecto.ppp), defecto.reduccion_mm};
    for (int k = 0; k < NUM_MEDIDAS; k++) {
        const char *texto = pedido.*medidas[k].valor;
        if (texto == nullptr)
            continue;
        resultado = lee_medida(medidas[k], texto, &valores[k]);
        if (resultado != SALIDA_BIEN)
            return resultado;
    }
    *opciones = defecto;
    opciones->etiqueta = pedido.etiqueta;
    opciones->modulo_mm = valores[MEDIDA_MODULO];
    opciones->alto_mm = valores[MEDIDA_ALTO];
    opciones->ppp = static_cast<int>(valores[MEDIDA_PPP]);
    opciones->en_puntos = pedido.ppp != nullptr;
    opciones->reduccion_mm = valores[MEDIDA_REDUCCION];
    opciones->sin_texto = pedido.sin_texto;
    resultado = lee_opciones_hoja(pedido, opciones);
    if (resultado == SALIDA_BIEN)
        resultado = comprueba_reduccion(pedido, *opciones);
    if (resultado == SALIDA_BIEN && pedido.etiqueta)
        avisa_del_modulo(pedido, *opciones);
    // Without its font a label's digits come out in whatever fontconfig offers, often a thin
    // one.
    int hay_letra = 1;
    if (resultado == SALIDA_BIEN && pedido.etiqueta && !pedido.sin_texto &&
        cb_hay_letra_de_etiqueta(&hay_letra) == CB_BIEN && hay_letra == 0)
        informa(SALIDA_BIEN, "aviso: falta la letra DejaVu Sans (paquete fonts-dejavu-core); las "
                             "cifras de la etiqueta salen con otra");
    return resultado;
}

int comprueba_etiqueta_png(const peticion &pedido, const cb_opciones_imagen &opciones,
                           const int *elementos, int cuantos)
{
    long ancho = 0, alto = 0;
    if (!opciones.etiqueta || pedido.imagen[PEDIDO_PNG] == nullptr ||
        cb_tamano_etiqueta_png(elementos, cuantos, &opciones, &ancho, &alto) !=
            CB_ERROR_DEMASIADO_GRANDE)
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO,
                   "la etiqueta PNG tendria %ld x %ld pixeles, y caben %ld por lado y %.0f "
                   "millones en total: pruebe con '--modulo', '--alto' o '--ppp' menores",
                   ancho, alto, static_cast<long>(CB_MAX_LADO_PNG), CB_MAX_PIXELES_PNG / 1e6);
}
