// A window like the program's (size, position, display mode, redraw from the idle
// callback) whose frames only clear and swap. It prints the renderer's name first, so
// that a measurement says what it was taken on.

#include "geometria.h"

#include <GL/glut.h>
#include <cstdio>
#include <cstdlib>

constexpr unsigned char TECLA_ESCAPE = 27;

static void dibuja()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
}

static void teclado(unsigned char tecla, int, int)
{
    if (tecla == TECLA_ESCAPE)
        exit(EXIT_SUCCESS);
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowPosition(POSICION_VENTANA_X, POSICION_VENTANA_Y);
    glutInitWindowSize(ANCHO_INICIAL, ALTO_INICIAL);
    glutCreateWindow("Ventana vacia");
    printf("renderer: %s\n", reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
    fflush(stdout);
    glClearColor(1, 1, 1, 1);
    glutDisplayFunc(dibuja);
    glutIdleFunc(dibuja);
    glutKeyboardFunc(teclado);
    glutMainLoop();
    return 0;
}
