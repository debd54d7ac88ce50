// The search for the code in a grey picture: scan lines where the picture shows parallel
// edges, in the direction across them, then, if that finds nothing, lines at many angles
// over the whole picture. A code counts once two separate lines read it.
#include "lectura.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

constexpr double PI = 3.14159265358979323846;

// ---- Profiles along scan lines.

// The grey picture as the search reads it, in place: rows `paso` bytes apart. The caller's
// pixels are read where they lie, not copied: a frame costs no memory of its own.
struct vista {
    const unsigned char *pixeles;
    int ancho, alto;
    size_t paso;
};

// A line through a point, in the direction (cos angulo, sin angulo).
struct linea {
    double x, y;
    double angulo;
};

static float muestra(const vista &imagen, double x, double y)
{
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    double fx = x - x0, fy = y - y0;
    const unsigned char *p = imagen.pixeles + static_cast<size_t>(y0) * imagen.paso + x0;
    double arriba = p[0] + fx * (p[1] - p[0]);
    double abajo = p[imagen.paso] + fx * (p[imagen.paso + 1] - p[imagen.paso]);
    return static_cast<float>(arriba + fy * (abajo - arriba));
}

// The stretch of t for which (x + t dx, y + t dy) stays within [minimo, maximo] on one axis.
static bool recorta(double origen, double paso, double minimo, double maximo, double *desde,
                    double *hasta)
{
    if (std::fabs(paso) < 1e-12)
        return origen >= minimo && origen <= maximo;
    double a = (minimo - origen) / paso, b = (maximo - origen) / paso;
    if (a > b)
        std::swap(a, b);
    *desde = std::max(*desde, a);
    *hasta = std::min(*hasta, b);
    return *desde <= *hasta;
}

// Samples one pixel apart along the line across the whole picture, each the mean of three
// taken across the line a pixel apart: bars are long that way, noise is not.
constexpr int GROSOR = 1;

// paso: the distance between samples along the line (a pixel, or less for codes of narrow
// modules); *primero_t: the line's t at the profile's first sample.
static void perfil_de_linea(const vista &imagen, const linea &l, double paso,
                            std::vector<float> *perfil, double *primero_t)
{
    perfil->clear();
    *primero_t = 0;
    double dx = std::cos(l.angulo), dy = std::sin(l.angulo);
    double nx = -dy, ny = dx;
    // Room for the side samples and for bilinear's right and lower neighbours.
    double margen = GROSOR + 0.01;
    double desde = -1e18, hasta = 1e18;
    if (!recorta(l.x, dx, margen, imagen.ancho - 1 - margen, &desde, &hasta) ||
        !recorta(l.y, dy, margen, imagen.alto - 1 - margen, &desde, &hasta))
        return;
    int primero = static_cast<int>(std::ceil(desde / paso));
    int ultimo = static_cast<int>(std::floor(hasta / paso));
    if (ultimo <= primero)
        return;
    *primero_t = primero * paso;
    perfil->reserve(static_cast<size_t>(ultimo - primero + 1));
    for (int k = primero; k <= ultimo; k++) {
        double t = k * paso;
        double x = l.x + t * dx, y = l.y + t * dy;
        float suma = 0;
        for (int k = -GROSOR; k <= GROSOR; k++)
            suma += muestra(imagen, x + k * nx, y + k * ny);
        perfil->push_back(suma / (2 * GROSOR + 1));
    }
}

// ---- Reading one line.

// The line at full scale and halved twice (for codes of wide modules, where noise makes
// edges within a bar), each with a strict and a lenient choice of edges.
constexpr int ESCALAS[] = {1, 2, 4};
struct umbral {
    float minimo;
    float relativo;
    bool a_media_altura;
    // Tried on the lines over the whole picture too, and not only where edges run parallel:
    // there the lines are many and mostly cross no code.
    bool en_barrido;
    // Tried on a video frame: the most lenient choice, which costs the most on lines of
    // noise, is left to stills.
    bool en_fotograma;
};
constexpr umbral UMBRALES[] = {{10, 0.3f, true, true, true},
                               {10, 0.3f, false, false, true},
                               {5, 0.12f, true, true, true},
                               {3, 0.05f, true, false, false}};
constexpr int VENTANA_BORDES = 20;
// Sharpening: a Gaussian of one sample, three samples either side.
constexpr float REFUERZO_NITIDEZ = 3.0f;
constexpr int RADIO_MAXIMO_NITIDEZ = 15;
// Modules of 1.2 to 1.6 pixels: the line sampled every half pixel, its edges placed on that
// finer profile, and sharpened by a Gaussian of a pixel.
constexpr double PASO_FINO = 0.5;
constexpr double SIGMAS_NITIDEZ_FINA[] = {2, 3};
// The finer profile costs twice the samples and many more edges: it is tried on the lines of
// the best cells only (LIMITES), and where the line shows edges as close as a small code's,
// at least DENSIDAD_BORDES steep ones within VENTANA_DENSIDAD pixels.
constexpr float PENDIENTE_DENSA = 10;
constexpr int DENSIDAD_BORDES = 8, VENTANA_DENSIDAD = 32;

static bool bordes_densos(const std::vector<float> &perfil)
{
    std::vector<int> posiciones;
    int largo = static_cast<int>(perfil.size());
    for (int k = 2; k + 2 < largo; k++) {
        float d = perfil[k + 1] - perfil[k - 1];
        float antes = perfil[k] - perfil[k - 2], despues = perfil[k + 2] - perfil[k];
        if (std::fabs(d) >= PENDIENTE_DENSA && std::fabs(d) >= std::fabs(antes) &&
            std::fabs(d) > std::fabs(despues))
            posiciones.push_back(k);
    }
    for (size_t k = 0; k + DENSIDAD_BORDES <= posiciones.size(); k++)
        if (posiciones[k + DENSIDAD_BORDES - 1] - posiciones[k] <= VENTANA_DENSIDAD)
            return true;
    return false;
}
constexpr int LARGO_MINIMO = 30;

