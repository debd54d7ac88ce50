// One frame of the drawing, read back command by command through the recording stand-ins
// of gl_grabado.cpp: every call, its arguments, their order and the primitive kinds.
#include "geometria.h"
#include "pantalla.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Llamada = std::pair<std::string, std::vector<double>>;
extern std::vector<Llamada> llamadas_gl;

namespace
{

// The frames of whole codes are built from the tables of geometria.h, which the drawing
// reads too: they check what is drawn for each element, in which order and with which
// arithmetic. The numbers themselves are held by the three-element frame, written out by
// hand below, and by the window tests' pictures.

// Glyph segments as {dx from, y from, dx to, y to}, in the order they are drawn.
using Trazos = std::vector<std::vector<double>>;

template <int N> Trazos trazos_de(const double (&glifo)[N][COORDENADAS_TRAZO])
{
    Trazos trazos;
    for (const auto &trazo : glifo)
        trazos.push_back({trazo[0], trazo[1], trazo[2], trazo[3]});
    return trazos;
}

// By element value.
const Trazos GLIFO[] = {trazos_de(glifo_cero), trazos_de(glifo_uno), trazos_de(glifo_dos)};
const double ANCHO[] = {ANCHO_CERO, ANCHO_UNO, ANCHO_DOS};

const double LIMPIA = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;

// The x of a glyph end point: the element's x plus the offset in double precision, then
// passed on as a float.
double x_glifo(double pos, double dx)
{
    return static_cast<float>(pos + dx);
}

double como_float(double valor)
{
    return static_cast<float>(valor);
}

Llamada vertice(double x, double y)
{
    return {"glVertex3f", {x, y, 0}};
}

Llamada glifo(double pos, double dx, double y)
{
    return vertice(x_glifo(pos, dx), como_float(y));
}

Llamada gris(double g)
{
    return {"glColor3f", {g, g, g}};
}

const Llamada QUADS = {"glBegin", {GL_QUADS}};
const Llamada LINES = {"glBegin", {GL_LINES}};
const Llamada END = {"glEnd", {}};

std::vector<Llamada> inicio_de_fotograma()
{
    return {{"glClear", {LIMPIA}},
            {"glMatrixMode", {GL_MODELVIEW}},
            {"glLoadIdentity", {}},
            {"gluLookAt", {0, 0, DISTANCIA_CAMARA, 0, 0, 0, 0, 1, 0}}};
}

// The frame that a code should give, built from the widths, colours and glyphs above.
// The elements of a group are black, white, black, white, black.
constexpr int GRIS_EN_GRUPO[CB_ELEMENTOS_POR_GRUPO] = {NEGRO, BLANCO, NEGRO, BLANCO, NEGRO};

std::vector<Llamada> fotograma_esperado(const std::vector<int> &codigo)
{
    std::vector<Llamada> esperadas = inicio_de_fotograma();
    auto rectangulo = [&](double pos, double ancho, double g) {
        esperadas.insert(esperadas.end(),
                         {QUADS, gris(g), vertice(pos, PIE_BARRA), vertice(pos + ancho, PIE_BARRA),
                          vertice(pos + ancho, CABEZA_BARRA), vertice(pos, CABEZA_BARRA), END});
    };
    double pos = INICIO_CODIGO;
    for (std::size_t k = 0; k < codigo.size(); k++) {
        if (k % CB_ELEMENTOS_POR_GRUPO == 0) {
            rectangulo(pos, ANCHO_SEPARADOR, BLANCO);
            pos += ANCHO_SEPARADOR;
        }
        int valor = codigo[k];
        rectangulo(pos, ANCHO[valor], GRIS_EN_GRUPO[k % CB_ELEMENTOS_POR_GRUPO]);
        esperadas.push_back(LINES);
        esperadas.push_back(gris(NEGRO));
        for (const auto &trazo : GLIFO[valor]) {
            esperadas.push_back(glifo(pos, trazo[0], trazo[1]));
            esperadas.push_back(glifo(pos, trazo[2], trazo[3]));
        }
        esperadas.push_back(END);
        pos += ANCHO[valor];
    }
    esperadas.push_back({"glFlush", {}});
    esperadas.push_back({"glutSwapBuffers", {}});
    return esperadas;
}

std::vector<int> elementos(const std::string &texto)
{
    std::vector<int> codigo;
    for (char c : texto)
        codigo.push_back(c - '0');
    return codigo;
}

// The calls of one frame drawn from the code.
std::vector<Llamada> dibuja(std::vector<int> codigo)
{
    fin = codigo.data();
    final_codigo = static_cast<int>(codigo.size());
    llamadas_gl.clear();
    display();
    fin = nullptr;
    return llamadas_gl;
}

std::string describe(const Llamada &llamada)
{
    std::ostringstream texto;
    texto << std::setprecision(17) << llamada.first << "(";
    for (std::size_t k = 0; k < llamada.second.size(); k++)
        texto << (k ? ", " : "") << llamada.second[k];
    texto << ")";
    return texto.str();
}

::testing::AssertionResult mismas_llamadas(const std::vector<Llamada> &vistas,
                                           const std::vector<Llamada> &esperadas)
{
    std::size_t comunes = std::min(vistas.size(), esperadas.size());
    for (std::size_t k = 0; k < comunes; k++)
        if (vistas[k] != esperadas[k])
            return ::testing::AssertionFailure()
                   << "call " << k << " is " << describe(vistas[k]) << ", expected "
                   << describe(esperadas[k]) << (k ? " after " + describe(vistas[k - 1]) : "");
    if (vistas.size() != esperadas.size())
        return ::testing::AssertionFailure()
               << vistas.size() << " calls, expected " << esperadas.size() << "; the first of the "
               << "difference is "
               << describe(vistas.size() > comunes ? vistas[comunes] : esperadas[comunes]);
    return ::testing::AssertionSuccess();
}

// A separator, then a delimiter element (black), a wide one (white) and a narrow one
// (black): the group is cut short after its third element.
TEST(Dibujo, FotogramaDeTresElementosLlamadaALlamada)
{
    std::vector<Llamada> esperadas = inicio_de_fotograma();
    const std::vector<Llamada> resto = {
        // separator: x from -11 to -10.75, white, no glyph
        QUADS,
        gris(1),
        vertice(-11, -2),
        vertice(-10.75, -2),
        vertice(-10.75, 2),
        vertice(-11, 2),
        END,
        // 2: x from -10.75 to -9.75, black
        QUADS,
        gris(0),
        vertice(-10.75, -2),
        vertice(-9.75, -2),
        vertice(-9.75, 2),
        vertice(-10.75, 2),
        END,
        LINES,
        gris(0),
        glifo(-10.75, 0.35, -2.3),
        glifo(-10.75, 0.55, -2.3),
        glifo(-10.75, 0.55, -2.3),
        glifo(-10.75, 0.55, -2.5),
        glifo(-10.75, 0.55, -2.5),
        glifo(-10.75, 0.35, -2.5),
        glifo(-10.75, 0.35, -2.5),
        glifo(-10.75, 0.35, -2.7),
        glifo(-10.75, 0.35, -2.7),
        glifo(-10.75, 0.58, -2.7),
        END,
        // 1: x from -9.75 to -9.25, white, its glyph black
        QUADS,
        gris(1),
        vertice(-9.75, -2),
        vertice(-9.25, -2),
        vertice(-9.25, 2),
        vertice(-9.75, 2),
        END,
        LINES,
        gris(0),
        glifo(-9.75, 0.13, -2.4),
        glifo(-9.75, 0.3, -2.3),
        glifo(-9.75, 0.3, -2.3),
        glifo(-9.75, 0.3, -2.7),
        END,
        // 0: x from -9.25 to -9, black
        QUADS,
        gris(0),
        vertice(-9.25, -2),
        vertice(-9, -2),
        vertice(-9, 2),
        vertice(-9.25, 2),
        END,
        LINES,
        gris(0),
        glifo(-9.25, 0.06, -2.3),
        glifo(-9.25, 0.16, -2.3),
        glifo(-9.25, 0.16, -2.3),
        glifo(-9.25, 0.16, -2.7),
        glifo(-9.25, 0.16, -2.7),
        glifo(-9.25, 0.06, -2.7),
        glifo(-9.25, 0.06, -2.7),
        glifo(-9.25, 0.06, -2.3),
        END,
        {"glFlush", {}},
        {"glutSwapBuffers", {}},
    };
    esperadas.insert(esperadas.end(), resto.begin(), resto.end());
    EXPECT_TRUE(mismas_llamadas(dibuja({2, 1, 0}), esperadas));
}

TEST(Dibujo, FotogramaDeCadaCodigo)
{
    const char *codigos[] = {
        "",
        "2000020000",
        "200000000020000",
        "2000011", // a group cut short: separators only before elements 0 and 5
        // 12345 with its check digit 3
        "2000011000101000110010010010100110020000",
        // 12345678901234567 with its check digit 3: all 100 elements, up to x = 29.5
        "20000110001010001100100100101000110100010100100101000111100010100011"
        "00100100101000110100010110020000",
    };
    for (const char *codigo : codigos) {
        SCOPED_TRACE(codigo);
        std::vector<Llamada> esperadas = fotograma_esperado(elementos(codigo));
        // Every frame sets its cursor, grey level and index again: the second is the same.
        EXPECT_TRUE(mismas_llamadas(dibuja(elementos(codigo)), esperadas));
        EXPECT_TRUE(mismas_llamadas(dibuja(elementos(codigo)), esperadas));
    }
}

TEST(Dibujo, DesplazamientosDeGlifoSumadosEnDoble)
{
    // In the code of 12345 a zero lies at x = -1 and a one at x = -0.25; for these end
    // points the sum in double precision rounds to another float than a sum of floats.
    struct Punto {
        double pos, dx;
    } puntos[] = {{-1.0, 0.16}, {-0.25, 0.13}, {-0.25, 0.3}};
    std::vector<Llamada> llamadas = dibuja(elementos("2000011000101000110010010010100110020000"));
    std::set<double> x_de_glifos;
    bool en_lineas = false;
    for (const auto &llamada : llamadas) {
        if (llamada.first == "glBegin")
            en_lineas = llamada.second[0] == GL_LINES;
        else if (llamada.first == "glVertex3f" && en_lineas)
            x_de_glifos.insert(llamada.second[0]);
    }
    for (const auto &punto : puntos) {
        double en_doble = x_glifo(punto.pos, punto.dx);
        double en_float =
            static_cast<float>(static_cast<float>(punto.pos) + static_cast<float>(punto.dx));
        ASSERT_NE(en_doble, en_float) << punto.pos << " + " << punto.dx;
        EXPECT_EQ(x_de_glifos.count(en_doble), 1u) << punto.pos << " + " << punto.dx;
        EXPECT_EQ(x_de_glifos.count(en_float), 0u) << punto.pos << " + " << punto.dx;
    }
}

} // namespace
