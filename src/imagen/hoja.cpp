// Documents of many labels: a PDF of one label a page, or a sheet of labels on a stock, as
// PDF pages or one SVG a page, with a printer's correction and the test page's outlines.
#include "imagen.h"

#include "geometria.h"
#include "lienzo.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cerrno>
#include <cmath>
#include <new>
#include <string>
#include <vector>

// The test page: its lines, the ruler's ticks and its numbers, in millimetres.
constexpr double GROSOR_PRUEBA = 0.2;
constexpr double MARCA_MM = 1.5;
constexpr double MARCA_CINCO = 2.5;
constexpr double MARCA_DIEZ = 4;
constexpr double CIFRAS_REGLA = 2.5;
constexpr double CRUZ = 3;

// A code kept for copies collated, which come once every code is in.
struct codigo_guardado {
    std::vector<int> elementos;
    std::string texto;
    bool con_texto;
};

struct hoja_pdf {
    opciones_imagen opciones;
    // The options' strings, kept: the caller's last only for its call.
    std::string titulo;
    std::string texto;
    bool svg;
    salida_bytes d;
    cairo_surface_t *superficie;
    cairo_t *cr;
    // As SVG: the caller's opening and closing of each page, and the page being drawn.
    abre_pagina_svg abre;
    cierra_pagina_svg cierra;
    void *cierre;
    void *cierre_pagina;
    flujo_svg flujo;
    int pagina;
    // On a sheet: the next cell, and whether a page is begun.
    int celda;
    bool pagina_empezada;
    bool titulo_puesto;
    std::vector<codigo_guardado> guardados;
    int fallo;
};

static bool en_hoja(const opciones_imagen &opciones)
{
    return opciones.etiqueta && opciones.hoja.columnas > 0;
}

static constexpr double PUNTOS_POR_MM = PUNTOS_POR_PULGADA / MM_POR_PULGADA;

static hoja_pdf *nueva_hoja(const opciones_imagen &opciones)
{
    hoja_pdf *hoja = new (std::nothrow) hoja_pdf();
    if (hoja == nullptr)
        return nullptr;
    hoja->opciones = opciones;
    if (opciones.titulo != nullptr)
        hoja->titulo = opciones.titulo;
    if (opciones.texto != nullptr)
        hoja->texto = opciones.texto;
    hoja->opciones.titulo = nullptr;
    hoja->opciones.texto = nullptr;
    hoja->celda = opciones.hoja.desde;
    return hoja;
}

hoja_pdf *abre_hoja_pdf(const opciones_imagen &opciones, escritor_bytes escribe, void *cierre)
{
    hoja_pdf *hoja = nueva_hoja(opciones);
    if (hoja == nullptr)
        return nullptr;
    hoja->d = {escribe, cierre, 0};
    const hoja_etiquetas &h = opciones.hoja;
    // The first page's size is set when it is added, but for a sheet's.
    hoja->superficie = en_hoja(opciones)
                           ? cairo_pdf_surface_create_for_stream(escribe_bytes, &hoja->d,
                                                                 h.ancho_mm * PUNTOS_POR_MM,
                                                                 h.alto_mm * PUNTOS_POR_MM)
                           : cairo_pdf_surface_create_for_stream(escribe_bytes, &hoja->d,
                                                                 ANCHO_INICIAL, alto_imagen());
    if (opciones.titulo != nullptr) {
        cairo_pdf_surface_set_metadata(hoja->superficie, CAIRO_PDF_METADATA_TITLE,
                                       hoja->titulo.c_str());
        hoja->titulo_puesto = true;
    }
    hoja->cr = cairo_create(hoja->superficie);
    return hoja;
}

hoja_pdf *abre_hoja_svg(const opciones_imagen &opciones, abre_pagina_svg abre,
                        cierra_pagina_svg cierra, void *cierre)
{
    hoja_pdf *hoja = nueva_hoja(opciones);
    if (hoja == nullptr)
        return nullptr;
    hoja->svg = true;
    hoja->abre = abre;
    hoja->cierra = cierra;
    hoja->cierre = cierre;
    hoja->titulo_puesto = true;
    return hoja;
}

