// One scan line: the edges of its grey profile and the code they spell.
#include "lectura.h"

#include <algorithm>
#include <cmath>

// ---- Edges.

// Blur pulls the slope's peaks of a narrow element's two edges apart; the profile crosses
// halfway between the dark and the light of the elements around much closer to the true
// edge. Each edge moves to that crossing, when there is one near it.
constexpr int VECINOS_NIVEL = 4;
constexpr double ALCANCE_CRUCE = 1.5;

// The least and greatest samples of each stretch between two edges, from the sample of the
// first edge's position to that of the next's, both included: the windows of the edges
// below are made of them, and a stretch is scanned once for all the windows it is in.
static void extremos_de_tramos(const float *perfil, int largo, const std::vector<borde> &bordes,
                               std::vector<float> *minimos, std::vector<float> *maximos)
{
    size_t tramos = bordes.empty() ? 0 : bordes.size() - 1;
    minimos->resize(tramos);
    maximos->resize(tramos);
    for (size_t j = 0; j < tramos; j++) {
        int desde = std::max(0, static_cast<int>(bordes[j].posicion));
        int hasta = std::min(largo - 1, static_cast<int>(bordes[j + 1].posicion));
        float menor = perfil[desde], mayor = perfil[desde];
        for (int k = desde + 1; k <= hasta; k++) {
            menor = std::min(menor, perfil[k]);
            mayor = std::max(mayor, perfil[k]);
        }
        (*minimos)[j] = menor;
        (*maximos)[j] = mayor;
    }
}

static void lleva_a_media_altura(const float *perfil, int largo, std::vector<borde> *bordes)
{
    int cuantos = static_cast<int>(bordes->size());
    std::vector<double> nuevas(static_cast<size_t>(cuantos));
    std::vector<float> minimos, maximos;
    extremos_de_tramos(perfil, largo, *bordes, &minimos, &maximos);
    for (int b = 0; b < cuantos; b++) {
        double posicion = (*bordes)[b].posicion;
        nuevas[b] = posicion;
        // From VECINOS_NIVEL edges before to the sample after VECINOS_NIVEL edges after.
        int primero = std::max(0, b - VECINOS_NIVEL);
        int ultimo = std::min(cuantos - 1, b + VECINOS_NIVEL);
        int desde = std::max(0, static_cast<int>((*bordes)[primero].posicion));
        int tras = std::min(largo - 1, static_cast<int>((*bordes)[ultimo].posicion) + 1);
        tras = std::max(desde, tras);
        float claro = perfil[tras], oscuro = perfil[tras];
        if (primero == ultimo) {
            claro = std::max(claro, perfil[desde]);
            oscuro = std::min(oscuro, perfil[desde]);
        }
        for (int j = primero; j < ultimo; j++) {
            claro = std::max(claro, maximos[j]);
            oscuro = std::min(oscuro, minimos[j]);
        }
        float mitad = (claro + oscuro) / 2;
        double mejor = ALCANCE_CRUCE + 1; // distance to the nearest crossing
        int k0 = std::max(0, static_cast<int>(std::floor(posicion - ALCANCE_CRUCE)));
        int k1 = std::min(largo - 2, static_cast<int>(std::ceil(posicion + ALCANCE_CRUCE)));
        for (int k = k0; k <= k1; k++) {
            float p = perfil[k] - mitad, q = perfil[k + 1] - mitad;
            if ((p < 0) == (q < 0) || p == q)
                continue;
            double cruce = k + p / (p - q);
            if (std::fabs(cruce - posicion) < std::fabs(mejor)) {
                mejor = cruce - posicion;
            }
        }
        if (std::fabs(mejor) <= ALCANCE_CRUCE)
            nuevas[b] = posicion + mejor;
    }
    // Edges keep their order.
    for (int b = 0; b < cuantos; b++)
        if ((b == 0 || nuevas[b] > nuevas[b - 1]) &&
            (b + 1 == cuantos || nuevas[b] < nuevas[b + 1]))
            (*bordes)[b].posicion = nuevas[b];
}

// Whether some bar is at least twice as wide as the four runs after it, or before it (the
// delimiter read backwards): lines of noise or text, which have none, skip the work of
// moving their edges.
constexpr double DELIMITADOR_POSIBLE = 2.0;

static bool delimitador_posible(const std::vector<borde> &bordes)
{
    int cuantos = static_cast<int>(bordes.size());
    auto ancho = [&](int b) { return bordes[b + 1].posicion - bordes[b].posicion; };
    // Either sign: a light bar on a dark ground counts as well.
    for (int b = 0; b + 1 < cuantos; b++) {
        double barra = ancho(b);
        for (int lado : {1, -1}) {
            double mayor = 0;
            bool completo = true;
            for (int r = 1; r <= 4 && completo; r++) {
                int otro = b + lado * r;
                completo = otro >= 0 && otro + 1 < cuantos;
                if (completo)
                    mayor = std::max(mayor, ancho(otro));
            }
            if (completo && barra >= DELIMITADOR_POSIBLE * mayor)
                return true;
        }
    }
    return false;
}

static float pendiente_en(const float *perfil, int largo, int k)
{
    return k <= 0 || k >= largo - 1 ? 0.0f : perfil[k + 1] - perfil[k - 1];
}