struct busqueda {
    std::vector<float> linea; // a line's whole profile
    std::vector<float> perfil;
    std::vector<float> reducido;
    bool barriendo = false;
    std::vector<extremo_pendiente> extremos;
    std::vector<borde> bordes;
    std::vector<codigo_leido> lecturas;
    std::vector<int> votos;
    std::vector<std::vector<::linea>> cruces; // the lines that voted for each reading
    // Lines already read: their angles and their distances from the origin.
    std::vector<double> angulos, distancias;
    int mejor = -1;
    // Every code, not only the first: where each reading lies, and the search goes on.
    bool todos = false;
    // Whether lines may be read from the fitted shape, and on the finer profile too.
    bool forma = false;
    bool fino = false;
    modo_lectura modo = MODO_FOTO;
    std::vector<codigo_en_imagen> lugares;
};

constexpr int VOTOS_NECESARIOS = 2;

static bool iguales(const codigo_leido &a, const codigo_leido &b)
{
    return a.cuantas == b.cuantas && std::equal(a.cifras, a.cifras + a.cuantas, b.cifras);
}

constexpr double HOLGURA_MISMO = 1.2;

// The height of the bars where they could be followed (alto not 0), else a quarter of the
// code's length.
static double alto_de(const codigo_en_imagen &c)
{
    return c.alto > 0 ? c.alto : c.largo / 4;
}

// Whether point x, y lies within the code at c (its box grown by `holgura`).
static bool dentro_de(const codigo_en_imagen &c, double x, double y, double holgura)
{
    double ex = x - c.x, ey = y - c.y;
    double a_lo_largo = ex * std::cos(c.angulo) + ey * std::sin(c.angulo);
    double a_traves = -ex * std::sin(c.angulo) + ey * std::cos(c.angulo);
    return std::fabs(a_lo_largo) <= holgura * c.largo / 2 &&
           std::fabs(a_traves) <= holgura * alto_de(c) / 2;
}

// Two lines that read a code agree as two witnesses only when they cross it apart over its
// whole length: at both its ends at least half a module (and SEPARACION_MINIMA pixels) apart.
// Lines that meet near an end (one of a cell, another turned from a cell nearby) both
// cross whatever spoils that end, the bars' blurred tips where a slanted line leaves them,
// and read the same wrong group alike.
constexpr double SEPARACION_MINIMA = 1;

static bool separadas(const linea &a, const linea &b, double largo, double modulo)
{
    double minima = std::max(SEPARACION_MINIMA, modulo / 2);
    double ax = std::cos(a.angulo), ay = std::sin(a.angulo);
    double bx = std::cos(b.angulo), by = std::sin(b.angulo);
    for (double lado : {-0.5, 0.5}) {
        double ex = a.x + lado * largo * ax - b.x, ey = a.y + lado * largo * ay - b.y;
        if (std::fabs(ex * by - ey * bx) < minima)
            return false;
    }
    return true;
}

// Looking for every code, a reading agrees only with one of the same code in the same place
// (either's middle within the other, a line along the bars' very end within the code
// read across their middle): a sheet may hold the same code twice. A place whose
// bars could not be followed gives way to one whose could. cruce: the line that read it,
// through the point where it crosses the code's middle; it votes when it runs apart from
// every line that voted before it.
static void vota(busqueda *b, const codigo_leido &leido, const codigo_en_imagen &lugar,
                 const linea &cruce)
{
    double modulo = lugar.largo / modulos_del_codigo(leido.cuantas);
    for (size_t k = 0; k < b->lecturas.size(); k++) {
        codigo_en_imagen &antes = b->lugares[k];
        if (iguales(b->lecturas[k], leido) &&
            (!b->todos || dentro_de(antes, lugar.x, lugar.y, HOLGURA_MISMO) ||
             dentro_de(lugar, antes.x, antes.y, HOLGURA_MISMO))) {
            if (antes.alto == 0 && lugar.alto > 0)
                antes = lugar;
            std::vector<linea> &testigos = b->cruces[k];
            if (std::all_of(testigos.begin(), testigos.end(), [&](const linea &t) {
                    return separadas(t, cruce, lugar.largo, modulo);
                })) {
                testigos.push_back(cruce);
                if (++b->votos[k] >= VOTOS_NECESARIOS && b->mejor < 0 && !b->todos)
                    b->mejor = static_cast<int>(k);
            }
            return;
        }
    }
    b->lecturas.push_back(leido);
    b->votos.push_back(1);
    b->lugares.push_back(lugar);
    b->cruces.push_back({cruce});
}

static bool confirmado(const busqueda &b, size_t k)
{
    return b.votos[k] >= VOTOS_NECESARIOS;
}

static bool alguno_confirmado(const busqueda &b)
{
    for (size_t k = 0; k < b.votos.size(); k++)
        if (confirmado(b, k))
            return true;
    return false;
}

// Whether a point lies where muestra can take it: its right and lower neighbours within.
static bool muestreable(const vista &imagen, double x, double y)
{
    return x >= 0 && y >= 0 && x < imagen.ancho - 1 && y < imagen.alto - 1;
}

