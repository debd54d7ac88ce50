// A sheet of labels as SVG, one file a page, named from a template by the page's number
// ({n}, {n:0W}); each page's file written as any picture is and put in place once whole.
#pragma once

#include "codigo_barras/codigo_barras.h"

struct paginas_svg;

// Returns SALIDA_BIEN, or the status of the failure, already reported.
int abre_paginas_svg(const cb_opciones_imagen &opciones, const char *plantilla,
                     paginas_svg **paginas);
void anade_a_paginas_svg(paginas_svg *paginas, const int *elementos, int cuantos,
                         const char *texto);
// Ends the last page and frees paginas; with no label at all (con_etiquetas false) and no
// test page, writes nothing and fails. Returns SALIDA_BIEN or the status, already reported.
int cierra_paginas_svg(paginas_svg *paginas, bool con_etiquetas);