// A length on a grid of dots, when the label is drawn on one.
static double en_la_rejilla(double mm, const opciones_imagen &opciones)
{
    if (!opciones.en_puntos)
        return mm;
    double punto = MM_POR_PULGADA / opciones.ppp;
    return std::round(mm / punto) * punto;
}

// The stock's label in a cell: its size, centred in the cell.
static void etiqueta_de_celda(const hoja_etiquetas &h, const opciones_imagen &o, int celda,
                              double *x, double *y, double *ancho, double *alto)
{
    double ancho_c = ancho_celda(h), alto_c = alto_celda(h);
    *ancho = o.etiqueta_ancho_mm > 0 ? o.etiqueta_ancho_mm : ancho_c;
    *alto = o.etiqueta_alto_mm > 0 ? o.etiqueta_alto_mm : alto_c;
    int columna = celda % h.columnas, fila = celda / h.columnas;
    *x = h.margen_mm[3] + columna * ancho_c + (ancho_c - *ancho) / 2;
    *y = h.margen_mm[0] + fila * alto_c + (alto_c - *alto) / 2;
}

// Millimetres on the page as the printer's correction places them.
static void corrige(cairo_t *cr, const opciones_imagen &o)
{
    cairo_translate(cr, o.desplaza_mm[0], o.desplaza_mm[1]);
    cairo_scale(cr, o.escala[0], o.escala[1]);
}

static void raya(cairo_t *cr, double x0, double y0, double x1, double y1)
{
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

// A ruler along a line through the page's middle: a tick every millimetre from the page's
// edge, longer every five and ten, numbered every ten.
static void regla(cairo_t *cr, double largo, double traves, bool horizontal)
{
    auto raya_en = [cr, horizontal](double a, double b0, double b1) {
        if (horizontal)
            raya(cr, a, b0, a, b1);
        else
            raya(cr, b0, a, b1, a);
    };
    raya_en(0, traves, traves);
    if (horizontal)
        raya(cr, 0, traves, largo, traves);
    else
        raya(cr, traves, 0, traves, largo);
    cairo_set_font_size(cr, CIFRAS_REGLA / 0.729);
    for (int mm = 1; mm < largo; mm++) {
        double marca = mm % 10 == 0 ? MARCA_DIEZ : mm % 5 == 0 ? MARCA_CINCO : MARCA_MM;
        raya_en(mm, traves - marca, traves);
        if (mm % 10 != 0)
            continue;
        std::string numero = std::to_string(mm);
        cairo_text_extents_t medida;
        cairo_text_extents(cr, numero.c_str(), &medida);
        if (horizontal)
            cairo_move_to(cr, mm - medida.x_advance / 2, traves - MARCA_DIEZ - 0.8);
        else
            cairo_move_to(cr, traves - MARCA_DIEZ - 0.8 - medida.x_advance, mm + CIFRAS_REGLA / 2);
        cairo_show_text(cr, numero.c_str());
    }
    cairo_stroke(cr);
}

// The test page's outlines, in millimetres: the page's edges, each label's outline with a
// cross at its middle, and the rulers.
static void dibuja_prueba(cairo_t *cr, const opciones_imagen &o)
{
    const hoja_etiquetas &h = o.hoja;
    cairo_save(cr);
    corrige(cr, o);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, GROSOR_PRUEBA);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    double g = GROSOR_PRUEBA / 2;
    cairo_rectangle(cr, g, g, h.ancho_mm - GROSOR_PRUEBA, h.alto_mm - GROSOR_PRUEBA);
    for (int celda = 0; celda < h.columnas * h.filas; celda++) {
        double x, y, ancho, alto;
        etiqueta_de_celda(h, o, celda, &x, &y, &ancho, &alto);
        cairo_rectangle(cr, x, y, ancho, alto);
        double cx = x + ancho / 2, cy = y + alto / 2;
        raya(cr, cx - CRUZ / 2, cy, cx + CRUZ / 2, cy);
        raya(cr, cx, cy - CRUZ / 2, cx, cy + CRUZ / 2);
    }
    cairo_stroke(cr);
    regla(cr, h.ancho_mm, h.alto_mm / 2, true);
    regla(cr, h.alto_mm, h.ancho_mm / 2, false);
    cairo_restore(cr);
}