void extremos_de_perfil(const float *perfil, int largo, float minimo, int ventana,
                        std::vector<extremo_pendiente> *extremos)
{
    extremos->clear();
    for (int k = 1; k < largo - 1; k++) {
        float antes = pendiente_en(perfil, largo, k - 1), d = pendiente_en(perfil, largo, k);
        float despues = pendiente_en(perfil, largo, k + 1);
        bool bajada = d <= -minimo && d <= antes && d < despues;
        bool subida = d >= minimo && d >= antes && d > despues;
        if (bajada || subida)
            extremos->push_back({k, d, 0});
    }
    // The steepest within the window of each, by a queue of decreasing slopes.
    std::vector<size_t> cola(extremos->size());
    size_t primero = 0, ultimo = 0, hasta = 0;
    std::vector<extremo_pendiente> &e = *extremos;
    for (size_t k = 0; k < e.size(); k++) {
        for (; hasta < e.size() && e[hasta].k <= e[k].k + ventana; hasta++) {
            while (ultimo > primero &&
                   std::fabs(e[cola[ultimo - 1]].pendiente) <= std::fabs(e[hasta].pendiente))
                ultimo--;
            cola[ultimo++] = hasta;
        }
        while (e[cola[primero]].k < e[k].k - ventana)
            primero++;
        e[k].mayor_cercano = std::fabs(e[cola[primero]].pendiente);
    }
}

// An edge at the slope's extreme e, moved to the vertex of the parabola through the slopes
// either side (at most half a sample).
static borde borde_de(const float *perfil, int largo, const extremo_pendiente &e)
{
    double a = pendiente_en(perfil, largo, e.k - 1), b = e.pendiente;
    double c = pendiente_en(perfil, largo, e.k + 1);
    double curva = a - 2 * b + c;
    double desplazamiento = curva != 0 ? (a - c) / (2 * curva) : 0;
    desplazamiento = std::max(-0.5, std::min(0.5, desplazamiento));
    return {e.k + desplazamiento, e.pendiente > 0 ? 1 : -1};
}

void bordes_de_extremos(const float *perfil, int largo,
                        const std::vector<extremo_pendiente> &extremos, float minimo,
                        float relativo, bool a_media_altura, std::vector<borde> *bordes)
{
    bordes->clear();
    // Against the steepest edge nearby, so that noise beside a strong code drops out; of
    // neighbours of one sign (edges alternate) the steepest stays. Written straight into
    // bordes, which the caller keeps from line to line: this runs for every line tried.
    const extremo_pendiente *ultimo = nullptr;
    for (const extremo_pendiente &e : extremos) {
        float fuerza = std::fabs(e.pendiente);
        if (fuerza < minimo || fuerza < relativo * e.mayor_cercano)
            continue;
        if (ultimo != nullptr && (ultimo->pendiente > 0) == (e.pendiente > 0)) {
            if (fuerza > std::fabs(ultimo->pendiente)) {
                bordes->back() = borde_de(perfil, largo, e);
                ultimo = &e;
            }
        } else {
            bordes->push_back(borde_de(perfil, largo, e));
            ultimo = &e;
        }
    }
    if (a_media_altura && delimitador_posible(*bordes))
        lleva_a_media_altura(perfil, largo, bordes);
}

void bordes_de_perfil(const float *perfil, int largo, float minimo, float relativo, int ventana,
                      bool a_media_altura, std::vector<borde> *bordes)
{
    std::vector<extremo_pendiente> extremos;
    extremos_de_perfil(perfil, largo, minimo, ventana, &extremos);
    bordes_de_extremos(perfil, largo, extremos, minimo, relativo, a_media_altura, bordes);
}

// ---- The code along the edges.

// Widths in modules that each kind of element may measure, against the module of its group:
// wide enough for blur, which pulls narrow elements wider and wide ones narrower.
constexpr double ESTRECHO_MIN = 0.35, ESTRECHO_MAX = 1.55;
constexpr double ANCHO_MIN = 1.4, ANCHO_MAX = 2.9;
constexpr double DELIMITADOR_MIN = 2.7, DELIMITADOR_MAX = 5.5;
// The wide elements of a group stand out from its narrow ones by at least this much.
constexpr double SEPARACION_ANCHO = 1.15;
// The module of a group against the one before it (mild perspective changes it slowly).
constexpr double CAMBIO_MODULO = 1.2;
// Below this many samples a module, a sample more or less turns a narrow element wide.
constexpr double MODULO_MINIMO = 1.6;
// White in front of and behind the code, in modules; a code that starts closer to the end
// of the line than MARGEN_MIN is cut by the picture's edge.
constexpr double MARGEN = 3.0, MARGEN_MIN = 1.5;
// Where the white after the code is taken, in modules past its last edge.
constexpr double LUZ_TRAS_FIN = 2.0;
constexpr int MODULOS_DELIMITADOR = 8;
constexpr int MODULOS_GRUPO = 8;       // a separator and a digit's five elements
constexpr int MODULOS_GRUPO_FINAL = 9; // a separator and the end delimiter
constexpr int CARRERAS_GRUPO = CB_ELEMENTOS_POR_GRUPO;
constexpr float BLANCO_PERFIL = 255.0f;

