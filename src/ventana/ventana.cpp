#include "geometria.h"
#include "modulo_ventana.h"
#include "pantalla.h"

#include <GL/freeglut.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    ancho = ANCHO_GUARDADO;
    alto = ALTO_GUARDADO;
}

void reshape(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(CAMPO_DE_VISION, static_cast<double>(w) / static_cast<double>(h), PLANO_CERCANO,
                   PLANO_LEJANO);
    glMatrixMode(GL_MODELVIEW);
}

void idle()
{
    display();
}

// O and P apply the projection for the stored 550 x 500, not for the window's size: the
// viewport becomes the lower left 550 x 500 pixels, where the code keeps its scale and
// starts about 10 pixels from the left edge, the rest of the window staying white. That
// view is what the keys give, so reshape leaves ancho and alto alone: init stores
// 550 x 500 once the window has opened at 800 x 500. hazPerspectiva records which key was
// pressed for a second projection; nothing reads it yet.
static void elige_proyeccion(int eleccion)
{
    hazPerspectiva = eleccion;
    reshape(ancho, alto);
}

void keyboard(unsigned char tecla, int, int)
{
    switch (tecla) {
    case TECLA_ESCAPE:
        exit(0);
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

constexpr const char *SIN_PANTALLA_GLUT = "failed to open display";
constexpr size_t LARGO_DETALLE = 512;

// What the program lent for the window's failures.
static const servicios_ventana *servicios;

// The toolkit's errors end the process; its English words, glued to the dialogue's last
// line, give way to the program's own message on a line of its own.
static void error_de_glut(const char *formato, va_list argumentos)
{
    if (strncmp(formato, SIN_PANTALLA_GLUT, strlen(SIN_PANTALLA_GLUT)) == 0)
        servicios->sin_pantalla(va_arg(argumentos, const char *));
    char detalle[LARGO_DETALLE];
    vsnprintf(detalle, sizeof detalle, formato, argumentos);
    servicios->error_del_toolkit(detalle);
}

extern "C" __attribute__((visibility("default"))) void
cb_ventana_abre(int *argc, char **argv, int *codigo, int cuantos,
                const servicios_ventana *prestados)
{
    servicios = prestados;
    fin = codigo;
    final_codigo = cuantos;

    glutInitErrorFunc(error_de_glut);
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowPosition(POSICION_VENTANA_X, POSICION_VENTANA_Y);
    glutInitWindowSize(ancho, alto);
    glutCreateWindow(TITULO_VENTANA);
    init();
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutIdleFunc(idle);
    glutKeyboardFunc(keyboard);
    glutMainLoop();
}
