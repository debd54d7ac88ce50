// The edges of a grey profile along one scan line: the extremes of its slope, the steep
// ones chosen, moved to where the profile crosses halfway when blur shifts them.
#include "lectura.h"

#include <algorithm>
#include <cmath>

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