// Whether the line runs within the bars at both ends of the code it read: at the middle of
// each delimiter's wide bar, on the bar's side of halfway to the white beyond that end for
// a module (and DENTRO_MINIMO pixels) either way across the line. A line that leaves
// the bars partway (slanted across them, or along their tips) reads a stretch of the code
// whose ends are the bars' blurred tips, and can read a shorter code or another group
// there. Where the bar shows too little contrast to tell, the line is taken as it is.
constexpr double MEDIO_BARRA_INICIAL = 2, MEDIO_BARRA_FINAL = 6; // modules from either end
constexpr double FUERA_DEL_CODIGO = 1.5, DENTRO_MINIMO = 2;
constexpr float CONTRASTE_EXTREMOS = 20;
constexpr double LEJOS_DEL_CODIGO = 0.5; // of the bar's distance to the white, further out

static bool dentro_de_las_barras(const vista &imagen, const linea &l, double inicio_t, double fin_t,
                                 int grupos)
{
    double dx = std::cos(l.angulo), dy = std::sin(l.angulo);
    double hacia = fin_t >= inicio_t ? 1 : -1;
    double modulo = std::fabs(fin_t - inicio_t) / modulos_del_codigo(grupos);
    int pasos = static_cast<int>(std::ceil(std::max(DENTRO_MINIMO, modulo)));
    struct extremo {
        double barra, blanco; // along the line
    };
    const extremo extremos[] = {
        {inicio_t + hacia * MEDIO_BARRA_INICIAL * modulo,
         inicio_t - hacia * FUERA_DEL_CODIGO * modulo},
        {fin_t - hacia * MEDIO_BARRA_FINAL * modulo, fin_t + hacia * FUERA_DEL_CODIGO * modulo}};
    for (const extremo &e : extremos) {
        double bx = l.x + e.barra * dx, by = l.y + e.barra * dy;
        double wx = l.x + e.blanco * dx, wy = l.y + e.blanco * dy;
        if (!muestreable(imagen, bx, by) || !muestreable(imagen, wx, wy))
            continue;
        float barra = muestra(imagen, bx, by), blanco = muestra(imagen, wx, wy);
        // Further out too, past a fainter copy of the code beside it (a camera's jerk).
        double lejos = e.blanco + (e.blanco - e.barra) * LEJOS_DEL_CODIGO;
        double lx = l.x + lejos * dx, ly = l.y + lejos * dy;
        if (muestreable(imagen, lx, ly))
            blanco = barra < blanco ? std::max(blanco, muestra(imagen, lx, ly))
                                    : std::min(blanco, muestra(imagen, lx, ly));
        if (std::fabs(blanco - barra) < CONTRASTE_EXTREMOS)
            continue;
        float mitad = (barra + blanco) / 2;
        for (int lado : {1, -1})
            for (int paso = 1; paso <= pasos; paso++) {
                double x = bx - lado * paso * dy, y = by + lado * paso * dx;
                if (!muestreable(imagen, x, y) ||
                    (muestra(imagen, x, y) < mitad) != (barra < mitad))
                    return false;
            }
    }
    return true;
}

// Where a code read along line l lies: its middle, its length and direction along the line,
// and the height of its bars, followed from the start delimiter's wide bar along the
// direction across the line while it stays on the bar's side of halfway to the white.
constexpr double ALTO_MAXIMO_PASOS = 4000;
constexpr float CONTRASTE_ALTO = 40;

static codigo_en_imagen lugar_de(const vista &imagen, const linea &l, double inicio_t, double fin_t,
                                 const codigo_leido &leido)
{
    double dx = std::cos(l.angulo), dy = std::sin(l.angulo);
    codigo_en_imagen lugar;
    lugar.leido = leido;
    double medio = (inicio_t + fin_t) / 2;
    lugar.x = l.x + medio * dx;
    lugar.y = l.y + medio * dy;
    lugar.largo = std::fabs(fin_t - inicio_t);
    lugar.angulo = l.angulo;
    double hacia = fin_t >= inicio_t ? 1 : -1;
    double modulo = lugar.largo / modulos_del_codigo(leido.cuantas);
    double bx = l.x + (inicio_t + hacia * MEDIO_BARRA_INICIAL * modulo) * dx;
    double by = l.y + (inicio_t + hacia * MEDIO_BARRA_INICIAL * modulo) * dy;
    double mx = l.x + (inicio_t - hacia * FUERA_DEL_CODIGO * modulo) * dx;
    double my = l.y + (inicio_t - hacia * FUERA_DEL_CODIGO * modulo) * dy;
    lugar.alto = 0; // when the bar cannot be followed
    if (!muestreable(imagen, bx, by) || !muestreable(imagen, mx, my))
        return lugar;
    float barra = muestra(imagen, bx, by), blanco = muestra(imagen, mx, my);
    // A line that crosses the bars at their very end samples no bar there to follow.
    if (std::fabs(blanco - barra) < CONTRASTE_ALTO)
        return lugar;
    float mitad = (barra + blanco) / 2;
    double alcance[2] = {0, 0}; // across the line, either way
    for (int lado = 0; lado < 2; lado++) {
        double sentido_lado = lado == 0 ? 1 : -1;
        for (double paso = 1; paso < ALTO_MAXIMO_PASOS; paso++) {
            double x = bx - sentido_lado * paso * dy, y = by + sentido_lado * paso * dx;
            if (!muestreable(imagen, x, y) || (muestra(imagen, x, y) < mitad) != (barra < mitad))
                break;
            alcance[lado] = paso;
        }
    }
    double alto = alcance[0] + alcance[1];
    // The middle of the bars, not where this line crossed them.
    double corrimiento = (alcance[0] - alcance[1]) / 2;
    lugar.x -= corrimiento * dy;
    lugar.y += corrimiento * dx;
    lugar.alto = std::max(alto, 2 * modulo);
    return lugar;
}