// The profile and its edges in one direction, the other read from the far end, and in one
// polarity, the other (light bars on a dark ground) read as its negative. The edges are the
// caller's, read in place: this runs for every line tried.
struct sentido {
    const float *perfil;
    int largo;
    bool invertido;
    const std::vector<borde> *bordes;
    bool negativo;
    bool fino;
};

static int cuantos_bordes(const sentido &s)
{
    return static_cast<int>(s.bordes->size());
}

// Edge b counted from this direction's start.
static borde borde_en(const sentido &s, int b)
{
    int signo = s.negativo ? -1 : 1;
    if (!s.invertido) {
        const borde &e = (*s.bordes)[b];
        return {e.posicion, signo * e.signo};
    }
    const borde &e = (*s.bordes)[s.bordes->size() - 1 - b];
    return {s.largo - 1 - e.posicion, -signo * e.signo};
}

static double posicion(const sentido &s, int b)
{
    return borde_en(s, b).posicion;
}

static float valor(const sentido &s, int k)
{
    k = std::max(0, std::min(s.largo - 1, k));
    float v = s.invertido ? s.perfil[s.largo - 1 - k] : s.perfil[k];
    return s.negativo ? BLANCO_PERFIL - v : v;
}

static float valor_suave(const sentido &s, int k)
{
    return (valor(s, k - 1) + 2 * valor(s, k) + valor(s, k + 1)) / 4;
}

static double ancho_carrera(const sentido &s, int borde_inicial)
{
    return posicion(s, borde_inicial + 1) - posicion(s, borde_inicial);
}

static bool entre(double x, double minimo, double maximo)
{
    return x >= minimo && x <= maximo;
}

// The white beside the code, from `desde` away from it (hacia -1 before, +1 after):
// lighter than halfway between the delimiter's bar and its first space for MARGEN modules,
// or to the end of the line when that is close.
static bool margen_blanco(const sentido &s, double desde, int hacia, double modulo, float oscuro,
                          float claro)
{
    if (claro - oscuro <= 0)
        return false;
    float mitad = oscuro + (claro - oscuro) / 2;
    double disponible = hacia < 0 ? desde : s.largo - 1 - desde;
    if (disponible < MARGEN_MIN * modulo)
        return false;
    double largo = std::min(MARGEN * modulo, disponible);
    // Clear of the blurred edge itself.
    for (double t = modulo * 0.75; t <= largo; t += 1) {
        int k = static_cast<int>(std::lround(desde + hacia * t));
        if (valor_suave(s, k) < mitad)
            return false;
    }
    return true;
}

static float medio_de(const sentido &s, int borde_inicial)
{
    double centro = (posicion(s, borde_inicial) + posicion(s, borde_inicial + 1)) / 2;
    return valor(s, static_cast<int>(std::lround(centro)));
}

// The delimiter's five runs from edge b: a bar of four modules, then narrow ones; its module.
static bool es_delimitador(const sentido &s, int b, double modulo)
{
    if (!entre(ancho_carrera(s, b) / modulo, DELIMITADOR_MIN, DELIMITADOR_MAX))
        return false;
    for (int r = 1; r < CARRERAS_GRUPO; r++)
        if (!entre(ancho_carrera(s, b + r) / modulo, ESTRECHO_MIN, ESTRECHO_MAX))
            return false;
    return true;
}

// The digit whose pattern has its wide elements at the two widest runs from edge b, or
// NINGUNA_CIFRA when the widths do not fall into narrow and wide.
static int cifra_por_umbrales(const double *anchos)
{
    int orden[CARRERAS_GRUPO];
    for (int r = 0; r < CARRERAS_GRUPO; r++)
        orden[r] = r;
    std::sort(orden, orden + CARRERAS_GRUPO, [&](int x, int y) { return anchos[x] > anchos[y]; });
    double ancho_menor = anchos[orden[1]], estrecho_mayor = anchos[orden[2]];
    if (ancho_menor < SEPARACION_ANCHO * estrecho_mayor)
        return NINGUNA_CIFRA;
    int patron[CARRERAS_GRUPO] = {0, 0, 0, 0, 0};
    for (int r = 0; r < CARRERAS_GRUPO; r++) {
        bool ancho = r == orden[0] || r == orden[1];
        if (!entre(anchos[r], ancho ? ANCHO_MIN : ESTRECHO_MIN, ancho ? ANCHO_MAX : ESTRECHO_MAX))
            return NINGUNA_CIFRA;
        patron[r] = ancho ? CB_ANCHO : CB_ESTRECHO;
    }
    int digito = cb_cifra_de_grupo(patron);
    return digito < 0 ? NINGUNA_CIFRA : digito;
}

// The digit whose pattern the five widths match as a whole: scaled to the group's seven
// modules, against each digit's narrow (1) and wide (2) elements. The closest pattern counts
// when it is close enough and clearly closer than the second (patterns differ by at least
// 2 modules in all: a wide and a narrow element swapped); NINGUNA_CIFRA otherwise.
constexpr double MODULOS_DIGITO = 7;
constexpr int NUM_CIFRAS = 10;
constexpr double DISTANCIA_MAXIMA = 2.0;

