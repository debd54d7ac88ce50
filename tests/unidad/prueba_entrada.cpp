/*
 * Checks lee_entero on lines fed through a pipe that replaces standard input: a value that fits an
 * int is read, a bad line is reported as LECTURA_MALA, and the end of input as LECTURA_FIN.
 */
#include "consola.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// Gives the process a standard input that holds texto and then ends.
static void entrada_de(const std::string &texto)
{
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    ASSERT_EQ(write(tubo[1], texto.data(), texto.size()), static_cast<ssize_t>(texto.size()));
    // With the last write end closed, the reader meets end of file after the text instead of
    // waiting.
    close(tubo[1]);
    ASSERT_GE(dup2(tubo[0], STDIN_FILENO), 0);
    close(tubo[0]);
}

TEST(LeeEntero, SoloLosValoresDeUnIntSonBuenos)
{
    // 4294967297 is 2^32 + 1, which would pass for 1 if cut to 32 bits.
    const struct {
        const char *linea;
        int lectura;
        int valor;
    } casos[] = {
        {"1", LECTURA_BIEN, 1},
        {"+0002", LECTURA_BIEN, 2},
        {"2147483647", LECTURA_BIEN, INT_MAX},
        {"-2147483648", LECTURA_BIEN, INT_MIN},
        {"2147483648", LECTURA_MALA, 0},
        {"-2147483649", LECTURA_MALA, 0},
        {"-21474836480", LECTURA_MALA, 0},
        {"21474836480", LECTURA_MALA, 0},
        {"4294967297", LECTURA_MALA, 0},
        {"-99999999999999999999999999", LECTURA_MALA, 0},
        {"abc", LECTURA_MALA, 0},
    };
    std::string texto;
    for (const auto &caso : casos)
        texto += std::string(caso.linea) + "\n";
    entrada_de(texto);

    for (const auto &caso : casos) {
        int valor = 0;
        // Also called before the first read, where it must not swallow the first line.
        descarta_pendiente();
        EXPECT_EQ(lee_entero(&valor), caso.lectura) << caso.linea;
        if (caso.lectura == LECTURA_BIEN) {
            EXPECT_EQ(valor, caso.valor) << caso.linea;
        }
    }
    descarta_pendiente();
    int valor;
    EXPECT_EQ(lee_entero(&valor), LECTURA_FIN);
}
