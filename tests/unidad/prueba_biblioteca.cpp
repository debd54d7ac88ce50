// The library's C API as a program that embeds it calls it: a table of cases for each
// function, the errors of bad arguments and of values out of range, the formats by suffix,
// failing writers, and every kind of call from many threads at once.
#include "codigo_barras/codigo_barras.h"
#include "directorio_temporal.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Zeroes the whole struct and then sets tamano, which the library checks before it uses a
// cb_codigo: ArgumentosMalos shows that one with tamano 0 is refused with CB_ERROR_ARGUMENTO by
// cb_codifica and cb_decodifica. Code here that hands a cb_codigo to either of them must start
// from this helper.
cb_codigo codigo_vacio()
{
    cb_codigo codigo;
    memset(&codigo, 0, sizeof codigo);
    codigo.tamano = sizeof codigo;
    return codigo;
}

// Encodes digits that must be valid. The check is an EXPECT because a function that returns a
// value cannot use an ASSERT; on an error the test is marked failed, the digits are printed, and
// the caller still gets a code back and goes on.
cb_codigo codigo_de(const char *cifras)
{
    cb_codigo codigo = codigo_vacio();
    EXPECT_EQ(cb_codifica(cifras, &codigo), CB_BIEN) << cifras;
    return codigo;
}

// Lets the library fill every option first, so that a test sets just the fields it is about and
// keeps valid values in the rest.
cb_opciones_imagen opciones_defecto()
{
    cb_opciones_imagen opciones;
    cb_opciones_imagen_defecto(&opciones);
    return opciones;
}

// The defaults with the label switched on. Copies need this: the row "copias sin etiqueta" shows
// two copies without a label being refused, and cb_tamano_etiqueta_mm refuses options that have no
// label.
cb_opciones_imagen etiqueta()
{
    cb_opciones_imagen opciones = opciones_defecto();
    opciones.etiqueta = 1;
    return opciones;
}

// Gives the bar text with one space between groups of five. CB_TAM_TEXTO_BARRAS is taken as room
// enough for the longest code, the terminating null included: 17 digits give 20 groups, so 100
// characters and 19 spaces.
std::string texto_de(const cb_codigo &codigo)
{
    char texto[CB_TAM_TEXTO_BARRAS];
    EXPECT_EQ(cb_texto_barras(codigo.elementos, codigo.cuantos, texto, sizeof texto), CB_BIEN);
    return texto;
}

// Brings spaced and unspaced bar texts to the same form, so that a text read without spaces can be
// compared with what cb_texto_barras writes.
std::string sin_espacios(const std::string &texto)
{
    std::string sin;
    for (char c : texto)
        if (c != ' ')
            sin += c;
    return sin;
}

