// The sheet's options: --hoja, --rejilla, --margen and --desde, a stock of one's own
// (--medida-etiqueta, --paso, --primera), the printer's correction (--desplaza, --escala) and
// the test page (--prueba); and --copias, --por-juegos, --titulo.
#include "estados.h"
#include "hojas.h"
#include "lotes.h"
#include "mensajes.h"
#include "ordenes.h"
#include "plantillas.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

// A sheet of one's own, each side in millimetres.
constexpr double LADO_MINIMO_MM = CB_MIN_LADO_HOJA_MM;
constexpr double LADO_MAXIMO_MM = CB_MAX_LADO_HOJA_MM;
constexpr int MAX_CELDAS_LADO = CB_MAX_CELDAS_LADO;
constexpr int MAX_COPIAS = CB_MAX_COPIAS;

// The sheet as it is read, before it goes into the options' fields.
struct hoja_leida {
    int columnas;
    int filas;
    double ancho_mm;
    double alto_mm;
    double margen_mm[4];
};

// Whether the margins leave the cells room.
static bool con_sitio(const hoja_leida &h)
{
    return h.ancho_mm - h.margen_mm[1] - h.margen_mm[3] > 0 &&
           h.alto_mm - h.margen_mm[0] - h.margen_mm[2] > 0;
}
constexpr const char *MARGEN_DEFECTO = "10";
constexpr int LADOS_MARGEN = 4;

// The options that only a sheet takes.
struct opcion_de_hoja {
    const char *nombre;
    const char *peticion::*valor;
};

static const opcion_de_hoja opciones_de_hoja[] = {
    {"rejilla", &peticion::rejilla},   {"margen", &peticion::margen},
    {"desde", &peticion::desde},       {"medida-etiqueta", &peticion::medida_etiqueta},
    {"paso", &peticion::paso},         {"primera", &peticion::primera},
    {"desplaza", &peticion::desplaza}, {"escala", &peticion::escala},
};

// What a named stock of labels already says.
static const opcion_de_hoja dichas_por_el_nombre[] = {
    {"rejilla", &peticion::rejilla},
    {"margen", &peticion::margen},
    {"medida-etiqueta", &peticion::medida_etiqueta},
    {"paso", &peticion::paso},
    {"primera", &peticion::primera},
};

// --paso and --primera place the labels of --medida-etiqueta, where --margen makes cells.
static const opcion_de_hoja de_una_medida[] = {
    {"paso", &peticion::paso},
    {"primera", &peticion::primera},
};

