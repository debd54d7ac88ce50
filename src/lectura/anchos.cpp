// A code read along a scan line from the widths between its edges: both delimiters, each
// group a digit by its five widths, the white before and after, the check digit.
#include "perfil.h"

// Widths in modules that each kind of element may measure, against the module of its group:
// wide enough for blur, which pulls narrow elements wider and wide ones narrower.
constexpr double ESTRECHO_MIN = 0.35, ESTRECHO_MAX = 1.55;
constexpr double ANCHO_MIN = 1.4, ANCHO_MAX = 2.9;
constexpr double DELIMITADOR_MIN = 2.7, DELIMITADOR_MAX = 5.5;
// The wide elements of a group stand out from its narrow ones by at least this much.
constexpr double SEPARACION_ANCHO = 1.15;
// The module of a group against the one before it (mild perspective changes it slowly).
constexpr double CAMBIO_MODULO = 1.2;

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
            // A shadow over the start dims its white and its delimiter's spaces alike: the
            // white after is taken to the start's light by the two delimiters' first spaces,
            // which blur greys alike.
            float espacio_fin = medio_de(s, actual + 2);
            if (espacio_fin > claro && claro > oscuro)
                luz_fin *= claro / espacio_fin;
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