static int empieza_pagina(hoja_pdf *hoja)
{
    const opciones_imagen &o = hoja->opciones;
    if (hoja->svg) {
        escritor_bytes escribe = nullptr;
        int fallo = hoja->abre(hoja->cierre, hoja->pagina, &escribe, &hoja->cierre_pagina);
        if (fallo != 0)
            return fallo;
        hoja->d = {escribe, hoja->cierre_pagina, 0};
        hoja->flujo = {&hoja->d, std::string()};
        hoja->superficie = cairo_svg_surface_create_for_stream(escribe_svg, &hoja->flujo,
                                                               o.hoja.ancho_mm, o.hoja.alto_mm);
        cairo_svg_surface_set_document_unit(hoja->superficie, CAIRO_SVG_UNIT_MM);
        hoja->cr = cairo_create(hoja->superficie);
    }
    hoja->pagina_empezada = true;
    if (o.prueba) {
        cairo_save(hoja->cr);
        if (!hoja->svg)
            cairo_scale(hoja->cr, PUNTOS_POR_MM, PUNTOS_POR_MM);
        dibuja_prueba(hoja->cr, o);
        cairo_restore(hoja->cr);
    }
    return 0;
}

static int termina_pagina(hoja_pdf *hoja)
{
    hoja->pagina_empezada = false;
    hoja->pagina++;
    if (!hoja->svg) {
        cairo_show_page(hoja->cr);
        return 0;
    }
    cairo_status_t estado = cairo_status(hoja->cr);
    cairo_destroy(hoja->cr);
    hoja->cr = nullptr;
    cairo_surface_finish(hoja->superficie);
    if (estado == CAIRO_STATUS_SUCCESS)
        estado = cairo_surface_status(hoja->superficie);
    cairo_surface_destroy(hoja->superficie);
    hoja->superficie = nullptr;
    if (estado == CAIRO_STATUS_SUCCESS) {
        int escrito = termina_svg(&hoja->flujo);
        if (hoja->d.error == 0)
            hoja->d.error = escrito;
    }
    int fallo = error_de_cairo(estado, hoja->d);
    int al_cerrar = hoja->cierra(hoja->cierre, hoja->pagina - 1, hoja->cierre_pagina, fallo == 0);
    return fallo != 0 ? fallo : al_cerrar;
}

// The label centred on the stock's label in the sheet's next cell, which may begin a page;
// a page is ended once its last cell is filled.
static int anade_a_la_hoja(hoja_pdf *hoja, const int *elementos, int cuantos, const char *texto)
{
    const opciones_imagen &o = hoja->opciones;
    const hoja_etiquetas &h = o.hoja;
    if (!hoja->pagina_empezada) {
        int fallo = empieza_pagina(hoja);
        if (fallo != 0)
            return fallo;
    }
    opciones_imagen con_texto = o;
    con_texto.texto = texto;
    medidas_etiqueta medidas = mide_etiqueta(elementos, cuantos, con_texto);
    double x, y, ancho, alto;
    etiqueta_de_celda(h, o, hoja->celda, &x, &y, &ancho, &alto);
    x += (ancho - medidas.ancho) / 2;
    y += (alto - medidas.alto) / 2;
    cairo_t *cr = hoja->cr;
    cairo_save(cr);
    if (!hoja->svg)
        cairo_scale(cr, PUNTOS_POR_MM, PUNTOS_POR_MM);
    // The label's corner lands on the printer's dots once the correction has moved it.
    cairo_translate(cr, en_la_rejilla(o.desplaza_mm[0] + o.escala[0] * x, o),
                    en_la_rejilla(o.desplaza_mm[1] + o.escala[1] * y, o));
    cairo_scale(cr, o.escala[0], o.escala[1]);
    dibuja_etiqueta({cr, false}, elementos, cuantos, medidas);
    cairo_restore(cr);
    if (++hoja->celda == h.columnas * h.filas) {
        hoja->celda = 0;
        return termina_pagina(hoja);
    }
    return 0;
}

