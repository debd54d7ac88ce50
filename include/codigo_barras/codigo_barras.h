/* libcodigo_barras 2: a two-of-five bar code with a check digit.
 *
 * Each digit is a group of five elements, two of them wide: the five positions weigh 0, 1, 2,
 * 4 and 7, and a digit is the sum of the weights of its two wide elements (zero is 4 + 7). A
 * code is a start delimiter group (2 0 0 0 0), one group per digit, a group for the check
 * digit and an end delimiter group. The digits weigh 1, 3, 1, 3, ... from the left, and the
 * check digit completes their sum to a multiple of ten.
 *
 * A plain C API, usable from C99 and C++. The manual is codigo_barras(3) and one page per
 * group of calls.
 *
 * Errors. Every call that can fail returns a cb_error: CB_BIEN (0) on success. Only
 * CB_ERROR_SISTEMA sets errno, to the cause of the failing system call or of the caller's
 * writer, whatever its value (ENOMEM included). cb_mensaje words an error in Spanish,
 * cb_nombre_error gives its stable identifier ("CB_ERROR_ARGUMENTO").
 *
 * Growing structs. Every struct the caller hands in or gets filled begins with a size_t
 * `tamano`, which the caller sets to sizeof the struct (the *_defecto calls set it for
 * options). Every call checks it: a size this version of the library does not know is
 * CB_ERROR_ARGUMENTO. Later versions add fields at the end and keep taking the earlier sizes.
 *
 * State. Calls keep no state between them and may be made from any number of threads at
 * once. What the library holds for the life of the process: the pictures' and the reader's
 * code, loaded the first time a picture is drawn or read (so that a program that only turns
 * digits into codes loads neither cairo, libpng nor libjpeg), fontconfig's cache once a label
 * was drawn, and the names of the temporary files of writes in progress. cb_termina releases
 * the first two. The library installs no signal handler unless cb_protege_temporales asks. */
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

#define CB_VERSION_MAYOR 2
#define CB_VERSION_MENOR 0
#define CB_VERSION_PARCHE 0
/* 20000 for 2.0.0: grows with every release. */
#define CB_VERSION_NUMERO (CB_VERSION_MAYOR * 10000 + CB_VERSION_MENOR * 100 + CB_VERSION_PARCHE)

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
    CB_ERROR_ARGUMENTO,         /* a null pointer, a bad tamano, a value out of its range */
    CB_ERROR_ESPACIO,           /* the buffer given is too small */
    CB_ERROR_SIN_CIFRAS,        /* no digits at all */
    CB_ERROR_NO_SON_CIFRAS,     /* a character other than 0 to 9 */
    CB_ERROR_DEMASIADAS_CIFRAS, /* more than CB_MAX_CIFRAS digits */
    CB_ERROR_BARRAS,            /* a bar text that is not a well-formed code */
    CB_ERROR_MEMORIA,           /* memory ran out */
    CB_ERROR_SISTEMA,           /* a system call or the caller's writer failed: see errno */
    CB_ERROR_MODULO,            /* the pictures' or the reader's code could not be loaded */
    CB_ERROR_DEMASIADO_GRANDE,  /* a picture past the limits (a progressive JPEG past
                                   CB_MAX_PASADAS_JPEG or CB_MAX_PASADAS_ENTERAS_JPEG
                                   too), or sizes whose product overflows */
    CB_ERROR_NO_ES_IMAGEN,      /* neither PNG, JPEG, PNM nor PDF */
    CB_ERROR_IMAGEN_CORTADA,    /* a picture whose data ends too soon */
    CB_ERROR_IMAGEN_DANADA,     /* a picture whose data is wrong */
    CB_ERROR_IMAGEN_ENORME,     /* a picture of more than CB_MAX_PIXELES_LECTURA pixels,
                                   or a progressive JPEG past
                                   CB_MAX_BYTES_PIXEL_JPEG_PROGRESIVO */
    CB_ERROR_SIN_CODIGO,        /* no readable code in the picture */
    /* In a sticky directory that everyone may write, such as /tmp, a symbolic link, a FIFO or
     * a file of a user who is neither the one writing nor the directory's owner: refused as
     * the kernel's protections refuse them, whatever the machine's setting. */
    CB_ERROR_ENLACE_AJENO,
    CB_ERROR_FIFO_AJENA,
    CB_ERROR_FICHERO_AJENO,
    CB_ERROR_LADO_EXCESIVO, /* a PNG wider or taller than CB_MAX_LADO_LECTURA_PNG */
    CB_ERROR_GRUPO,         /* a group of a bar text that is no digit's pattern */
    CB_ERROR_CONTROL,       /* a bar text whose check digit does not hold */
    /* A name that appeared, or changed, between the checks of the careful writing of
     * cb_imagen_a_fichero and its open or its rename: refused, never followed. */
    CB_ERROR_NOMBRE_CAMBIADO,
    CB_NUM_ERRORES
} cb_error;