int comprueba_uso_hoja(const peticion &pedido)
{
    bool etiqueta_pdf = pedido.etiqueta && pedido.imagen[PEDIDO_PDF] != nullptr;
    bool etiqueta_svg = pedido.etiqueta && pedido.imagen[PEDIDO_SVG] != nullptr;
    if (pedido.hoja != nullptr && !etiqueta_pdf && !etiqueta_svg)
        return informa(SALIDA_USO, "'--hoja' necesita '--etiqueta' y '--pdf' o '--svg'");
    if (pedido.prueba && pedido.hoja == nullptr)
        return informa(SALIDA_USO, "'--prueba' necesita '--hoja'");
    if (pedido.copias != nullptr && !etiqueta_pdf && !(etiqueta_svg && pedido.hoja != nullptr))
        return informa(SALIDA_USO, "'--copias' necesita '--etiqueta' y '--pdf'");
    if (pedido.por_juegos && pedido.copias == nullptr)
        return informa(SALIDA_USO, "'--por-juegos' solo vale con '--copias'");
    if (pedido.titulo != nullptr && pedido.imagen[PEDIDO_PDF] == nullptr)
        return informa(SALIDA_USO, "'--titulo' necesita '--pdf'");
    for (const opcion_de_hoja &opcion : opciones_de_hoja)
        if (pedido.*opcion.valor != nullptr && pedido.hoja == nullptr)
            return informa(SALIDA_USO, "'--%s' solo vale con '--hoja'", opcion.nombre);
    const hoja_conocida *conocida = pedido.hoja != nullptr ? busca_hoja(pedido.hoja) : nullptr;
    if (conocida != nullptr && conocida->columnas > 0)
        for (const opcion_de_hoja &opcion : dichas_por_el_nombre)
            if (pedido.*opcion.valor != nullptr)
                return informa(SALIDA_USO, "'--%s' no va con la hoja %s, que ya lo dice",
                               opcion.nombre, conocida->nombre);
    for (const opcion_de_hoja &opcion : de_una_medida)
        if (pedido.*opcion.valor != nullptr && pedido.medida_etiqueta == nullptr)
            return informa(SALIDA_USO, "'--%s' solo vale con '--medida-etiqueta'", opcion.nombre);
    const char *svg = pedido.imagen[PEDIDO_SVG];
    if (pedido.hoja != nullptr && svg != nullptr &&
        ((strstr(svg, MARCA_NUMERO) == nullptr && strstr(svg, MARCA_NUMERO_CON_ANCHO) == nullptr) ||
         strstr(svg, MARCA_VALOR) != nullptr))
        return informa(SALIDA_USO,
                       "con '--hoja', el nombre de '--svg' lleva %s o {n:0W}, el numero de "
                       "pagina, y no %s: %s",
                       MARCA_NUMERO, MARCA_VALOR, visible(svg).c_str());
    if (pedido.medida_etiqueta != nullptr && pedido.margen != nullptr)
        return informa(SALIDA_USO, "'--margen' no va con '--medida-etiqueta': la colocan "
                                   "'--paso' y '--primera'");
    return SALIDA_BIEN;
}

// The parts of texto between separators.
static std::vector<std::string> partes(const char *texto, char separador)
{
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
    const char *x = strpbrk(texto, "xX");
    if (x == nullptr)
        return false;
    std::string antes(texto, static_cast<size_t>(x - texto));
    return lee_numero(antes.c_str(), enteros, primero) && lee_numero(x + 1, enteros, segundo);
}

// A list of numbers separated by commas or, when they have decimal commas, by semicolons:
// a comma always separates where there is no semicolon, so that 5,10 is two values, never
// 5.10. With signo, each may have a minus sign.
static bool lee_lista(const char *texto, bool signo, std::vector<double> *valores)
{
    valores->clear();
    for (const std::string &parte : partes(texto, strchr(texto, ';') != nullptr ? ';' : ',')) {
        bool negativo = signo && !parte.empty() && parte[0] == '-';
        double valor;
        if (!lee_numero(parte.c_str() + (negativo ? 1 : 0), false, &valor))
            return false;
        valores->push_back(negativo ? -valor : valor);
    }
    return true;
}

static int lee_tamano(const char *texto, hoja_leida *h)
{
    const hoja_conocida *conocida = busca_hoja(texto);
    if (conocida != nullptr) {
        h->ancho_mm = conocida->ancho_mm;
        h->alto_mm = conocida->alto_mm;
        return SALIDA_BIEN;
    }
    if (lee_par(texto, false, &h->ancho_mm, &h->alto_mm) && h->ancho_mm >= LADO_MINIMO_MM &&
        h->ancho_mm <= LADO_MAXIMO_MM && h->alto_mm >= LADO_MINIMO_MM &&
        h->alto_mm <= LADO_MAXIMO_MM)
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO,
                   "'--hoja' necesita un nombre (A4, A5, A6, carta, letter, legal, 4x6in o una "
                   "hoja de etiquetas como A4-3x8-70x37: la lista en codigo_barras(1)) o "
                   "ANCHOxALTO en milimetros, de %g a %g por lado, no %s",
                   LADO_MINIMO_MM, LADO_MAXIMO_MM, visible(texto).c_str());
}