static int cifra_por_patron(const double *anchos, double ventaja_minima)
{
    double suma = 0;
    for (int r = 0; r < CARRERAS_GRUPO; r++)
        suma += anchos[r];
    double mejor = 1e9, segunda = 1e9;
    int cifra = NINGUNA_CIFRA;
    for (int digito = 0; digito < NUM_CIFRAS; digito++) {
        const int *patron = cb_patron_cifra(digito);
        double distancia = 0;
        for (int r = 0; r < CARRERAS_GRUPO; r++) {
            double esperado = patron[r] == CB_ANCHO ? 2 : 1;
            distancia += std::fabs(anchos[r] * MODULOS_DIGITO / suma - esperado);
        }
        if (distancia < mejor) {
            segunda = mejor;
            mejor = distancia;
            cifra = digito;
        } else if (distancia < segunda) {
            segunda = distancia;
        }
    }
    return mejor <= DISTANCIA_MAXIMA && segunda - mejor >= ventaja_minima ? cifra : NINGUNA_CIFRA;
}

// The digit of the five runs from edge b. On a profile of a pixel a sample or coarser, the
// widths read either way, as long as both ways do not disagree: matching the whole pattern
// takes groups whose blur pulls all the widths together, the thresholds take those where one
// element stands out. On the finer profile, where blur biases every line alike (so that
// lines agree on a wrong digit) and the thresholds let such digits through, only the whole
// pattern.
constexpr double VENTAJA_MINIMA = 0.6;

static int cifra_del_grupo(const sentido &s, int b, double modulo)
{
    double anchos[CARRERAS_GRUPO];
    for (int r = 0; r < CARRERAS_GRUPO; r++) {
        anchos[r] = ancho_carrera(s, b + r) / modulo;
        if (!entre(anchos[r], ESTRECHO_MIN, ANCHO_MAX))
            return NINGUNA_CIFRA;
    }
    if (s.fino)
        return cifra_por_patron(anchos, VENTAJA_MINIMA);
    int por_patron = cifra_por_patron(anchos, VENTAJA_MINIMA);
    int por_umbrales = cifra_por_umbrales(anchos);
    if (por_patron != NINGUNA_CIFRA && por_umbrales != NINGUNA_CIFRA && por_patron != por_umbrales)
        return NINGUNA_CIFRA;
    return por_patron != NINGUNA_CIFRA ? por_patron : por_umbrales;
}

static bool modulo_parecido(double modulo, double anterior)
{
    return modulo <= anterior * CAMBIO_MODULO && anterior <= modulo * CAMBIO_MODULO;
}

// The code whose start delimiter's bar begins at edge b.
static bool codigo_desde(const sentido &s, int b, codigo_leido *leido)
{
    int bordes = cuantos_bordes(s);
    if (b + CARRERAS_GRUPO >= bordes)
        return false;
    double modulo = (posicion(s, b + CARRERAS_GRUPO) - posicion(s, b)) / MODULOS_DELIMITADOR;
    if (modulo < MODULO_MINIMO || !es_delimitador(s, b, modulo))
        return false;
    float oscuro = medio_de(s, b), claro = medio_de(s, b + 1);
    if (!margen_blanco(s, posicion(s, b), -1, modulo, oscuro, claro))
        return false;
    double modulo_inicial = modulo;
    int cifras = 0;
    int actual = b + CARRERAS_GRUPO; // the edge after the last bar: a separator starts
    for (;;) {
        if (actual + CARRERAS_GRUPO + 1 >= bordes)
            return false;
        double separador = ancho_carrera(s, actual);
        double primero = ancho_carrera(s, actual + 1);
        double total = posicion(s, actual + CARRERAS_GRUPO + 1) - posicion(s, actual);
        if (primero > DELIMITADOR_MIN * modulo) {
            double final_modulo = total / MODULOS_GRUPO_FINAL;
            if (!modulo_parecido(final_modulo, modulo) ||
                !entre(separador / final_modulo, ESTRECHO_MIN, ESTRECHO_MAX) ||
                !es_delimitador(s, actual + 1, final_modulo))
                return false;
            // The light may differ from the start's: the end delimiter gives its own.
            double fin = posicion(s, actual + CARRERAS_GRUPO + 1);
            if (!margen_blanco(s, fin, 1, final_modulo, medio_de(s, actual + 1),
                               medio_de(s, actual + 2)))
                return false;
            // Blur leaves the delimiter's narrow spaces grey, and a wide space within a
            // code may pass for white against them: the white before the code must be
            // lighter than halfway to the white after it too (when that is the lighter:
            // light falling across the code may leave it darker than the bars before).
            double hasta_luz = std::min(LUZ_TRAS_FIN * final_modulo, s.largo - 1 - fin);
            float luz_fin = valor_suave(s, static_cast<int>(std::lround(fin + hasta_luz)));
            if (luz_fin > claro &&
                !margen_blanco(s, posicion(s, b), -1, modulo_inicial, oscuro, luz_fin))
                return false;
            leido->inicio = posicion(s, b);
            leido->fin = fin;
            if (s.invertido) {
                leido->inicio = s.largo - 1 - leido->inicio;
                leido->fin = s.largo - 1 - leido->fin;
            }
            break;
        }
        double modulo_grupo = total / MODULOS_GRUPO;
        if (!modulo_parecido(modulo_grupo, modulo) ||
            !entre(separador / modulo_grupo, ESTRECHO_MIN, ESTRECHO_MAX))
            return false;
        int digito = cifra_del_grupo(s, actual + 1, modulo_grupo);
        if (digito == NINGUNA_CIFRA || cifras == MAX_GRUPOS_CIFRA)
            return false;
        leido->cifras[cifras++] = digito;
        modulo = modulo_grupo;
        actual += CARRERAS_GRUPO + 1;
    }
    leido->cuantas = cifras;
    return cifras >= MIN_GRUPOS_CIFRA && control_correcto(*leido);
}

