#include "geometria.h"
#include "pantalla.h"

#include <GL/glut.h>

int *fin;
int final_codigo;
int i;
float pos;
int color;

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
    case CB_ESTRECHO:
        barra_cero(gris);
        break;
    case CB_ANCHO:
        barra_uno(gris);
        break;
    case CB_DELIMITADOR:
        barra_dos(gris);
        break;
    }
}

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, DISTANCIA_CAMARA, 0, 0, 0, 0, 1, 0);

    // Every element of fin in order, each group after its separator, by the layout that
    // the pictures share.
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t cuantas = 0;
    if (cb_disposicion(fin, final_codigo, piezas, CB_MAX_PIEZAS, &cuantas) != CB_BIEN)
        cuantas = 0;
    pos = INICIO_CODIGO;
    for (size_t k = 0; k < cuantas; k++) {
        if (piezas[k].tipo == CB_PIEZA_SEPARADOR) {
            separador();
            continue;
        }
        i = piezas[k].elemento;
        color = gris_de_pieza(piezas[k].tipo);
        dibuja_elemento(fin[i], color);
    }
    glFlush();
    glutSwapBuffers();
}
