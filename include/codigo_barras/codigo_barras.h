/* libcodigo_barras: a two-of-five bar code with a check digit.
 *
 * Each digit is a group of five elements, two of them wide: the five positions weigh 0, 1, 2,
 * 4 and 7, and a digit is the sum of the weights of its two wide elements (zero is 4 + 7). A
 * code is a start delimiter group (2 0 0 0 0), one group per digit, a group for the check
 * digit and an end delimiter group. The digits weigh 1, 3, 1, 3, ... from the left, and the
 * check digit completes their sum to a multiple of ten.
 *
 * A plain C API, usable from C99 and C++. Nothing here keeps state between calls, and every
 * function may be called from any number of threads at once. Every function that can fail
 * returns a cb_error: CB_BIEN (0) on success. CB_ERROR_SISTEMA means a system call (or a
 * writer of the caller's) failed, and errno then holds its cause.
 *
 * Pictures and reading use cairo, libpng and libjpeg, which the library loads the first time
 * a picture is drawn or read, so that a program that only converts codes does not load them. */
#ifndef CODIGO_BARRAS_CODIGO_BARRAS_H
#define CODIGO_BARRAS_CODIGO_BARRAS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define CB_PUBLICA __attribute__((visibility("default")))
#else
#define CB_PUBLICA
#endif

#define CB_VERSION_MAYOR 1
#define CB_VERSION_MENOR 0
#define CB_VERSION_PARCHE 0

/* Element values. */
#define CB_ESTRECHO 0
#define CB_ANCHO 1
#define CB_DELIMITADOR 2

#define CB_ELEMENTOS_POR_GRUPO 5
/* A code has at most 20 groups: 17 data digits, the check digit and two delimiters. */
#define CB_MAX_GRUPOS 20
#define CB_MAX_ELEMENTOS (CB_MAX_GRUPOS * CB_ELEMENTOS_POR_GRUPO)
#define CB_MAX_CIFRAS (CB_MAX_GRUPOS - 3)
/* Room for a code's text, "20000 11000 ... 20000", and its terminating zero. */
#define CB_TAM_TEXTO_BARRAS (CB_MAX_GRUPOS * (CB_ELEMENTOS_POR_GRUPO + 1))
/* Room for the digits of a code's groups, the check digit included, and a zero. */
#define CB_TAM_CIFRAS (CB_MAX_GRUPOS + 1)

typedef enum cb_error {
    CB_BIEN = 0,
    CB_ERROR_ARGUMENTO,         /* a null pointer, or a value out of its range */
    CB_ERROR_ESPACIO,           /* the buffer given is too small */
    CB_ERROR_SIN_CIFRAS,        /* no digits at all */
    CB_ERROR_NO_SON_CIFRAS,     /* a character other than 0 to 9 */
    CB_ERROR_DEMASIADAS_CIFRAS, /* more than CB_MAX_CIFRAS digits */
    CB_ERROR_BARRAS,            /* a bar text that is not a well-formed code */
    CB_ERROR_MEMORIA,           /* memory ran out */
    CB_ERROR_SISTEMA,           /* a system call or the caller's writer failed: see errno */
    CB_ERROR_MODULO,            /* the pictures' or the reader's code could not be loaded */
    CB_ERROR_DEMASIADO_GRANDE,  /* a PNG label of more pixels than CB_MAX_LADO_PNG allows */
    CB_ERROR_NO_ES_IMAGEN,      /* neither PNG, JPEG nor PNM */
    CB_ERROR_IMAGEN_CORTADA,    /* a picture whose data ends too soon */
    CB_ERROR_IMAGEN_DANADA,     /* a picture whose data is wrong */
    CB_ERROR_IMAGEN_ENORME,     /* a picture of more than CB_MAX_PIXELES_LECTURA pixels */
    CB_ERROR_SIN_CODIGO,        /* no readable code in the picture */
    /* In a sticky directory that everyone may write, such as /tmp, a symbolic link, a FIFO or
     * a file of a user who is neither the one writing nor the directory's owner: refused as
     * the kernel's protections refuse them, whatever the machine's setting. */
    CB_ERROR_ENLACE_AJENO,
    CB_ERROR_FIFO_AJENA,
    CB_ERROR_FICHERO_AJENO,
    CB_ERROR_LADO_EXCESIVO, /* a PNG wider or taller than CB_MAX_LADO_LECTURA_PNG */
    /* A name that appeared, or changed, between the checks of the file layer and its open or
     * its rename: refused, never followed. */
    CB_ERROR_NOMBRE_CAMBIADO,
    CB_NUM_ERRORES
} cb_error;

