/*
 * Opens the GLUT window and hands control to its main loop, which calls back to draw, resize and
 * handle keys. The O and P keys run reshape again with the size held in ancho and alto.
 */
#include "geometria.h"
#include "pantalla.h"

#include <GL/glut.h>
#include <cstdlib>

int ancho = ANCHO_INICIAL;
int alto = ALTO_INICIAL;
int hazPerspectiva = 0;

constexpr unsigned char TECLA_ESCAPE = 27;
constexpr int PERSPECTIVA_O = 0;
constexpr int PERSPECTIVA_P = 1;

void init()
{
    glClearColor(FONDO, FONDO, FONDO, 1);
    glEnable(GL_DEPTH_TEST);
    // The window already exists with the initial size; from here on these values serve
    // elige_proyeccion.
    ancho = ANCHO_GUARDADO;
    alto = ALTO_GUARDADO;
}

void reshape(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Divided as doubles: 800 by 600 gives 1.33, where integers would give 1.
    gluPerspective(CAMPO_DE_VISION, static_cast<double>(w) / static_cast<double>(h), PLANO_CERCANO,
                   PLANO_LEJANO);
    glMatrixMode(GL_MODELVIEW);
}

void idle()
{
    display();
}

// The stored size, not the window's, is applied again.
static void elige_proyeccion(int eleccion)
{
    hazPerspectiva = eleccion;
    reshape(ancho, alto);
}

void keyboard(unsigned char tecla, int, int)
{
    switch (tecla) {
    case TECLA_ESCAPE:
        exit(EXIT_SUCCESS);
    case 'O':
    case 'o':
        elige_proyeccion(PERSPECTIVA_O);
        break;
    case 'P':
    case 'p':
        elige_proyeccion(PERSPECTIVA_P);
        break;
    }
}

void abre_ventana(int *argc, char **argv)
{
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowPosition(POSICION_VENTANA_X, POSICION_VENTANA_Y);
    glutInitWindowSize(ancho, alto);
    glutCreateWindow(TITULO_VENTANA);
    // Needs the current GL context that glutCreateWindow makes, so it cannot go earlier.
    init();
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutIdleFunc(idle);
    glutKeyboardFunc(keyboard);
    glutMainLoop();
}
