// Pictures as the library gives them: options checked, the format chosen, drawn by the
// pictures' module to a writer, to memory, to a descriptor or to a file through the careful
// file layer.
#include "api_errores.h"
#include "api_modulos.h"
#include "espera.h"
#include "fichero.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// The options' size in version 2.0; a later version's callers give more.
constexpr size_t TAMANO_OPCIONES_2_0 = offsetof(cb_opciones_imagen, desde) + sizeof(int);

void cb_opciones_imagen_defecto(cb_opciones_imagen *opciones)
{
    if (opciones == nullptr)
        return;
    *opciones = {};
    opciones->tamano = sizeof *opciones;
    opciones->formato = CB_FORMATO_SEGUN_NOMBRE;
    opciones->modulo_mm = MODULO_MM_DEFECTO;
    opciones->alto_mm = ALTO_MM_DEFECTO;
    opciones->ppp = PPP_DEFECTO;
    opciones->copias = 1;
}

// Suffixes, in any case, and the format each names.
struct sufijo_formato {
    const char *sufijo;
    int formato;
};
static const sufijo_formato sufijos[] = {
    {".png", CB_FORMATO_PNG},
    {".svg", CB_FORMATO_SVG},
    {".pdf", CB_FORMATO_PDF},
};

int cb_formato_de_nombre(const char *ruta)
{
    if (ruta == nullptr)
        return CB_FORMATO_SEGUN_NOMBRE;
    size_t largo = strlen(ruta);
    for (const sufijo_formato &s : sufijos) {
        size_t largo_sufijo = strlen(s.sufijo);
        if (largo > largo_sufijo && ruta[largo - largo_sufijo - 1] != '/' &&
            strcasecmp(ruta + largo - largo_sufijo, s.sufijo) == 0)
            return s.formato;
    }
    return CB_FORMATO_SEGUN_NOMBRE;
}

static bool entre(double valor, double minimo, double maximo)
{
    return valor >= minimo && valor <= maximo; // false for NaN
}

// The options as given, over the defaults where an earlier version's caller gave fewer;
// false for a size this version does not know.
static bool lee_opciones(const cb_opciones_imagen *dadas, cb_opciones_imagen *o)
{
    if (dadas == nullptr || dadas->tamano < TAMANO_OPCIONES_2_0 || dadas->tamano > sizeof *o)
        return false;
    cb_opciones_imagen_defecto(o);
    memcpy(o, dadas, dadas->tamano);
    o->tamano = sizeof *o;
    return true;
}

static bool hoja_valida(const cb_opciones_imagen &o)
{
    if (o.columnas == 0)
        return true;
    bool margenes = true;
    for (double margen : o.margen_mm)
        margenes = margenes && entre(margen, 0, CB_MAX_LADO_HOJA_MM);
    if (!margenes || !entre(o.columnas, 1, CB_MAX_CELDAS_LADO) ||
        !entre(o.filas, 1, CB_MAX_CELDAS_LADO) ||
        !entre(o.hoja_ancho_mm, CB_MIN_LADO_HOJA_MM, CB_MAX_LADO_HOJA_MM) ||
        !entre(o.hoja_alto_mm, CB_MIN_LADO_HOJA_MM, CB_MAX_LADO_HOJA_MM))
        return false;
    // Both at most CB_MAX_CELDAS_LADO: the product cannot overflow.
    return o.hoja_ancho_mm - o.margen_mm[1] - o.margen_mm[3] > 0 &&
           o.hoja_alto_mm - o.margen_mm[0] - o.margen_mm[2] > 0 && o.desde >= 0 &&
           o.desde < o.columnas * o.filas;
}

// The printer's correction may move the page by at most this much, and stretch it by a share
// between these; a line of text's size, and the largest label of a stock.
constexpr double MAX_DESPLAZA_MM = 100;
constexpr double MIN_ESCALA = 0.5, MAX_ESCALA = 2;
constexpr double MIN_ALTO_TEXTO_MM = 0.5, MAX_ALTO_TEXTO_MM = 100;

