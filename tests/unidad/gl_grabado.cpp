// Stand-ins for the GL, GLU and GLUT entry points that the drawing calls. Instead of
// drawing, each one appends its name and its arguments, widened to double, to
// llamadas_gl, so that a test can read back every command of a frame in order.
#include <GL/glut.h>

#include <string>
#include <utility>
#include <vector>

using Llamada = std::pair<std::string, std::vector<double>>;

std::vector<Llamada> llamadas_gl;

static void graba(const char *funcion, std::vector<double> argumentos = {})
{
    llamadas_gl.emplace_back(funcion, std::move(argumentos));
}

void glClear(GLbitfield mascara)
{
    graba("glClear", {static_cast<double>(mascara)});
}

void glMatrixMode(GLenum modo)
{
    graba("glMatrixMode", {static_cast<double>(modo)});
}

void glLoadIdentity()
{
    graba("glLoadIdentity");
}

void gluLookAt(GLdouble ojo_x, GLdouble ojo_y, GLdouble ojo_z, GLdouble centro_x, GLdouble centro_y,
               GLdouble centro_z, GLdouble arriba_x, GLdouble arriba_y, GLdouble arriba_z)
{
    graba("gluLookAt",
          {ojo_x, ojo_y, ojo_z, centro_x, centro_y, centro_z, arriba_x, arriba_y, arriba_z});
}

void glBegin(GLenum primitiva)
{
    graba("glBegin", {static_cast<double>(primitiva)});
}

void glEnd()
{
    graba("glEnd");
}

void glColor3f(GLfloat rojo, GLfloat verde, GLfloat azul)
{
    graba("glColor3f", {rojo, verde, azul});
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    graba("glVertex3f", {x, y, z});
}

void glFlush()
{
    graba("glFlush");
}

void glutSwapBuffers()
{
    graba("glutSwapBuffers");
}