/* The library's version, "1.0.0". */
CB_PUBLICA const char *cb_version(void);

/* A message in Spanish for each error code, without a line break; never NULL. */
CB_PUBLICA const char *cb_mensaje(int error);

/* ---- The code ---------------------------------------------------------------------- */

/* A code: its elements (CB_ESTRECHO, CB_ANCHO, CB_DELIMITADOR), and the check digit of the
 * digits it was made from (-1 for a code read from its bars, whose check digit is one of its
 * digits). */
typedef struct cb_codigo {
    int cuantos;
    int elementos[CB_MAX_ELEMENTOS];
    int control;
} cb_codigo;

/* The code of 1 to CB_MAX_CIFRAS decimal digits: CB_ERROR_SIN_CIFRAS, CB_ERROR_NO_SON_CIFRAS
 * or CB_ERROR_DEMASIADAS_CIFRAS for digits it cannot take. */
CB_PUBLICA int cb_codifica(const char *cifras, cb_codigo *codigo);

/* The code written as its bars, one character a element ('0', '1', '2') without spaces: only
 * 0, 1 and 2, whole groups, 2 to CB_MAX_GRUPOS groups, 20000 first and last and no other 2
 * (CB_ERROR_BARRAS otherwise). With cifras not NULL, it also gets the digits of the groups
 * between the delimiters, the check digit included and not verified, one character each; a
 * group that is no digit's pattern gives none. */
CB_PUBLICA int cb_decodifica(const char *barras, cb_codigo *codigo, char *cifras, size_t capacidad);

/* The code's text: its groups, each five characters, separated by one space. */
CB_PUBLICA int cb_texto_barras(const int *elementos, int cuantos, char *texto, size_t capacidad);

/* The check digit of 1 to CB_MAX_CIFRAS decimal digits. */
CB_PUBLICA int cb_digito_de_control(const char *cifras, int *control);

/* The pieces the code is made of. */
/* The five elements of the digit 0 to 9, or of 10, which is written as 0 (a check digit
 * that completes a sum already a multiple of ten); NULL for any other value. */
CB_PUBLICA const int *cb_patron_cifra(int cifra);
/* The delimiter group, 2 0 0 0 0. */
CB_PUBLICA const int *cb_patron_delimitador(void);
/* The digit whose pattern the five elements are, or -1. */
CB_PUBLICA int cb_cifra_de_grupo(const int *grupo);
/* The weight of the digit at position (from 1, the leftmost) in the check digit's sum:
 * 1 at odd positions, 3 at even ones; 0 for a position below 1. */
CB_PUBLICA int cb_peso_de_posicion(int posicion);
/* The check digit that completes a weighted sum to a multiple of ten. */
CB_PUBLICA int cb_control_de_suma(int suma);

/* ---- The layout ---------------------------------------------------------------------- */

/* A code is drawn left to right: before each group a white separator of one narrow width,
 * then its five elements, black, white, black, white, black, of 1, 2 or 4 narrow widths by
 * their value (narrow, wide, delimiter). */
#define CB_PIEZA_SEPARADOR 0
#define CB_PIEZA_BARRA 1   /* black */
#define CB_PIEZA_ESPACIO 2 /* white */
#define CB_MAX_PIEZAS (CB_MAX_ELEMENTOS + CB_MAX_GRUPOS)

typedef struct cb_pieza {
    int tipo;     /* CB_PIEZA_... */
    int valor;    /* the element's value; -1 for a separator */
    int elemento; /* the element's index in the code; -1 for a separator */
    int inicio;   /* the left edge, in narrow widths from the code's start */
    int ancho;    /* the width, in narrow widths */
} cb_pieza;

