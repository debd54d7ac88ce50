// A code read along a scan line from the shape of its profile, for blur that leaves the
// narrow elements without edges of their own.
#include "perfil.h"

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

// The bars of a group of five elements whose separator starts `desde` modules from the
// start delimiter's bar, laid out as the code's own layout lays them out.
static void barras_de_grupo(const int *elementos, double desde, std::vector<barra> *barras)
{
    cb_pieza piezas[CARRERAS_GRUPO + 1];
    size_t cuantas = 0;
    if (cb_disposicion(elementos, CARRERAS_GRUPO, piezas, CARRERAS_GRUPO + 1, &cuantas) != CB_BIEN)
        return;
    for (size_t k = 0; k < cuantas; k++)
        if (piezas[k].tipo == CB_PIEZA_BARRA)
            barras->push_back(
                {desde + piezas[k].inicio, desde + piezas[k].inicio + piezas[k].ancho});
}

// The start delimiter's separator lies before the code: its bar is where modules count from.
static void barras_de_inicio(std::vector<barra> *barras)
{
    barras->clear();
    barras_de_grupo(cb_patron_delimitador(), -1, barras);
}

static void barras_de_cifra(int cifra, int grupo, std::vector<barra> *barras)
{
    barras_de_grupo(cb_patron_cifra(cifra), MODULOS_DELIMITADOR + MODULOS_GRUPO * grupo, barras);
}

