// The program's words: every errno value in Spanish, never in the C library's English, and
// the escapes that keep a name from forging a line.
#include "mensajes.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(Mensajes, CadaErrorEnSusPalabras)
{
    // Linux leaves gaps in this range, such as 41 on x86, and those numbers need a non-empty text
    // too, different from strerror's.
    for (int numero = 1; numero <= EHWPOISON; numero++) {
        // The std::string makes EXPECT_NE compare characters; two char pointers would be compared
        // by address.
        std::string texto = razon(numero);
        EXPECT_NE(texto, strerror(numero)) << numero;
        EXPECT_FALSE(texto.empty()) << numero;
    }
    EXPECT_STREQ(razon(4242), "error del sistema numero 4242");
}

struct caso_escape {
    const char *valor;
    const char *escapado;
};

class Escapes : public testing::TestWithParam<caso_escape>
{
};

TEST_P(Escapes, UnCampoQueNoSeParte)
{
    std::string texto = escapado(GetParam().valor);
    EXPECT_EQ(texto, GetParam().escapado);
    EXPECT_EQ(texto.find_first_of("\t\n\r\x1b"), std::string::npos);
    EXPECT_EQ(visible(GetParam().valor), "'" + texto + "'");
}

// A tab is byte 9, octal 011, so a backslash already in the name is doubled to keep the typed text
// \011 distinct from an escaped tab. C2 85 is valid UTF-8 for a control character and FF is never
// valid, so both go out byte by byte, while C3 B1, a printable ñ, stays whole.
INSTANTIATE_TEST_SUITE_P(Nombres, Escapes,
                         testing::Values(caso_escape{"a\tb\nc.png", "a\\011b\\012c.png"},
                                         caso_escape{"\\011", "\\\\011"},
                                         caso_escape{"\x1b[0m\r", "\\033[0m\\015"},
                                         caso_escape{"\xc2\x85\xff", "\\302\\205\\377"},
                                         caso_escape{"\xc3\xb1", "\xc3\xb1"}));
