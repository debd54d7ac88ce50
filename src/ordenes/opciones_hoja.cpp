// The sheet's options: --hoja, --rejilla, --margen and --desde, and --copias.
#include "estados.h"
#include "mensajes.h"
#include "ordenes.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

struct tamano_hoja {
    const char *nombre;
    double ancho_mm;
    double alto_mm;
};

static const tamano_hoja tamanos_hoja[] = {
    {"A4", 210, 297},
    {"A5", 148, 210},
    {"carta", 215.9, 279.4},
};

// A sheet of one's own, each side in millimetres.
constexpr double LADO_MINIMO_MM = CB_MIN_LADO_HOJA_MM;
constexpr double LADO_MAXIMO_MM = CB_MAX_LADO_HOJA_MM;
constexpr int MAX_CELDAS_LADO = CB_MAX_CELDAS_LADO;
constexpr int MAX_COPIAS = CB_MAX_COPIAS;
// Kept as text so that the default takes the same path through lee_margenes as a value typed by
// the user.
constexpr const char *MARGEN_DEFECTO = "10";
constexpr int LADOS_MARGEN = 4;

// The options that only a sheet takes.
struct opcion_de_hoja {
    const char *nombre;
    const char *peticion::*valor;
};

static const opcion_de_hoja opciones_de_hoja[] = {
    {"rejilla", &peticion::rejilla},
    {"margen", &peticion::margen},
    {"desde", &peticion::desde},
};

// Runs before any measure is parsed, so a misplaced option gives the usage status even when its
// value is bad too.
int comprueba_uso_hoja(const peticion &pedido)
{
    bool etiqueta_pdf = pedido.etiqueta && pedido.imagen[PEDIDO_PDF] != nullptr;
    if (pedido.hoja != nullptr && !etiqueta_pdf)
        return informa(SALIDA_USO, "'--hoja' necesita '--etiqueta' y '--pdf'");
    if (pedido.copias != nullptr && !etiqueta_pdf)
        return informa(SALIDA_USO, "'--copias' necesita '--etiqueta' y '--pdf'");
    // Past the two checks above, a sheet implies a label PDF, so these options need only look for
    // --hoja.
    for (const opcion_de_hoja &opcion : opciones_de_hoja)
        if (pedido.*opcion.valor != nullptr && pedido.hoja == nullptr)
            return informa(SALIDA_USO, "'--%s' solo vale con '--hoja'", opcion.nombre);
    return SALIDA_BIEN;
}

// The parts of texto between separators.
static std::vector<std::string> partes(const char *texto, char separador)
{
    // Starts with one empty part, so n separators give n + 1 parts: "5,,5" gives three, the middle
    // one empty, which lee_numero then refuses.
    std::vector<std::string> trozos(1);
    for (const char *c = texto; *c != '\0'; c++) {
        if (*c == separador)
            trozos.emplace_back();
        else
            trozos.back() += *c;
    }
    return trozos;
}

// Two numbers joined by an x, as in 3x8 or 100x150.
static bool lee_par(const char *texto, bool enteros, double *primero, double *segundo)
{
    // Splits at the first x. A second one, as in 3x8x2, stays in the second part and makes
    // lee_numero fail there.
    const char *x = strpbrk(texto, "xX");
    if (x == nullptr)
        return false;
    std::string antes(texto, static_cast<size_t>(x - texto));
    return lee_numero(antes.c_str(), enteros, primero) && lee_numero(x + 1, enteros, segundo);
}

static int lee_tamano(const char *texto, cb_opciones_imagen *h)
{
    for (const tamano_hoja &t : tamanos_hoja) {
        if (strcasecmp(texto, t.nombre) == 0) {
            h->hoja_ancho_mm = t.ancho_mm;
            h->hoja_alto_mm = t.alto_mm;
            return SALIDA_BIEN;
        }
    }
    // Writes into h before the ranges are known to hold; lee_opciones_hoja passes a copy, so a
    // refused size does not reach the caller's options.
    if (lee_par(texto, false, &h->hoja_ancho_mm, &h->hoja_alto_mm) &&
        h->hoja_ancho_mm >= LADO_MINIMO_MM && h->hoja_ancho_mm <= LADO_MAXIMO_MM &&
        h->hoja_alto_mm >= LADO_MINIMO_MM && h->hoja_alto_mm <= LADO_MAXIMO_MM)
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO,
                   "'--hoja' necesita A4, A5, carta o ANCHOxALTO en milimetros, de %g a %g por "
                   "lado, no %s",
                   LADO_MINIMO_MM, LADO_MAXIMO_MM, visible(texto).c_str());
}

static int lee_rejilla(const char *texto, cb_opciones_imagen *h)
{
    double columnas = 1, filas = 1;
    // Without --rejilla the initial 1 x 1 stands. The limits are compared as doubles, before the
    // casts, because converting a value beyond the range of int is undefined.
    if (texto == nullptr ||
        (lee_par(texto, true, &columnas, &filas) && columnas >= 1 && filas >= 1 &&
         columnas <= MAX_CELDAS_LADO && filas <= MAX_CELDAS_LADO)) {
        h->columnas = static_cast<int>(columnas);
        h->filas = static_cast<int>(filas);
        return SALIDA_BIEN;
    }
    return informa(SALIDA_FALLO, "'--rejilla' necesita COLUMNASxFILAS, de 1 a %d cada una, no %s",
                   MAX_CELDAS_LADO, visible(texto).c_str());
}