// Reads in binary, so that the bytes compare exactly with those in memory. A file that cannot be
// opened gives an empty string, the same as an empty file, and the comparison that follows then
// fails.
std::string contenido(const std::string &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// ---- The code ------------------------------------------------------------------------

struct caso_codifica {
    const char *cifras;
    cb_error error;
    const char *barras; // the code's text when it succeeds
    // Compared just in rows that succeed; the 0 in the rows with an error is filler.
    int control;
};

// The check digit comes from weights 1, 3, 1, 3... For 12345 the sum is 1 + 6 + 3 + 12 + 5 = 27,
// and 3 brings it to 30; for 55 it is 5 + 15 = 20, already a multiple of ten, so 0. Leading zeros
// are kept as digits: 007 has two groups more than 7. Seventeen digits are the most accepted, and
// the eighteen of the last row are refused.
const caso_codifica casos_codifica[] = {
    {"12345", CB_BIEN, "20000 11000 10100 01100 10010 01010 01100 20000", 3},
    {"55", CB_BIEN, "20000 01010 01010 00011 20000", 0},
    {"0", CB_BIEN, "20000 00011 00011 20000", 0},
    {"7", CB_BIEN, "20000 10001 01100 20000", 3},
    {"007", CB_BIEN, "20000 00011 00011 10001 01100 20000", 3},
    {"12345678901234567", CB_BIEN,
     "20000 11000 10100 01100 10010 01010 00110 10001 01001 00101 00011 11000 10100 01100 10010 "
     "01010 00110 10001 01100 20000",
     3},
    {"", CB_ERROR_SIN_CIFRAS, nullptr, 0},
    {"12a45", CB_ERROR_NO_SON_CIFRAS, nullptr, 0},
    {" 1", CB_ERROR_NO_SON_CIFRAS, nullptr, 0},
    {"-1", CB_ERROR_NO_SON_CIFRAS, nullptr, 0},
    {"123456789012345678", CB_ERROR_DEMASIADAS_CIFRAS, nullptr, 0},
};

class Codifica : public testing::TestWithParam<caso_codifica>
{
};

// Runs cb_codifica and cb_digito_de_control on the same digits and demands the same error from
// both, so the two functions cannot drift apart in what they accept. The text, the digits and the
// check digit are looked at only after a success.
TEST_P(Codifica, DaElCodigoYSuDigitoDeControlOElError)
{
    const caso_codifica &caso = GetParam();
    cb_codigo codigo = codigo_vacio();
    ASSERT_EQ(cb_codifica(caso.cifras, &codigo), caso.error);
    // Starts at a value that is no digit, so that a call reporting success without storing its
    // result shows up below.
    int control = -1;
    EXPECT_EQ(cb_digito_de_control(caso.cifras, &control), caso.error);
    if (caso.error != CB_BIEN)
        return;
    EXPECT_EQ(texto_de(codigo), caso.barras);
    EXPECT_EQ(codigo.control, caso.control);
    EXPECT_EQ(control, caso.control);
    // The cifras of a code end with the check digit: encoding 12345 stores 123453. Later tests
    // that compare a reading with codigo.cifras rely on this.
    EXPECT_EQ(codigo.cifras, std::string(caso.cifras) + static_cast<char>('0' + caso.control));
    EXPECT_EQ(codigo.grupo_erroneo, -1);
}

INSTANTIATE_TEST_SUITE_P(Biblioteca, Codifica, testing::ValuesIn(casos_codifica));

// A bar text read strictly (every group a digit's, the check digit right) and leniently,
// as version 1 read it: each mode's error, digits and wrong group.
struct caso_decodifica {
    const char *barras;
    cb_error estricto;
    cb_error laxo;
    const char *cifras; // when the mode succeeds, lenient first
    int control;        // lenient; the check digit's group, or -1 when it is no digit
    int grupo_erroneo;  // strict
};

// Wrong groups are counted from 0 with the start delimiter as group 0. In 20000 11000 00000 11000
// 20000 the group 00000 is number 2; in the text of 12345 the check digit is number 6. In the row
// with cifras "77" the digit 7 needs the check digit 3, so strict reading refuses the second 7,
// while lenient reading reports it as control.
const caso_decodifica casos_decodifica[] = {
    {"2000011000101000110010010010100110020000", CB_BIEN, CB_BIEN, "123453", 3, -1},
    // As cb_texto_barras writes it.
    {"20000 11000 10100 01100 10010 01010 01100 20000", CB_BIEN, CB_BIEN, "123453", 3, -1},
    {"20000 00011 20000", CB_BIEN, CB_BIEN, "0", 0, -1},
    // The delimiters alone: no check digit.
    {"2000020000", CB_ERROR_BARRAS, CB_BIEN, "", -1, -1},
    // A group that is no digit: strict names it, lenient gives no digit for it.
    {"2000011000000001100020000", CB_ERROR_GRUPO, CB_BIEN, "11", 1, 2},
    {"20000 11000 11100 20000", CB_ERROR_GRUPO, CB_BIEN, "1", -1, 2},
    // A check digit that does not hold.
    {"2000011000101000110010010010100101020000", CB_ERROR_CONTROL, CB_BIEN, "123455", 5, 6},
    {"20000 10001 10001 20000", CB_ERROR_CONTROL, CB_BIEN, "77", 7, 2},
    {"200001100000000110002000", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1},
    {"200002000020000", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1}, // a third 2
    {"1000011000", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1},      // no start
    {"2000011000", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1},      // no end
    {"20000", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1},           // one group only
    {"2000030000", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1},      // not 0, 1 or 2
    {"", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1},
    // Spaces only as cb_texto_barras puts them: one between whole groups.
    {"20000  00011 20000", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1},
    {"20000 00011 20000 ", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1},
    {" 20000 00011 20000", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1},
    {"20000 0001120000", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1},
    {"2000000011 20000", CB_ERROR_BARRAS, CB_ERROR_BARRAS, nullptr, 0, -1},
};

class Decodifica : public testing::TestWithParam<caso_decodifica>
{
};

// Reads each text in both modes. In the table, whatever strict reading accepts lenient reading
// accepts too, so the test can leave after a lenient failure, with both errors already compared.
TEST_P(Decodifica, EstrictoYLaxo)
{
    const caso_decodifica &caso = GetParam();
    cb_codigo laxo = codigo_vacio();
    ASSERT_EQ(cb_decodifica(caso.barras, CB_DECODIFICA_LAXO, &laxo), caso.laxo);
    cb_codigo estricto = codigo_vacio();
    ASSERT_EQ(cb_decodifica(caso.barras, CB_DECODIFICA_ESTRICTO, &estricto), caso.estricto);
    // The wrong group is compared only for the two errors that point at one. For CB_ERROR_BARRAS
    // the text as a whole has no valid shape, and the table's -1 is not checked.
    if (caso.estricto == CB_ERROR_GRUPO || caso.estricto == CB_ERROR_CONTROL) {
        EXPECT_EQ(estricto.grupo_erroneo, caso.grupo_erroneo);
    }
    if (caso.laxo != CB_BIEN)
        return;
    EXPECT_STREQ(laxo.cifras, caso.cifras);
    EXPECT_EQ(laxo.control, caso.control);
    EXPECT_EQ(laxo.grupo_erroneo, -1);
    // cb_texto_barras writes spaces even when the text that was read had none, so the expected
    // length adds one for each gap between groups. The first row has 40 characters and 40 / 5 - 1
    // = 7 gaps, so 47; a text that already has its spaces keeps its length.
    EXPECT_EQ(texto_de(laxo).size(),
              strlen(caso.barras) +
                  (strchr(caso.barras, ' ') == nullptr ? laxo.cuantos / 5 - 1 : 0));
    // A group that is no digit must survive lenient reading as elements even though it adds
    // nothing to cifras, so the whole bar text is compared and not just the digits.
    EXPECT_EQ(sin_espacios(texto_de(laxo)), sin_espacios(caso.barras));
    if (caso.estricto != CB_BIEN)
        return;
    EXPECT_STREQ(estricto.cifras, caso.cifras);
    EXPECT_EQ(estricto.control, caso.control);
}

INSTANTIATE_TEST_SUITE_P(Biblioteca, Decodifica, testing::ValuesIn(casos_decodifica));

// Builds the longest code the limits allow, two delimiters and CB_MAX_GRUPOS - 2 groups between
// them, and then one group more. The reading is lenient because the groups are all the digit 1:
// seventeen ones weigh 9 + 24 = 33 and need the check digit 7, so strict reading would refuse the
// text for its check digit and not for its length.
TEST(Decodifica, UnCodigoDeCienElementosYNoMas)
{
    std::string barras = "20000";
    for (int k = 0; k < CB_MAX_GRUPOS - 2; k++)
        barras += "11000";
    cb_codigo codigo = codigo_vacio();
    EXPECT_EQ(cb_decodifica((barras + "20000").c_str(), CB_DECODIFICA_LAXO, &codigo), CB_BIEN);
    EXPECT_EQ(codigo.cuantos, CB_MAX_ELEMENTOS);
    EXPECT_EQ(cb_decodifica((barras + "1100020000").c_str(), CB_DECODIFICA_LAXO, &codigo),
              CB_ERROR_BARRAS);
}

// Every code of one to four digits, and of every length with each digit at each place,
// comes back whole from its text, spaced or not, under the strict reading; and any one
// element changed in it is refused.
TEST(Decodifica, IdaYVueltaDeCadaCodigo)
{
    std::vector<std::string> valores;
    // Gives 10 + 100 + 1000 + 10000 = 11110 values. The width in the format keeps leading zeros,
    // so 7 appears as 7, 07, 007 and 0007, which are four different codes.
    for (int cifras = 1; cifras <= 4; cifras++) {
        int hasta = 1;
        for (int k = 0; k < cifras; k++)
            hasta *= 10;
        for (int n = 0; n < hasta; n++) {
            char texto[16];
            snprintf(texto, sizeof texto, "%0*d", cifras, n);
            valores.push_back(texto);
        }
    }
    // For longer codes trying every number is out of reach, so a row of fives gets each digit at
    // each place in turn. Lengths 5 to 17 have 143 places together, which makes 1430 more values.
    for (int largo = 5; largo <= CB_MAX_CIFRAS; largo++)
        for (int lugar = 0; lugar < largo; lugar++)
            for (char d = '0'; d <= '9'; d++) {
                std::string valor(static_cast<size_t>(largo), '5');
                valor[static_cast<size_t>(lugar)] = d;
                valores.push_back(valor);
            }
    // Failures are counted and compared once at the end, so a broken pattern gives one failed
    // check and not thousands of messages.
    int fallos = 0, cambios_aceptados = 0;
    for (const std::string &valor : valores) {
        cb_codigo codigo = codigo_de(valor.c_str());
        std::string texto = texto_de(codigo);
        for (const std::string &barras : {texto, sin_espacios(texto)}) {
            cb_codigo leido = codigo_vacio();
            // cuantos is compared before the elements, so that memcmp runs over a length that both
            // codes share.
            bool bien = cb_decodifica(barras.c_str(), CB_DECODIFICA_ESTRICTO, &leido) == CB_BIEN &&
                        leido.cuantos == codigo.cuantos &&
                        memcmp(leido.elementos, codigo.elementos,
                               sizeof(int) * static_cast<size_t>(codigo.cuantos)) == 0 &&
                        strcmp(leido.cifras, codigo.cifras) == 0 && leido.control == codigo.control;
            fallos += !bien;
        }
        // One element of a data or check group swapped for another value.
        std::string barras = sin_espacios(texto);
        // Skips the five elements of each delimiter, so the change falls in a data or check group.
        // For 12345 the text has 40 elements and k = 5 + 35 % 30 = 10, the first element of the
        // second digit. The place depends on the length alone.
        size_t k = 5 + (valor.size() * 7) % (barras.size() - 10);
        // Each digit's pattern has exactly two ones among its five elements. Turning a 0 into a 1
        // or a 1 into a 0 leaves three or one, which is no digit's pattern, so strict reading has
        // to refuse the text whatever the check digit says.
        barras[k] = barras[k] == '0' ? '1' : '0';
        cb_codigo leido = codigo_vacio();
        cambios_aceptados +=
            cb_decodifica(barras.c_str(), CB_DECODIFICA_ESTRICTO, &leido) == CB_BIEN;
    }
    EXPECT_EQ(fallos, 0);
    EXPECT_EQ(cambios_aceptados, 0);
    // Guards the two zeros above: if a change to the loops left the list short or empty, the
    // counts would still be 0 and the test would pass without testing much.
    EXPECT_GT(valores.size(), 11000u);
}

// The pieces, as the window and the pictures draw them.
TEST(Disposicion, SeparadorAntesDeCadaGrupoYAnchosUnoDosYCuatro)
{
    cb_codigo codigo = codigo_de("1");
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t cuantas = 0;
    ASSERT_EQ(cb_disposicion(codigo.elementos, codigo.cuantos, piezas, CB_MAX_PIEZAS, &cuantas),
              CB_BIEN);
    ASSERT_EQ(cuantas, 24u);
    // The start delimiter: separator, then 2 0 0 0 0 as bar, space, bar, space, bar.
    const cb_pieza esperadas[] = {
        {CB_PIEZA_SEPARADOR, -1, -1, 0, 1}, {CB_PIEZA_BARRA, 2, 0, 1, 4},
        {CB_PIEZA_ESPACIO, 0, 1, 5, 1},     {CB_PIEZA_BARRA, 0, 2, 6, 1},
        {CB_PIEZA_ESPACIO, 0, 3, 7, 1},     {CB_PIEZA_BARRA, 0, 4, 8, 1},
        {CB_PIEZA_SEPARADOR, -1, -1, 9, 1}, {CB_PIEZA_BARRA, 1, 5, 10, 2},
    };
    for (size_t k = 0; k < sizeof esperadas / sizeof esperadas[0]; k++) {
        EXPECT_EQ(piezas[k].tipo, esperadas[k].tipo) << k;
        EXPECT_EQ(piezas[k].valor, esperadas[k].valor) << k;
        EXPECT_EQ(piezas[k].elemento, esperadas[k].elemento) << k;
        EXPECT_EQ(piezas[k].inicio, esperadas[k].inicio) << k;
        EXPECT_EQ(piezas[k].ancho, esperadas[k].ancho) << k;
    }
    // Every group of a digit takes 8 narrow widths with its separator, a delimiter's 9.
    EXPECT_EQ(piezas[cuantas - 1].inicio + piezas[cuantas - 1].ancho, 9 + 8 + 8 + 9);
    // An unfinished group ends with the elements it has.
    ASSERT_EQ(cb_disposicion(codigo.elementos, 7, piezas, CB_MAX_PIEZAS, &cuantas), CB_BIEN);
    EXPECT_EQ(cuantas, 9u);
    // Too little room says how much is needed.
    EXPECT_EQ(cb_disposicion(codigo.elementos, codigo.cuantos, piezas, 3, &cuantas),
              CB_ERROR_ESPACIO);
    // The count is stored even when the call fails, so a caller can ask with a small array,
    // allocate and call again.
    EXPECT_EQ(cuantas, 24u);
}

// Pins the small functions that the rest is built from, with their answers outside the range: a
// null pattern, -1 for a group that is no digit, weight 0 for position 0 and width 0 for an
// unknown value.
TEST(Piezas, PatronesPesosAnchosYControl)
{
    EXPECT_EQ(cb_patron_cifra(-1), nullptr);
    EXPECT_EQ(cb_patron_cifra(11), nullptr);
    // Index 10 is accepted and has the pattern of 0; 11 is the first index refused.
    EXPECT_EQ(memcmp(cb_patron_cifra(10), cb_patron_cifra(0), 5 * sizeof(int)), 0);
    for (int d = 0; d < 10; d++)
        EXPECT_EQ(cb_cifra_de_grupo(cb_patron_cifra(d)), d);
    EXPECT_EQ(cb_cifra_de_grupo(cb_patron_delimitador()), -1);
    const int nada[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(cb_cifra_de_grupo(nada), -1);
    // Positions count from 1: odd ones weigh 1 and even ones 3. Position 17 is that of the last
    // digit in the longest code.
    const int pesos[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 1}, {4, 3}, {17, 1}};
    for (auto [posicion, peso] : pesos)
        EXPECT_EQ(cb_peso_de_posicion(posicion), peso) << posicion;
    // The check digit is what the sum lacks to reach the next multiple of ten: 27 lacks 3, 137
    // lacks 3 and 1 lacks 9. A sum already at a multiple, such as 20 or 0, gives 0 and not 10.
    const int controles[][2] = {{0, 0}, {27, 3}, {20, 0}, {22, 8}, {137, 3}, {1, 9}};
    for (auto [suma, control] : controles)
        EXPECT_EQ(cb_control_de_suma(suma), control) << suma;
    const int anchos[][2] = {{CB_ESTRECHO, 1}, {CB_ANCHO, 2}, {CB_DELIMITADOR, 4}, {-1, 0}, {3, 0}};
    for (auto [valor, ancho] : anchos)
        EXPECT_EQ(cb_ancho_de_valor(valor), ancho) << valor;
}

TEST(Errores, CadaCodigoTieneMensajeYNombreYHayVersion)
{
    // Goes through the error values by number, so an error added before CB_NUM_ERRORES is covered
    // without touching this test, and fails here until it has a message and a name that starts
    // with CB_.
    for (int e = 0; e < CB_NUM_ERRORES; e++) {
        cb_error error = static_cast<cb_error>(e);
        ASSERT_NE(cb_mensaje(error), nullptr);
        EXPECT_GT(strlen(cb_mensaje(error)), 0u) << e;
        EXPECT_EQ(std::string(cb_nombre_error(error)).rfind("CB_", 0), 0u) << e;
    }
    // CB_NUM_ERRORES is a count and not an error, so it must be treated as unknown just like 31, a
    // value past the end.
    const struct {
        cb_error error;
        const char *nombre;
    } nombres[] = {{CB_BIEN, "CB_BIEN"},
                   {CB_ERROR_ARGUMENTO, "CB_ERROR_ARGUMENTO"},
                   {CB_ERROR_SIN_CODIGO, "CB_ERROR_SIN_CODIGO"},
                   {CB_ERROR_CONTROL, "CB_ERROR_CONTROL"},
                   {CB_NUM_ERRORES, "CB_ERROR_DESCONOCIDO"},
                   {static_cast<cb_error>(31), "CB_ERROR_DESCONOCIDO"}};
    for (const auto &n : nombres)
        EXPECT_STREQ(cb_nombre_error(n.error), n.nombre);
    EXPECT_STREQ(cb_mensaje(CB_NUM_ERRORES), "error desconocido");
    EXPECT_STREQ(cb_mensaje(static_cast<cb_error>(31)), "error desconocido");
    char esperada[32];
    snprintf(esperada, sizeof esperada, "%d.%d.%d", CB_VERSION_MAYOR, CB_VERSION_MENOR,
             CB_VERSION_PARCHE);
    EXPECT_STREQ(cb_version(), esperada);
    EXPECT_EQ(cb_version_numero(), CB_VERSION_NUMERO);
    // A literal on purpose unlike the line before, which compares the function with the macro:
    // changing the version number makes this fail until the value here is changed as well.
    EXPECT_EQ(CB_VERSION_NUMERO, 20000);
}

// Null pointers, bad sizes, buffers too small: an error code, never a crash.
TEST(Errores, ArgumentosMalos)
{
    cb_codigo codigo = codigo_de("12345");
    cb_codigo sin_tamano = codigo_vacio();
    sin_tamano.tamano = 0;
    char texto[CB_TAM_TEXTO_BARRAS];
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t cuantas;
    int control, hay;
    double ancho, alto, puntos;
    cb_opciones_imagen opciones = opciones_defecto();
    // Has a label but no sheet measures set, which is the case the row "celda sin hoja" needs.
    cb_opciones_imagen sin_hoja = etiqueta();
    unsigned char *datos = nullptr;
    size_t largo = 0;
    cb_lectura *leido = nullptr;
    cb_hoja *hoja = nullptr;
    cb_opciones_lectura lectura_mala;
    cb_opciones_lectura_defecto(&lectura_mala);
    // The rest of the struct keeps its defaults, so the mode alone can be the reason for the
    // refusal.
    lectura_mala.modo = 7;
    cb_hallado hallado;
    hallado.tamano = sizeof hallado;
    // The third value is the bad one: elements are 0, 1 or 2. The text, and the picture as well,
    // must refuse the 3.
    const int malos[] = {0, 1, 3};
    // Two rows of two pixels, black and white. Read with a step of 2 it is a valid picture without
    // a code; with a step of 1 the rows would overlap and the call is refused. Given to
    // cb_lee_memoria as a file's bytes, it is no picture at all.
    const unsigned char gris[4] = {0, 255, 0, 255};
    // The sizes of 47 are one short. The code of 12345 has 8 groups: its text is 40 characters, 7
    // spaces and the null, 48 in all, and its layout is 40 elements and 8 separators, also 48
    // pieces.
    const struct {
        const char *que;
        cb_error obtenido;
        cb_error esperado;
    } casos[] = {
        {"codifica sin cifras", cb_codifica(nullptr, &codigo), CB_ERROR_ARGUMENTO},
        {"codifica sin codigo", cb_codifica("1", nullptr), CB_ERROR_ARGUMENTO},
        {"codifica sin tamano", cb_codifica("1", &sin_tamano), CB_ERROR_ARGUMENTO},
        {"decodifica sin barras", cb_decodifica(nullptr, CB_DECODIFICA_LAXO, &codigo),
         CB_ERROR_ARGUMENTO},
        {"decodifica en modo 2", cb_decodifica("2000020000", 2, &codigo), CB_ERROR_ARGUMENTO},
        {"decodifica sin tamano", cb_decodifica("2000020000", CB_DECODIFICA_LAXO, &sin_tamano),
         CB_ERROR_ARGUMENTO},
        {"control sin destino", cb_digito_de_control("1", nullptr), CB_ERROR_ARGUMENTO},
        {"control de nada", cb_digito_de_control(nullptr, &control), CB_ERROR_ARGUMENTO},
        {"texto con poco sitio", cb_texto_barras(codigo.elementos, codigo.cuantos, texto, 47),
         CB_ERROR_ESPACIO},
        {"texto de un valor 3", cb_texto_barras(malos, 3, texto, sizeof texto), CB_ERROR_ARGUMENTO},
        {"disposicion con poco sitio",
         cb_disposicion(codigo.elementos, codigo.cuantos, piezas, 47, &cuantas), CB_ERROR_ESPACIO},
        {"disposicion vacia", cb_disposicion(codigo.elementos, 0, piezas, 8, &cuantas),
         CB_ERROR_ARGUMENTO},
        {"disposicion de 101", cb_disposicion(codigo.elementos, 101, piezas, 200, &cuantas),
         CB_ERROR_ARGUMENTO},
        {"imagen de un valor 3", cb_imagen_a_memoria(malos, 3, &opciones, &datos, &largo),
         CB_ERROR_ARGUMENTO},
        {"imagen sin opciones",
         cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, nullptr, &datos, &largo),
         CB_ERROR_ARGUMENTO},
        {"imagen sin destino",
         cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &opciones, nullptr, &largo),
         CB_ERROR_ARGUMENTO},
        {"imagen sin escritor",
         cb_imagen_a_escritor(codigo.elementos, codigo.cuantos, &opciones, nullptr, nullptr),
         CB_ERROR_ARGUMENTO},
        {"imagen sin ruta",
         cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &opciones, nullptr),
         CB_ERROR_ARGUMENTO},
        {"imagen a descriptor -1",
         cb_imagen_a_descriptor(codigo.elementos, codigo.cuantos, &opciones, -1),
         CB_ERROR_ARGUMENTO},
        {"medida sin etiqueta",
         cb_tamano_etiqueta_mm(codigo.elementos, codigo.cuantos, &opciones, &ancho, &alto),
         CB_ERROR_ARGUMENTO},
        {"celda sin hoja", cb_tamano_celda(&sin_hoja, &ancho, &alto), CB_ERROR_ARGUMENTO},
        {"letra sin destino", cb_hay_letra_de_etiqueta(nullptr), CB_ERROR_ARGUMENTO},
        {"puntos sin destino", cb_puntos_enteros(1, 300, nullptr), CB_ERROR_ARGUMENTO},
        {"hoja sin hoja", cb_hoja_anade(nullptr, codigo.elementos, codigo.cuantos),
         CB_ERROR_ARGUMENTO},
        {"cierra sin hoja", cb_hoja_cierra(nullptr), CB_ERROR_ARGUMENTO},
        {"hoja sin escritor", cb_hoja_abre(&opciones, nullptr, nullptr, &hoja), CB_ERROR_ARGUMENTO},
        {"lee gris sin pixeles", cb_lee_gris(nullptr, 2, 2, 2, nullptr, &leido),
         CB_ERROR_ARGUMENTO},
        {"lee gris con paso corto", cb_lee_gris(gris, 2, 2, 1, nullptr, &leido),
         CB_ERROR_ARGUMENTO},
        {"lee gris sin lectura", cb_lee_gris(gris, 2, 2, 2, nullptr, nullptr), CB_ERROR_ARGUMENTO},
        {"lee gris sin codigo", cb_lee_gris(gris, 2, 2, 2, nullptr, &leido), CB_ERROR_SIN_CODIGO},
        {"lee en modo 7", cb_lee_gris(gris, 2, 2, 2, &lectura_mala, &leido), CB_ERROR_ARGUMENTO},
        {"lee memoria de nada", cb_lee_memoria(gris, sizeof gris, nullptr, &leido),
         CB_ERROR_NO_ES_IMAGEN},
        {"lee memoria nula", cb_lee_memoria(nullptr, 4, nullptr, &leido), CB_ERROR_ARGUMENTO},
        {"lee descriptor malo", cb_lee_descriptor(-1, nullptr, &leido), CB_ERROR_ARGUMENTO},
        {"lee fichero sin ruta", cb_lee_fichero(nullptr, nullptr, &leido), CB_ERROR_ARGUMENTO},
        {"codigo de ninguna lectura", cb_lectura_codigo(nullptr, 0, &hallado), CB_ERROR_ARGUMENTO},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(caso.obtenido, caso.esperado) << caso.que;
    // None of the refused calls may have left something behind in an output that the caller would
    // then try to use or release.
    EXPECT_EQ(datos, nullptr);
    EXPECT_EQ(leido, nullptr);
    EXPECT_EQ(hoja, nullptr);
    // A null reading counts as empty, and releasing it does nothing, so callers can release
    // without asking first whether the reading succeeded.
    EXPECT_EQ(cb_lectura_cuantos(nullptr), 0u);
    cb_lectura_libera(nullptr);
    EXPECT_EQ(cb_hay_letra_de_etiqueta(&hay), CB_BIEN);
    EXPECT_EQ(cb_puntos_enteros(0.33, 300, &puntos), CB_BIEN);
    // 0.33 mm at 300 dots per inch is 0.33 * 300 / 25.4 = 3.9 dots, which become 4 whole ones.
    EXPECT_EQ(puntos, 4);
    // A file that cannot be opened names its cause in errno.
    EXPECT_EQ(cb_lee_fichero("/nonexistent/foto.png", nullptr, &leido), CB_ERROR_SISTEMA);
    // errno must be looked at straight after the call that failed, before another library or
    // system call can replace it.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(
        cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &opciones, "/nonexistent/dir/x.png"),
        CB_ERROR_SISTEMA);
    EXPECT_EQ(errno, ENOENT);
}