// The fields after version 2.0's, each 0 where it keeps what came before.
static bool anadidas_en_rango(const cb_opciones_imagen &o)
{
    bool bien =
        entre(o.etiqueta_ancho_mm, 0, CB_MAX_LADO_HOJA_MM) &&
        entre(o.etiqueta_alto_mm, 0, CB_MAX_LADO_HOJA_MM) &&
        (o.alto_texto_mm == 0 || entre(o.alto_texto_mm, MIN_ALTO_TEXTO_MM, MAX_ALTO_TEXTO_MM));
    for (int eje = 0; eje < 2; eje++)
        bien = bien && entre(o.desplaza_mm[eje], -MAX_DESPLAZA_MM, MAX_DESPLAZA_MM) &&
               (o.escala[eje] == 0 || entre(o.escala[eje], MIN_ESCALA, MAX_ESCALA));
    return bien;
}

// Every value in its range, whatever the picture: a caller's mistake shows at once.
static bool valores_en_rango(const cb_opciones_imagen &o)
{
    return anadidas_en_rango(o) && entre(o.formato, CB_FORMATO_SEGUN_NOMBRE, CB_FORMATO_PDF) &&
           entre(o.modulo_mm, CB_MIN_MODULO_MM, CB_MAX_MODULO_MM) &&
           entre(o.alto_mm, CB_MIN_ALTO_MM, CB_MAX_ALTO_MM) &&
           entre(o.ppp, CB_MIN_PPP, CB_MAX_PPP) && entre(o.reduccion_mm, 0, CB_MAX_REDUCCION_MM) &&
           o.reduccion_mm < o.modulo_mm && entre(o.copias, 1, CB_MAX_COPIAS) &&
           entre(o.columnas, 0, CB_MAX_CELDAS_LADO) && hoja_valida(o) &&
           (o.etiqueta || (o.columnas == 0 && o.copias == 1));
}

// Copies or a sheet: a document of many pages.
static bool de_varias_paginas(const cb_opciones_imagen &o)
{
    return o.etiqueta && (o.columnas > 0 || o.copias > 1);
}

// The format a picture is written in, from what is asked and the file's name (nullptr
// without one); CB_FORMATO_SEGUN_NOMBRE for a combination that cannot be.
static int formato_final(const cb_opciones_imagen &o, const char *ruta)
{
    int segun_nombre = cb_formato_de_nombre(ruta);
    if (o.formato != CB_FORMATO_SEGUN_NOMBRE && segun_nombre != CB_FORMATO_SEGUN_NOMBRE &&
        o.formato != segun_nombre)
        return CB_FORMATO_SEGUN_NOMBRE;
    int formato = o.formato != CB_FORMATO_SEGUN_NOMBRE ? o.formato : segun_nombre;
    if (formato == CB_FORMATO_SEGUN_NOMBRE)
        formato = de_varias_paginas(o) ? CB_FORMATO_PDF : CB_FORMATO_PNG;
    return de_varias_paginas(o) && formato != CB_FORMATO_PDF ? CB_FORMATO_SEGUN_NOMBRE : formato;
}

// The options as the module takes them.
static opciones_imagen del_modulo(const cb_opciones_imagen &o)
{
    opciones_imagen m;
    m.etiqueta = o.etiqueta != 0;
    m.modulo_mm = o.modulo_mm;
    m.alto_mm = o.alto_mm;
    m.ppp = o.ppp;
    m.en_puntos = o.en_puntos != 0;
    m.reduccion_mm = o.reduccion_mm;
    m.sin_texto = o.sin_texto != 0;
    m.copias = o.copias;
    m.hoja = {o.columnas, o.filas, o.hoja_ancho_mm, o.hoja_alto_mm, {}, o.desde};
    memcpy(m.hoja.margen_mm, o.margen_mm, sizeof m.hoja.margen_mm);
    m.etiqueta_ancho_mm = o.etiqueta_ancho_mm;
    m.etiqueta_alto_mm = o.etiqueta_alto_mm;
    for (int eje = 0; eje < 2; eje++) {
        m.desplaza_mm[eje] = o.desplaza_mm[eje];
        m.escala[eje] = o.escala[eje] == 0 ? 1 : o.escala[eje];
    }
    m.prueba = o.prueba != 0;
    m.control_junto = o.control_junto != 0;
    m.por_juegos = o.por_juegos != 0;
    m.texto = o.texto;
    m.alto_texto_mm = o.alto_texto_mm == 0 ? ALTO_TEXTO_MM_DEFECTO : o.alto_texto_mm;
    m.texto_arriba = o.texto_arriba != 0;
    m.titulo = o.titulo;
    return m;
}

// A picture about to be drawn: its options, its format and the module.
struct dibujo {
    opciones_imagen opciones;
    int formato;
    const tabla_imagen *tabla;
};