// fino: sampled at less than a pixel.
static bool lee_perfil(busqueda *b, const std::vector<float> &perfil, bool fino,
                       codigo_leido *leido)
{
    float minimo = UMBRALES[0].minimo;
    for (const umbral &u : UMBRALES)
        minimo = std::min(minimo, u.minimo);
    extremos_de_perfil(perfil.data(), static_cast<int>(perfil.size()), minimo, VENTANA_BORDES,
                       &b->extremos);
    for (const umbral &u : UMBRALES) {
        if ((b->barriendo && !u.en_barrido) || (b->modo == MODO_FOTOGRAMA && !u.en_fotograma))
            continue;
        bordes_de_extremos(perfil.data(), static_cast<int>(perfil.size()), b->extremos, u.minimo,
                           u.relativo, u.a_media_altura, &b->bordes);
        if (codigo_en_perfil(perfil.data(), static_cast<int>(perfil.size()), b->bordes, leido,
                             fino))
            return true;
    }
    return false;
}

// The profile with the difference from its own blur (a Gaussian of sigma samples, three
// sigmas either side) added back.
static void aviva(const std::vector<float> &perfil, double sigma, std::vector<float> *salida)
{
    int radio = std::min(RADIO_MAXIMO_NITIDEZ, static_cast<int>(std::ceil(3 * sigma)));
    float nucleo[RADIO_MAXIMO_NITIDEZ + 1];
    float total = 0;
    for (int j = 0; j <= radio; j++) {
        nucleo[j] = static_cast<float>(std::exp(-j * j / (2 * sigma * sigma)));
        total += j == 0 ? nucleo[j] : 2 * nucleo[j];
    }
    int largo = static_cast<int>(perfil.size());
    salida->resize(perfil.size());
    const float *p = perfil.data();
    for (int k = 0; k < largo; k++) {
        float media;
        if (k >= radio && k + radio < largo) {
            float suma = nucleo[0] * p[k];
            for (int j = 1; j <= radio; j++)
                suma += nucleo[j] * (p[k - j] + p[k + j]);
            media = suma / total;
        } else { // the ends repeat the first and last samples
            float suma = 0;
            for (int j = -radio; j <= radio; j++)
                suma += nucleo[j < 0 ? -j : j] * p[std::max(0, std::min(largo - 1, k + j))];
            media = suma / total;
        }
        (*salida)[k] = p[k] + REFUERZO_NITIDEZ * (p[k] - media);
    }
}

// The code along one line whose profile, a sample a pixel, is in b->perfil; remuestrea(paso,
// &perfil) samples the line again every paso pixels, for the finer profile. True with the
// reading and the step of the profile it was read on (*escala: 1, 2 or 4 pixels, or
// PASO_FINO).
template <typename Remuestrea>
static bool lectura_de_linea(busqueda *b, Remuestrea remuestrea, codigo_leido *leido,
                             double *escala_leida)
{
    auto lee = [&](const std::vector<float> &perfil, double escala) {
        if (!lee_perfil(b, perfil, escala < 1, leido))
            return false;
        // Blur can turn a group's edges into another digit's, on every line alike, and a
        // wrong check digit into a right one: a line whose profile's shape gives other
        // digits is not read, over the whole picture too (few of its lines read at all).
        if (escala == 1) {
            codigo_leido forma;
            bordes_de_perfil(b->perfil.data(), static_cast<int>(b->perfil.size()),
                             UMBRALES[0].minimo, UMBRALES[0].relativo, VENTANA_BORDES, false,
                             &b->bordes);
            if (codigo_por_forma(b->perfil.data(), static_cast<int>(b->perfil.size()), b->bordes,
                                 &forma, false) &&
                !iguales(forma, *leido))
                return false;
        }
        *escala_leida = escala;
        return true;
    };
    for (int escala : ESCALAS) {
        const std::vector<float> *perfil = &b->perfil;
        if (escala > 1) {
            b->reducido.clear();
            for (size_t k = 0; k + escala <= b->perfil.size(); k += escala) {
                float suma = 0;
                for (int j = 0; j < escala; j++)
                    suma += b->perfil[k + j];
                b->reducido.push_back(suma / escala);
            }
            perfil = &b->reducido;
        }
        if (static_cast<int>(perfil->size()) < LARGO_MINIMO)
            return false;
        if (lee(*perfil, escala))
            return true;
    }
    if (b->barriendo)
        return false;
    // Strong blur leaves narrow elements faint beside wide ones: the line once more with
    // the difference from its own blur added back.
    aviva(b->perfil, 1, &b->reducido);
    if (lee(b->reducido, 1))
        return true;
    // Blur of most of a module leaves narrow elements without edges: the profile's shape,
    // on the lines of the best cells only, as the finer profile.
    if (b->forma) {
        bordes_de_perfil(b->perfil.data(), static_cast<int>(b->perfil.size()), UMBRALES[0].minimo,
                         UMBRALES[0].relativo, VENTANA_BORDES, false, &b->bordes);
        if (codigo_por_forma(b->perfil.data(), static_cast<int>(b->perfil.size()), b->bordes,
                             leido)) {
            *escala_leida = 1;
            return true;
        }
    }
    if (!b->fino || !bordes_densos(b->perfil))
        return false;
    remuestrea(PASO_FINO, &b->perfil);
    if (lee(b->perfil, PASO_FINO))
        return true;
    for (double sigma : SIGMAS_NITIDEZ_FINA) {
        aviva(b->perfil, sigma, &b->reducido);
        if (lee(b->reducido, PASO_FINO))
            return true;
    }
    return false;
}