/* The library's version, "2.0.0", and its number, CB_VERSION_NUMERO of the library run. */
CB_PUBLICA const char *cb_version(void);
CB_PUBLICA int cb_version_numero(void);

/* A message in Spanish for each error code, without a line break; never NULL. */
CB_PUBLICA const char *cb_mensaje(cb_error error);
/* The error's identifier as written in this header, "CB_ERROR_SIN_CODIGO": stable from one
 * version to the next; "CB_ERROR_DESCONOCIDO" for a value that is no error. Never NULL. */
CB_PUBLICA const char *cb_nombre_error(cb_error error);

/* Releases what the library holds for the process: the loaded modules' caches, fontconfig's
 * included, so that a leak checker run on the caller's program is clean. Idempotent and
 * thread-safe; call it once no other call is in progress. Later calls work again. */
CB_PUBLICA void cb_termina(void);

/* ---- The code ---------------------------------------------------------------------- */

/* A code: its elements (CB_ESTRECHO, CB_ANCHO, CB_DELIMITADOR); the digits of its groups
 * between the delimiters, the check digit last, as text; the check digit; and, when a bar
 * text is refused with CB_ERROR_GRUPO or CB_ERROR_CONTROL, which group is wrong (from 0, the
 * start delimiter; -1 otherwise). */
typedef struct cb_codigo {
    size_t tamano; /* sizeof(cb_codigo), set by the caller */
    int cuantos;
    int elementos[CB_MAX_ELEMENTOS];
    char cifras[CB_TAM_CIFRAS];
    int control;
    int grupo_erroneo;
} cb_codigo;

/* The code of 1 to CB_MAX_CIFRAS decimal digits.
 * Errors: CB_ERROR_ARGUMENTO, CB_ERROR_SIN_CIFRAS, CB_ERROR_NO_SON_CIFRAS,
 * CB_ERROR_DEMASIADAS_CIFRAS. */
CB_PUBLICA cb_error cb_codifica(const char *cifras, cb_codigo *codigo);

/* Decoding is strict by default: every group must be a digit's and the check digit must
 * hold. With CB_DECODIFICA_LAXO, groups that are no digit's give no digit and the check digit
 * is not verified, as version 1 did. */
#define CB_DECODIFICA_ESTRICTO 0
#define CB_DECODIFICA_LAXO 1

/* The code written as its bars: '0', '1' and '2', one character an element, its groups
 * either run together or separated by single spaces as cb_texto_barras writes them (so that
 * cb_decodifica(cb_texto_barras(code)) gives the code back). Whole groups, 3 to CB_MAX_GRUPOS
 * of them (2, the delimiters alone, with CB_DECODIFICA_LAXO), 20000 first and last and no
 * other 2.
 * Errors: CB_ERROR_ARGUMENTO, CB_ERROR_BARRAS (not well formed), CB_ERROR_GRUPO and
 * CB_ERROR_CONTROL (strict only; codigo->grupo_erroneo says which group). */
CB_PUBLICA cb_error cb_decodifica(const char *barras, int modo, cb_codigo *codigo);

/* The code's text: its groups, each five characters, separated by one space.
 * Errors: CB_ERROR_ARGUMENTO, CB_ERROR_ESPACIO. */
CB_PUBLICA cb_error cb_texto_barras(const int *elementos, int cuantos, char *texto,
                                    size_t capacidad);

/* The check digit of 1 to CB_MAX_CIFRAS decimal digits.
 * Errors: those of cb_codifica. */
CB_PUBLICA cb_error cb_digito_de_control(const char *cifras, int *control);

/* The pieces the code is made of; they cannot fail. */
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
/* The width of an element of the value, in narrow widths (1, 2 or 4); 0 for no value. */
CB_PUBLICA int cb_ancho_de_valor(int valor);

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
 * is no multiple of five ends with the elements it has. cb_pieza is a plain array element
 * and will not grow; a later version adds a second call instead.
 * Errors: CB_ERROR_ARGUMENTO, CB_ERROR_ESPACIO (*cuantas then says how many are needed). */