// ---- Ranges and overflows --------------------------------------------------------------

// Each option out of its range, or a product of options past what can be computed, is
// refused with the same error under every build, before anything is drawn.
struct caso_rango {
    const char *que;
    // Changes the options of a valid label. A plain function pointer is enough because the lambdas
    // in the table capture nothing.
    void (*cambia)(cb_opciones_imagen *);
    cb_error error;
};

// The large values are chosen for what their products do. 2147484 * 1000 is 2147484000, just above
// an INT_MAX of 2147483647, and 65536 * 65536 is 2 to the 32nd, which a 32-bit product would turn
// into 0. Other rows stand one step outside a limit, such as CB_MIN_PPP - 1 or CB_MAX_COPIAS + 1,
// and so show where the limit lies.
const caso_rango casos_rango[] = {
    {"tamano 0", [](cb_opciones_imagen *o) { o->tamano = 0; }, CB_ERROR_ARGUMENTO},
    {"tamano mayor", [](cb_opciones_imagen *o) { o->tamano = sizeof *o + 8; }, CB_ERROR_ARGUMENTO},
    {"formato 4", [](cb_opciones_imagen *o) { o->formato = 4; }, CB_ERROR_ARGUMENTO},
    {"formato -1", [](cb_opciones_imagen *o) { o->formato = -1; }, CB_ERROR_ARGUMENTO},
    {"ppp 2147484, ppp * 1000 desborda", [](cb_opciones_imagen *o) { o->ppp = 2147484; },
     CB_ERROR_ARGUMENTO},
    {"ppp INT_MAX", [](cb_opciones_imagen *o) { o->ppp = INT_MAX; }, CB_ERROR_ARGUMENTO},
    {"ppp 49", [](cb_opciones_imagen *o) { o->ppp = CB_MIN_PPP - 1; }, CB_ERROR_ARGUMENTO},
    {"ppp 4801", [](cb_opciones_imagen *o) { o->ppp = CB_MAX_PPP + 1; }, CB_ERROR_ARGUMENTO},
    {"ppp 0", [](cb_opciones_imagen *o) { o->ppp = 0; }, CB_ERROR_ARGUMENTO},
    {"alto 1e18", [](cb_opciones_imagen *o) { o->alto_mm = 1e18; }, CB_ERROR_ARGUMENTO},
    {"alto negativo", [](cb_opciones_imagen *o) { o->alto_mm = -15; }, CB_ERROR_ARGUMENTO},
    {"alto NaN", [](cb_opciones_imagen *o) { o->alto_mm = NAN; }, CB_ERROR_ARGUMENTO},
    {"modulo infinito", [](cb_opciones_imagen *o) { o->modulo_mm = INFINITY; }, CB_ERROR_ARGUMENTO},
    {"modulo 0", [](cb_opciones_imagen *o) { o->modulo_mm = 0; }, CB_ERROR_ARGUMENTO},
    {"modulo 10.01", [](cb_opciones_imagen *o) { o->modulo_mm = 10.01; }, CB_ERROR_ARGUMENTO},
    {"reduccion igual al modulo",
     [](cb_opciones_imagen *o) {
         o->formato = CB_FORMATO_SVG;
         o->reduccion_mm = o->modulo_mm;
     },
     CB_ERROR_ARGUMENTO},
    {"reduccion mayor que el modulo", [](cb_opciones_imagen *o) { o->reduccion_mm = 1; },
     CB_ERROR_ARGUMENTO},
    {"reduccion de todos los puntos del modulo",
     [](cb_opciones_imagen *o) { o->reduccion_mm = 0.3; }, CB_ERROR_ARGUMENTO},
    {"reduccion negativa", [](cb_opciones_imagen *o) { o->reduccion_mm = -0.1; },
     CB_ERROR_ARGUMENTO},
    {"copias 0", [](cb_opciones_imagen *o) { o->copias = 0; }, CB_ERROR_ARGUMENTO},
    {"copias 10001", [](cb_opciones_imagen *o) { o->copias = CB_MAX_COPIAS + 1; },
     CB_ERROR_ARGUMENTO},
    {"columnas por filas desborda",
     [](cb_opciones_imagen *o) {
         // PDF is the format that takes a sheet through these calls, so the format gives no reason
         // for a refusal and the numbers of cells are what is being tested.
         o->formato = CB_FORMATO_PDF;
         o->columnas = INT_MAX;
         o->filas = INT_MAX;
         o->hoja_ancho_mm = o->hoja_alto_mm = 210;
         o->desde = INT_MAX - 1;
     },
     CB_ERROR_ARGUMENTO},
    {"65536 columnas por 65536 filas",
     [](cb_opciones_imagen *o) {
         o->formato = CB_FORMATO_PDF;
         o->columnas = o->filas = 65536;
         o->hoja_ancho_mm = o->hoja_alto_mm = 210;
     },
     CB_ERROR_ARGUMENTO},
    {"desde pasada la ultima celda",
     [](cb_opciones_imagen *o) {
         o->formato = CB_FORMATO_PDF;
         o->columnas = 3;
         o->filas = 8;
         o->hoja_ancho_mm = 210;
         o->hoja_alto_mm = 297;
         // Cells are counted from 0, so 3 x 8 has the cells 0 to 23 and 24 is the first one that
         // does not exist.
         o->desde = 24;
     },
     CB_ERROR_ARGUMENTO},
    {"hoja de 1e18 mm",
     [](cb_opciones_imagen *o) {
         o->formato = CB_FORMATO_PDF;
         o->columnas = o->filas = 1;
         o->hoja_ancho_mm = 1e18;
         o->hoja_alto_mm = 297;
     },
     CB_ERROR_ARGUMENTO},
    {"margenes sin sitio",
     [](cb_opciones_imagen *o) {
         o->formato = CB_FORMATO_PDF;
         o->columnas = o->filas = 1;
         o->hoja_ancho_mm = o->hoja_alto_mm = 100;
         // Two margins of 50 use up the whole 100 of the sheet. Each is acceptable in itself, so
         // the check has to look at what is left between them.
         o->margen_mm[1] = o->margen_mm[3] = 50;
     },
     CB_ERROR_ARGUMENTO},
    {"margen negativo",
     [](cb_opciones_imagen *o) {
         o->formato = CB_FORMATO_PDF;
         o->columnas = o->filas = 1;
         o->hoja_ancho_mm = o->hoja_alto_mm = 100;
         o->margen_mm[0] = -1;
     },
     CB_ERROR_ARGUMENTO},
    {"una etiqueta PNG de 10 mm a 4800 ppp",
     [](cb_opciones_imagen *o) {
         // Both values are the largest allowed, and it is their product that is too big, hence the
         // different error. One narrow width becomes 10 * 4800 / 25.4, about 1890 dots, and the
         // code of 12345 is 66 narrow widths, so some 124700 dots across before any margin.
         o->modulo_mm = 10;
         o->ppp = 4800;
     },
     CB_ERROR_DEMASIADO_GRANDE},
    {"copias sin etiqueta",
     [](cb_opciones_imagen *o) {
         o->etiqueta = 0;
         o->formato = CB_FORMATO_PDF;
         o->copias = 2;
     },
     CB_ERROR_ARGUMENTO},
};