static void barras_de_fin(int grupos, std::vector<barra> *barras)
{
    barras_de_grupo(cb_patron_delimitador(), MODULOS_DELIMITADOR + MODULOS_GRUPO * grupos, barras);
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
    double modulos = modulos_del_codigo(grupos);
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

// The modules, from menor to mayor, that a code of `grupos` groups may have when it runs
// `largo` samples to the white after it (which blur moves by up to a module), and whether
// they come near modulo0, the module its start bar suggests.
static bool modulos_posibles(double largo, double modulo0, int grupos, double *menor, double *mayor)
{
    double modulos = modulos_del_codigo(grupos);
    *menor = (largo - 2 * modulo0) / modulos;
    *mayor = (largo + modulo0) / modulos;
    return *mayor >= modulo0 / MODULO_APROXIMADO && *menor <= modulo0 * MODULO_APROXIMADO;
}

static bool grupos_posibles(double largo, double modulo0)
{
    double menor, mayor;
    for (int grupos = MIN_GRUPOS_CIFRA; grupos <= MAX_GRUPOS_CIFRA; grupos++)
        if (modulos_posibles(largo, modulo0, grupos, &menor, &mayor))
            return true;
    return false;
}

// From the start bar's middle and the white before it, whether white comes before and after
// a stretch of a code's length: most lines without a code stop here.
static bool inicio_prometedor(const sentido &s, int b, double modulo0)
{
    double borde_inicial = posicion(s, b);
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
    return fin_blanco >= 0 && grupos_posibles(fin_blanco - borde_inicial, modulo0);
}

// The leading edge and the blur, fitted on the white before and the bar's first half: the
// blur roughly at the edge found, the edge at that blur, the blur finely at that edge. Into
// *f (its module modulo0) and *mejor; false when the fit is poor or the edge sharp.
static bool ajusta_inicio(const sentido &s, double borde_inicial, double modulo0, forma *f,
                          ajuste *mejor)
{
    std::vector<barra> barras;
    barras_de_inicio(&barras);
    barras.resize(1); // the bar alone: the fit ends within it
    *f = {borde_inicial, modulo0, 0};
    bool hay = false;
    auto prueba = [&](double x0, double sigma) {
        forma g = {x0, modulo0, sigma * modulo0};
        ajuste a;
        if (ajusta(s, g, barras, -MARGEN_MIN, 2, &a) && a.contraste >= CONTRASTE_FORMA &&
            (!hay || a.error < mejor->error)) {
            *mejor = a;
            *f = g;
            hay = true;
        }
    };
    for (double ensayo = SIGMA_FORMA_MIN; ensayo <= SIGMA_INICIAL_MAX + 1e-9;
         ensayo += 2 * PASO_SIGMA)
        prueba(borde_inicial, ensayo);
    double sigma = f->sigma / modulo0;
    if (!hay || sigma < SIGMA_FORMA_MINIMA)
        return false;
    for (double dx = -ALCANCE_INICIO; dx <= ALCANCE_INICIO + 1e-9; dx += PASO_INICIO)
        prueba(borde_inicial + dx, sigma);
    double x0 = f->x0;
    for (double ensayo = sigma - 2 * PASO_SIGMA; ensayo <= sigma + 2 * PASO_SIGMA + 1e-9;
         ensayo += PASO_SIGMA)
        if (ensayo >= SIGMA_FORMA_MIN - 1e-9)
            prueba(x0, ensayo);
    return error_aceptable(*mejor, mejor->contraste);
}

// The module that fits the end delimiter of a code of `grupos` groups best, between menor
// and mayor: steps that move the end by a quarter of a module, then by a twentieth around
// the best. 0 when none fits.
static double modulo_por_fin(const sentido &s, const forma &f, int grupos, double menor,
                             double mayor, double modulo0, ajuste *mejor)
{
    double modulos = modulos_del_codigo(grupos);
    // The last group's last bar, whose trailing edge alone falls in the fit, then the end.
    std::vector<barra> fin = {{modulos - 10, modulos - 9}};
    barras_de_fin(grupos, &fin);
    double paso = 0.05 * modulo0 / modulos;
    double mejor_modulo = 0;
    auto prueba = [&](double m) {
        forma g = {f.x0, m, f.sigma};
        ajuste a;
        if (ajusta(s, g, fin, modulos - 9, modulos + 2, &a) &&
            (mejor_modulo == 0 || a.error < mejor->error)) {
            *mejor = a;
            mejor_modulo = m;
        }
    };
    for (double m = std::max(menor, MODULO_MINIMO); m <= mayor; m += 5 * paso)
        prueba(m);
    double grueso = mejor_modulo;
    for (int k = -4; k <= 4 && grueso > 0; k++)
        if (k != 0 && grueso + k * paso >= MODULO_MINIMO)
            prueba(grueso + k * paso);
    return mejor_modulo;
}

// The blur once more over the whole start delimiter, now that the module is known: past
// SIGMA_FORMA_MAX modules the narrow elements cannot be told apart, and a code of half the
// module read within a larger one shows a blur of more than a module. 0 when it fits
// poorly or reaches that limit.
static double sigma_por_inicio(const sentido &s, double x0, double modulo)
{
    std::vector<barra> inicio;
    barras_de_inicio(&inicio);
    // The first group's first bar, whose leading edge alone falls in the fit.
    inicio.push_back({MODULOS_DELIMITADOR + 1, MODULOS_DELIMITADOR + 2});
    double antes = std::min(MARGEN, x0 / modulo);
    ajuste mejor;
    double mejor_sigma = 0;
    for (double sigma = SIGMA_FORMA_MIN; sigma <= SIGMA_FORMA_MAX + 1e-9; sigma += PASO_SIGMA) {
        forma h = {x0, modulo, sigma * modulo};
        ajuste a;
        if (ajusta(s, h, inicio, -antes, MODULOS_DELIMITADOR + 0.5, &a) &&
            (mejor_sigma == 0 || a.error < mejor.error)) {
            mejor = a;
            mejor_sigma = h.sigma;
        }
    }
    if (mejor_sigma == 0 || !error_aceptable(mejor, mejor.contraste) ||
        mejor_sigma >= SIGMA_FORMA_MAX * modulo - 1e-9)
        return 0;
    return mejor_sigma;
}

// The code whose start delimiter's bar begins at edge b and ends at edge b + 1: for each
// number of groups whose module is near the bar's, the module from the end delimiter, the
// blur from the start, the white after, the digits; one reading only.
static bool codigo_por_forma_desde(const sentido &s, int b, bool con_control, codigo_leido *leido)
{
    double modulo0 = ancho_carrera(s, b) / 4;
    if (modulo0 < MODULO_MINIMO || !inicio_prometedor(s, b, modulo0))
        return false;
    forma f;
    ajuste inicio;
    if (!ajusta_inicio(s, posicion(s, b), modulo0, &f, &inicio))
        return false;
    double claro0 = inicio.claro, contraste0 = inicio.contraste;
    if (!margen_blanco(s, f.x0, -1, modulo0, static_cast<float>(claro0 - contraste0),
                       static_cast<float>(claro0)))
        return false;
    int fin_blanco = fin_del_blanco(s, f.x0, modulo0, claro0 - LUZ_FINAL * contraste0);
    if (fin_blanco < 0)
        return false;
    int lecturas = 0;
    codigo_leido prueba;
    for (int grupos = MIN_GRUPOS_CIFRA; grupos <= MAX_GRUPOS_CIFRA; grupos++) {
        double menor, mayor;
        if (!modulos_posibles(fin_blanco - f.x0, modulo0, grupos, &menor, &mayor))
            continue;
        ajuste fin;
        double modulo = modulo_por_fin(s, f, grupos, menor, mayor, modulo0, &fin);
        if (modulo == 0 || !error_aceptable(fin, fin.contraste) ||
            fin.contraste * CAMBIO_CONTRASTE < contraste0 ||
            fin.contraste > contraste0 * CAMBIO_CONTRASTE || modulo0 < modulo * MODULO_BARRA_MIN ||
            modulo0 > modulo * MODULO_BARRA_MAX)
            continue;
        forma g = {f.x0, modulo, sigma_por_inicio(s, f.x0, modulo)};
        if (g.sigma == 0)
            continue;
        double fin_codigo = f.x0 + modulos_del_codigo(grupos) * modulo;
        if (!margen_blanco(s, fin_codigo, 1, modulo, static_cast<float>(fin.claro - fin.contraste),
                           static_cast<float>(fin.claro)) ||
            !cifras_por_forma(s, g, con_control, grupos, claro0, contraste0, fin.claro,
                              fin.contraste, &prueba))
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