CB_PUBLICA cb_error cb_disposicion(const int *elementos, int cuantos, cb_pieza *piezas,
                                   size_t capacidad, size_t *cuantas);

/* ---- Pictures ------------------------------------------------------------------------ */

/* The format of a picture. With CB_FORMATO_SEGUN_NOMBRE, a file name's suffix (.png, .svg,
 * .pdf, in any case) chooses it; with no such suffix, or no name (memory, a writer, a
 * descriptor), a single picture is a PNG and copies or a sheet a PDF. A format asked for
 * that the name's suffix contradicts, or copies or a sheet asked as PNG or SVG, is
 * CB_ERROR_ARGUMENTO: a sheet as SVG is one document a page, drawn by cb_hoja_abre_paginas. */
#define CB_FORMATO_SEGUN_NOMBRE 0
#define CB_FORMATO_PNG 1
#define CB_FORMATO_SVG 2
#define CB_FORMATO_PDF 3

/* The largest PNG label: a side, and all its pixels. */
#define CB_MAX_LADO_PNG 30000
#define CB_MAX_PIXELES_PNG 50000000.0

/* The ranges every option is checked against (CB_ERROR_ARGUMENTO outside them). */
#define CB_MIN_MODULO_MM 0.05
#define CB_MAX_MODULO_MM 10.0
#define CB_MIN_ALTO_MM 1.0
#define CB_MAX_ALTO_MM 500.0
#define CB_MIN_PPP 50
#define CB_MAX_PPP 4800
#define CB_MAX_REDUCCION_MM 10.0 /* and less than the narrow width */
#define CB_MAX_COPIAS 10000
#define CB_MIN_LADO_HOJA_MM 10.0
#define CB_MAX_LADO_HOJA_MM 2000.0
#define CB_MAX_CELDAS_LADO 100

/* How a picture is drawn: the program's window picture (800 x 500 pixels, wider for a long
 * code), or with etiqueta a label to print, of the given narrow width and bar height in
 * millimetres and, as a PNG, of ppp pixels (printer's dots) per inch. With en_puntos, SVG and
 * PDF put every edge on that grid of dots too. reduccion_mm takes ink spread off every bar and
 * gives it to the spaces; sin_texto leaves the digits out. A PDF label comes copias times, on
 * the cells of a sheet when columnas > 0: the page, hoja_ancho_mm x hoja_alto_mm, split
 * inside its margins (top, right, bottom, left) into columnas x filas equal cells, filled row
 * by row from the top left starting at cell desde (from 0), one label centred in each. */
typedef struct cb_opciones_imagen {
    size_t tamano; /* sizeof(cb_opciones_imagen), set by cb_opciones_imagen_defecto */
    int formato;   /* CB_FORMATO_... */
    int etiqueta;
    double modulo_mm;
    double alto_mm;
    int ppp;
    int en_puntos;
    double reduccion_mm;
    int sin_texto;
    int copias;
    int columnas; /* 0: no sheet, a page a label */
    int filas;
    double hoja_ancho_mm;
    double hoja_alto_mm;
    double margen_mm[4];
    int desde;
    /* A zero in each of the fields below keeps what the fields above draw. */
    /* The stock's own label, in millimetres, centred in its cell: what a label drawn must fit
     * and what the test page outlines; 0, the whole cell. */
    double etiqueta_ancho_mm;
    double etiqueta_alto_mm;
    /* A printer's correction on a sheet: everything on the page moves desplaza_mm (x to the
     * right, y down, either sign, at most 100 mm) and is stretched by escala (0.5 to 2; 0 is 1)
     * from the page's top left corner, without changing the stock's pitch. */
    double desplaza_mm[2];
    double escala[2];
    /* On a sheet, the outlines of the page and of every label, with a cross at each label's
     * middle, and two millimetre rulers across the page's middle, drawn on every page; a
     * sheet with no code is one page of them alone: the test page, to print on plain paper
     * and hold against the stock. */
    int prueba;
    /* The check digit under the bars run into the others, as "123453", instead of apart. */
    int control_junto;
    /* Copies collated: every code once, then every code again (abab), where they otherwise
     * come one after another (aabb). */
    int por_juegos;
    /* A line of UTF-8 text on the label, alto_texto_mm high (0.5 to 100; 0: 3 mm), below the
     * digits or with texto_arriba above the bars; NULL for none. */
    const char *texto;
    double alto_texto_mm;
    int texto_arriba;
    /* A PDF's title; NULL for the first code's digits. */
    const char *titulo;
} cb_opciones_imagen;

