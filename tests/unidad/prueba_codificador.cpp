/*
 * Checks the bar code encoder against a table of digit strings with their expected groups and
 * control digit. Each row runs twice: once through the printing dialogue, whose text and global
 * buffer are compared, and once through the library call, which must print nothing and yield the
 * same elements. A separate test covers which command words count as digits.
 */
#include "codigo_prueba.h"

struct CasoCifras {
    const char *cifras;
    const char *grupos; // printed code, one space after every group
    // The rows fit weights 1, 3, 1, 3 from the left, then the distance to the next multiple of
    // ten: 1234 gives 1+6+3+12 = 22, so 8.
    int control;
};

// Leading zeros count as data: 007 and 7 share control 3 but have different groups.
const CasoCifras casos_cifras[] = {
    {"12345", "20000 11000 10100 01100 10010 01010 01100 20000 ", 3},
    {"55", "20000 01010 01010 00011 20000 ", 0},
    {"0", "20000 00011 00011 20000 ", 0},
    {"7", "20000 10001 01100 20000 ", 3},
    {"1234", "20000 11000 10100 01100 10010 01001 20000 ", 8},
    {"007", "20000 00011 00011 10001 01100 20000 ", 3},
    {"12345678901234567",
     "20000 11000 10100 01100 10010 01010 00110 10001 01001 00101 00011 11000 10100 01100 10010 "
     "01010 00110 10001 01100 20000 ",
     3},
};

// How a case shows in a report.
void PrintTo(const CasoCifras &caso, std::ostream *salida)
{
    *salida << caso.cifras;
}

// The printed groups as the elements they stand for.
std::string sin_espacios(const char *grupos)
{
    std::string elementos;
    for (const char *c = grupos; *c; c++)
        if (*c != ' ')
            elementos += *c;
    return elementos;
}

class CodigoDeCifras : public CodigoPrueba, public ::testing::WithParamInterface<CasoCifras>
{
};

TEST_P(CodigoDeCifras, ImprimeElCodigoYLoDejaEnFinal)
{
    const CasoCifras &caso = GetParam();
    int cifras[TAM_CIFRAS];
    int suma = 0;
    std::string texto = impreso([&] { escribe_codigo(caso.cifras, cifras, &suma); });

    // grupos ends in a space, so the expected text has one before the line break.
    std::string esperado =
        std::string("\n        El Codigo de Barras es el siguiente: \n\n        ") + caso.grupos +
        "\n\n        Cifras decimales - digito de control: " + caso.cifras + " - " +
        std::to_string(caso.control);
    EXPECT_EQ(texto, esperado) << caso.cifras;

    std::string elementos_esperados = sin_espacios(caso.grupos);
    EXPECT_EQ(final_codigo, static_cast<int>(elementos_esperados.size())) << caso.cifras;
    EXPECT_EQ(elementos(0, final_codigo), elementos_esperados) << caso.cifras;
    // The slot after the last element must stay untouched; a code that fills the buffer has no
    // such slot to look at.
    if (final_codigo < MAX_ELEMENTOS) {
        EXPECT_EQ(final[final_codigo], SIN_ESCRIBIR) << caso.cifras;
    }
}

// The command line takes the code from the library, which prints nothing and gives the
// code the dialogue builds.
TEST_P(CodigoDeCifras, LaBibliotecaNoImprimeNadaYDaElMismoCodigo)
{
    const CasoCifras &caso = GetParam();
    cb_codigo codigo;
    codigo.tamano = sizeof codigo;
    int resultado = -1;
    EXPECT_EQ(impreso([&] { resultado = cb_codifica(caso.cifras, &codigo); }), "");
    // Stops here on failure, since the members of codigo other than tamano were never initialised.
    ASSERT_EQ(resultado, CB_BIEN);

    std::string elementos_esperados = sin_espacios(caso.grupos);
    ASSERT_EQ(codigo.cuantos, static_cast<int>(elementos_esperados.size()));
    std::string dados;
    for (int k = 0; k < codigo.cuantos; k++)
        dados += static_cast<char>('0' + codigo.elementos[k]);
    EXPECT_EQ(dados, elementos_esperados);
    EXPECT_EQ(codigo.control, caso.control);
}

INSTANTIATE_TEST_SUITE_P(Codificador, CodigoDeCifras, ::testing::ValuesIn(casos_cifras),
                         [](const auto &caso) {
                             // GoogleTest wants unique names of letters, digits and underscores,
                             // so a repeated cifras would clash.
                             return std::string("cifras_") + caso.param.cifras;
                         });

TEST(CifrasAceptables, SoloCifrasYComoMuchoDiecisiete)
{
    // Slash and colon are the ASCII neighbours of 0 and 9, catching a range check off by one.
    const struct {
        const char *palabra;
        bool aceptada;
    } casos[] = {
        {"0", true},
        {"12345678901234567", true},
        {"123456789012345678", false},
        {"12a45", false},
        {"-1", false},
        {"+1", false},
        {"1.5", false},
        {"/", false},
        {":", false},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(cifras_aceptables(caso.palabra), caso.aceptada) << caso.palabra;
}
