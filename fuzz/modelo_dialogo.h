// A model of the console dialogue on a pipe, for the fuzzing harness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How the console phase ends: the process ends with status -1 (a refused bar string or the
// end of input), or the conversion is accepted and the window phase begins.
constexpr int FIN_POR_SALIDA = -1;
constexpr int FIN_EN_LA_VENTANA = 1000;

struct ResultadoDialogo {
    int final;
    std::string salida; // everything printed on standard output
};

ResultadoDialogo modela_dialogo(const uint8_t *datos, size_t largo);