class Rango : public testing::TestWithParam<caso_rango>
{
};

// Applies one row's change to a valid label and tries the three ways out: memory, writer and file.
// Each must give the same error, and each has its own trace to check that nothing was produced: a
// pointer still null, a writer not called, a directory still empty.
TEST_P(Rango, ElErrorSinDibujarNada)
{
    cb_codigo codigo = codigo_de("12345");
    cb_opciones_imagen o = etiqueta();
    GetParam().cambia(&o);
    unsigned char *datos = nullptr;
    size_t largo = 0;
    EXPECT_EQ(cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &o, &datos, &largo),
              GetParam().error);
    EXPECT_EQ(datos, nullptr);
    int llamadas = 0;
    // The counter travels through the cierre pointer, since a lambda used as a C callback cannot
    // capture it. It returns 0, success, so a picture that did get drawn would go on and be
    // counted.
    auto cuenta = [](void *cierre, const unsigned char *, size_t) {
        ++*static_cast<int *>(cierre);
        return 0;
    };
    EXPECT_EQ(cb_imagen_a_escritor(codigo.elementos, codigo.cuantos, &o, cuenta, &llamadas),
              GetParam().error);
    EXPECT_EQ(llamadas, 0);
    directorio_temporal dir;
    // The name has no suffix, so it cannot contradict the format of the row and bring in a second
    // reason to refuse.
    EXPECT_EQ(cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &o, (dir.ruta + "/x").c_str()),
              GetParam().error);
    EXPECT_TRUE(dir.nombres().empty());
}

INSTANTIATE_TEST_SUITE_P(Biblioteca, Rango, testing::ValuesIn(casos_rango),
                         [](const testing::TestParamInfo<caso_rango> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, so "formato -1" becomes formato__1. A
                             // new row must differ from the others in more than its punctuation.
                             std::string nombre;
                             for (const char *c = info.param.que; *c != '\0'; c++)
                                 nombre += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return nombre;
                         });