/* CB_FORMATO_SEGUN_NOMBRE, the window's picture, and a label's 0.33 mm, 15 mm and 300 pixels
 * per inch, one copy, no sheet. Sets tamano. */
CB_PUBLICA void cb_opciones_imagen_defecto(cb_opciones_imagen *opciones);

/* Where a picture's bytes go: returns 0, or an errno value that stops the picture (the call
 * drawing it then returns CB_ERROR_SISTEMA with errno set to that value). */
typedef int (*cb_escritor)(void *cierre, const unsigned char *datos, size_t largo);

/* The errors every drawing call may return: CB_ERROR_ARGUMENTO (a null pointer, a bad
 * tamano, a bad code, options out of range, a format that cannot be), CB_ERROR_DEMASIADO_GRANDE
 * (a PNG label past CB_MAX_LADO_PNG or CB_MAX_PIXELES_PNG), CB_ERROR_MEMORIA (the library's
 * own memory), CB_ERROR_MODULO, CB_ERROR_SISTEMA (a system call or the writer failed). */

/* The picture, to a writer of the caller's. */
CB_PUBLICA cb_error cb_imagen_a_escritor(const int *elementos, int cuantos,
                                         const cb_opciones_imagen *opciones, cb_escritor escribe,
                                         void *cierre);

/* The picture in memory, in a block of *largo bytes that the caller frees with cb_libera
 * (NULL and 0 on failure). */
CB_PUBLICA cb_error cb_imagen_a_memoria(const int *elementos, int cuantos,
                                        const cb_opciones_imagen *opciones, unsigned char **datos,
                                        size_t *largo);
CB_PUBLICA void cb_libera(void *datos);

/* The picture to an open descriptor, written through and left open. */
CB_PUBLICA cb_error cb_imagen_a_descriptor(const int *elementos, int cuantos,
                                           const cb_opciones_imagen *opciones, int descriptor);

/* The picture to the file ruta, written carefully: the name is either the whole new picture
 * or what it was before, never half of one, and never more is done than the shell's '>'
 * would do (links, FIFOs and other users' files in sticky directories refused). A regular
 * file is written under a temporary name beside it and renamed over it once complete,
 * keeping the old file's owner, group, permissions, ACL and extended attributes. "-" is a
 * file named "-". Further errors: CB_ERROR_ENLACE_AJENO, CB_ERROR_FIFO_AJENA,
 * CB_ERROR_FICHERO_AJENO, CB_ERROR_NOMBRE_CAMBIADO. */
CB_PUBLICA cb_error cb_imagen_a_fichero(const int *elementos, int cuantos,
                                        const cb_opciones_imagen *opciones, const char *ruta);

/* The format a file name's suffix names (.png, .svg, .pdf, in any case): CB_FORMATO_PNG,
 * CB_FORMATO_SVG or CB_FORMATO_PDF; CB_FORMATO_SEGUN_NOMBRE for any other name or NULL. For
 * a caller who writes a named file through a writer or a descriptor of its own and wants
 * the rule cb_imagen_a_fichero follows. It cannot fail. */
CB_PUBLICA int cb_formato_de_nombre(const char *ruta);

/* A label's size in pixels as a PNG (etiqueta set); CB_ERROR_DEMASIADO_GRANDE, with the size,
 * past the limits. Errors: CB_ERROR_ARGUMENTO, CB_ERROR_DEMASIADO_GRANDE, CB_ERROR_MODULO. */
CB_PUBLICA cb_error cb_tamano_etiqueta_png(const int *elementos, int cuantos,
                                           const cb_opciones_imagen *opciones, long *ancho,
                                           long *alto);

/* A label's size in millimetres as SVG and PDF draw it (etiqueta set).
 * Errors: CB_ERROR_ARGUMENTO, CB_ERROR_MODULO. */
CB_PUBLICA cb_error cb_tamano_etiqueta_mm(const int *elementos, int cuantos,
                                          const cb_opciones_imagen *opciones, double *ancho,
                                          double *alto);

/* A length in whole printer's dots at ppp dots per inch, at least 1, as a PNG label or
 * en_puntos draws its narrow width and bar height. Errors: CB_ERROR_ARGUMENTO. */
#define CB_MM_POR_PULGADA 25.4
CB_PUBLICA cb_error cb_puntos_enteros(double mm, int ppp, double *puntos);