/* The pieces of a code of 1 to CB_MAX_ELEMENTOS elements, in order, into piezas (room for
 * capacidad; CB_MAX_PIEZAS is always enough), their number into *cuantas. A code whose length
 * is no multiple of five ends with the elements it has. */
CB_PUBLICA int cb_disposicion(const int *elementos, int cuantos, cb_pieza *piezas, size_t capacidad,
                              size_t *cuantas);

/* ---- Pictures ------------------------------------------------------------------------ */

#define CB_FORMATO_PNG 0
#define CB_FORMATO_SVG 1
#define CB_FORMATO_PDF 2

/* The largest PNG label: a side, and all its pixels. */
#define CB_MAX_LADO_PNG 30000
#define CB_MAX_PIXELES_PNG 50000000.0

/* A sheet of labels in a PDF: the page, in millimetres, split inside its margins (top,
 * right, bottom, left) into columnas x filas equal cells, filled row by row from the top left
 * starting at cell desde (from 0), one label centred in each at its true size. */
typedef struct cb_hoja_etiquetas {
    int columnas; /* 0: no sheet, a page a label */
    int filas;
    double ancho_mm;
    double alto_mm;
    double margen_mm[4];
    int desde;
} cb_hoja_etiquetas;

/* How a picture is drawn: the program's window picture (800 x 500 pixels, wider for a long
 * code), or with etiqueta a label to print, of the given narrow width and bar height in
 * millimetres and, as a PNG, of ppp pixels (printer's dots) per inch. With en_puntos, SVG and
 * PDF put every edge on that grid of dots too. reduccion_mm takes ink spread off every bar and
 * gives it to the spaces; sin_texto leaves the digits out. A PDF label comes copias times,
 * on the cells of hoja when it has columns. */
typedef struct cb_opciones_imagen {
    int formato;
    int etiqueta;
    double modulo_mm;
    double alto_mm;
    int ppp;
    int en_puntos;
    double reduccion_mm;
    int sin_texto;
    int copias;
    cb_hoja_etiquetas hoja;
} cb_opciones_imagen;

/* PNG, the window's picture, and a label's 0.33 mm, 15 mm and 300 pixels per inch, one copy,
 * no sheet. */
CB_PUBLICA void cb_opciones_imagen_defecto(cb_opciones_imagen *opciones);

/* Where a picture's bytes go: returns 0, or an errno value that stops the picture (the call
 * drawing it then returns CB_ERROR_SISTEMA with that errno). */
typedef int (*cb_escritor)(void *cierre, const unsigned char *datos, size_t largo);

/* The picture, to a writer of the caller's. */
CB_PUBLICA int cb_imagen_a_escritor(const int *elementos, int cuantos,
                                    const cb_opciones_imagen *opciones, cb_escritor escribe,
                                    void *cierre);

/* The picture in memory, in a block of *largo bytes that the caller frees with cb_libera. */
CB_PUBLICA int cb_imagen_a_memoria(const int *elementos, int cuantos,
                                   const cb_opciones_imagen *opciones, unsigned char **datos,
                                   size_t *largo);
CB_PUBLICA void cb_libera(void *datos);

/* The picture to the file ruta ("-" is standard output), written as the careful file layer
 * below writes: the name is either the whole new picture or what it was before. */
CB_PUBLICA int cb_imagen_a_fichero(const int *elementos, int cuantos,
                                   const cb_opciones_imagen *opciones, const char *ruta);

/* A PNG label's size in pixels; CB_ERROR_DEMASIADO_GRANDE, with the size, past the limits. */
CB_PUBLICA int cb_tamano_etiqueta_png(const int *elementos, int cuantos,
                                      const cb_opciones_imagen *opciones, long *ancho, long *alto);

/* A length in whole printer's dots at ppp dots per inch, at least 1: a label's narrow width
 * and bar height as a PNG, or with en_puntos, draws them. */
#define CB_MM_POR_PULGADA 25.4
CB_PUBLICA double cb_puntos_enteros(double mm, int ppp);