static int lee_rejilla(const char *texto, hoja_leida *h)
{
    double columnas = 1, filas = 1;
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

// One margin for every side, or four: top, right, bottom, left.
static bool lee_margenes(const char *texto, double margen[LADOS_MARGEN])
{
    std::vector<double> lados;
    if (!lee_lista(texto, false, &lados) || (lados.size() != 1 && lados.size() != LADOS_MARGEN))
        return false;
    for (int k = 0; k < LADOS_MARGEN; k++)
        margen[k] = lados[lados.size() == 1 ? 0 : k];
    return true;
}

static int lee_margen(const char *texto, hoja_leida *h)
{
    const char *dado = texto != nullptr ? texto : MARGEN_DEFECTO;
    if (!lee_margenes(dado, h->margen_mm))
        return informa(SALIDA_FALLO,
                       "'--margen' necesita milimetros, uno o cuatro: MM o SUP,DER,INF,IZQ "
                       "(con coma decimal, SUP;DER;INF;IZQ), no %s",
                       visible(dado).c_str());
    if (con_sitio(*h))
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO, "los margenes %s no dejan sitio en una hoja de %s x %s mm",
                   visible(dado).c_str(), milimetros(h->ancho_mm).c_str(),
                   milimetros(h->alto_mm).c_str());
}

// A stock of labels, named or of one's own: its cells are the pitch, around labels centred in
// them, inside margins made from the first label's corner. A margin within a hair below
// zero is zero.
constexpr double HOLGURA_MARGEN_MM = 0.01;

static int coloca_etiquetas(const hoja_conocida &s, hoja_leida *h, cb_opciones_imagen *opciones)
{
    h->columnas = s.columnas;
    h->filas = s.filas;
    double izq = s.primera_x_mm - (s.paso_x_mm - s.etiqueta_ancho_mm) / 2;
    double sup = s.primera_y_mm - (s.paso_y_mm - s.etiqueta_alto_mm) / 2;
    double margen[LADOS_MARGEN] = {sup, h->ancho_mm - izq - s.columnas * s.paso_x_mm,
                                   h->alto_mm - sup - s.filas * s.paso_y_mm, izq};
    for (int k = 0; k < LADOS_MARGEN; k++) {
        if (margen[k] < -HOLGURA_MARGEN_MM)
            return informa(
                SALIDA_FALLO,
                "las etiquetas de %s mm, a %s x %s mm de paso desde %s,%s mm, no "
                "caben en la hoja de %s x %s mm",
                (milimetros(s.etiqueta_ancho_mm) + " x " + milimetros(s.etiqueta_alto_mm)).c_str(),
                milimetros(s.paso_x_mm).c_str(), milimetros(s.paso_y_mm).c_str(),
                milimetros(s.primera_x_mm).c_str(), milimetros(s.primera_y_mm).c_str(),
                milimetros(h->ancho_mm).c_str(), milimetros(h->alto_mm).c_str());
        h->margen_mm[k] = std::max(0.0, margen[k]);
    }
    opciones->etiqueta_ancho_mm = s.etiqueta_ancho_mm;
    opciones->etiqueta_alto_mm = s.etiqueta_alto_mm;
    return SALIDA_BIEN;
}

