// A model of the console dialogue on a pipe, written apart from the program: the one model
// that the fuzzing target and the stress test (through the program modelo_dialogo) compare
// the program with.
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
    const char *como;   // which way it ended, for reports: one of the names below
};

// The ways a dialogue can end.
constexpr const char *FIN_EN_LA_OPCION = "fin en la opcion";
constexpr const char *FIN_EN_LAS_CIFRAS = "fin en las cifras";
constexpr const char *FIN_EN_LAS_BARRAS = "fin en las barras";
constexpr const char *CIFRAS_ACEPTADAS = "cifras aceptadas";
constexpr const char *BARRAS_ACEPTADAS = "barras aceptadas";
constexpr const char *BARRAS_RECHAZADAS = "barras rechazadas";

ResultadoDialogo modela_dialogo(const uint8_t *datos, size_t largo);