/* The size in millimetres of a sheet's cell; 0 for a sheet with no cells. */
CB_PUBLICA double cb_ancho_celda(const cb_hoja_etiquetas *hoja);
CB_PUBLICA double cb_alto_celda(const cb_hoja_etiquetas *hoja);

/* A label's size in millimetres as SVG and PDF draw it. */
CB_PUBLICA int cb_tamano_etiqueta_mm(const int *elementos, int cuantos,
                                     const cb_opciones_imagen *opciones, double *ancho,
                                     double *alto);

/* Whether the labels' font, DejaVu Sans, is there: 1, or 0 when their digits come out in
 * another; CB_ERROR_MODULO as a negative number when the pictures' code cannot be loaded. */
CB_PUBLICA int cb_hay_letra_de_etiqueta(void);

/* A PDF of many pages, one code a page, each page the size of its picture; with a sheet
 * (hoja.columnas > 0), its cells one after another, as many pages as they fill. */
typedef struct cb_hoja cb_hoja;
CB_PUBLICA int cb_hoja_abre(const cb_opciones_imagen *opciones, cb_escritor escribe, void *cierre,
                            cb_hoja **hoja);
CB_PUBLICA int cb_hoja_anade(cb_hoja *hoja, const int *elementos, int cuantos);
/* Finishes the document and frees the hoja. */
CB_PUBLICA int cb_hoja_cierra(cb_hoja *hoja);

/* ---- Files ----------------------------------------------------------------------------- */

/* A file written as a careful tool writes it, never doing more than the shell's '>' may: an
 * old file is replaced only if it can be written, and in a sticky directory that everyone may
 * write the kernel's protections of links, FIFOs and other users' files always hold. A regular
 * file is written beside its name under a temporary one and renamed over it once complete,
 * keeping the old file's owner, group, permissions, ACL and extended attributes where it may,
 * or else written in place; a device or a FIFO is written through; "-", or a name of standard
 * output itself, is standard output. A signal that ends the process removes the temporary.
 * The rules in full are in the program's manual page, codigo_barras(1). */
typedef struct cb_fichero cb_fichero;
CB_PUBLICA int cb_fichero_abre(const char *ruta, cb_fichero **fichero);
/* The temporaries a signal removes: files open at once past this many are made all the same,
 * but a signal may leave them. */
#define CB_MAX_TEMPORALES 16
/* A cb_escritor: the cierre is the cb_fichero. */
CB_PUBLICA int cb_fichero_escribe(void *fichero, const unsigned char *datos, size_t largo);
/* With completo, puts what was written in place; without it, drops it. Frees the fichero. */
CB_PUBLICA int cb_fichero_cierra(cb_fichero *fichero, int completo);
/* For a program that writes many files at once, as a batch does. cb_fichero_adelanta starts
 * the disk writing what the file holds, without waiting, and cb_fichero_sincroniza waits for
 * it: a later cb_fichero_cierra then has little left to wait for. After
 * cb_fichero_directorio_aparte, cb_fichero_cierra leaves the sync of the directory the file
 * is renamed in to the caller, who may sync it once for many files with
 * cb_sincroniza_directorio: cb_fichero_directorio gives that directory, open, until
 * cb_fichero_cierra (-1 for standard output, a device, a FIFO or a file written in place). */
CB_PUBLICA void cb_fichero_adelanta(cb_fichero *fichero);
CB_PUBLICA int cb_fichero_sincroniza(cb_fichero *fichero);
CB_PUBLICA void cb_fichero_directorio_aparte(cb_fichero *fichero);
CB_PUBLICA int cb_fichero_directorio(const cb_fichero *fichero);
CB_PUBLICA void cb_sincroniza_directorio(int directorio);
/* Where an open file's bytes go, so that a program that writes many files can tell when two
 * names meet: the device and inode of the file's directory and its name there, of the file
 * the name holds now ({0, 0} when none) and of the file being written, which holds the name
 * once cb_fichero_cierra has put it in place. CB_ERROR_ARGUMENTO for standard output, a
 * device or a FIFO. */
