// The window phase: the finished code it draws, the drawing of it and the toolkit's
// callbacks. All of it lives in the window's module, and nothing of it is exported but the
// entry point of modulo_ventana.h.
#pragma once

// The finished code, handed to the module when the window opens, and the running index of
// the drawing.
extern int *fin;
extern int final_codigo;
extern int i;

extern float pos;
extern int color;
extern int ancho;
extern int alto;
extern int hazPerspectiva;

void display();
void barra_cero(int gris);
void barra_uno(int gris);
void barra_dos(int gris);
void separador();

void init();
void reshape(int w, int h);
void idle();
void keyboard(unsigned char tecla, int x, int y);