static bool codigo_en_sentido(const sentido &s, codigo_leido *leido)
{
    for (int b = 0; b < cuantos_bordes(s); b++)
        if (borde_en(s, b).signo < 0 && codigo_desde(s, b, leido))
            return true;
    return false;
}

bool codigo_en_perfil(const float *perfil, int largo, const std::vector<borde> &bordes,
                      codigo_leido *leido, bool fino)
{
    for (bool negativo : {false, true})
        for (bool invertido : {false, true})
            if (codigo_en_sentido({perfil, largo, invertido, &bordes, negativo, fino}, leido))
                return true;
    return false;
}

bool control_correcto(const codigo_leido &leido)
{
    if (leido.cuantas < MIN_GRUPOS_CIFRA)
        return false;
    int suma = 0;
    for (int k = 0; k + 1 < leido.cuantas; k++)
        suma += leido.cifras[k] * cb_peso_de_posicion(k + 1);
    return cb_control_de_suma(suma) == leido.cifras[leido.cuantas - 1];
}

// ---- The code read from the profile's shape.

// Focus blur of most of a module leaves narrow elements as faint ripples between the wide
// ones, with no edges of their own. The code is then read by comparing the profile with the
// code drawn and blurred as the start delimiter shows: its bar's leading edge, a clean step
// from the white, gives where the code starts, the blur and the dark and light; the end
// delimiter, fitted for each number of groups, gives the module; each group is the digit
// whose blurred pattern is closest to the profile, when clearly closer than the second.

// The share of a Gaussian of unit sigma below x, from a table of steps of 1/PASOS_TABLA.
constexpr int PASOS_TABLA = 64, LIMITE_TABLA = 5;

static double bajo_gauss(double x)
{
    static const std::vector<float> tabla = [] {
        std::vector<float> t(2 * LIMITE_TABLA * PASOS_TABLA + 2);
        for (size_t k = 0; k < t.size(); k++) {
            double u = static_cast<double>(k) / PASOS_TABLA - LIMITE_TABLA;
            t[k] = static_cast<float>(0.5 * std::erfc(-u / std::sqrt(2.0)));
        }
        return t;
    }();
    if (x <= -LIMITE_TABLA)
        return 0;
    if (x >= LIMITE_TABLA)
        return 1;
    double u = (x + LIMITE_TABLA) * PASOS_TABLA;
    int k = static_cast<int>(u);
    return tabla[k] + (u - k) * (tabla[k + 1] - tabla[k]);
}

// A bar from `desde` to `hasta` modules from the start delimiter's leading edge.
struct barra {
    double desde, hasta;
};

// How the code lies along the profile: where it starts, its module and the blur's sigma,
// in samples.
struct forma {
    double x0, modulo, sigma;
};

// The share of dark at sample x of the bars blurred.
static double sombra(const forma &f, const std::vector<barra> &barras, double x)
{
    double u = (x - f.x0) / f.modulo, sigma = f.sigma / f.modulo, total = 0;
    for (const barra &b : barras)
        if (u > b.desde - LIMITE_TABLA * sigma && u < b.hasta + LIMITE_TABLA * sigma)
            total += bajo_gauss((b.hasta - u) / sigma) - bajo_gauss((b.desde - u) / sigma);
    return total;
}

// The samples from module `desde` to `hasta` against the bars blurred, with the light and
// the dark that fit best: the squared error left, and the light and the contrast (light
// less dark). False when the window is outside the profile or shows no contrast.
struct ajuste {
    double error = 0, claro = 0, contraste = 0;
    int muestras = 0;
};

static bool ajusta(const sentido &s, const forma &f, const std::vector<barra> &barras, double desde,
                   double hasta, ajuste *a)
{
    int k0 = static_cast<int>(std::ceil(f.x0 + desde * f.modulo));
    int k1 = static_cast<int>(std::floor(f.x0 + hasta * f.modulo));
    if (k0 < 0 || k1 > s.largo - 1 || k1 - k0 < 3)
        return false;
    double sf = 0, sy = 0, sff = 0, sfy = 0, syy = 0;
    int n = k1 - k0 + 1;
    for (int k = k0; k <= k1; k++) {
        double x = sombra(f, barras, k), y = valor(s, k);
        sf += x;
        sy += y;
        sff += x * x;
        sfy += x * y;
        syy += y * y;
    }
    double varianza = sff - sf * sf / n;
    if (varianza < 1e-6 * n)
        return false;
    double pendiente = (sfy - sf * sy / n) / varianza;
    a->contraste = -pendiente;
    a->claro = (sy - pendiente * sf) / n;
    a->error = std::max(0.0, syy - sy * sy / n - pendiente * pendiente * varianza);
    a->muestras = n;
    return true;
}

// The bars of the start delimiter, of the groups and of the end delimiter.
static void barras_de_inicio(std::vector<barra> *barras)
{
    *barras = {{0, 4}, {5, 6}, {7, 8}};
}