// Looking for every code, a line across a row of a sheet crosses many: once one is read, the
// stretches of the line before and after it are read again, at most this many times a line.
constexpr int MAX_TRAMOS = 64;

static void lee_linea(const vista &imagen, const linea &l, busqueda *b)
{
    double primero = 0, primero_fino = 0;
    perfil_de_linea(imagen, l, 1, &b->linea, &primero);
    // Stretches of the line still to read, as samples of b->linea from and to.
    std::vector<std::pair<size_t, size_t>> tramos = {{0, b->linea.size()}};
    for (int leidos = 0; !tramos.empty() && leidos < MAX_TRAMOS; leidos++) {
        auto [desde, hasta] = tramos.back();
        tramos.pop_back();
        b->perfil.assign(b->linea.begin() + static_cast<long>(desde),
                         b->linea.begin() + static_cast<long>(hasta));
        double inicio_tramo = primero + static_cast<double>(desde);
        // Structured bindings are captured by copy: C++17 lets no lambda name them otherwise.
        auto remuestrea = [&, desde = desde, hasta = hasta](double paso,
                                                            std::vector<float> *perfil) {
            perfil_de_linea(imagen, l, paso, perfil, &primero_fino);
            // The same stretch of the line.
            long salta =
                std::max(0L, static_cast<long>(std::ceil((inicio_tramo - primero_fino) / paso)));
            long quedan = static_cast<long>(std::floor((hasta - desde - 1) / paso)) + 1;
            salta = std::min(salta, static_cast<long>(perfil->size()));
            perfil->erase(perfil->begin(), perfil->begin() + salta);
            if (static_cast<long>(perfil->size()) > quedan)
                perfil->resize(static_cast<size_t>(quedan));
            primero_fino += salta * paso;
        };
        codigo_leido leido;
        double escala = 1;
        if (!lectura_de_linea(b, remuestrea, &leido, &escala))
            continue;
        // A sample of the profile read back to the line's t.
        double base = escala < 1 ? primero_fino : inicio_tramo;
        auto a_t = [&](double k) { return base + k * escala + (escala - 1) / 2.0; };
        double t0 = a_t(leido.inicio), t1 = a_t(leido.fin);
        if (!dentro_de_las_barras(imagen, l, t0, t1, leido.cuantas))
            continue;
        double medio = (t0 + t1) / 2;
        linea cruce = {l.x + medio * std::cos(l.angulo), l.y + medio * std::sin(l.angulo),
                       l.angulo};
        vota(b, leido, lugar_de(imagen, l, t0, t1, leido), cruce);
        if (!b->todos)
            return;
        double antes = std::min(t0, t1) - primero, despues = std::max(t0, t1) - primero;
        if (antes > static_cast<double>(desde) + LARGO_MINIMO)
            tramos.push_back({desde, static_cast<size_t>(antes)});
        if (despues + LARGO_MINIMO < static_cast<double>(hasta))
            tramos.push_back({static_cast<size_t>(despues) + 1, hasta});
    }
}

// Whether a line close to this one, at nearly its angle, was read already.
constexpr double ANGULO_CERCANO = 2 * PI / 180;
constexpr double DISTANCIA_CERCANA = 3;

static double distancia_al_origen(const linea &l)
{
    return -std::sin(l.angulo) * l.x + std::cos(l.angulo) * l.y;
}

static bool ya_leida(busqueda *b, const linea &l)
{
    double rho = distancia_al_origen(l);
    for (size_t k = 0; k < b->angulos.size(); k++) {
        double diferencia = std::fmod(std::fabs(l.angulo - b->angulos[k]), 2 * PI);
        diferencia = std::min(diferencia, 2 * PI - diferencia);
        double distancia = std::fabs(rho - b->distancias[k]);
        if (diferencia > PI / 2) { // the same line, in the other direction
            diferencia = PI - diferencia;
            distancia = std::fabs(rho + b->distancias[k]);
        }
        if (diferencia < ANGULO_CERCANO && distancia < DISTANCIA_CERCANA)
            return true;
    }
    b->angulos.push_back(l.angulo);
    b->distancias.push_back(rho);
    return false;
}

// ---- Where the picture shows parallel edges.

constexpr int LADO_CELDA = 16;
constexpr int PASO_GRADIENTE = 2;
// Mean squared slope a cell needs (a few grey levels a pixel), and how much of it must
// lie in one direction.
constexpr double ENERGIA_MINIMA = 40;
constexpr double COHERENCIA_MINIMA = 0.5;

struct celda {
    double puntuacion;
    linea l;
};