/* The size in millimetres of a sheet's cell. Errors: CB_ERROR_ARGUMENTO (no sheet). */
CB_PUBLICA cb_error cb_tamano_celda(const cb_opciones_imagen *opciones, double *ancho,
                                    double *alto);

/* Whether the labels' font, DejaVu Sans, is there: *hay is 1, or 0 when their digits come out
 * in another. Errors: CB_ERROR_ARGUMENTO, CB_ERROR_MODULO. */
CB_PUBLICA cb_error cb_hay_letra_de_etiqueta(int *hay);

/* A PDF of many pages, one code a page, each page the size of its picture; with a sheet
 * (columnas > 0), its cells one after another, as many pages as they fill. The format must
 * be CB_FORMATO_SEGUN_NOMBRE or CB_FORMATO_PDF. Errors: those of the drawing calls. */
typedef struct cb_hoja cb_hoja;
CB_PUBLICA cb_error cb_hoja_abre(const cb_opciones_imagen *opciones, cb_escritor escribe,
                                 void *cierre, cb_hoja **hoja);
/* A sheet as SVG, one document a page: abre gives the writer of page pagina (from 0) before
 * it is drawn, returning 0 or an errno value; cierra is called once the page is written, or
 * with completa 0 when it failed or the sheet ends early. The format must be CB_FORMATO_SVG
 * and the sheet must have columns. Errors: those of the drawing calls. */
typedef int (*cb_abre_pagina)(void *cierre, int pagina, cb_escritor *escribe, void **cierre_pagina);
typedef int (*cb_cierra_pagina)(void *cierre, int pagina, void *cierre_pagina, int completa);
CB_PUBLICA cb_error cb_hoja_abre_paginas(const cb_opciones_imagen *opciones, cb_abre_pagina abre,
                                         cb_cierra_pagina cierra, void *cierre, cb_hoja **hoja);
CB_PUBLICA cb_error cb_hoja_anade(cb_hoja *hoja, const int *elementos, int cuantos);
/* The same with texto on the label in place of the options' (NULL for none). */
CB_PUBLICA cb_error cb_hoja_anade_con_texto(cb_hoja *hoja, const int *elementos, int cuantos,
                                            const char *texto);
/* Finishes the document and frees the hoja, whatever it returns. */
CB_PUBLICA cb_error cb_hoja_cierra(cb_hoja *hoja);

/* ---- Temporary files ------------------------------------------------------------------- */

/* Removes the temporary files of this process's writes in progress (cb_imagen_a_fichero),
 * never another process's: a child made by fork() leaves its parent's alone. Safe to call
 * from a signal handler (async-signal-safe). */
CB_PUBLICA void cb_borra_temporales(void);

/* For a caller who wants the library to clean up when a signal ends the process: installs,
 * for each of SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU
 * and SIGXFSZ still at its default action, a handler that calls cb_borra_temporales and ends
 * the process by the same signal. Nothing else ever installs a handler.
 * Errors: CB_ERROR_SISTEMA. */
CB_PUBLICA cb_error cb_protege_temporales(void);

/* ---- Reading ---------------------------------------------------------------------------- */

/* The largest picture read, in pixels; the largest side of a PNG read; and the largest PNM
 * file, which is read whole (PNG and JPEG are decoded as they come). */
#define CB_MAX_PIXELES_LECTURA 64000000L
#define CB_MAX_LADO_LECTURA_PNG 1000000L
#define CB_MAX_BYTES_LECTURA (1024UL * 1024 * 1024)
/* The most scans of a progressive JPEG read (common files have about ten), and the most over
 * the whole of a picture of CB_MAX_PIXELES_LECTURA, which libjpeg decodes over every block
 * they cover however few bytes they hold: a scan over a smaller picture, or over one colour
 * at half resolution, counts as that share of one. Past either the reading fails with
 * CB_ERROR_DEMASIADO_GRANDE. */
#define CB_MAX_PASADAS_JPEG 500
#define CB_MAX_PASADAS_ENTERAS_JPEG 64
/* A progressive JPEG is held whole while read, 2 bytes for each sample of each component,
 * whatever its scans hold: those bytes may be at most this many for each pixel of
 * CB_MAX_PIXELES_LECTURA. So grey, and colour at half resolution (a chroma sample for two
 * or four pixels), are read up to CB_MAX_PIXELES_LECTURA; colour at full resolution up to
 * about 42 megapixels, CMYK up to 32. Past it the reading fails with CB_ERROR_IMAGEN_ENORME. */