// One margin for every side, or four: top, right, bottom, left. The four are separated by
// commas, or by semicolons when they have decimal commas; a lone value may have one too.
static bool lee_margenes(const char *texto, double margen[LADOS_MARGEN])
{
    double uno;
    // The lone value is tried first: "2,5" is one margin of 2.5 mm, not two. "10,5,10,5" has three
    // commas, so lee_numero refuses it and the split below gives the four sides.
    if (lee_numero(texto, false, &uno)) {
        for (int k = 0; k < LADOS_MARGEN; k++)
            margen[k] = uno;
        return true;
    }
    // One semicolon anywhere makes it the separator, which leaves the commas free as decimal
    // points: "5;2,5;5;2,5" gives 5, 2.5, 5 and 2.5.
    std::vector<std::string> lados = partes(texto, strchr(texto, ';') != nullptr ? ';' : ',');
    if (lados.size() != LADOS_MARGEN)
        return false;
    for (int k = 0; k < LADOS_MARGEN; k++)
        if (!lee_numero(lados[k].c_str(), false, &margen[k]))
            return false;
    return true;
}

static int lee_margen(const char *texto, cb_opciones_imagen *h)
{
    const char *dado = texto != nullptr ? texto : MARGEN_DEFECTO;
    if (!lee_margenes(dado, h->margen_mm))
        return informa(SALIDA_FALLO,
                       "'--margen' necesita milimetros, uno o cuatro (SUP,DER,INF,IZQ), no %s",
                       visible(dado).c_str());
    // The library takes a sheet whose cells have room.
    double ancho, alto;
    // Works from the sheet size and the grid already in h, so lee_tamano and lee_rejilla must have
    // run before.
    if (cb_tamano_celda(h, &ancho, &alto) == CB_BIEN)
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO, "los margenes %s no dejan sitio en una hoja de %s x %s mm",
                   visible(dado).c_str(), milimetros(h->hoja_ancho_mm).c_str(),
                   milimetros(h->hoja_alto_mm).c_str());
}

static int lee_entero(const char *nombre, const char *texto, int maximo, int *valor)
{
    double leido;
    if (lee_numero(texto, true, &leido) && leido >= 1 && leido <= maximo) {
        *valor = static_cast<int>(leido);
        return SALIDA_BIEN;
    }
    return informa(SALIDA_FALLO, "'--%s' necesita un numero entero de 1 a %d, no %s", nombre,
                   maximo, visible(texto).c_str());
}

int lee_opciones_hoja(const peticion &pedido, cb_opciones_imagen *opciones)
{
    opciones->copias = 1;
    // Zero columns means no sheet; motivo_celda and opciones_en_formato rely on it.
    opciones->columnas = 0;
    if (pedido.copias != nullptr) {
        int resultado = lee_entero("copias", pedido.copias, MAX_COPIAS, &opciones->copias);
        if (resultado != SALIDA_BIEN)
            return resultado;
    }
    if (pedido.hoja == nullptr)
        return SALIDA_BIEN;
    // The sheet's values are gathered in a copy and handed over together at the end, so a failure
    // halfway leaves no half-read sheet in *opciones.
    cb_opciones_imagen h = *opciones;
    h.desde = 0;
    int resultado = lee_tamano(pedido.hoja, &h);
    if (resultado == SALIDA_BIEN)
        resultado = lee_rejilla(pedido.rejilla, &h);
    if (resultado == SALIDA_BIEN)
        resultado = lee_margen(pedido.margen, &h);
    int desde = 1;
    // The highest cell depends on the grid, so this comes after lee_rejilla: with 3x8 the range is
    // 1 to 24, and --desde 4 is kept as 3, counting from zero.
    if (resultado == SALIDA_BIEN && pedido.desde != nullptr)
        resultado = lee_entero("desde", pedido.desde, h.columnas * h.filas, &desde);
    if (resultado != SALIDA_BIEN)
        return resultado;
    h.desde = desde - 1;
    *opciones = h;
    return SALIDA_BIEN;
}

// A hair of slack, for a label as wide as its cell.
constexpr double HOLGURA_MM = 1e-6;

// Returns an empty string when the label fits or no sheet is asked for, otherwise the reason,
// unreported, so that the caller chooses how to tell it.
std::string motivo_celda(const cb_opciones_imagen &opciones, const int *elementos, int cuantos)
{
    if (!opciones.etiqueta || opciones.columnas == 0)
        return std::string();
    double ancho = 0, alto = 0, ancho_celda = 0, alto_celda = 0;
    cb_tamano_etiqueta_mm(elementos, cuantos, &opciones, &ancho, &alto);
    cb_tamano_celda(&opciones, &ancho_celda, &alto_celda);
    // Both sides must fit as they stand, without turning the label. The slack keeps a rounding
    // error in the last digits from refusing a label exactly as wide as its cell.
    if (ancho <= ancho_celda + HOLGURA_MM && alto <= alto_celda + HOLGURA_MM)
        return std::string();
    return "la etiqueta mide " + milimetros(ancho) + " x " + milimetros(alto) +
           " mm y no cabe en la celda de la hoja, de " + milimetros(ancho_celda) + " x " +
           milimetros(alto_celda) + " mm";
}