// The calls that measure take the same ranges; a grey picture's rows must lie within what
// a pointer spans.
TEST(Rango, MedidasPuntosYGris)
{
    cb_codigo codigo = codigo_de("12345");
    cb_opciones_imagen o = etiqueta();
    o.alto_mm = 1e18;
    double ancho, alto, puntos;
    long ancho_png, alto_png;
    EXPECT_EQ(cb_tamano_etiqueta_mm(codigo.elementos, codigo.cuantos, &o, &ancho, &alto),
              CB_ERROR_ARGUMENTO);
    EXPECT_EQ(cb_tamano_etiqueta_png(codigo.elementos, codigo.cuantos, &o, &ancho_png, &alto_png),
              CB_ERROR_ARGUMENTO);
    EXPECT_EQ(cb_puntos_enteros(1e18, 300, &puntos), CB_ERROR_ARGUMENTO);
    EXPECT_EQ(cb_puntos_enteros(NAN, 300, &puntos), CB_ERROR_ARGUMENTO);
    EXPECT_EQ(cb_puntos_enteros(1, 2147484, &puntos), CB_ERROR_ARGUMENTO);
    // Starts again from a valid label, because the height of 1e18 set above would be refused first
    // and hide the error wanted here.
    o = etiqueta();
    o.modulo_mm = 10;
    o.ppp = 4800;
    EXPECT_EQ(cb_tamano_etiqueta_png(codigo.elementos, codigo.cuantos, &o, &ancho_png, &alto_png),
              CB_ERROR_DEMASIADO_GRANDE);
    // The measured width is given back even though the picture is refused, so a caller can tell by
    // how much it is too large.
    EXPECT_GT(ancho_png, CB_MAX_LADO_PNG);

    // Sixteen zero bytes, which is black throughout. Only the last row of the table describes a
    // picture that fits in them; the others have to be refused before a pixel is read.
    const unsigned char gris[16] = {};
    cb_lectura *leido = nullptr;
    // The last row of a picture starts at (alto - 1) * paso. With 3 rows and a step of SIZE_MAX /
    // 2 that is SIZE_MAX - 1, beyond what a pointer can span, though no product wraps round. A
    // step of SIZE_MAX is refused even for a single row. INT_MAX by INT_MAX has a step that
    // matches its width, and so gets the error for size and not the one for arguments.
    const struct {
        int ancho, alto;
        size_t paso;
        cb_error error;
    } pasos[] = {
        {2, 2, size_t{1} << 63, CB_ERROR_ARGUMENTO},
        {2, 2, SIZE_MAX, CB_ERROR_ARGUMENTO},
        {2, 1, SIZE_MAX, CB_ERROR_ARGUMENTO},
        {2, 3, SIZE_MAX / 2, CB_ERROR_ARGUMENTO},
        {INT_MAX, INT_MAX, static_cast<size_t>(INT_MAX), CB_ERROR_IMAGEN_ENORME},
        {4, 4, 4, CB_ERROR_SIN_CODIGO},
    };
    for (const auto &p : pasos) {
        EXPECT_EQ(cb_lee_gris(gris, p.ancho, p.alto, p.paso, nullptr, &leido), p.error)
            << p.ancho << " x " << p.alto << ", " << p.paso;
        EXPECT_EQ(leido, nullptr);
    }
}

// ---- Formats -------------------------------------------------------------------------------

// The format from the file's suffix unless one is asked for; a contradiction, or copies or
// a sheet asked as PNG or SVG, refused.
struct caso_sufijo {
    const char *nombre;
    int formato; // asked for
    bool varias; // copies of a label
    cb_error error;
    // Null in the rows that must be refused; the test uses that to choose between looking for the
    // bytes and looking for an empty directory.
    const char *magia; // the written file's first bytes
};

// Suffixes count without regard to case. A name such as .png or .svg is all stem and has no
// suffix, so the first gets the default PNG and the second can be asked for as PDF. An unknown
// suffix such as .jpg contradicts nothing. Without suffix or format, several copies turn the
// default from PNG into PDF, the format here that has pages.
const caso_sufijo casos_sufijo[] = {
    {"e.png", CB_FORMATO_SEGUN_NOMBRE, false, CB_BIEN, "\x89PNG"},
    {"e.svg", CB_FORMATO_SEGUN_NOMBRE, false, CB_BIEN, "<?xml"},
    {"e.PDF", CB_FORMATO_SEGUN_NOMBRE, false, CB_BIEN, "%PDF"},
    {"e.Svg", CB_FORMATO_SVG, false, CB_BIEN, "<?xml"},
    {"e", CB_FORMATO_SEGUN_NOMBRE, false, CB_BIEN, "\x89PNG"},
    {"e", CB_FORMATO_SVG, false, CB_BIEN, "<?xml"},
    {"e.jpg", CB_FORMATO_PDF, false, CB_BIEN, "%PDF"},
    {".png", CB_FORMATO_SEGUN_NOMBRE, false, CB_BIEN, "\x89PNG"},
    {".svg", CB_FORMATO_PDF, false, CB_BIEN, "%PDF"},
    {"-", CB_FORMATO_SEGUN_NOMBRE, false, CB_BIEN, "\x89PNG"},
    {"e", CB_FORMATO_SEGUN_NOMBRE, true, CB_BIEN, "%PDF"},
    {"e.pdf", CB_FORMATO_SEGUN_NOMBRE, true, CB_BIEN, "%PDF"},
    {"e.svg", CB_FORMATO_PNG, false, CB_ERROR_ARGUMENTO, nullptr},
    {"e.png", CB_FORMATO_PDF, false, CB_ERROR_ARGUMENTO, nullptr},
    {"e.pdf", CB_FORMATO_SVG, false, CB_ERROR_ARGUMENTO, nullptr},
    {"e.png", CB_FORMATO_SEGUN_NOMBRE, true, CB_ERROR_ARGUMENTO, nullptr},
    {"e.svg", CB_FORMATO_SEGUN_NOMBRE, true, CB_ERROR_ARGUMENTO, nullptr},
    {"e", CB_FORMATO_PNG, true, CB_ERROR_ARGUMENTO, nullptr},
    {"e.pdf", CB_FORMATO_PDF, true, CB_BIEN, "%PDF"},
};

class Sufijo : public testing::TestWithParam<caso_sufijo>
{
};

// Writes a file under the name of the row and recognises the format by its first bytes, not by
// what the library says it chose.
TEST_P(Sufijo, ElFormatoSaleDelNombre)
{
    const caso_sufijo &caso = GetParam();
    cb_codigo codigo = codigo_de("12345");
    cb_opciones_imagen o = etiqueta();
    o.formato = caso.formato;
    o.copias = caso.varias ? 2 : 1;
    directorio_temporal dir;
    std::string ruta = dir.ruta + "/" + caso.nombre;
    ASSERT_EQ(cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &o, ruta.c_str()), caso.error);
    if (caso.magia == nullptr) {
        // A refusal must come before the file is created, or an empty or partial one would be left
        // under the name asked for.
        EXPECT_TRUE(dir.nombres().empty());
        return;
    }
    EXPECT_EQ(contenido(ruta).substr(0, strlen(caso.magia)), caso.magia);
    // Without a name, the format asked for or the default.
    unsigned char *datos = nullptr;
    size_t largo = 0;
    // The writing to memory has no name to go by, so it is compared only where the name decides
    // nothing. For e.svg the two would rightly differ: SVG in the file and the default in memory.
    if (cb_formato_de_nombre(caso.nombre) == CB_FORMATO_SEGUN_NOMBRE) {
        ASSERT_EQ(cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &o, &datos, &largo),
                  CB_BIEN);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(datos), strlen(caso.magia)), caso.magia);
        cb_libera(datos);
    }
}

INSTANTIATE_TEST_SUITE_P(Biblioteca, Sufijo, testing::ValuesIn(casos_sufijo));

TEST(Sufijo, FormatoDeNombre)
{
    // The suffix must be the very end of the name and have something before it in the last part of
    // the path: a.png/ and a.pngx do not count, and neither does /x/.pdf. A null name is accepted
    // and decides nothing.
    const struct {
        const char *nombre;
        int formato;
    } casos[] = {{"a.png", CB_FORMATO_PNG},           {"a.b.SVG", CB_FORMATO_SVG},
                 {"/x/y.Pdf", CB_FORMATO_PDF},        {"a.png/", CB_FORMATO_SEGUN_NOMBRE},
                 {"a.pngx", CB_FORMATO_SEGUN_NOMBRE}, {"/x/.pdf", CB_FORMATO_SEGUN_NOMBRE},
                 {"", CB_FORMATO_SEGUN_NOMBRE},       {nullptr, CB_FORMATO_SEGUN_NOMBRE}};
    for (const auto &c : casos)
        EXPECT_EQ(cb_formato_de_nombre(c.nombre), c.formato) << (c.nombre ? c.nombre : "NULL");
    // A sheet is a PDF: asked as anything else, refused.
    cb_opciones_imagen o = etiqueta();
    o.formato = CB_FORMATO_SVG;
    cb_hoja *hoja = nullptr;
    auto nada = [](void *, const unsigned char *, size_t) { return 0; };
    // This refusal is for the single document that cb_hoja_abre writes. A sheet as SVG goes
    // through cb_hoja_abre_paginas, which opens a document for each page.
    EXPECT_EQ(cb_hoja_abre(&o, nada, nullptr, &hoja), CB_ERROR_ARGUMENTO);
    EXPECT_EQ(hoja, nullptr);
}

// ---- Writers --------------------------------------------------------------------------------

// A writer that fails stops the picture: nothing is written after it, and whatever errno
// value it gave, ENOMEM included, comes back as CB_ERROR_SISTEMA with that errno.
struct caso_escritor {
    int formato;
    bool varias;
    int fallo;
};

class EscritorQueFalla : public testing::TestWithParam<caso_escritor>
{
};

// State of a writer that counts its calls. With the defaults the first call already meets the
// failure, as long as fallo is not 0.
struct escritor_contado {
    int llamadas = 0;
    int falla_en = 1; // the call that fails, from 1
    int fallo = 0;
};

int escribe_contado(void *cierre, const unsigned char *, size_t)
{
    auto *e = static_cast<escritor_contado *>(cierre);
    // Counts first and compares afterwards, so falla_en 1 means the first call. From that call on
    // it keeps failing; a library that went on writing would be seen in llamadas and not by a
    // later success.
    return ++e->llamadas >= e->falla_en ? e->fallo : 0;
}