// What every drawing checks first, before anything is opened: a code it can draw, options
// in range, a format that can be, the ink spread leaving some of every bar on the grid of
// dots it is drawn on, and a PNG label that fits in memory.
static cb_error prepara(const int *elementos, int cuantos, const cb_opciones_imagen *dadas,
                        const char *ruta, dibujo *d)
{
    cb_opciones_imagen o;
    if (!codigo_valido(elementos, cuantos) || !lee_opciones(dadas, &o) || !valores_en_rango(o))
        return CB_ERROR_ARGUMENTO;
    d->formato = formato_final(o, ruta);
    if (d->formato == CB_FORMATO_SEGUN_NOMBRE)
        return CB_ERROR_ARGUMENTO;
    d->opciones = del_modulo(o);
    bool en_puntos = d->formato == CB_FORMATO_PNG || o.en_puntos;
    if (o.etiqueta && en_puntos &&
        std::round(o.reduccion_mm * o.ppp / CB_MM_POR_PULGADA) >=
            puntos_enteros(o.modulo_mm, o.ppp))
        return CB_ERROR_ARGUMENTO;
    d->tabla = modulo_imagen();
    if (d->tabla == nullptr)
        return CB_ERROR_MODULO;
    long ancho, alto;
    if (d->formato == CB_FORMATO_PNG && o.etiqueta &&
        !d->tabla->tamano_etiqueta_png(elementos, cuantos, d->opciones, &ancho, &alto))
        return CB_ERROR_DEMASIADO_GRANDE;
    return CB_BIEN;
}

// A writer of the caller's, and its first failure: whatever its value, the call drawing
// returns CB_ERROR_SISTEMA with errno set to it.
struct escritor_vigilado {
    cb_escritor escribe;
    void *cierre;
    int error;
};

static int escribe_vigilado(void *cierre, const unsigned char *datos, size_t largo)
{
    auto *v = static_cast<escritor_vigilado *>(cierre);
    int fallo = v->escribe(v->cierre, datos, largo);
    if (fallo != 0 && v->error == 0)
        v->error = fallo;
    return fallo;
}

static cb_error error_del_escritor(const escritor_vigilado &v, int fallo)
{
    if (v.error != 0) {
        errno = v.error;
        return CB_ERROR_SISTEMA;
    }
    return error_de_sistema(fallo);
}

cb_error cb_imagen_a_escritor(const int *elementos, int cuantos, const cb_opciones_imagen *opciones,
                              cb_escritor escribe, void *cierre)
try {
    if (escribe == nullptr)
        return CB_ERROR_ARGUMENTO;
    dibujo d;
    cb_error error = prepara(elementos, cuantos, opciones, nullptr, &d);
    if (error != CB_BIEN)
        return error;
    escritor_vigilado v = {escribe, cierre, 0};
    int fallo =
        d.tabla->dibuja_imagen(d.formato, elementos, cuantos, d.opciones, escribe_vigilado, &v);
    return error_del_escritor(v, fallo);
} catch (...) {
    return error_de_excepcion();
}

// A block that grows as the picture comes: the library's own memory, whose lack is
// CB_ERROR_MEMORIA.
struct memoria {
    unsigned char *datos;
    size_t largo;
    size_t capacidad;
};

static int escribe_en_memoria(void *cierre, const unsigned char *datos, size_t largo)
{
    memoria *m = static_cast<memoria *>(cierre);
    if (largo > m->capacidad - m->largo) {
        size_t capacidad = m->capacidad > 0 ? m->capacidad : 4096;
        while (capacidad - m->largo < largo) {
            if (capacidad > SIZE_MAX / 2)
                return ENOMEM;
            capacidad *= 2;
        }
        auto *nuevos = static_cast<unsigned char *>(realloc(m->datos, capacidad));
        if (nuevos == nullptr)
            return ENOMEM;
        m->datos = nuevos;
        m->capacidad = capacidad;
    }
    memcpy(m->datos + m->largo, datos, largo);
    m->largo += largo;
    return 0;
}

cb_error cb_imagen_a_memoria(const int *elementos, int cuantos, const cb_opciones_imagen *opciones,
                             unsigned char **datos, size_t *largo)