static int anade_una(hoja_pdf *hoja, const int *elementos, int cuantos, const char *texto)
{
    if (en_hoja(hoja->opciones))
        return anade_a_la_hoja(hoja, elementos, cuantos, texto);
    opciones_imagen o = hoja->opciones;
    o.texto = texto;
    pagina p = mide_pagina(CB_FORMATO_PDF, elementos, cuantos, o);
    cairo_pdf_surface_set_size(hoja->superficie, p.ancho, p.alto);
    cairo_save(hoja->cr);
    dibuja_pagina({hoja->cr, false}, p, elementos, cuantos);
    cairo_restore(hoja->cr);
    cairo_show_page(hoja->cr);
    return 0;
}

static int estado_de(hoja_pdf *hoja, int fallo)
{
    if (fallo == 0 && hoja->cr != nullptr)
        fallo = error_de_cairo(cairo_status(hoja->cr), hoja->d);
    if (hoja->fallo == 0)
        hoja->fallo = fallo;
    return hoja->fallo;
}

int anade_pagina(hoja_pdf *hoja, const int *elementos, int cuantos, const char *texto)
{
    if (hoja->fallo != 0)
        return hoja->fallo;
    if (texto == nullptr && !hoja->texto.empty())
        texto = hoja->texto.c_str();
    if (!hoja->titulo_puesto) {
        pon_titulo(hoja->superficie, hoja->opciones, elementos, cuantos);
        hoja->titulo_puesto = true;
    }
    int copias = hoja->opciones.etiqueta ? std::max(1, hoja->opciones.copias) : 1;
    if (hoja->opciones.por_juegos && copias > 1) {
        hoja->guardados.push_back({std::vector<int>(elementos, elementos + cuantos),
                                   texto != nullptr ? texto : "", texto != nullptr});
        return 0;
    }
    int fallo = 0;
    for (int k = 0; k < copias && fallo == 0; k++)
        fallo = anade_una(hoja, elementos, cuantos, texto);
    return estado_de(hoja, fallo);
}

// Copies collated, each round every code once; the test page alone when no code came; the
// last page.
int cierra_hoja_pdf(hoja_pdf *hoja)
{
    int fallo = hoja->fallo;
    int copias = std::max(1, hoja->opciones.copias);
    for (int k = 0; k < copias && fallo == 0 && !hoja->guardados.empty(); k++)
        for (const codigo_guardado &c : hoja->guardados)
            if (fallo == 0)
                fallo = estado_de(hoja, anade_una(hoja, c.elementos.data(),
                                                  static_cast<int>(c.elementos.size()),
                                                  c.con_texto ? c.texto.c_str() : nullptr));
    bool sola_prueba = en_hoja(hoja->opciones) && hoja->opciones.prueba && hoja->pagina == 0 &&
                       !hoja->pagina_empezada;
    if (fallo == 0 && sola_prueba)
        fallo = empieza_pagina(hoja);
    if (fallo == 0 && hoja->pagina_empezada)
        fallo = termina_pagina(hoja);
    // An SVG page left by a failure is dropped: nothing more goes to its writer.
    bool svg_dejada = hoja->svg && hoja->superficie != nullptr;
    if (svg_dejada && hoja->d.error == 0)
        hoja->d.error = ECANCELED;
    if (hoja->cr != nullptr)
        cairo_destroy(hoja->cr);
    if (hoja->superficie != nullptr) {
        cairo_surface_finish(hoja->superficie);
        int al_cerrar = error_de_cairo(cairo_surface_status(hoja->superficie), hoja->d);
        if (fallo == 0 && !svg_dejada)
            fallo = al_cerrar;
        cairo_surface_destroy(hoja->superficie);
    }
    if (svg_dejada)
        hoja->cierra(hoja->cierre, hoja->pagina, hoja->cierre_pagina, 0);
    delete hoja;
    return fallo;
}
