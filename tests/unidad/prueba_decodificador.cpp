/*
 * Checks the decoding direction in three steps: one group of five to its printed digit, a string
 * of bars to accepted or rejected, and a whole code to its line of digits. Tables drive the last
 * two, one test per row. An accepted string must also be left in final with its length in
 * final_codigo, and the library's decoder must find the same digits as the dialogue.
 */
#include "codigo_prueba.h"

#include <cstring>

using Decodificador = CodigoPrueba;

TEST(TablaDeDecodificacion, DiezGruposImprimenSuDigitoYLosDemasNada)
{
    // Groups are decimal numbers made of 0s and 1s, so leading zeros vanish: 00011 is 11 and 00110
    // is 110. Written with its zeros, a literal would be octal.
    const std::pair<int, const char *> digitos[] = {
        {11, "0 "},   {11000, "1 "}, {10100, "2 "}, {1100, "3 "}, {10010, "4 "},
        {1010, "5 "}, {110, "6 "},   {10001, "7 "}, {1001, "8 "}, {101, "9 "},
    };
    int con_digito = 0;
    for (int bits = 0; bits < 32; bits++) {
        int valor = 0;
        // Reads the bits as decimal digits, highest first: bits = 6 is 00110 and gives valor =
        // 110.
        for (int k = 4; k >= 0; k--)
            valor = valor * 10 + ((bits >> k) & 1);
        std::string esperado;
        for (auto [grupo, texto] : digitos)
            if (grupo == valor)
                esperado = texto;
        // Counts the matches, so that a repeated or impossible group in the table fails the total
        // below instead of passing unnoticed.
        con_digito += !esperado.empty();
        EXPECT_EQ(impreso([&] { convierte_y_escribe_decimal(valor); }), esperado) << valor;
    }
    EXPECT_EQ(con_digito, 10);
    for (int otro : {-11, 20000, 100000, 2})
        EXPECT_EQ(impreso([&] { convierte_y_escribe_decimal(otro); }), "") << otro;
}

struct CasoBarras {
    std::string barras;
    bool aceptada;
};

const std::string codigo_12345 = "2000011000101000110010010010100110020000";

// Only the shape counts here: a middle group 00000 stands for no digit and is still accepted.
// Accepted lengths are multiples of five from 10 to 100.
const CasoBarras casos_barras[] = {
    {codigo_12345, true},
    {"2000020000", true},
    {"200000000020000", true},
    {"20000110001100020000", true},
    {"20000" + std::string(85, '0') + "20000", true},  // 95 characters
    {"20000" + std::string(90, '0') + "20000", true},  // 100 characters
    {"20000" + std::string(95, '0') + "20000", false}, // 105 characters
    {"200001120020000", false},                        // a third 2
    {"200000000220000", false},
    {"200001130020000", false}, // a digit other than 0, 1, 2
    {"20000110a020000", false},
    {"000001100020000", false}, // no start delimiter
    {"200001100020001", false}, // no end delimiter
    {"20000", false},           // a lone delimiter
    {"2000", false},
    {"2", false},
    {"200002000", false}, // 6 to 9 characters
    {"2000020", false},
    {"20000020000", false},  // 11 characters
    {"200000020000", false}, // 12
    {"20000110002000", false},
    {"2000011000200000", false}, // 16: ends in 20000 but not on a group
    {"02000020000", false},
};

// How a case shows in a report.
void PrintTo(const CasoBarras &caso, std::ostream *salida)
{
    *salida << caso.barras;
}

class FormaDeLasBarras : public CodigoPrueba, public ::testing::WithParamInterface<CasoBarras>
{
};

TEST_P(FormaDeLasBarras, SoloLasCadenasBienFormadasPasan)
{
    const CasoBarras &caso = GetParam();
    EXPECT_EQ(barras_bien_formadas(caso.barras.c_str()), caso.aceptada);
    if (caso.aceptada) {
        EXPECT_EQ(final_codigo, static_cast<int>(caso.barras.size()));
        EXPECT_EQ(elementos(0, final_codigo), caso.barras);
    }
}

// GoogleTest wants unique names of letters, digits and underscores, so two rows cannot share the
// same bars.
INSTANTIATE_TEST_SUITE_P(Decodificador, FormaDeLasBarras, ::testing::ValuesIn(casos_barras),
                         [](const auto &caso) { return "barras_" + caso.param.barras; });

TEST_F(Decodificador, UnaCadenaDemasiadoLargaNoSeEscribeEnFinal)
{
    // 400 characters, a multiple of five with both delimiters in place, so its length is the only
    // reason to reject it. Final must then stay untouched, each unwritten element showing as '?'.
    std::string larga = "20000" + std::string(390, '0') + "20000";
    EXPECT_FALSE(barras_bien_formadas(larga.c_str()));
    EXPECT_EQ(elementos(0, MAX_ELEMENTOS), std::string(MAX_ELEMENTOS, '?'));
}

// Well-formed codes and the digits that the dialogue prints for them.
using CasoCifrasImpresas = std::pair<const char *, const char *>;

const CasoCifrasImpresas casos_cifras_impresas[] = {
    {"2000011000101000110010010010100110020000", "1 2 3 4 5 3 "},
    {"2000020000", ""},
    {"200000000020000", ""},
    {"20000110001100020000", "1 1 "},
    {"20000"
     "00011"
     "11000"
     "10100"
     "01100"
     "10010"
     "01010"
     "00110"
     "10001"
     "01001"
     "00101"
     "20000",
     "0 1 2 3 4 5 6 7 8 9 "},
};

class CifrasImpresas : public CodigoPrueba, public ::testing::WithParamInterface<CasoCifrasImpresas>
{
};

TEST_P(CifrasImpresas, ImprimeLosDigitosDeCadaGrupoHastaElDelimitador)
{
    auto [barras, digitos] = GetParam();
    ASSERT_TRUE(barras_bien_formadas(barras)) << barras;
    char grupo[TAM_GRUPO];
    EXPECT_EQ(impreso([&] { escribe_cifras(barras, grupo); }),
              std::string("\n        Las cifras decimales (incluyendo digito de control) "
                          "son: \n\n        ") +
                  digitos);
}

// The command line's digits are those the dialogue prints, one value each.
TEST_P(CifrasImpresas, LasCifrasSinTextoSonLasQueImprime)
{
    auto [barras, digitos] = GetParam();
    ASSERT_TRUE(barras_bien_formadas(barras)) << barras;
    // The command line reads bars as the library's lenient mode does.
    cb_codigo codigo;
    // The caller states the size of its structure before the call.
    codigo.tamano = sizeof codigo;
    // The lax mode must also accept the rows that hold no digits at all.
    ASSERT_EQ(cb_decodifica(barras, CB_DECODIFICA_LAXO, &codigo), CB_BIEN) << barras;
    // The library gives the digits without separators, so a blank is added after each: "11"
    // becomes "1 1 ", and no digits give an empty string.
    std::string juntas;
    for (const char *c = codigo.cifras; *c != '\0'; c++)
        juntas += std::string(1, *c) + " ";
    EXPECT_EQ(juntas, digitos);
}

INSTANTIATE_TEST_SUITE_P(Decodificador, CifrasImpresas, ::testing::ValuesIn(casos_cifras_impresas),
                         [](const auto &caso) {
                             return std::string("barras_") + caso.param.first;
                         });