// --medida-etiqueta AxB, --paso AxB (the label's size when not given: no gaps) and --primera
// X,Y (the labels centred on the page when not given).
static int lee_medida_propia(const peticion &pedido, hoja_leida *h, cb_opciones_imagen *opciones)
{
    hoja_conocida s = {};
    s.ancho_mm = h->ancho_mm;
    s.alto_mm = h->alto_mm;
    s.columnas = h->columnas;
    s.filas = h->filas;
    if (!lee_par(pedido.medida_etiqueta, false, &s.etiqueta_ancho_mm, &s.etiqueta_alto_mm) ||
        s.etiqueta_ancho_mm <= 0 || s.etiqueta_alto_mm <= 0)
        return informa(SALIDA_FALLO, "'--medida-etiqueta' necesita ANCHOxALTO en milimetros, no %s",
                       visible(pedido.medida_etiqueta).c_str());
    s.paso_x_mm = s.etiqueta_ancho_mm;
    s.paso_y_mm = s.etiqueta_alto_mm;
    if (pedido.paso != nullptr &&
        (!lee_par(pedido.paso, false, &s.paso_x_mm, &s.paso_y_mm) ||
         s.paso_x_mm < s.etiqueta_ancho_mm || s.paso_y_mm < s.etiqueta_alto_mm))
        return informa(SALIDA_FALLO,
                       "'--paso' necesita ANCHOxALTO en milimetros, de una etiqueta a la "
                       "siguiente y no menos que la etiqueta, no %s",
                       visible(pedido.paso).c_str());
    s.primera_x_mm = (s.ancho_mm - (s.columnas - 1) * s.paso_x_mm - s.etiqueta_ancho_mm) / 2;
    s.primera_y_mm = (s.alto_mm - (s.filas - 1) * s.paso_y_mm - s.etiqueta_alto_mm) / 2;
    std::vector<double> primera;
    if (pedido.primera != nullptr) {
        if (!lee_lista(pedido.primera, false, &primera) || primera.size() != 2)
            return informa(SALIDA_FALLO,
                           "'--primera' necesita X,Y en milimetros, la esquina de arriba a la "
                           "izquierda de la primera etiqueta (con coma decimal, X;Y), no %s",
                           visible(pedido.primera).c_str());
        s.primera_x_mm = primera[0];
        s.primera_y_mm = primera[1];
    }
    return coloca_etiquetas(s, h, opciones);
}

// The printer's correction: --desplaza X,Y in millimetres, either sign; --escala in per
// cent, one for both directions or X,Y.
constexpr double MAX_DESPLAZA_MM = 100;
constexpr double MIN_ESCALA = 50, MAX_ESCALA = 200;

static int lee_correccion(const peticion &pedido, cb_opciones_imagen *opciones)
{
    std::vector<double> valores;
    if (pedido.desplaza != nullptr) {
        if (!lee_lista(pedido.desplaza, true, &valores) || valores.size() != 2 ||
            std::fabs(valores[0]) > MAX_DESPLAZA_MM || std::fabs(valores[1]) > MAX_DESPLAZA_MM)
            return informa(SALIDA_FALLO,
                           "'--desplaza' necesita X,Y en milimetros, de -%g a %g, a la derecha "
                           "y hacia abajo (con coma decimal, X;Y), no %s",
                           MAX_DESPLAZA_MM, MAX_DESPLAZA_MM, visible(pedido.desplaza).c_str());
        opciones->desplaza_mm[0] = valores[0];
        opciones->desplaza_mm[1] = valores[1];
    }
    if (pedido.escala != nullptr) {
        bool bien = lee_lista(pedido.escala, false, &valores) &&
                    (valores.size() == 1 || valores.size() == 2);
        for (double v : valores)
            bien = bien && v >= MIN_ESCALA && v <= MAX_ESCALA;
        if (!bien)
            return informa(SALIDA_FALLO,
                           "'--escala' necesita un tanto por ciento de %g a %g, o X,Y (con coma "
                           "decimal, X;Y), no %s",
                           MIN_ESCALA, MAX_ESCALA, visible(pedido.escala).c_str());
        opciones->escala[0] = valores[0] / 100;
        opciones->escala[1] = valores[valores.size() - 1] / 100;
    }
    return SALIDA_BIEN;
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
    opciones->columnas = 0;
    opciones->por_juegos = pedido.por_juegos;
    opciones->titulo = pedido.titulo;
    opciones->prueba = pedido.prueba;
    if (pedido.copias != nullptr) {
        int resultado = lee_entero("copias", pedido.copias, MAX_COPIAS, &opciones->copias);
        if (resultado != SALIDA_BIEN)
            return resultado;
    }
    if (pedido.hoja == nullptr)
        return SALIDA_BIEN;
    hoja_leida h = {};
    int resultado = lee_tamano(pedido.hoja, &h);
    const hoja_conocida *conocida = busca_hoja(pedido.hoja);
    if (resultado == SALIDA_BIEN && conocida != nullptr && conocida->columnas > 0) {
        resultado = coloca_etiquetas(*conocida, &h, opciones);
    } else if (resultado == SALIDA_BIEN) {
        resultado = lee_rejilla(pedido.rejilla, &h);
        if (resultado == SALIDA_BIEN)
            resultado = pedido.medida_etiqueta != nullptr ? lee_medida_propia(pedido, &h, opciones)
                                                          : lee_margen(pedido.margen, &h);
    }
    if (resultado == SALIDA_BIEN)
        resultado = lee_correccion(pedido, opciones);
    int desde = 1;
    if (resultado == SALIDA_BIEN && pedido.desde != nullptr)
        resultado = lee_entero("desde", pedido.desde, h.columnas * h.filas, &desde);
    if (resultado != SALIDA_BIEN)
        return resultado;
    opciones->columnas = h.columnas;
    opciones->filas = h.filas;
    opciones->hoja_ancho_mm = h.ancho_mm;
    opciones->hoja_alto_mm = h.alto_mm;
    for (int k = 0; k < LADOS_MARGEN; k++)
        opciones->margen_mm[k] = h.margen_mm[k];
    opciones->desde = desde - 1;
    return SALIDA_BIEN;
}

