// What the window shows and where: the window's title, sizes and place, the camera and
// the projection, the code's position, the element widths, the colours and the glyphs.
// The window, the picture files, the benchmark's bare window and the tests all read
// these numbers from here; the Python side reads them as herramientas/geometria_ventana
// prints them.
#pragma once

#include "codigo_barras/codigo_barras.h"
#include "valores.h"

constexpr char TITULO_VENTANA[] = "Codigo de barras";

// The window, in screen pixels.
constexpr int POSICION_VENTANA_X = 100;
constexpr int POSICION_VENTANA_Y = 100;
constexpr int ANCHO_INICIAL = 800;
constexpr int ALTO_INICIAL = 500;
// The size that the keys O and P apply again (see ventana.cpp).
constexpr int ANCHO_GUARDADO = 550;
constexpr int ALTO_GUARDADO = 500;

// Camera on the z axis looking at the origin, and the perspective projection.
constexpr double DISTANCIA_CAMARA = 18.0;
constexpr double CAMPO_DE_VISION = 60.0;
constexpr double PLANO_CERCANO = 1.0;
constexpr double PLANO_LEJANO = 20.0;

// The code on the plane z = 0, in world units, left to right from INICIO_CODIGO.
constexpr float INICIO_CODIGO = -11.0f;
constexpr float PIE_BARRA = -2.0f;
constexpr float CABEZA_BARRA = 2.0f;

// One narrow width of the layout (cb_disposicion) in world units: the narrowest element.
// Every element and the separator are whole narrow widths, as the code's table has them.
constexpr float ANCHO_MODULO = 0.25f;
constexpr float ANCHO_CERO = ANCHO_MODULO * MODULOS_ELEMENTO[CB_ESTRECHO];
constexpr float ANCHO_UNO = ANCHO_MODULO * MODULOS_ELEMENTO[CB_ANCHO];
constexpr float ANCHO_DOS = ANCHO_MODULO * MODULOS_ELEMENTO[CB_DELIMITADOR];
constexpr float ANCHO_SEPARADOR = ANCHO_MODULO * MODULOS_SEPARADOR;

// Grey levels: the bars are black and the spaces, separators and background white.
constexpr int NEGRO = 0;
constexpr int BLANCO = 1;
constexpr int FONDO = BLANCO;

// A piece of the code's layout (cb_disposicion) is black or white.
constexpr int gris_de_pieza(int tipo)
{
    return tipo == CB_PIEZA_BARRA ? NEGRO : BLANCO;
}

// Glyph segments as {dx from, y from, dx to, y to}, drawn in black below the element.
constexpr int COORDENADAS_TRAZO = 4;
constexpr double glifo_cero[][COORDENADAS_TRAZO] = {
    {0.06, -2.3, 0.16, -2.3},
    {0.16, -2.3, 0.16, -2.7},
    {0.16, -2.7, 0.06, -2.7},
    {0.06, -2.7, 0.06, -2.3},
};
constexpr double glifo_uno[][COORDENADAS_TRAZO] = {
    {0.13, -2.4, 0.3, -2.3},
    {0.3, -2.3, 0.3, -2.7},
};
constexpr double glifo_dos[][COORDENADAS_TRAZO] = {
    {0.35, -2.3, 0.55, -2.3}, {0.55, -2.3, 0.55, -2.5}, {0.55, -2.5, 0.35, -2.5},
    {0.35, -2.5, 0.35, -2.7}, {0.35, -2.7, 0.58, -2.7},
};

// Per element value (CB_ESTRECHO, CB_ANCHO, CB_DELIMITADOR): its width
// and its glyph.
constexpr float ancho_elemento[] = {ANCHO_CERO, ANCHO_UNO, ANCHO_DOS};

struct glifo_elemento {
    const double (*trazos)[COORDENADAS_TRAZO];
    int cuantos;
};

template <int N> constexpr glifo_elemento glifo_de(const double (&trazos)[N][COORDENADAS_TRAZO])
{
    return {trazos, N};
}

constexpr glifo_elemento glifo_por_valor[] = {glifo_de(glifo_cero), glifo_de(glifo_uno),
                                              glifo_de(glifo_dos)};