#define CB_MAX_BYTES_PIXEL_JPEG_PROGRESIVO 4

/* A picture is read in any light (dark bars on light or light on dark), turned by any angle,
 * blurred, noisy or small, down to about 1.2 pixels a narrow element. A reading is given only
 * when every group is a digit's, both delimiters and the white around them are in place, the
 * check digit holds, and two separate scan lines across the picture agree. */

/* CB_MODO_FOTO tries every way of reading, the slow ones included; CB_MODO_FOTOGRAMA keeps
 * to a video frame's budget and reads what the manual says it reads. */
#define CB_MODO_FOTO 0
#define CB_MODO_FOTOGRAMA 1

typedef struct cb_opciones_lectura {
    size_t tamano; /* sizeof(cb_opciones_lectura), set by cb_opciones_lectura_defecto */
    int todos;     /* 0: one code; 1: every distinct code, in reading order */
    int modo;      /* CB_MODO_... */
} cb_opciones_lectura;

/* One code, CB_MODO_FOTO. Sets tamano. */
CB_PUBLICA void cb_opciones_lectura_defecto(cb_opciones_lectura *opciones);

/* A code found: its digits, the check digit last and verified, as text; and where it lies:
 * its middle in pixels from the top left corner, its length along the direction it was read
 * in (angulo, in radians, y down) and the height of its bars. Reading order: rows from the
 * top, codes whose middles lie within half a code's height of each other in one row, left to
 * right within it; rows as a sheet's, turned up to 20 degrees either way (the turn of the line
 * from each code to its nearest neighbour on the right, within 30 degrees of level). */
typedef struct cb_hallado {
    size_t tamano; /* sizeof(cb_hallado), set by the caller */
    char cifras[CB_TAM_CIFRAS];
    double x;
    double y;
    double largo;
    double alto;
    double angulo;
} cb_hallado;

/* What a reading found, held by the library until cb_lectura_libera. */
typedef struct cb_lectura cb_lectura;

/* A reading, from each of four sources. opciones may be NULL for the defaults. On success
 * *lectura holds at least one code; CB_ERROR_SIN_CODIGO when there is none (and *lectura is
 * NULL). The file ruta is read as named ("-" is a file named "-"); a descriptor is read to
 * its end and left open; a grey picture is ancho x alto bytes, 0 black and 255 white, rows
 * paso bytes apart. A file, a descriptor or memory may hold a PNG, JPEG or PNM picture or a
 * PDF, whose pages are read one under another (coordinates run down through them) at 300
 * pixels per inch, less where they would come to more than nine tenths of
 * CB_MAX_PIXELES_LECTURA but never below 150 (more pages are CB_ERROR_IMAGEN_ENORME);
 * poppler is loaded only then.
 * Errors: CB_ERROR_ARGUMENTO, CB_ERROR_NO_ES_IMAGEN, CB_ERROR_IMAGEN_CORTADA,
 * CB_ERROR_IMAGEN_DANADA, CB_ERROR_IMAGEN_ENORME, CB_ERROR_LADO_EXCESIVO, CB_ERROR_SIN_CODIGO,
 * CB_ERROR_MEMORIA, CB_ERROR_MODULO, CB_ERROR_SISTEMA. */
CB_PUBLICA cb_error cb_lee_fichero(const char *ruta, const cb_opciones_lectura *opciones,
                                   cb_lectura **lectura);
CB_PUBLICA cb_error cb_lee_descriptor(int descriptor, const cb_opciones_lectura *opciones,
                                      cb_lectura **lectura);
CB_PUBLICA cb_error cb_lee_memoria(const void *datos, size_t largo,
                                   const cb_opciones_lectura *opciones, cb_lectura **lectura);
CB_PUBLICA cb_error cb_lee_gris(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                                const cb_opciones_lectura *opciones, cb_lectura **lectura);

/* How many codes the reading holds (0 for NULL), and the one at indice (from 0).
 * Errors of cb_lectura_codigo: CB_ERROR_ARGUMENTO (a null pointer, a bad tamano, an indice
 * past the last). */
CB_PUBLICA size_t cb_lectura_cuantos(const cb_lectura *lectura);
CB_PUBLICA cb_error cb_lectura_codigo(const cb_lectura *lectura, size_t indice,
                                      cb_hallado *hallado);
/* Frees a reading; NULL is allowed. */
CB_PUBLICA void cb_lectura_libera(cb_lectura *lectura);

#ifdef __cplusplus
}
#endif

#endif
