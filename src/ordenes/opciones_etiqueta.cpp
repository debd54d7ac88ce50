// The label's options: --etiqueta, and its measures --modulo, --alto and --ppp.
#include "estados.h"
#include "mensajes.h"
#include "ordenes.h"

#include <cstdlib>

enum { MEDIDA_MODULO, MEDIDA_ALTO, MEDIDA_PPP, NUM_MEDIDAS };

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
    {"modulo", &peticion::modulo, 0.05, 10, false, "milimetros"},
    {"alto", &peticion::alto, 1, 500, false, "milimetros"},
    {"ppp", &peticion::ppp, 50, 4800, true, "pixeles por pulgada, un numero entero"},
};

// Plain decimal digits with at most one point, as in 0.33 or 15: no sign, no exponent, no
// spaces, nothing after.
static bool es_numero(const char *texto, bool entero)
{
    int cifras = 0, puntos = 0;
    for (const char *c = texto; *c != '\0'; c++) {
        if (*c >= '0' && *c <= '9')
            cifras++;
        else if (*c == '.' && !entero)
            puntos++;
        else
            return false;
    }
    return cifras > 0 && puntos <= 1;
}

static int lee_medida(const medida_etiqueta &medida, const char *texto, double *valor)
{
    *valor = es_numero(texto, medida.entera) ? strtod(texto, nullptr) : -1;
    if (*valor >= medida.minimo && *valor <= medida.maximo)
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO, "'--%s' necesita %s de %g a %g, no %s", medida.nombre,
                   medida.que_es, medida.minimo, medida.maximo, visible(texto).c_str());
}

int lee_opciones_etiqueta(const peticion &pedido, cb_opciones_imagen *opciones)
{
    for (const medida_etiqueta &medida : medidas)
        if (pedido.*medida.valor != nullptr && !pedido.etiqueta)
            return informa(SALIDA_USO, "'--%s' solo vale con '--etiqueta'", medida.nombre);
    if (pedido.etiqueta && !alguna_imagen(pedido))
        return informa(SALIDA_USO, "'--etiqueta' necesita una imagen: '--png', '--svg' o '--pdf'");
    cb_opciones_imagen defecto;
    cb_opciones_imagen_defecto(&defecto);
    double valores[NUM_MEDIDAS] = {defecto.modulo_mm, defecto.alto_mm,
                                   static_cast<double>(defecto.ppp)};
    for (int k = 0; k < NUM_MEDIDAS; k++) {
        const char *texto = pedido.*medidas[k].valor;
        if (texto == nullptr)
            continue;
        int resultado = lee_medida(medidas[k], texto, &valores[k]);
        if (resultado != SALIDA_BIEN)
            return resultado;
    }
    *opciones = {defecto.formato, pedido.etiqueta, valores[MEDIDA_MODULO], valores[MEDIDA_ALTO],
                 static_cast<int>(valores[MEDIDA_PPP])};
    return SALIDA_BIEN;
}

int comprueba_etiqueta_png(const peticion &pedido, const cb_opciones_imagen &opciones,
                           const int *elementos, int cuantos)
{
    long ancho = 0, alto = 0;
    if (!opciones.etiqueta || pedido.imagen[CB_FORMATO_PNG] == nullptr ||
        cb_tamano_etiqueta_png(elementos, cuantos, &opciones, &ancho, &alto) !=
            CB_ERROR_DEMASIADO_GRANDE)
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO,
                   "la etiqueta PNG tendria %ld x %ld pixeles, y caben %ld por lado y %.0f "
                   "millones en total: pruebe con '--modulo', '--alto' o '--ppp' menores",
                   ancho, alto, static_cast<long>(CB_MAX_LADO_PNG), CB_MAX_PIXELES_PNG / 1e6);
}
