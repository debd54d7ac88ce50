#include "codigo_barras.h"
#include "pantalla.h"

#include <GL/glut.h>

float pos;
int color;

constexpr float INICIO_CODIGO = -11.0f;
constexpr float PIE_BARRA = -2.0f;
constexpr float CABEZA_BARRA = 2.0f;

constexpr float ANCHO_CERO = 0.25f;
constexpr float ANCHO_UNO = 0.5f;
constexpr float ANCHO_DOS = 1.0f;
constexpr float ANCHO_SEPARADOR = 0.25f;

constexpr int NEGRO = 0;
constexpr int BLANCO = 1;

// Glyph segments as {dx from, y from, dx to, y to}, drawn below the element.
constexpr int COORDENADAS_TRAZO = 4;
constexpr double glifo_cero[][COORDENADAS_TRAZO] = {
    {0.06, -2.3, 0.16, -2.3},
    {0.16, -2.3, 0.16, -2.7},
    {0.16, -2.7, 0.06, -2.7},
    {0.06, -2.7, 0.06, -2.3},
};
constexpr double glifo_uno[][COORDENADAS_TRAZO] = {
    {0.13, -2.4, 0.3, -2.3},
    {0.3, -2.3, 0.3, -2.7},
};
constexpr double glifo_dos[][COORDENADAS_TRAZO] = {
    {0.35, -2.3, 0.55, -2.3}, {0.55, -2.3, 0.55, -2.5}, {0.55, -2.5, 0.35, -2.5},
    {0.35, -2.5, 0.35, -2.7}, {0.35, -2.7, 0.58, -2.7},
};

// Elements of a group alternate bar and space: black, white, black, white, black.
constexpr int color_en_grupo[ELEMENTOS_POR_GRUPO] = {NEGRO, BLANCO, NEGRO, BLANCO, NEGRO};

static void rectangulo(float ancho_rectangulo, float gris)
{
    glBegin(GL_QUADS);
    glColor3f(gris, gris, gris);
    glVertex3f(pos, PIE_BARRA, 0);
    glVertex3f(pos + ancho_rectangulo, PIE_BARRA, 0);
    glVertex3f(pos + ancho_rectangulo, CABEZA_BARRA, 0);
    glVertex3f(pos, CABEZA_BARRA, 0);
    glEnd();
}

// The offsets are doubles and each end point is pos + offset taken in double, rounded to
// float once, by glVertex3f: rounding the offset to float first could move a point by its
// last bit.
template <int N> static void glifo(const double (&trazos)[N][COORDENADAS_TRAZO])
{
    glBegin(GL_LINES);
    glColor3f(0, 0, 0);
    for (const auto &trazo : trazos) {
        glVertex3f(pos + trazo[0], static_cast<float>(trazo[1]), 0);
        glVertex3f(pos + trazo[2], static_cast<float>(trazo[3]), 0);
    }
    glEnd();
}

void barra_cero(int gris)
{
    rectangulo(ANCHO_CERO, gris);
    glifo(glifo_cero);
    pos += ANCHO_CERO;
}

void barra_uno(int gris)
{
    rectangulo(ANCHO_UNO, gris);
    glifo(glifo_uno);
    pos += ANCHO_UNO;
}

void barra_dos(int gris)
{
    rectangulo(ANCHO_DOS, gris);
    glifo(glifo_dos);
    pos += ANCHO_DOS;
}

void separador()
{
    rectangulo(ANCHO_SEPARADOR, BLANCO);
    pos += ANCHO_SEPARADOR;
}

static void dibuja_elemento(int valor, int gris)
{
    switch (valor) {
    case ELEMENTO_ESTRECHO:
        barra_cero(gris);
        break;
    case ELEMENTO_ANCHO:
        barra_uno(gris);
        break;
    case ELEMENTO_DELIMITADOR:
        barra_dos(gris);
        break;
    }
}

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 18, 0, 0, 0, 0, 1, 0);

    pos = INICIO_CODIGO;
    for (i = 0; i < final_codigo; i++) {
        int lugar = i % ELEMENTOS_POR_GRUPO;
        if (lugar == 0)
            separador();
        color = color_en_grupo[lugar];
        dibuja_elemento(fin[i], color);
    }
    glFlush();
    glutSwapBuffers();
}