static void barras_de_cifra(int cifra, int grupo, std::vector<barra> *barras)
{
    const int *patron = cb_patron_cifra(cifra);
    double u = MODULOS_DELIMITADOR + MODULOS_GRUPO * grupo + 1;
    for (int e = 0; e < CARRERAS_GRUPO; e++) {
        double ancho = patron[e] == CB_ANCHO ? 2 : 1;
        if (e % 2 == 0)
            barras->push_back({u, u + ancho});
        u += ancho;
    }
}

static void barras_de_fin(int grupos, std::vector<barra> *barras)
{
    double u = MODULOS_DELIMITADOR + MODULOS_GRUPO * grupos + 1;
    barras->insert(barras->end(), {{u, u + 4}, {u + 5, u + 6}, {u + 7, u + 8}});
}

// Searches: the start's edge within half a sample either way; the blur's sigma from a tenth
// of the bar's module to one and a half; the module within the end's reach.
constexpr double PASO_INICIO = 0.1, ALCANCE_INICIO = 0.5;
constexpr double SIGMA_FORMA_MIN = 0.1, SIGMA_FORMA_MAX = 1.1, PASO_SIGMA = 0.05;
constexpr double SIGMA_INICIAL_MAX = 1.5;
// Sharper edges are left to the edges' reading: text, whose strokes are sharp, costs less.
constexpr double SIGMA_FORMA_MINIMA = 0.35;
// The start delimiter's bar, from its first module to its third, at most BARRA_OSCURA of the
// contrast lighter than its middle.
constexpr double BARRA_OSCURA = 0.3;
// The white after the code: light within LUZ_FINAL of the contrast for FIN_BLANCO modules.
constexpr double LUZ_FINAL = 0.3, FIN_BLANCO = 2.5;
// A group's digit: its fit's error at most ERROR_FORMA of the contrast a sample (as a root
// of the mean square), and the second digit's error above the first's by at least
// VENTAJA_FORMA of the squared distance between the two digits' blurred patterns (1 when the
// profile is the first's exactly, 0 halfway between the two).
constexpr double ERROR_FORMA = 0.12, VENTAJA_FORMA = 0.5;
// The least contrast, in grey levels, and how far the end's may differ from the start's.
constexpr double CONTRASTE_FORMA = 20, CAMBIO_CONTRASTE = 1.3;
// The module, in samples, that the bar's own edges suggest may be this far off; blur makes
// the bar look narrower: its quarter against the module fitted.
constexpr double MODULO_APROXIMADO = 1.35;
constexpr double MODULO_BARRA_MIN = 0.7, MODULO_BARRA_MAX = 1.15;

static bool error_aceptable(const ajuste &a, double contraste)
{
    return a.error <= ERROR_FORMA * ERROR_FORMA * contraste * contraste * a.muestras;
}

// The digits with the code's start at f.x0 and its module f.modulo; levels of light and
// contrast from claro0/contraste0 at the start to claro1/contraste1 at the end.
static bool cifras_por_forma(const sentido &s, const forma &f, bool con_control, int grupos,
                             double claro0, double contraste0, double claro1, double contraste1,
                             codigo_leido *leido)
{
    constexpr int MAX_MUESTRAS = 256;
    double modulos = MODULOS_DELIMITADOR + MODULOS_GRUPO * grupos + MODULOS_GRUPO_FINAL;
    std::vector<barra> barras, prueba;
    barras_de_inicio(&barras);
    static thread_local std::vector<float> modelos;
    for (int g = 0; g < grupos; g++) {
        double desde = MODULOS_DELIMITADOR + MODULOS_GRUPO * g, hasta = desde + MODULOS_GRUPO;
        int k0 = static_cast<int>(std::ceil(f.x0 + desde * f.modulo));
        int k1 = static_cast<int>(std::floor(f.x0 + hasta * f.modulo));
        int n = k1 - k0 + 1;
        if (k0 < 0 || k1 > s.largo - 1 || n < 4 || n > MAX_MUESTRAS)
            return false;
        modelos.resize(static_cast<size_t>(NUM_CIFRAS) * n);
        double errores[NUM_CIFRAS];
        double contraste_medio = 0;
        for (int cifra = 0; cifra < NUM_CIFRAS; cifra++) {
            prueba.assign(barras.end() - 1, barras.end());
            barras_de_cifra(cifra, g, &prueba);
            prueba.push_back({hasta + 1, hasta + 2}); // the next group's or the end's bar
            double error = 0;
            for (int k = k0; k <= k1; k++) {
                double t = (k - f.x0) / (modulos * f.modulo);
                double claro = claro0 + t * (claro1 - claro0);
                double contraste = contraste0 + t * (contraste1 - contraste0);
                double m = claro - contraste * sombra(f, prueba, k);
                modelos[static_cast<size_t>(cifra) * n + (k - k0)] = static_cast<float>(m);
                double d = valor(s, k) - m;
                error += d * d;
                if (cifra == 0)
                    contraste_medio += contraste / n;
            }
            errores[cifra] = error;
        }
        int mejor = 0, segunda = -1;
        for (int cifra = 1; cifra < NUM_CIFRAS; cifra++) {
            if (errores[cifra] < errores[mejor]) {
                segunda = mejor;
                mejor = cifra;
            } else if (segunda < 0 || errores[cifra] < errores[segunda]) {
                segunda = cifra;
            }
        }
        double distancia = 0;
        for (int k = 0; k < n; k++) {
            double d = modelos[static_cast<size_t>(mejor) * n + k] -
                       modelos[static_cast<size_t>(segunda) * n + k];
            distancia += d * d;
        }
        if (errores[mejor] > ERROR_FORMA * ERROR_FORMA * contraste_medio * contraste_medio * n ||
            errores[segunda] - errores[mejor] < VENTAJA_FORMA * distancia)
            return false;
        leido->cifras[g] = mejor;
        barras_de_cifra(mejor, g, &barras);
    }
    leido->cuantas = grupos;
    return !con_control || control_correcto(*leido);
}

