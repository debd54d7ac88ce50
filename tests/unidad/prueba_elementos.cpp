/*
 * Checks the encoding direction: the library's table of patterns, the writing of groups and
 * delimiters into final, the copy of final into fin, and the check digit. The tests share the
 * globals final, final_codigo and fin; elements of final still at SIN_ESCRIBIR show as '?', which
 * reveals a write outside the intended group.
 */
#include "codigo_prueba.h"

#include <cstdlib>
#include <set>

using Elementos = CodigoPrueba;

constexpr int NUM_DIGITOS = 10;
// The weights of the five positions: a digit is the sum of its two wide ones.
constexpr int peso_posicion[ELEMENTOS_POR_GRUPO] = {0, 1, 2, 4, 7};

TEST(TablaDePatrones, CadaDigitoTieneDosAnchosQueSumanSuValor)
{
    std::set<std::vector<int>> distintos;
    for (int digito = 0; digito < NUM_DIGITOS; digito++) {
        int anchos = 0, suma = 0;
        const int *patron = cb_patron_cifra(digito);
        ASSERT_NE(patron, nullptr) << digito;
        for (int k = 0; k < ELEMENTOS_POR_GRUPO; k++) {
            int e = patron[k];
            ASSERT_TRUE(e == ELEMENTO_ESTRECHO || e == ELEMENTO_ANCHO) << digito;
            // Adding e counts the wide elements, which relies on narrow being 0 and wide being 1.
            anchos += e;
            suma += e * peso_posicion[k];
        }
        EXPECT_EQ(anchos, 2) << digito;
        // Digit 5 is 01010, so 1 + 4 = 5. Zero is the exception: 00011 gives 4 + 7 = 11.
        EXPECT_EQ(suma, digito == 0 ? 11 : digito) << digito;
        distintos.insert(std::vector<int>(patron, patron + ELEMENTOS_POR_GRUPO));
    }
    EXPECT_EQ(distintos.size(), static_cast<size_t>(NUM_DIGITOS));
}

// Each row of the table, 10 being the check digit that stands for 0.
class FilaDeElementos : public CodigoPrueba, public ::testing::WithParamInterface<int>
{
};

TEST_P(FilaDeElementos, EscribeYImprimeCadaFila)
{
    const char *texto[] = {"00011", "11000", "10100", "01100", "10010", "01010",
                           "00110", "10001", "01001", "00101", "00011"};
    int digito = GetParam();
    // Each row goes to its own group, from 3 to 13, so there are elements on both sides to
    // inspect. Digit 4 lands in group 7, elements 35 to 39.
    int grupo = digito % MAX_GRUPOS + 3;
    EXPECT_EQ(impreso([&] { convierte_y_escribe_barras(digito, grupo); }),
              std::string(texto[digito]) + " ");
    EXPECT_EQ(elementos(grupo * ELEMENTOS_POR_GRUPO, ELEMENTOS_POR_GRUPO), texto[digito]);
    EXPECT_EQ(final[grupo * ELEMENTOS_POR_GRUPO - 1], SIN_ESCRIBIR) << "wrote before its group";
    EXPECT_EQ(final[grupo * ELEMENTOS_POR_GRUPO + 5], SIN_ESCRIBIR) << "wrote after its group";
}

// Range leaves out its end, so the rows run from 0 to 10.
INSTANTIATE_TEST_SUITE_P(Elementos, FilaDeElementos, ::testing::Range(0, NUM_DIGITOS + 1),
                         [](const auto &fila) { return "digito_" + std::to_string(fila.param); });

TEST_F(Elementos, UnValorQueNoEsDigitoNoEscribeNiImprime)
{
    for (int valor : {-1, 11, 100, -10}) {
        EXPECT_EQ(impreso([&] { convierte_y_escribe_barras(valor, 2); }), "") << valor;
        EXPECT_EQ(elementos(0, MAX_ELEMENTOS), std::string(MAX_ELEMENTOS, '?')) << valor;
    }
}

// Group 4 starts at element 20. The wide elements of 1 (11000) must not survive under those of 9
// (00101), which would leave 11101.
TEST_F(Elementos, ReescribirUnGrupoLoReemplazaEntero)
{
    impreso([] { convierte_y_escribe_barras(1, 4); });
    impreso([] { convierte_y_escribe_barras(9, 4); });
    EXPECT_EQ(elementos(20, ELEMENTOS_POR_GRUPO), "00101");
}

TEST_F(Elementos, DelimitadorEnLosExtremosDeFinal)
{
    EXPECT_EQ(impreso([] { delimitador(0); }), "20000 ");
    EXPECT_EQ(impreso([] { delimitador(MAX_GRUPOS - 1); }), "20000 ");
    EXPECT_EQ(elementos(0, 5), "20000");
    EXPECT_EQ(elementos(95, 5), "20000");
    EXPECT_EQ(elementos(5, 90), std::string(90, '?'));
}

TEST_F(Elementos, UnCodigoDeKGruposOcupaSeisCaracteresPorGrupo)
{
    std::string texto = impreso([] {
        delimitador(0);
        // The remainder takes the groups through all eleven rows, 10 included.
        for (int grupo = 1; grupo < MAX_GRUPOS - 1; grupo++)
            convierte_y_escribe_barras(grupo % 11, grupo);
        delimitador(MAX_GRUPOS - 1);
    });
    EXPECT_EQ(texto.size(), 6u * MAX_GRUPOS);
    EXPECT_EQ(texto.back(), ' ');
    EXPECT_EQ(texto.find('\n'), std::string::npos);
}

TEST_F(Elementos, TerminarCopiaLosPrimerosFinalCodigoElementos)
{
    // The repeating 0, 1, 2 makes a copy shifted by one element show up.
    for (int k = 0; k < MAX_ELEMENTOS; k++)
        final[k] = k % 3;
    for (int largo : {40, MAX_ELEMENTOS}) {
        final_codigo = largo;
        termina_codigo();
        ASSERT_NE(fin, nullptr);
        ASSERT_NE(fin, final);
        for (int k = 0; k < largo; k++)
            EXPECT_EQ(fin[k], k % 3) << k;
        EXPECT_EQ(final[largo - 1], (largo - 1) % 3) << "final must keep its contents";
        // Each call leaves fin pointing to a heap block, which the test frees before asking for
        // the next.
        free(fin);
    }
}

TEST(DigitoDeControl, CompletaLaSumaAMultiploDeDiez)
{
    // A sum of 27 needs 3 to reach 30; one already at a multiple of ten gives 0, not 10.
    const int casos[][2] = {{0, 0}, {27, 3}, {20, 0}, {22, 8}, {7, 3}, {137, 3}, {1, 9}, {9, 1}};
    for (auto [suma, digito] : casos)
        EXPECT_EQ(cb_control_de_suma(suma), digito) << suma;
}