// Checks a single picture and then a sheet, with the same failure. The values include ENOMEM,
// which must not be taken for the library's own lack of memory, and 4242, which must come back
// untouched although the test gives it no meaning.
TEST_P(EscritorQueFalla, DetieneLaImagenConSuErrno)
{
    const caso_escritor &caso = GetParam();
    cb_codigo codigo = codigo_de("12345");
    cb_opciones_imagen o = etiqueta();
    o.formato = caso.formato;
    o.copias = caso.varias ? 3 : 1;
    escritor_contado e;
    e.fallo = caso.fallo;
    // Cleared so that the value found afterwards comes from this call and not from an earlier
    // test.
    errno = 0;
    EXPECT_EQ(cb_imagen_a_escritor(codigo.elementos, codigo.cuantos, &o, escribe_contado, &e),
              CB_ERROR_SISTEMA);
    EXPECT_EQ(errno, caso.fallo);
    EXPECT_EQ(e.llamadas, 1) << "nothing is written after a failure";

    // A document of many pages: whichever call meets the failure returns it.
    escritor_contado h;
    h.fallo = caso.fallo;
    o.formato = CB_FORMATO_PDF;
    cb_hoja *hoja = nullptr;
    // Opening has to succeed even though the writer fails from its first call: the failure may
    // show only once something is added or the sheet is closed.
    ASSERT_EQ(cb_hoja_abre(&o, escribe_contado, &h, &hoja), CB_BIEN);
    cb_error anade = cb_hoja_anade(hoja, codigo.elementos, codigo.cuantos);
    // Kept before cb_hoja_cierra, which may change errno. The last check uses this value when
    // adding failed, and the current errno when the failure came out at the closing.
    int tras_anadir = errno;
    // The sheet is closed even when adding failed; closing is what ends its use in either case.
    cb_error cierra = cb_hoja_cierra(hoja);
    EXPECT_TRUE(anade == CB_ERROR_SISTEMA || cierra == CB_ERROR_SISTEMA);
    EXPECT_EQ(anade == CB_ERROR_SISTEMA ? tras_anadir : errno, caso.fallo);
}

INSTANTIATE_TEST_SUITE_P(Biblioteca, EscritorQueFalla,
                         testing::Values(caso_escritor{CB_FORMATO_PNG, false, ENOSPC},
                                         caso_escritor{CB_FORMATO_SVG, false, ENOSPC},
                                         caso_escritor{CB_FORMATO_PDF, false, ENOSPC},
                                         caso_escritor{CB_FORMATO_PDF, true, ENOSPC},
                                         caso_escritor{CB_FORMATO_PNG, false, ENOMEM},
                                         caso_escritor{CB_FORMATO_SVG, false, ENOMEM},
                                         caso_escritor{CB_FORMATO_PDF, false, ENOMEM},
                                         caso_escritor{CB_FORMATO_PNG, false, EFBIG},
                                         caso_escritor{CB_FORMATO_PDF, true, EPIPE},
                                         caso_escritor{CB_FORMATO_SVG, false, 4242}));

// A picture to a descriptor: its bytes are the memory's, and a descriptor that cannot be
// written gives its errno.
TEST(Descriptor, LosMismosBytesYElErrnoDeLaEscritura)
{
    cb_codigo codigo = codigo_de("9780201");
    cb_opciones_imagen o = etiqueta();
    unsigned char *datos = nullptr;
    size_t largo = 0;
    ASSERT_EQ(cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &o, &datos, &largo), CB_BIEN);
    directorio_temporal dir;
    std::string ruta = dir.ruta + "/d.png";
    int descriptor = open(ruta.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(cb_imagen_a_descriptor(codigo.elementos, codigo.cuantos, &o, descriptor), CB_BIEN);
    close(descriptor);
    EXPECT_EQ(contenido(ruta), std::string(reinterpret_cast<char *>(datos), largo));
    cb_libera(datos);
    // A descriptor open only for reading makes write fail with EBADF. The errno is compared before
    // close, which could replace it.
    int solo_lectura = open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(cb_imagen_a_descriptor(codigo.elementos, codigo.cuantos, &o, solo_lectura),
              CB_ERROR_SISTEMA);
    EXPECT_EQ(errno, EBADF);
    close(solo_lectura);
}

// A file whose write fails part of the way (the size limit of the process, as a full disk
// would) is not put in place: the old file stays as it was and no temporary is left.
TEST(Fichero, UnaEscrituraFallidaDejaElFicheroViejo)
{
    cb_codigo codigo = codigo_de("12345");
    directorio_temporal dir;
    std::string ruta = dir.ruta + "/viejo.pdf";
    const std::string viejo = "el fichero de antes\n";
    std::ofstream(ruta) << viejo;
    pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        // In a child, so that the limit and the ignored signal stay there.
        signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 100 bytes, far less than the PDF of 50 labels
        // needs, so some bytes may be written before the failure.
        rlimit limite = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limite);
        cb_opciones_imagen o = etiqueta();
        o.copias = 50;
        cb_error error = cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &o, ruta.c_str());
        // Exit status 0 means the expected error with the expected errno; otherwise 10 plus the
        // error tells the parent which one came. _exit leaves without running the destructors of
        // this copy of the test, so the directory stays for the parent to inspect.
        _exit(error == CB_ERROR_SISTEMA && errno == EFBIG ? 0 : 10 + error);
    }
    int estado;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    EXPECT_EQ(contenido(ruta), viejo);
    // The directory must hold the old file and nothing else; a temporary left by the failed write
    // would appear here as a second name.
    EXPECT_EQ(dir.nombres(), std::vector<std::string>{"viejo.pdf"});
}

// ---- Temporary files and signals ----------------------------------------------------------

// While a picture is being written, a child forked by the writing process gets a real
// signal, with the library's handlers in place: the child ends by that signal, and the
// parent's temporary file, and so its picture, survive it. (That a process's own
// temporaries go is prueba_fichero's.) The parent is held in the sync of its complete
// temporary (fsync, this program's own in place of the C library's) until the child is
// gone.
std::atomic<bool> retener_fsync;
// The answer to retener_fsync: the test raises that flag to ask for the hold, and fsync raises
// this one from the writing thread once it is really waiting. Both are atomic because two threads
// use them.
std::atomic<bool> fsync_retenido;

class HorquillaYSenal : public testing::TestWithParam<int>
{
};

} // namespace

// Stands outside the unnamed namespace because a function inside it would have internal linkage
// and could not take the place of the C library's fsync. While the flag is down it does no more
// than the system call, so other tests that write files pass through it unchanged.
extern "C" int fsync(int descriptor)
{
    if (retener_fsync.load()) {
        fsync_retenido.store(true);
        // Polls until the test lowers the flag. The writer stays here with its temporary complete
        // but without its final name.
        while (retener_fsync.load())
            usleep(100);
    }
    // Goes to the kernel through syscall, since a call to fsync from here would be a call to this
    // same function.
    return static_cast<int>(syscall(SYS_fsync, descriptor));
}

namespace
{

// Order matters: handlers in place, writer held in fsync, child forked and signalled, names in the
// directory taken, and only then the writer released. The names have to be read during the hold,
// because afterwards the temporary has become hoja.pdf and there is nothing left to compare.
TEST_P(HorquillaYSenal, ElHijoNoBorraElTemporalDelPadre)
{
    ASSERT_EQ(cb_protege_temporales(), CB_BIEN);
    cb_codigo codigo = codigo_de("12345");
    directorio_temporal dir;
    std::string ruta = dir.ruta + "/hoja.pdf";
    cb_opciones_imagen o = etiqueta();
    // Begins as an error, so a thread that never stored its result cannot pass for a success. It
    // is read only after join.
    cb_error resultado = CB_ERROR_ARGUMENTO;
    fsync_retenido.store(false);
    retener_fsync.store(true);
    std::thread escritor([&] {
        resultado = cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &o, ruta.c_str());
    });
    // Relies on the library syncing the temporary before it gives the file its name: that call is
    // what raises the flag and ends this wait.
    while (!fsync_retenido.load())
        usleep(100);
    std::vector<std::string> antes = dir.nombres();
    // One name, and it is the temporary's: the picture's own name must not exist yet.
    ASSERT_EQ(antes.size(), 1u);
    EXPECT_EQ(antes[0].rfind(".codigo_barras.", 0), 0u);
    // The child writes a byte here once it is running, so the signal is not sent before it has
    // reached its own code.
    int tuberia[2];
    ASSERT_EQ(pipe(tuberia), 0);
    pid_t hijo = fork();
    if (hijo == 0) {
        // Only async-signal-safe calls, as in any child of a threaded process.
        char listo = 'x';
        if (write(tuberia[1], &listo, 1) != 1)
            _exit(3);
        // Waits for the signal in a loop, because pause returns when a handler does. The child has
        // no other way out, so its end is the signal's doing.
        for (;;)
            pause();
    }
    char listo = 0;
    // The chain stops at the first step that fails. The test on hijo comes first for a reason:
    // after a failed fork it is -1, and kill with -1 would send the signal to every process this
    // one may signal.
    bool hecho = hijo > 0 && read(tuberia[0], &listo, 1) == 1 && kill(hijo, GetParam()) == 0;
    int estado = 0;
    hecho = hecho && waitpid(hijo, &estado, 0) == hijo;
    close(tuberia[0]);
    close(tuberia[1]);
    std::vector<std::string> despues = dir.nombres();
    // The writer is released and joined before the ASSERT below. A failed ASSERT returns from the
    // test, and destroying a thread that has not been joined ends the whole program.
    retener_fsync.store(false);
    escritor.join();
    ASSERT_TRUE(hecho);
    // The child must die by the signal itself and not by a normal exit, so that whoever waits for
    // it sees the true cause.
    EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == GetParam()) << estado;
    EXPECT_EQ(despues, antes);
    EXPECT_EQ(resultado, CB_BIEN) << cb_mensaje(resultado) << ": " << strerror(errno);
    EXPECT_EQ(contenido(ruta).substr(0, 4), "%PDF");
    EXPECT_EQ(dir.nombres(), std::vector<std::string>{"hoja.pdf"});
}

// Four signals whose default action is to end the process, as the check on the child's status
// requires.
INSTANTIATE_TEST_SUITE_P(Biblioteca, HorquillaYSenal,
                         testing::Values(SIGTERM, SIGINT, SIGHUP, SIGUSR1));

// ---- Reading ------------------------------------------------------------------------------

// Digits to a label PNG in memory, read back from its grey pixels and from its bytes.
std::vector<unsigned char> etiqueta_png(const cb_codigo &codigo)
{
    cb_opciones_imagen opciones = etiqueta();
    unsigned char *datos = nullptr;
    size_t largo = 0;
    EXPECT_EQ(cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &opciones, &datos, &largo),
              CB_BIEN);
    std::vector<unsigned char> png(datos, datos + largo);
    cb_libera(datos);
    return png;
}