typedef struct {
    unsigned long long directorio[2];
    char nombre[256];
    unsigned long long actual[2];
    unsigned long long escrito[2];
} cb_sitio_fichero;
CB_PUBLICA int cb_fichero_sitio(const cb_fichero *fichero, cb_sitio_fichero *sitio);

/* The one setting of the whole process: the handler that removes the temporaries when a
 * signal ends the process (SIGINT, SIGTERM, SIGHUP, SIGPIPE and the others that end it by
 * default, where nobody else handles them) calls funcion before the process ends by that
 * signal, so that what was finished can still go out. funcion makes only async-signal-safe
 * calls. Setting it sets the handlers, as a first temporary does. */
CB_PUBLICA void cb_al_terminar_por_senal(void (*funcion)(void));

/* Whether two names lead, links followed, to one regular file, old or to be made. */
CB_PUBLICA int cb_mismo_fichero(const char *una, const char *otra);
/* Whether ruta is "-" or names the file that standard output is. */
CB_PUBLICA int cb_es_salida_estandar(const char *ruta);

/* ---- Reading ---------------------------------------------------------------------------- */

/* The largest picture read, in pixels; the largest side of a PNG read; and the largest PNM
 * file, which is read whole (PNG and JPEG are decoded as they come). */
#define CB_MAX_PIXELES_LECTURA 64000000L
#define CB_MAX_LADO_LECTURA_PNG 1000000L
#define CB_MAX_BYTES_LECTURA (1024UL * 1024 * 1024)

/* A code read: its digits, the check digit last and verified. */
typedef struct cb_lectura {
    int cuantas;
    int cifras[CB_MAX_GRUPOS];
} cb_lectura;

/* A picture is read in any light (dark bars on light or light on dark), turned by any angle,
 * blurred, noisy or small, down to about 1.2 pixels a narrow element. A reading is given only
 * when every group is a digit's, both delimiters and the white around them are in place, the
 * check digit holds, and two separate scan lines across the picture agree. */

/* The code in a grey picture: ancho x alto bytes, 0 black and 255 white, rows paso bytes
 * apart. CB_ERROR_SIN_CODIGO when none is found. */
CB_PUBLICA int cb_lee_gris(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                           cb_lectura *leido);

/* The code in a PNG, JPEG or PNM picture in memory, in a file, or read from a descriptor to
 * its end. */
CB_PUBLICA int cb_lee_memoria(const unsigned char *datos, size_t largo, cb_lectura *leido);
CB_PUBLICA int cb_lee_fichero(const char *ruta, cb_lectura *leido);
CB_PUBLICA int cb_lee_descriptor(int descriptor, cb_lectura *leido);

/* Every distinct code of a picture, in reading order: rows from the top, codes whose middles
 * lie within half a code's height of each other in one row, left to right within it. Each
 * with where it lies: its middle in pixels from the top left corner, its length along the
 * direction it was read in (angulo, in radians, y down) and the height of its bars. */
typedef struct cb_hallado {
    cb_lectura lectura;
    double x;
    double y;
    double largo;
    double alto;
    double angulo;
} cb_hallado;

/* Into hallados, room for capacidad; *cuantos is how many there are, which may be more than
 * capacidad (then CB_ERROR_ESPACIO, with the first capacidad given). CB_ERROR_SIN_CODIGO
 * when there is none. */
CB_PUBLICA int cb_lee_todos_gris(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                                 cb_hallado *hallados, size_t capacidad, size_t *cuantos);
CB_PUBLICA int cb_lee_todos_memoria(const unsigned char *datos, size_t largo, cb_hallado *hallados,
                                    size_t capacidad, size_t *cuantos);
CB_PUBLICA int cb_lee_todos_fichero(const char *ruta, cb_hallado *hallados, size_t capacidad,
                                    size_t *cuantos);
CB_PUBLICA int cb_lee_todos_descriptor(int descriptor, cb_hallado *hallados, size_t capacidad,
                                       size_t *cuantos);

#ifdef __cplusplus
}
#endif

#endif
