// The window phase: drawing of fin and the toolkit's callbacks.
#pragma once

extern float pos;
extern int color;
extern int ancho;
extern int alto;
extern int hazPerspectiva;

// Opens the window and runs the toolkit's main loop; never returns. The window's module
// gives it under this plain name, for dlsym (see modulos.h). When the window cannot open,
// the program's own message goes to the error stream and the process ends with
// SALIDA_FALLO.
extern "C" __attribute__((visibility("default"))) void abre_ventana(int *argc, char **argv);

void display();
void barra_cero(int gris);
void barra_uno(int gris);
void barra_dos(int gris);
void separador();

void init();
void reshape(int w, int h);
void idle();
void keyboard(unsigned char tecla, int x, int y);