try {
    if (datos == nullptr || largo == nullptr)
        return CB_ERROR_ARGUMENTO;
    *datos = nullptr;
    *largo = 0;
    dibujo d;
    cb_error error = prepara(elementos, cuantos, opciones, nullptr, &d);
    if (error != CB_BIEN)
        return error;
    memoria m = {nullptr, 0, 0};
    error = error_de_sistema(
        d.tabla->dibuja_imagen(d.formato, elementos, cuantos, d.opciones, escribe_en_memoria, &m));
    if (error != CB_BIEN) {
        int numero = errno;
        free(m.datos);
        errno = numero;
        return error;
    }
    *datos = m.datos;
    *largo = m.largo;
    return CB_BIEN;
} catch (...) {
    return error_de_excepcion();
}

void cb_libera(void *datos)
{
    free(datos);
}

static int escribe_en_descriptor(void *cierre, const unsigned char *datos, size_t largo)
{
    return escribe_todo(*static_cast<const int *>(cierre), reinterpret_cast<const char *>(datos),
                        largo);
}

cb_error cb_imagen_a_descriptor(const int *elementos, int cuantos,
                                const cb_opciones_imagen *opciones, int descriptor)
{
    if (descriptor < 0)
        return CB_ERROR_ARGUMENTO;
    return cb_imagen_a_escritor(elementos, cuantos, opciones, escribe_en_descriptor, &descriptor);
}

cb_error cb_imagen_a_fichero(const int *elementos, int cuantos, const cb_opciones_imagen *opciones,
                             const char *ruta)
try {
    if (ruta == nullptr)
        return CB_ERROR_ARGUMENTO;
    // Nothing is opened for a picture that cannot be drawn.
    dibujo d;
    cb_error error = prepara(elementos, cuantos, opciones, ruta, &d);
    if (error != CB_BIEN)
        return error;
    destino fichero;
    int fallo = abre_destino(ruta, &fichero);
    if (fallo != 0)
        return error_de_sistema(fallo);
    fallo = d.tabla->dibuja_imagen(d.formato, elementos, cuantos, d.opciones, escribe_en_destino,
                                   &fichero);
    int al_cerrar = cierra_destino(&fichero, fallo == 0);
    return error_de_sistema(fallo != 0 ? fallo : al_cerrar);
} catch (...) {
    return error_de_excepcion();
}

// A label's measure: a label's options and somewhere to put both sizes.
static cb_error prepara_medida(const int *elementos, int cuantos, const cb_opciones_imagen *dadas,
                               const void *ancho, const void *alto, dibujo *d)
{
    cb_opciones_imagen o;
    if (!codigo_valido(elementos, cuantos) || !lee_opciones(dadas, &o) || !valores_en_rango(o) ||
        !o.etiqueta || ancho == nullptr || alto == nullptr)
        return CB_ERROR_ARGUMENTO;
    d->opciones = del_modulo(o);
    d->tabla = modulo_imagen();
    return d->tabla != nullptr ? CB_BIEN : CB_ERROR_MODULO;
}

cb_error cb_tamano_etiqueta_png(const int *elementos, int cuantos,
                                const cb_opciones_imagen *opciones, long *ancho, long *alto)
try {
    dibujo d;
    cb_error error = prepara_medida(elementos, cuantos, opciones, ancho, alto, &d);
    if (error != CB_BIEN)
        return error;
    return d.tabla->tamano_etiqueta_png(elementos, cuantos, d.opciones, ancho, alto)
               ? CB_BIEN
               : CB_ERROR_DEMASIADO_GRANDE;
} catch (...) {
    return error_de_excepcion();
}

cb_error cb_tamano_etiqueta_mm(const int *elementos, int cuantos,
                               const cb_opciones_imagen *opciones, double *ancho, double *alto)
try {
    dibujo d;
    cb_error error = prepara_medida(elementos, cuantos, opciones, ancho, alto, &d);
    if (error == CB_BIEN)
        d.tabla->tamano_etiqueta_mm(elementos, cuantos, d.opciones, ancho, alto);
    return error;
} catch (...) {
    return error_de_excepcion();
}

cb_error cb_tamano_celda(const cb_opciones_imagen *opciones, double *ancho, double *alto)
{
    cb_opciones_imagen o;
    if (!lee_opciones(opciones, &o) || !valores_en_rango(o) || o.columnas == 0 ||
        ancho == nullptr || alto == nullptr)
        return CB_ERROR_ARGUMENTO;
    opciones_imagen m = del_modulo(o);
    *ancho = ancho_celda(m.hoja);
    *alto = alto_celda(m.hoja);
    return CB_BIEN;
}