static std::vector<celda> celdas_con_bordes(const vista &imagen, size_t maximo)
{
    int columnas = imagen.ancho / LADO_CELDA, filas = imagen.alto / LADO_CELDA;
    std::vector<celda> candidatas;
    if (columnas == 0 || filas == 0)
        return candidatas;
    std::vector<long> sxx(static_cast<size_t>(columnas)), syy(sxx.size()), sxy(sxx.size());
    const unsigned char *p = imagen.pixeles;
    size_t ancho = imagen.paso;
    int muestras = (LADO_CELDA / PASO_GRADIENTE) * (LADO_CELDA / PASO_GRADIENTE);
    for (int fc = 0; fc < filas; fc++) {
        std::fill(sxx.begin(), sxx.end(), 0);
        std::fill(syy.begin(), syy.end(), 0);
        std::fill(sxy.begin(), sxy.end(), 0);
        for (int y = fc * LADO_CELDA + 1; y < (fc + 1) * LADO_CELDA && y < imagen.alto - 1;
             y += PASO_GRADIENTE) {
            const unsigned char *fila = p + y * ancho;
            const unsigned char *arriba = fila - ancho, *abajo = fila + ancho;
            for (int x = 1; x < columnas * LADO_CELDA && x < imagen.ancho - 1;
                 x += PASO_GRADIENTE) {
                int gx = fila[x + 1] - fila[x - 1];
                int gy = abajo[x] - arriba[x];
                int c = x / LADO_CELDA;
                sxx[c] += gx * gx;
                syy[c] += gy * gy;
                sxy[c] += gx * gy;
            }
        }
        for (int c = 0; c < columnas; c++) {
            double energia = static_cast<double>(sxx[c] + syy[c]);
            if (energia < ENERGIA_MINIMA * muestras)
                continue;
            double diferencia = static_cast<double>(sxx[c] - syy[c]);
            double cruzado = 2.0 * static_cast<double>(sxy[c]);
            double coherencia = std::sqrt(diferencia * diferencia + cruzado * cruzado) / energia;
            if (coherencia < COHERENCIA_MINIMA)
                continue;
            double angulo = 0.5 * std::atan2(cruzado, diferencia);
            linea l = {(c + 0.5) * LADO_CELDA, (fc + 0.5) * LADO_CELDA, angulo};
            candidatas.push_back({energia * coherencia * coherencia, l});
        }
    }
    std::sort(candidatas.begin(), candidatas.end(),
              [](const celda &a, const celda &b) { return a.puntuacion > b.puntuacion; });
    if (candidatas.size() > maximo)
        candidatas.resize(maximo);
    return candidatas;
}

// ---- Everywhere.

// Lines at ANGULOS_BARRIDO angles over half a turn (each reads both ways), as many as the
// budget of samples allows, at least PASO_MINIMO pixels apart.
constexpr int ANGULOS_BARRIDO = 36;
constexpr double PASO_MINIMO = 3;

static void barre(const vista &imagen, double muestras, busqueda *b)
{
    double area = static_cast<double>(imagen.ancho) * imagen.alto;
    double paso = std::max(PASO_MINIMO, area * ANGULOS_BARRIDO / muestras);
    b->barriendo = true;
    double cx = imagen.ancho / 2.0, cy = imagen.alto / 2.0;
    double radio = std::hypot(cx, cy);
    // Axis-parallel first, where most pictures hold their codes.
    for (int a = 0; a < ANGULOS_BARRIDO; a++) {
        int orden = (a % 2 == 0) ? a / 2 : ANGULOS_BARRIDO / 2 + a / 2;
        double angulo = PI * orden / ANGULOS_BARRIDO;
        double nx = -std::sin(angulo), ny = std::cos(angulo);
        for (double d = -radio; d <= radio; d += paso) {
            lee_linea(imagen, {cx + d * nx, cy + d * ny, angulo}, b);
            if (b->mejor >= 0 || (b->todos && alguno_confirmado(*b)))
                return;
        }
    }
}

constexpr double GIROS[] = {4 * PI / 180, -4 * PI / 180};
constexpr double DESPLAZAMIENTOS[] = {5, -5};
// Looking for every code, cells are many more (a sheet of labels), and those within a code
// already read are passed over.
constexpr size_t MAX_CANDIDATAS_TODOS = 20000;
constexpr double HOLGURA_HALLADO = 1.2;

static bool en_codigo_hallado(const busqueda &b, const linea &l)
{
    for (size_t k = 0; k < b.lugares.size(); k++)
        if (confirmado(b, k) && dentro_de(b.lugares[k], l.x, l.y, HOLGURA_HALLADO))
            return true;
    return false;
}

// Lines turned and moved are tried for the best cells only (all of them for every code):
// in a page of text the cells are many, and each costs four lines.

// Whether the line crosses several strong edges near its point, as it does in a code. The
// cells of a lone edge (a stripe's, a shadow's) are left to the lines over the whole
// picture, which read codes of any module.
constexpr double ALCANCE_CERCA = 64;
constexpr int BORDES_CERCA = 4;
constexpr float PARTE_DE_LA_MAYOR = 0.3f;

static bool bordes_cerca(const vista &imagen, const linea &l)
{
    double dx = std::cos(l.angulo), dy = std::sin(l.angulo);
    std::vector<float> perfil;
    for (double t = -ALCANCE_CERCA; t <= ALCANCE_CERCA; t++) {
        double x = l.x + t * dx, y = l.y + t * dy;
        if (muestreable(imagen, x, y))
            perfil.push_back(muestra(imagen, x, y));
    }
    int largo = static_cast<int>(perfil.size());
    std::vector<float> pendientes;
    float mayor = 0;
    for (int k = 1; k + 1 < largo; k++) {
        pendientes.push_back(std::fabs(perfil[k + 1] - perfil[k - 1]));
        mayor = std::max(mayor, pendientes.back());
    }
    float minimo = std::max(PENDIENTE_DENSA, PARTE_DE_LA_MAYOR * mayor);
    int cuantos = 0;
    for (size_t k = 1; k + 1 < pendientes.size(); k++)
        if (pendientes[k] >= minimo && pendientes[k] >= pendientes[k - 1] &&
            pendientes[k] > pendientes[k + 1])
            cuantos++;
    return cuantos >= BORDES_CERCA;
}