std::string cifras_leidas(const cb_lectura *lectura, size_t indice = 0)
{
    cb_hallado hallado;
    // The struct's size has to be set before the call, as with cb_codigo; a wrong one is refused,
    // as the next test shows with 3.
    hallado.tamano = sizeof hallado;
    EXPECT_EQ(cb_lectura_codigo(lectura, indice, &hallado), CB_BIEN);
    return hallado.cifras;
}

TEST(Lectura, LeeLaEtiquetaQueDibujaYUnGrisConPaso)
{
    cb_codigo codigo = codigo_de("9780201");
    std::vector<unsigned char> png = etiqueta_png(codigo);
    cb_lectura *leido = nullptr;
    ASSERT_EQ(cb_lee_memoria(png.data(), png.size(), nullptr, &leido), CB_BIEN);
    ASSERT_EQ(cb_lectura_cuantos(leido), 1u);
    EXPECT_EQ(cifras_leidas(leido), codigo.cifras);
    cb_hallado hallado;
    hallado.tamano = sizeof hallado;
    // Indexes go from 0 to one less than the count, so with a single code 1 is already outside.
    EXPECT_EQ(cb_lectura_codigo(leido, 1, &hallado), CB_ERROR_ARGUMENTO);
    hallado.tamano = 3;
    EXPECT_EQ(cb_lectura_codigo(leido, 0, &hallado), CB_ERROR_ARGUMENTO);
    cb_lectura_libera(leido);

    // The same code drawn by hand on grey rows with padding: 3 pixels a narrow width.
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t cuantas;
    ASSERT_EQ(cb_disposicion(codigo.elementos, codigo.cuantos, piezas, CB_MAX_PIEZAS, &cuantas),
              CB_BIEN);
    const int modulo = 3, margen = 30, alto = 40;
    // The end of the last piece is the code's width. For 9780201 it is 2 * 9 + 8 * 8 = 82 narrow
    // widths, 246 pixels, and with the white margin of 30 on each side 306. The reader needs that
    // white to find where the code begins.
    int ancho = 2 * margen + (piezas[cuantas - 1].inicio + piezas[cuantas - 1].ancho) * modulo;
    // Thirteen bytes of padding after each row: a reader that took the width for the step would
    // see the rows slide and the bars slant.
    size_t paso = static_cast<size_t>(ancho) + 13;
    std::vector<unsigned char> gris(paso * alto, 255);
    // The picture starts white and only bars are painted. Spaces and separators need no drawing,
    // since the start of each bar already leaves room for them.
    for (int y = 0; y < alto; y++)
        for (size_t k = 0; k < cuantas; k++)
            if (piezas[k].tipo == CB_PIEZA_BARRA)
                memset(&gris[y * paso + margen + piezas[k].inicio * modulo], 0,
                       static_cast<size_t>(piezas[k].ancho * modulo));
    cb_lectura *de_gris = nullptr;
    ASSERT_EQ(cb_lee_gris(gris.data(), ancho, alto, paso, nullptr, &de_gris), CB_BIEN);
    EXPECT_EQ(cifras_leidas(de_gris), codigo.cifras);
    cb_lectura_libera(de_gris);

    // From a file and from a descriptor, left open; "-" is a file of that name.
    directorio_temporal dir;
    std::string ruta = dir.ruta + "/-";
    std::ofstream(ruta, std::ios::binary)
        .write(reinterpret_cast<const char *>(png.data()),
               static_cast<std::streamsize>(png.size()));
    // Moves into the directory so that the name can be given as a bare "-", the form that a
    // command line would take for standard input. The move back to / leaves the directory before
    // it goes out of scope.
    ASSERT_EQ(chdir(dir.ruta.c_str()), 0);
    cb_lectura *de_fichero = nullptr;
    EXPECT_EQ(cb_lee_fichero("-", nullptr, &de_fichero), CB_BIEN);
    EXPECT_EQ(cb_lectura_cuantos(de_fichero), 1u);
    cb_lectura_libera(de_fichero);
    ASSERT_EQ(chdir("/"), 0);
    int descriptor = open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    cb_lectura *de_descriptor = nullptr;
    EXPECT_EQ(cb_lee_descriptor(descriptor, nullptr, &de_descriptor), CB_BIEN);
    EXPECT_EQ(cifras_leidas(de_descriptor), codigo.cifras);
    // Shows two things at once: the descriptor is still open, since on a closed one fcntl gives
    // -1, and its close-on-exec flag has not been changed.
    EXPECT_EQ(fcntl(descriptor, F_GETFD), FD_CLOEXEC);
    close(descriptor);
    cb_lectura_libera(de_descriptor);
}

// Draws the code of cifras in grey rows, 3 pixels a narrow width, with its top left corner
// at (x, y) and bars alto pixels high.
void dibuja_en_gris(const char *cifras, int x, int y, int alto, size_t paso,
                    std::vector<unsigned char> *gris)
{
    // The caller must leave room in the picture for the code and for white around it, as nothing
    // here compares positions with the picture's size. The first piece is a separator, so the
    // first black pixel is at x + 3 and not at x.
    cb_codigo codigo = codigo_de(cifras);
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t cuantas;
    ASSERT_EQ(cb_disposicion(codigo.elementos, codigo.cuantos, piezas, CB_MAX_PIEZAS, &cuantas),
              CB_BIEN);
    for (int fila = y; fila < y + alto; fila++)
        for (size_t k = 0; k < cuantas; k++)
            if (piezas[k].tipo == CB_PIEZA_BARRA)
                memset(&(*gris)[fila * paso + x + piezas[k].inicio * 3], 0,
                       static_cast<size_t>(piezas[k].ancho * 3));
}

// Every code of a picture, in reading order: rows from the top, left to right in a row.
TEST(Lectura, TodosLosCodigosEnOrdenDeLectura)
{
    const int ancho = 700, alto = 260;
    std::vector<unsigned char> gris(static_cast<size_t>(ancho) * alto, 255);
    dibuja_en_gris("42", 360, 30, 50, ancho, &gris);
    dibuja_en_gris("9780201", 40, 40, 50, ancho, &gris);
    dibuja_en_gris("5", 200, 170, 50, ancho, &gris);
    cb_opciones_lectura todos;
    cb_opciones_lectura_defecto(&todos);
    todos.todos = 1;
    cb_lectura *lectura = nullptr;
    ASSERT_EQ(cb_lee_gris(gris.data(), ancho, alto, ancho, &todos, &lectura), CB_BIEN);
    ASSERT_EQ(cb_lectura_cuantos(lectura), 3u);
    // The first digit of each code in the expected order, which is enough to tell the three apart.
    const char *primeras = "945";
    cb_hallado hallados[3];
    for (size_t k = 0; k < 3; k++) {
        hallados[k].tamano = sizeof hallados[k];
        ASSERT_EQ(cb_lectura_codigo(lectura, k, &hallados[k]), CB_BIEN);
        EXPECT_EQ(hallados[k].cifras[0], primeras[k]) << k;
    }
    EXPECT_LT(hallados[0].x, hallados[1].x);
    EXPECT_LT(hallados[1].y, hallados[2].y);
    // y is the middle of the code and not its top: drawn from 170 with 50 rows, the middle is at
    // 195. The tolerance leaves room for how the reader samples the rows.
    EXPECT_NEAR(hallados[2].y, 170 + 25, 10);
    EXPECT_NEAR(hallados[2].alto, 50, 10);
    cb_lectura_libera(lectura);

    // Without todos, one code.
    ASSERT_EQ(cb_lee_gris(gris.data(), ancho, alto, ancho, nullptr, &lectura), CB_BIEN);
    EXPECT_EQ(cb_lectura_cuantos(lectura), 1u);
    cb_lectura_libera(lectura);

    // As video frames: the same codes, one or every one.
    cb_opciones_lectura fotograma = todos;
    fotograma.modo = CB_MODO_FOTOGRAMA;
    ASSERT_EQ(cb_lee_gris(gris.data(), ancho, alto, ancho, &fotograma, &lectura), CB_BIEN);
    EXPECT_EQ(cb_lectura_cuantos(lectura), 3u);
    cb_lectura_libera(lectura);
    fotograma.todos = 0;
    ASSERT_EQ(cb_lee_gris(gris.data(), ancho, alto, ancho, &fotograma, &lectura), CB_BIEN);
    EXPECT_EQ(cb_lectura_cuantos(lectura), 1u);
    cb_lectura_libera(lectura);
    std::vector<unsigned char> blanco(gris.size(), 255);
    // Sets the output to a pointer that is not null and not a reading, so that the null found
    // afterwards must have been stored by the failed call.
    lectura = reinterpret_cast<cb_lectura *>(&blanco);
    EXPECT_EQ(cb_lee_gris(blanco.data(), ancho, alto, ancho, &todos, &lectura),
              CB_ERROR_SIN_CODIGO);
    EXPECT_EQ(lectura, nullptr);
    todos.tamano = 0;
    EXPECT_EQ(cb_lee_gris(gris.data(), ancho, alto, ancho, &todos, &lectura), CB_ERROR_ARGUMENTO);
}

// ---- Threads and the end ----------------------------------------------------------------

