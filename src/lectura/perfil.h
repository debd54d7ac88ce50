// A scan line's profile as both ways of reading a code along it see it: in one direction
// and one polarity, its edges counted from that direction's start; and what both ways
// share of the code's measures and of the white around it.
#pragma once

#include "lectura.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Below this many samples a module, a sample more or less turns a narrow element wide.
constexpr double MODULO_MINIMO = 1.6;
// White in front of and behind the code, in modules; a code that starts closer to the end
// of the line than MARGEN_MIN is cut by the picture's edge.
constexpr double MARGEN = 3.0, MARGEN_MIN = 1.5;
// Where the white after the code is taken, in modules past its last edge.
constexpr double LUZ_TRAS_FIN = 2.0;
constexpr int CARRERAS_GRUPO = CB_ELEMENTOS_POR_GRUPO;
constexpr float BLANCO_PERFIL = 255.0f;
constexpr int NUM_CIFRAS = 10;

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

inline int cuantos_bordes(const sentido &s)
{
    return static_cast<int>(s.bordes->size());
}

// Edge b counted from this direction's start.
inline borde borde_en(const sentido &s, int b)
{
    int signo = s.negativo ? -1 : 1;
    if (!s.invertido) {
        const borde &e = (*s.bordes)[b];
        return {e.posicion, signo * e.signo};
    }
    const borde &e = (*s.bordes)[s.bordes->size() - 1 - b];
    return {s.largo - 1 - e.posicion, -signo * e.signo};
}

inline double posicion(const sentido &s, int b)
{
    return borde_en(s, b).posicion;
}

inline float valor(const sentido &s, int k)
{
    k = std::max(0, std::min(s.largo - 1, k));
    float v = s.invertido ? s.perfil[s.largo - 1 - k] : s.perfil[k];
    return s.negativo ? BLANCO_PERFIL - v : v;
}

inline float valor_suave(const sentido &s, int k)
{
    return (valor(s, k - 1) + 2 * valor(s, k) + valor(s, k + 1)) / 4;
}

inline double ancho_carrera(const sentido &s, int borde_inicial)
{
    return posicion(s, borde_inicial + 1) - posicion(s, borde_inicial);
}

inline bool entre(double x, double minimo, double maximo)
{
    return x >= minimo && x <= maximo;
}

// The white beside the code, from `desde` away from it (hacia -1 before, +1 after):
// lighter than halfway between the delimiter's bar and its first space for MARGEN modules,
// or to the end of the line when that is close.
inline bool margen_blanco(const sentido &s, double desde, int hacia, double modulo, float oscuro,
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

inline float medio_de(const sentido &s, int borde_inicial)
{
    double centro = (posicion(s, borde_inicial) + posicion(s, borde_inicial + 1)) / 2;
    return valor(s, static_cast<int>(std::lround(centro)));
}