// What each mode tries: the cells read, those whose lines are turned and moved too, those
// read from the fitted shape and on the finer profile, and the samples of the lines over the
// whole picture: at least muestras_minimas, muestras_por_pixel more for each pixel, at most
// muestras_maximas. A code is mostly read from the best cells' lines, which cost little;
// what costs is refusing a picture that looks like a code (one with a wrong check digit, a
// group erased, cut short): every line across it is read every way and fails. So the
// slow ways are kept to the best cell and the lines over the whole picture grow with it
// slowly, and a still is refused in a few times a frame's time. A still differs from a
// frame in the most lenient edges, the finer profile, every cell of a sheet and the denser
// sweep that small pictures (and codes of wide modules or low contrast, which make no
// cells) need; a frame keeps to a video frame's budget, and a code it misses, the next frame
// reads.
struct limites {
    size_t candidatas, candidatas_todos, variadas, con_forma, con_fino;
    double muestras_minimas, muestras_por_pixel, muestras_maximas;
    bool segunda_mirada;
};
constexpr limites LIMITES[] = {
    /* MODO_FOTO */ {60, MAX_CANDIDATAS_TODOS, 15, 1, 1, 1e5, 0.25, 2e6, true},
    /* MODO_FOTOGRAMA */ {60, 2000, 15, 1, 0, 3e4, 0, 3e4, false},
};

// A code read by one line and no other is looked at again, every way, along lines beside that
// one within its bars and turned a little: a blurred or spoiled code often reads on a few
// lines only. Only for the first MAX_SEGUNDAS such readings: a picture without a code
// reads none, and costs nothing more.
constexpr size_t MAX_SEGUNDAS = 4;
constexpr double PARTES_DEL_ALTO[] = {0.125, -0.125, 0.25, -0.25};
constexpr double GIROS_SEGUNDOS[] = {2 * PI / 180, -2 * PI / 180};

static void mira_otra_vez(const vista &imagen, busqueda *b)
{
    size_t mirados = 0;
    for (size_t k = 0; k < b->lecturas.size() && mirados < MAX_SEGUNDAS && b->mejor < 0; k++) {
        if (confirmado(*b, k))
            continue;
        mirados++;
        const linea l = b->cruces[k][0];
        const codigo_en_imagen lugar = b->lugares[k];
        double modulo = lugar.largo / modulos_del_codigo(lugar.leido.cuantas);
        double alto = lugar.alto > 0 ? lugar.alto : 8 * modulo;
        b->forma = b->fino = true;
        for (double parte : PARTES_DEL_ALTO) {
            double d = parte * alto;
            lee_linea(imagen,
                      {l.x - d * std::sin(l.angulo), l.y + d * std::cos(l.angulo), l.angulo}, b);
            if (b->mejor >= 0 || (b->todos && confirmado(*b, k)))
                break;
        }
        for (double giro : GIROS_SEGUNDOS)
            if (b->mejor < 0 && !(b->todos && confirmado(*b, k)))
                lee_linea(imagen, {l.x, l.y, l.angulo + giro}, b);
    }
}

static void busca(const vista &imagen, busqueda *b)
{
    if (imagen.ancho < 2 * GROSOR + 3 || imagen.alto < 2 * GROSOR + 3)
        return;
    const limites &limite = LIMITES[b->modo];
    std::vector<celda> candidatas =
        celdas_con_bordes(imagen, b->todos ? limite.candidatas_todos : limite.candidatas);
    for (size_t k = 0; k < candidatas.size(); k++) {
        const celda &c = candidatas[k];
        if (b->todos && en_codigo_hallado(*b, c.l))
            continue;
        b->forma = k < limite.con_forma;
        b->fino = k < limite.con_fino;
        if (!ya_leida(b, c.l) && bordes_cerca(imagen, c.l))
            lee_linea(imagen, c.l, b);
        if (b->mejor >= 0)
            break;
    }
    // Turned a little and moved across, for codes whose cells gave a rough direction.
    size_t variadas = b->todos ? candidatas.size() : std::min(candidatas.size(), limite.variadas);
    for (size_t k = 0; k < variadas && b->mejor < 0; k++) {
        const linea &l = candidatas[k].l;
        b->forma = k < limite.con_forma;
        b->fino = k < limite.con_fino;
        if ((b->todos && en_codigo_hallado(*b, l)) || !bordes_cerca(imagen, l))
            continue;
        // Every cell's, when every code is wanted: a line close to one read already (in a
        // picture of stripes, most of them) gives what that one gave.
        auto variada = [&](const linea &v) {
            if (b->mejor < 0 && !(b->todos && ya_leida(b, v)))
                lee_linea(imagen, v, b);
        };
        for (double giro : GIROS)
            variada({l.x, l.y, l.angulo + giro});
        for (double d : DESPLAZAMIENTOS)
            variada({l.x - d * std::sin(l.angulo), l.y + d * std::cos(l.angulo), l.angulo});
    }
    if (limite.segunda_mirada)
        mira_otra_vez(imagen, b);
    b->forma = b->fino = false;
    if (b->mejor < 0 && !alguno_confirmado(*b))
        barre(imagen,
              std::min(limite.muestras_maximas,
                       limite.muestras_minimas + limite.muestras_por_pixel * imagen.ancho *
                                                     static_cast<double>(imagen.alto)),
              b);
}

static bool lee_codigo_en(const vista &imagen, codigo_leido *leido, modo_lectura modo,
                          codigo_en_imagen *lugar)
{
    busqueda b;
    b.modo = modo;
    busca(imagen, &b);
    if (b.mejor < 0)
        return false;
    *leido = b.lecturas[static_cast<size_t>(b.mejor)];
    if (lugar != nullptr) {
        *lugar = b.lugares[static_cast<size_t>(b.mejor)];
        lugar->alto = alto_de(*lugar);
    }
    return true;
}