// Every function from several threads at once gives what it gives on one.
TEST(Hilos, TodoALaVezDaLoMismo)
{
    constexpr int HILOS = 6;
    constexpr int VUELTAS = 8;
    const char *const valores[] = {"0", "12345", "55", "12345678901234567", "9780201"};
    std::vector<std::vector<unsigned char>> pngs;
    std::vector<std::string> textos;
    for (const char *v : valores) {
        cb_codigo codigo = codigo_de(v);
        pngs.push_back(etiqueta_png(codigo));
        textos.push_back(texto_de(codigo));
    }
    directorio_temporal dir;
    // One counter for each thread, and each thread writes only its own, so no lock is needed. They
    // are read after the joins.
    std::vector<int> fallos(HILOS, 0);
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; h++)
        hilos.emplace_back([&, h] {
            for (int v = 0; v < VUELTAS; v++)
                for (size_t k = 0; k < pngs.size(); k++) {
                    cb_codigo codigo = codigo_vacio();
                    char texto[CB_TAM_TEXTO_BARRAS];
                    bool bien = cb_codifica(valores[k], &codigo) == CB_BIEN &&
                                cb_texto_barras(codigo.elementos, codigo.cuantos, texto,
                                                sizeof texto) == CB_BIEN &&
                                textos[k] == texto;
                    // Writes the decoded code over the encoded one, so the steps that follow also
                    // check that a code that was read can be drawn like one that was made.
                    bien = bien && cb_decodifica(textos[k].c_str(), CB_DECODIFICA_ESTRICTO,
                                                 &codigo) == CB_BIEN;
                    std::vector<unsigned char> png = etiqueta_png(codigo);
                    // Null until the reading succeeds. If an earlier step failed, the && skips the
                    // reading and the release below gets the null, which it accepts.
                    cb_lectura *leido = nullptr;
                    bien = bien && png == pngs[k] &&
                           cb_lee_memoria(png.data(), png.size(), nullptr, &leido) == CB_BIEN &&
                           cifras_leidas(leido) == codigo.cifras;
                    cb_lectura_libera(leido);
                    cb_opciones_imagen opciones = opciones_defecto();
                    // The name carries the thread and the code, so no two threads write the same
                    // file; each round replaces the file of the round before. Even indexes go to
                    // SVG and odd ones to PDF, and PNG is covered by the label in memory.
                    std::string ruta = dir.ruta + "/h" + std::to_string(h) + "-" +
                                       std::to_string(k) + (k % 2 == 0 ? ".svg" : ".pdf");
                    bien = bien && cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &opciones,
                                                       ruta.c_str()) == CB_BIEN;
                    if (!bien)
                        fallos[h]++;
                }
        });
    for (std::thread &hilo : hilos)
        hilo.join();
    for (int h = 0; h < HILOS; h++)
        EXPECT_EQ(fallos[h], 0) << "thread " << h;
}

// cb_termina hands back what the library holds, may be called again, and the library
// works after it.
TEST(Termina, IdempotenteYLaBibliotecaSigue)
{
    cb_codigo codigo = codigo_de("12345");
    EXPECT_FALSE(etiqueta_png(codigo).empty());
    cb_termina();
    cb_termina();
    int hay = -1;
    EXPECT_EQ(cb_hay_letra_de_etiqueta(&hay), CB_BIEN);
    EXPECT_EQ(etiqueta_png(codigo), etiqueta_png(codigo));
    cb_termina();
}

} // namespace

// A sheet's options: the A4 stock of 3 x 8 labels of 70 x 37 mm.
static cb_opciones_imagen hoja_a4(int formato)
{
    cb_opciones_imagen o;
    cb_opciones_imagen_defecto(&o);
    o.formato = formato;
    o.etiqueta = 1;
    o.columnas = 3;
    o.filas = 8;
    o.hoja_ancho_mm = 210;
    o.hoja_alto_mm = 297;
    o.margen_mm[0] = o.margen_mm[2] = 0.5;
    o.etiqueta_ancho_mm = 70;
    o.etiqueta_alto_mm = 37;
    return o;
}

// The added options out of their ranges are refused, whoever draws; their zeros are the
// defaults.
TEST(Imagen, OpcionesAnadidasFueraDeSuIntervalo)
{
    cb_codigo codigo = codigo_de("12345");
    const struct {
        const char *que;
        void (*cambia)(cb_opciones_imagen *);
        int esperado;
    } casos[] = {
        {"todo a cero", [](cb_opciones_imagen *) {}, CB_BIEN},
        {"escala 3", [](cb_opciones_imagen *o) { o->escala[0] = 3; }, CB_ERROR_ARGUMENTO},
        {"escala negativa", [](cb_opciones_imagen *o) { o->escala[1] = -1; }, CB_ERROR_ARGUMENTO},
        {"desplaza un metro", [](cb_opciones_imagen *o) { o->desplaza_mm[0] = 1000; },
         CB_ERROR_ARGUMENTO},
        {"desplaza hacia arriba", [](cb_opciones_imagen *o) { o->desplaza_mm[1] = -5; }, CB_BIEN},
        {"etiqueta negativa", [](cb_opciones_imagen *o) { o->etiqueta_ancho_mm = -1; },
         CB_ERROR_ARGUMENTO},
        {"texto de una decima", [](cb_opciones_imagen *o) { o->alto_texto_mm = 0.1; },
         CB_ERROR_ARGUMENTO},
        {"texto arriba",
         [](cb_opciones_imagen *o) {
             o->texto = "Caja";
             o->texto_arriba = 1;
         },
         CB_BIEN},
    };
    for (const auto &caso : casos) {
        cb_opciones_imagen o = hoja_a4(CB_FORMATO_PDF);
        caso.cambia(&o);
        unsigned char *datos = nullptr;
        size_t largo = 0;
        EXPECT_EQ(cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &o, &datos, &largo),
                  caso.esperado)
            << caso.que;
        cb_libera(datos);
    }
}

// A sheet as SVG: one document a page, each opened before it is drawn and closed once whole;
// a page that cannot be opened stops the sheet with its errno.
struct paginas_de_prueba {
    // One string for each page, which the library writes to through a pointer to the element. The
    // vector must not move its strings while a page is open, so the test reserves room beforehand.
    std::vector<std::string> paginas;
    // Page numbers in the order in which they were closed.
    std::vector<int> cerradas;
    // An errno value for abre_pagina to return, or 0 to let pages open. It has no default, so each
    // test must set it before the sheet uses the struct.
    int fallo_al_abrir;
};

// Writer of one page. A page may arrive in several pieces, so it appends; its cierre is the string
// that abre_pagina handed over, not the whole struct.
static int escribe_en_pagina(void *cierre, const unsigned char *datos, size_t largo)
{
    static_cast<std::string *>(cierre)->append(reinterpret_cast<const char *>(datos), largo);
    return 0;
}

// Called before a page is drawn: gives the library the page's writer and the pointer for that
// writer. Pages must come in order from 0, so the number has to equal how many were opened before.
// With a failure set it returns before adding a page, and the lists stay empty.
static int abre_pagina(void *cierre, int pagina, cb_escritor *escribe, void **cierre_pagina)
{
    auto *p = static_cast<paginas_de_prueba *>(cierre);
    if (p->fallo_al_abrir != 0)
        return p->fallo_al_abrir;
    EXPECT_EQ(static_cast<size_t>(pagina), p->paginas.size());
    p->paginas.emplace_back();
    *escribe = escribe_en_pagina;
    *cierre_pagina = &p->paginas.back();
    return 0;
}

// Records the closing and demands that the page was whole. With the failing opener it must not be
// called at all, as no page was ever opened.
static int cierra_pagina(void *cierre, int pagina, void *, int completa)
{
    auto *p = static_cast<paginas_de_prueba *>(cierre);
    EXPECT_TRUE(completa) << pagina;
    p->cerradas.push_back(pagina);
    return 0;
}

// Thirty copies on 24 cells need two pages: the first is filled and the other 6 go to the second.
TEST(Hoja, EnSvgUnaPaginaPorDocumento)
{
    cb_codigo codigo = codigo_de("12345");
    cb_opciones_imagen o = hoja_a4(CB_FORMATO_SVG);
    o.copias = 30;
    paginas_de_prueba p;
    // Keeps the strings where they are as pages are added, because the library holds the address
    // of the one being written. Four is more than the two pages expected.
    p.paginas.reserve(4);
    p.fallo_al_abrir = 0;
    cb_hoja *hoja = nullptr;
    ASSERT_EQ(cb_hoja_abre_paginas(&o, abre_pagina, cierra_pagina, &p, &hoja), CB_BIEN);
    EXPECT_EQ(cb_hoja_anade_con_texto(hoja, codigo.elementos, codigo.cuantos, "Caja 1"), CB_BIEN);
    // Page 0 is closed during the adding, as soon as its 24 cells are full. Page 1 has 6 labels
    // and stays open for more until cb_hoja_cierra closes it.
    EXPECT_EQ(p.cerradas, std::vector<int>{0}) << "a full page is written at once";
    EXPECT_EQ(cb_hoja_cierra(hoja), CB_BIEN);
    ASSERT_EQ(p.paginas.size(), 2u);
    EXPECT_EQ(p.cerradas, (std::vector<int>{0, 1}));
    for (const std::string &svg : p.paginas) {
        EXPECT_NE(svg.find("<svg"), std::string::npos);
        EXPECT_NE(svg.find("width=\"210mm\""), std::string::npos) << svg.substr(0, 300);
    }

    paginas_de_prueba fallida;
    fallida.fallo_al_abrir = EACCES;
    // Opening the sheet succeeds because no page is opened until there is something to draw; the
    // EACCES appears with the first label.
    ASSERT_EQ(cb_hoja_abre_paginas(&o, abre_pagina, cierra_pagina, &fallida, &hoja), CB_BIEN);
    EXPECT_EQ(cb_hoja_anade(hoja, codigo.elementos, codigo.cuantos), CB_ERROR_SISTEMA);
    EXPECT_EQ(errno, EACCES);
    // The failure stays with the sheet: closing it reports the error again, so a caller that looks
    // only at the closing still learns of it.
    EXPECT_EQ(cb_hoja_cierra(hoja), CB_ERROR_SISTEMA);
    EXPECT_TRUE(fallida.paginas.empty() && fallida.cerradas.empty());

    // The three refusals: PDF, which is one document with all its pages and belongs to
    // cb_hoja_abre; a layout with no columns, so no cells to fill; and a null function for opening
    // pages.
    cb_opciones_imagen en_pdf = hoja_a4(CB_FORMATO_PDF), sin_hoja = o;
    sin_hoja.columnas = 0;
    EXPECT_EQ(cb_hoja_abre_paginas(&en_pdf, abre_pagina, cierra_pagina, &p, &hoja),
              CB_ERROR_ARGUMENTO);
    EXPECT_EQ(cb_hoja_abre_paginas(&sin_hoja, abre_pagina, cierra_pagina, &p, &hoja),
              CB_ERROR_ARGUMENTO);
    EXPECT_EQ(cb_hoja_abre_paginas(&o, nullptr, cierra_pagina, &p, &hoja), CB_ERROR_ARGUMENTO);
}
