// The label's layout in narrow widths and its font: the one home of these numbers, for the
// label cairo draws and for the web page's print view, which lays labels out itself.
// No drawing library here: the page's WebAssembly build includes it.
#pragma once

// White before the first bar and after the last: the quiet zone, and after the last also a
// separator's width (MODULOS_SEPARADOR, src/codigo/valores.h).
constexpr double ZONA_QUIETA = 10;
constexpr double MARGEN_ARRIBA = 4;
constexpr double HUECO_CIFRAS = 2; // from the bars' foot to the digits' top
constexpr double ALTO_CIFRAS = 6;
constexpr double MARGEN_ABAJO = 4;
constexpr double MODULOS_EN_VERTICAL = MARGEN_ARRIBA + HUECO_CIFRAS + ALTO_CIFRAS + MARGEN_ABAJO;

// How far inside its dots a bar is drawn, on a grid of dots, in dots.
constexpr double HOLGURA_EN_PUNTOS = 0.1;

constexpr const char *LETRA = "DejaVu Sans";
// The height of that font's digits in its em.
constexpr double ALTO_CIFRA_EN_EME = 0.729;