// Reading order, in the sheet's own rows: the codes' middles turned back by the turn of the
// rows (the median direction from each code to its nearest neighbour on the right within
// LIMITE_GIRO of level: on a sheet, the next label of its row), then rows from the top, a
// code joining the row of the first one when their middles are within half a code's height,
// left to right within a row. So a sheet scanned turned either way keeps its order.
constexpr double LIMITE_GIRO = 30 * PI / 180;

static void ordena_para_leer(std::vector<codigo_en_imagen> *codigos)
{
    std::vector<double> angulos;
    for (const codigo_en_imagen &c : *codigos) {
        double distancia = 0, angulo = 0;
        for (const codigo_en_imagen &d : *codigos) {
            double dx = d.x - c.x, dy = d.y - c.y, a = std::atan2(dy, dx);
            if (dx > 0 && std::fabs(a) <= LIMITE_GIRO &&
                (distancia == 0 || std::hypot(dx, dy) < distancia)) {
                distancia = std::hypot(dx, dy);
                angulo = a;
            }
        }
        if (distancia > 0)
            angulos.push_back(angulo);
    }
    double giro = 0;
    if (!angulos.empty()) {
        std::nth_element(angulos.begin(), angulos.begin() + static_cast<long>(angulos.size() / 2),
                         angulos.end());
        giro = angulos[angulos.size() / 2];
    }
    double coseno = std::cos(giro), seno = std::sin(giro);
    struct lugar {
        double x, y;
        const codigo_en_imagen *codigo;
    };
    std::vector<lugar> lugares;
    for (const codigo_en_imagen &c : *codigos)
        lugares.push_back({c.x * coseno + c.y * seno, c.y * coseno - c.x * seno, &c});
    std::sort(lugares.begin(), lugares.end(),
              [](const lugar &p, const lugar &q) { return p.y < q.y; });
    for (size_t fila = 0; fila < lugares.size();) {
        const lugar &primero = lugares[fila];
        size_t fin = fila + 1;
        while (fin < lugares.size() &&
               lugares[fin].y - primero.y <=
                   std::max(primero.codigo->alto, lugares[fin].codigo->alto) / 2)
            fin++;
        std::sort(lugares.begin() + static_cast<long>(fila),
                  lugares.begin() + static_cast<long>(fin),
                  [](const lugar &p, const lugar &q) { return p.x < q.x; });
        fila = fin;
    }
    std::vector<codigo_en_imagen> en_orden;
    for (const lugar &l : lugares)
        en_orden.push_back(*l.codigo);
    codigos->swap(en_orden);
}

static void lee_codigos_en(const vista &imagen, std::vector<codigo_en_imagen> *codigos,
                           modo_lectura modo)
{
    codigos->clear();
    busqueda b;
    b.modo = modo;
    b.todos = true;
    busca(imagen, &b);
    for (size_t k = 0; k < b.lugares.size(); k++)
        if (confirmado(b, k)) {
            codigos->push_back(b.lugares[k]);
            codigos->back().alto = alto_de(b.lugares[k]);
        }
    ordena_para_leer(codigos);
    // A code seen twice is given once, where it comes first.
    std::vector<codigo_en_imagen> distintos;
    for (const codigo_en_imagen &c : *codigos)
        if (std::none_of(distintos.begin(), distintos.end(),
                         [&](const codigo_en_imagen &d) { return iguales(d.leido, c.leido); }))
            distintos.push_back(c);
    codigos->swap(distintos);
}

// A picture of the loaders, or the caller's rows; none when the sizes make no picture.
static vista vista_de(const imagen_gris &imagen)
{
    return {imagen.pixeles.data(), imagen.ancho, imagen.alto, static_cast<size_t>(imagen.ancho)};
}

static bool vista_valida(const vista &v)
{
    return v.pixeles != nullptr && v.ancho > 0 && v.alto > 0 &&
           v.paso >= static_cast<size_t>(v.ancho);
}

bool lee_codigo(const imagen_gris &imagen, codigo_leido *leido, modo_lectura modo,
                codigo_en_imagen *lugar)
{
    vista v = vista_de(imagen);
    return vista_valida(v) && lee_codigo_en(v, leido, modo, lugar);
}

void lee_codigos(const imagen_gris &imagen, std::vector<codigo_en_imagen> *codigos,
                 modo_lectura modo)
{
    codigos->clear();
    vista v = vista_de(imagen);
    if (vista_valida(v))
        lee_codigos_en(v, codigos, modo);
}

bool lee_codigo_de_pixeles(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                           codigo_leido *leido, modo_lectura modo, codigo_en_imagen *lugar)
{
    vista v = {pixeles, ancho, alto, paso};
    return vista_valida(v) && lee_codigo_en(v, leido, modo, lugar);
}

void lee_codigos_de_pixeles(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                            std::vector<codigo_en_imagen> *codigos, modo_lectura modo)
{
    codigos->clear();
    vista v = {pixeles, ancho, alto, paso};
    if (vista_valida(v))
        lee_codigos_en(v, codigos, modo);
}

bool codigo_de_linea(const std::vector<float> &perfil,
                     const std::function<void(double, std::vector<float> *)> &remuestrea,
                     modo_lectura modo, codigo_leido *leido)
{
    busqueda b;
    b.modo = modo;
    b.forma = true;
    b.fino = LIMITES[modo].con_fino > 0;
    b.perfil = perfil;
    double escala = 1;
    return lectura_de_linea(&b, remuestrea, leido, &escala);
}