cb_error cb_hay_letra_de_etiqueta(int *hay)
try {
    if (hay == nullptr)
        return CB_ERROR_ARGUMENTO;
    const tabla_imagen *tabla = modulo_imagen();
    if (tabla == nullptr)
        return CB_ERROR_MODULO;
    *hay = tabla->hay_letra_de_etiqueta() ? 1 : 0;
    return CB_BIEN;
} catch (...) {
    return error_de_excepcion();
}

struct cb_hoja {
    const tabla_imagen *tabla;
    hoja_pdf *hoja;
    escritor_vigilado escritor;
};

// A sheet of the pictures' module, which abre opens for the new cb_hoja; nullptr from it is
// memory run out.
template <typename F> static cb_error hoja_nueva(escritor_vigilado escritor, cb_hoja **hoja, F abre)
{
    const tabla_imagen *tabla = modulo_imagen();
    if (tabla == nullptr)
        return CB_ERROR_MODULO;
    cb_hoja *nueva = new (std::nothrow) cb_hoja{tabla, nullptr, escritor};
    if (nueva == nullptr)
        return CB_ERROR_MEMORIA;
    nueva->hoja = abre(tabla, nueva);
    if (nueva->hoja == nullptr) {
        delete nueva;
        return CB_ERROR_MEMORIA;
    }
    *hoja = nueva;
    return CB_BIEN;
}

cb_error cb_hoja_abre(const cb_opciones_imagen *opciones, cb_escritor escribe, void *cierre,
                      cb_hoja **hoja)
try {
    if (hoja == nullptr)
        return CB_ERROR_ARGUMENTO;
    *hoja = nullptr;
    cb_opciones_imagen o;
    if (escribe == nullptr || !lee_opciones(opciones, &o) || !valores_en_rango(o) ||
        (o.formato != CB_FORMATO_SEGUN_NOMBRE && o.formato != CB_FORMATO_PDF))
        return CB_ERROR_ARGUMENTO;
    return hoja_nueva({escribe, cierre, 0}, hoja, [&o](const tabla_imagen *tabla, cb_hoja *nueva) {
        return tabla->abre_hoja_pdf(del_modulo(o), escribe_vigilado, &nueva->escritor);
    });
} catch (...) {
    return error_de_excepcion();
}

cb_error cb_hoja_abre_paginas(const cb_opciones_imagen *opciones, cb_abre_pagina abre,
                              cb_cierra_pagina cierra, void *cierre, cb_hoja **hoja)
try {
    if (hoja == nullptr)
        return CB_ERROR_ARGUMENTO;
    *hoja = nullptr;
    cb_opciones_imagen o;
    if (abre == nullptr || cierra == nullptr || !lee_opciones(opciones, &o) ||
        !valores_en_rango(o) || o.formato != CB_FORMATO_SVG || !o.etiqueta || o.columnas == 0)
        return CB_ERROR_ARGUMENTO;
    // Each page's writer is the caller's own, whose failure the sheet returns as errno.
    return hoja_nueva({nullptr, nullptr, 0}, hoja,
                      [&o, abre, cierra, cierre](const tabla_imagen *tabla, cb_hoja *) {
                          return tabla->abre_hoja_svg(del_modulo(o), abre, cierra, cierre);
                      });
} catch (...) {
    return error_de_excepcion();
}

cb_error cb_hoja_anade_con_texto(cb_hoja *hoja, const int *elementos, int cuantos,
                                 const char *texto)
try {
    if (hoja == nullptr || !codigo_valido(elementos, cuantos))
        return CB_ERROR_ARGUMENTO;
    return error_del_escritor(hoja->escritor,
                              hoja->tabla->anade_pagina(hoja->hoja, elementos, cuantos, texto));
} catch (...) {
    return error_de_excepcion();
}

cb_error cb_hoja_anade(cb_hoja *hoja, const int *elementos, int cuantos)
{
    return cb_hoja_anade_con_texto(hoja, elementos, cuantos, nullptr);
}

cb_error cb_hoja_cierra(cb_hoja *hoja)
try {
    if (hoja == nullptr)
        return CB_ERROR_ARGUMENTO;
    int fallo = hoja->tabla->cierra_hoja_pdf(hoja->hoja);
    escritor_vigilado escritor = hoja->escritor;
    delete hoja;
    return error_del_escritor(escritor, fallo);
} catch (...) {
    return error_de_excepcion();
}