// Where the white after a code that starts at x0 begins: the first sample of FIN_BLANCO
// modules at least as light as umbral (fewer at the end of the line, but MARGEN_MIN), past
// the start delimiter and a group; -1 if none.
static int fin_del_blanco(const sentido &s, double x0, double modulo, double umbral)
{
    int blanco = static_cast<int>(std::ceil(FIN_BLANCO * modulo));
    int seguidas = 0;
    for (int k = static_cast<int>(x0 + (MODULOS_DELIMITADOR + MODULOS_GRUPO) * modulo); k < s.largo;
         k++) {
        seguidas = valor_suave(s, k) >= umbral ? seguidas + 1 : 0;
        if (seguidas >= blanco ||
            (seguidas > 0 && k == s.largo - 1 && seguidas >= MARGEN_MIN * modulo))
            return k - seguidas + 1;
    }
    return -1;
}

// Whether some number of groups gives a module near the bar's for a code of `largo` samples.
static bool grupos_posibles(double largo, double modulo0)
{
    for (int grupos = MIN_GRUPOS_CIFRA; grupos <= MAX_GRUPOS_CIFRA; grupos++) {
        double modulos = MODULOS_DELIMITADOR + MODULOS_GRUPO * grupos + MODULOS_GRUPO_FINAL;
        double menor = (largo - 2 * modulo0) / modulos, mayor = (largo + modulo0) / modulos;
        if (mayor >= modulo0 / MODULO_APROXIMADO && menor <= modulo0 * MODULO_APROXIMADO)
            return true;
    }
    return false;
}