// A hair of slack, for a label as wide as its cell.
constexpr double HOLGURA_MM = 1e-6;

std::string motivo_celda(const cb_opciones_imagen &opciones, const int *elementos, int cuantos)
{
    if (!opciones.etiqueta || opciones.columnas == 0)
        return std::string();
    double ancho = 0, alto = 0, ancho_celda = 0, alto_celda = 0;
    cb_tamano_etiqueta_mm(elementos, cuantos, &opciones, &ancho, &alto);
    cb_tamano_celda(&opciones, &ancho_celda, &alto_celda);
    // The stock's own label, where it has one, else the cell.
    bool propia = opciones.etiqueta_ancho_mm > 0;
    double ancho_sitio = propia ? opciones.etiqueta_ancho_mm : ancho_celda;
    double alto_sitio = propia ? opciones.etiqueta_alto_mm : alto_celda;
    if (ancho <= ancho_sitio + HOLGURA_MM && alto <= alto_sitio + HOLGURA_MM)
        return std::string();
    return "la etiqueta mide " + milimetros(ancho) + " x " + milimetros(alto) + " mm y no cabe " +
           (propia ? "en la etiqueta de la hoja" : "en la celda de la hoja") + ", de " +
           milimetros(ancho_sitio) + " x " + milimetros(alto_sitio) + " mm";
}

// A number as the listing gives it: a point, and no more decimals than it has.
static std::string numero(double valor)
{
    char texto[32];
    snprintf(texto, sizeof texto, "%.5f", valor);
    std::string con_ceros = texto;
    con_ceros.erase(con_ceros.find_last_not_of('0') + 1);
    if (con_ceros.back() == '.')
        con_ceros.pop_back();
    return con_ceros;
}

void lista_hojas(std::string *texto)
{
    size_t cuantas;
    const hoja_conocida *hojas = hojas_conocidas(&cuantas);
    for (size_t k = 0; k < cuantas; k++) {
        const hoja_conocida &h = hojas[k];
        *texto += h.nombre;
        *texto += '\t' + numero(h.ancho_mm) + 'x' + numero(h.alto_mm);
        if (h.columnas > 0)
            *texto += '\t' + std::to_string(h.columnas) + 'x' + std::to_string(h.filas) + '\t' +
                      numero(h.etiqueta_ancho_mm) + 'x' + numero(h.etiqueta_alto_mm) + '\t' +
                      numero(h.paso_x_mm) + 'x' + numero(h.paso_y_mm) + '\t' +
                      numero(h.primera_x_mm) + ',' + numero(h.primera_y_mm);
        if (h.otro_nombre != nullptr)
            *texto += std::string("\t(") + h.otro_nombre + ")";
        *texto += '\n';
    }
}