// The code whose start delimiter's bar begins at edge b and ends at edge b + 1.
static bool codigo_por_forma_desde(const sentido &s, int b, bool con_control, codigo_leido *leido)
{
    double borde_inicial = posicion(s, b);
    double modulo0 = ancho_carrera(s, b) / 4;
    if (modulo0 < MODULO_MINIMO)
        return false;
    // First, from the bar's middle and the white before it, whether white comes before and
    // after a stretch of a code's length: most lines without a code stop here.
    float oscuro = medio_de(s, b);
    float claro = valor_suave(s, static_cast<int>(std::lround(borde_inicial - 1.5 * modulo0)));
    for (double u = 1; u <= 3; u += 1 / modulo0)
        if (valor(s, static_cast<int>(std::lround(borde_inicial + u * modulo0))) >
            oscuro + BARRA_OSCURA * (claro - oscuro))
            return false;
    if (claro - oscuro < CONTRASTE_FORMA ||
        !margen_blanco(s, borde_inicial, -1, modulo0, oscuro, claro))
        return false;
    int fin_blanco =
        fin_del_blanco(s, borde_inicial, modulo0, claro - LUZ_FINAL * (claro - oscuro));
    if (fin_blanco < 0 || !grupos_posibles(fin_blanco - borde_inicial, modulo0))
        return false;
    // The leading edge and the blur, fitted on the white before and the bar's first half:
    // the blur roughly at the edge found, the edge at that blur, the blur finely at that
    // edge.
    std::vector<barra> barras = {{0, 4}};
    forma f = {borde_inicial, modulo0, 0};
    ajuste mejor_inicio;
    bool hay = false;
    auto prueba_inicio = [&](double x0, double sigma) {
        forma g = {x0, modulo0, sigma * modulo0};
        ajuste a;
        if (ajusta(s, g, barras, -MARGEN_MIN, 2, &a) && a.contraste >= CONTRASTE_FORMA &&
            (!hay || a.error < mejor_inicio.error)) {
            mejor_inicio = a;
            f = g;
            hay = true;
        }
    };
    for (double ensayo = SIGMA_FORMA_MIN; ensayo <= SIGMA_INICIAL_MAX + 1e-9;
         ensayo += 2 * PASO_SIGMA)
        prueba_inicio(borde_inicial, ensayo);
    double sigma = f.sigma / modulo0;
    if (!hay || sigma < SIGMA_FORMA_MINIMA)
        return false;
    for (double dx = -ALCANCE_INICIO; dx <= ALCANCE_INICIO + 1e-9; dx += PASO_INICIO)
        prueba_inicio(borde_inicial + dx, sigma);
    double x0 = f.x0;
    for (double ensayo = sigma - 2 * PASO_SIGMA; ensayo <= sigma + 2 * PASO_SIGMA + 1e-9;
         ensayo += PASO_SIGMA)
        if (ensayo >= SIGMA_FORMA_MIN - 1e-9)
            prueba_inicio(x0, ensayo);
    if (!hay || !error_aceptable(mejor_inicio, mejor_inicio.contraste))
        return false;
    double claro0 = mejor_inicio.claro, contraste0 = mejor_inicio.contraste;
    if (!margen_blanco(s, f.x0, -1, modulo0, static_cast<float>(claro0 - contraste0),
                       static_cast<float>(claro0)))
        return false;
    fin_blanco = fin_del_blanco(s, f.x0, modulo0, claro0 - LUZ_FINAL * contraste0);
    if (fin_blanco < 0)
        return false;
    // Each number of groups whose module is near the bar's: the module that fits the end
    // delimiter best; one reading only.
    int lecturas = 0;
    codigo_leido prueba;
    for (int grupos = MIN_GRUPOS_CIFRA; grupos <= MAX_GRUPOS_CIFRA; grupos++) {
        double modulos = MODULOS_DELIMITADOR + MODULOS_GRUPO * grupos + MODULOS_GRUPO_FINAL;
        double largo = fin_blanco - f.x0;
        double menor = (largo - 2 * modulo0) / modulos, mayor = (largo + modulo0) / modulos;
        if (mayor < modulo0 / MODULO_APROXIMADO || menor > modulo0 * MODULO_APROXIMADO)
            continue;
        std::vector<barra> fin = {{modulos - 10, modulos - 9}};
        barras_de_fin(grupos, &fin);
        // Steps that move the end by a quarter of a module, then by a twentieth around the
        // best.
        double paso = 0.05 * modulo0 / modulos;
        ajuste mejor_fin;
        double mejor_modulo = 0;
        auto prueba_fin = [&](double m) {
            forma g = {f.x0, m, f.sigma};
            ajuste a;
            if (ajusta(s, g, fin, modulos - 9, modulos + 2, &a) &&
                (mejor_modulo == 0 || a.error < mejor_fin.error)) {
                mejor_fin = a;
                mejor_modulo = m;
            }
        };
        for (double m = std::max(menor, MODULO_MINIMO); m <= mayor; m += 5 * paso)
            prueba_fin(m);
        double grueso = mejor_modulo;
        for (int k = -4; k <= 4 && grueso > 0; k++)
            if (k != 0 && grueso + k * paso >= MODULO_MINIMO)
                prueba_fin(grueso + k * paso);
        if (mejor_modulo == 0 || !error_aceptable(mejor_fin, mejor_fin.contraste) ||
            mejor_fin.contraste * CAMBIO_CONTRASTE < contraste0 ||
            mejor_fin.contraste > contraste0 * CAMBIO_CONTRASTE)
            continue;
        // The blur once more over the whole start delimiter, now that the module is known:
        // past SIGMA_FORMA_MAX modules the narrow elements cannot be told apart, and a code
        // of half the module read within a larger one shows a blur of more than a module.
        forma g = {f.x0, mejor_modulo, f.sigma};
        std::vector<barra> inicio;
        barras_de_inicio(&inicio);
        inicio.push_back({MODULOS_DELIMITADOR + 1, MODULOS_DELIMITADOR + 2});
        double antes = std::min(MARGEN, f.x0 / mejor_modulo);
        ajuste mejor_sigma;
        for (double sigma = SIGMA_FORMA_MIN; sigma <= SIGMA_FORMA_MAX + 1e-9; sigma += PASO_SIGMA) {
            forma h = {f.x0, mejor_modulo, sigma * mejor_modulo};
            ajuste a;
            if (ajusta(s, h, inicio, -antes, MODULOS_DELIMITADOR + 0.5, &a) &&
                (g.sigma == f.sigma || a.error < mejor_sigma.error)) {
                mejor_sigma = a;
                g.sigma = h.sigma;
            }
        }
        if (g.sigma == f.sigma || !error_aceptable(mejor_sigma, mejor_sigma.contraste) ||
            g.sigma >= SIGMA_FORMA_MAX * mejor_modulo - 1e-9 ||
            modulo0 < mejor_modulo * MODULO_BARRA_MIN || modulo0 > mejor_modulo * MODULO_BARRA_MAX)
            continue;
        double fin_codigo = f.x0 + modulos * mejor_modulo;
        if (!margen_blanco(s, fin_codigo, 1, mejor_modulo,
                           static_cast<float>(mejor_fin.claro - mejor_fin.contraste),
                           static_cast<float>(mejor_fin.claro)))
            continue;
        if (!cifras_por_forma(s, g, con_control, grupos, claro0, contraste0, mejor_fin.claro,
                              mejor_fin.contraste, &prueba))
            continue;
        prueba.inicio = f.x0;
        prueba.fin = fin_codigo;
        if (s.invertido) {
            prueba.inicio = s.largo - 1 - prueba.inicio;
            prueba.fin = s.largo - 1 - prueba.fin;
        }
        if (++lecturas > 1)
            return false;
        *leido = prueba;
    }
    return lecturas == 1;
}

bool codigo_por_forma(const float *perfil, int largo, const std::vector<borde> &bordes,
                      codigo_leido *leido, bool con_control)
{
    for (bool negativo : {false, true})
        for (bool invertido : {false, true}) {
            sentido s = {perfil, largo, invertido, &bordes, negativo, false};
            for (int b = 0; b + 1 < cuantos_bordes(s); b++)
                if (borde_en(s, b).signo < 0 && codigo_por_forma_desde(s, b, con_control, leido))
                    return true;
        }
    return false;
}
