// Pictures as the library gives them: drawn by the pictures' module, to a writer, to memory
// or to a file through the careful file layer.
#include "errores.h"
#include "modulos.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Checks codes and options, then has the pictures' module measure or draw them, sending the bytes
// to a caller's writer, a growing block of memory or a file. The options are turned into the
// module's own opciones_imagen before the module is asked for, so a bad request does not load it.
// The memory call runs through the writer call, while the file call prepares the drawing itself
// before opening anything. Sheets stay open across calls: open, add codes one by one, then close,
// which also frees the handle.
void cb_opciones_imagen_defecto(cb_opciones_imagen *opciones)
{
    if (opciones == nullptr)
        return;
    *opciones = {};
    opciones->formato = CB_FORMATO_PNG;
    opciones->modulo_mm = MODULO_MM_DEFECTO;
    opciones->alto_mm = ALTO_MM_DEFECTO;
    opciones->ppp = PPP_DEFECTO;
    opciones->copias = 1;
}

// The printer's correction may move the page by at most this much, and stretch it by a share
// between these.
constexpr double MAX_DESPLAZA_MM = 100;
constexpr double MIN_ESCALA = 0.5, MAX_ESCALA = 2;
constexpr double MIN_ALTO_TEXTO_MM = 0.5, MAX_ALTO_TEXTO_MM = 100;
constexpr double MAX_LADO_ETIQUETA_MM = 2000;

static bool en_intervalo(double valor, double minimo, double maximo)
{
    // Both ends are allowed; NaN and the infinities are not.
    return std::isfinite(valor) && valor >= minimo && valor <= maximo;
}

// The fields after the sheet, their zeros turned into what they stand for; false for values
// that cannot be drawn.
static bool opciones_anadidas(const cb_opciones_imagen *opciones, opciones_imagen *o)
{
    o->etiqueta_ancho_mm = opciones->etiqueta_ancho_mm;
    o->etiqueta_alto_mm = opciones->etiqueta_alto_mm;
    // The verdict is gathered in bien instead of returning at once, so the remaining fields are
    // filled even after a bad one.
    bool bien = en_intervalo(o->etiqueta_ancho_mm, 0, MAX_LADO_ETIQUETA_MM) &&
                en_intervalo(o->etiqueta_alto_mm, 0, MAX_LADO_ETIQUETA_MM);
    for (int eje = 0; eje < 2; eje++) {
        o->desplaza_mm[eje] = opciones->desplaza_mm[eje];
        // Zero stands for no stretching, so options zeroed by the caller still work. Otherwise 0.5
        // and 2 pass, and 0.4 does not.
        o->escala[eje] = opciones->escala[eje] == 0 ? 1 : opciones->escala[eje];
        bien = bien && en_intervalo(o->desplaza_mm[eje], -MAX_DESPLAZA_MM, MAX_DESPLAZA_MM) &&
               en_intervalo(o->escala[eje], MIN_ESCALA, MAX_ESCALA);
    }
    o->prueba = opciones->prueba != 0;
    o->control_junto = opciones->control_junto != 0;
    o->por_juegos = opciones->por_juegos != 0;
    o->texto = opciones->texto;
    // Only an exact zero means the default; 0.3 is kept as given and then refused for being under
    // 0.5.
    o->alto_texto_mm =
        opciones->alto_texto_mm == 0 ? ALTO_TEXTO_MM_DEFECTO : opciones->alto_texto_mm;
    o->texto_arriba = opciones->texto_arriba != 0;
    o->titulo = opciones->titulo;
    return bien && en_intervalo(o->alto_texto_mm, MIN_ALTO_TEXTO_MM, MAX_ALTO_TEXTO_MM);
}

static bool positivo(double valor)
{
    return std::isfinite(valor) && valor > 0;
}

// The options as the module takes them; false for options it cannot draw.
static bool opciones_del_modulo(const cb_opciones_imagen *opciones, opciones_imagen *o)
{
    // The range test relies on the formats being numbered in a row from PNG to PDF.
    if (opciones == nullptr || opciones->formato < CB_FORMATO_PNG ||
        opciones->formato > CB_FORMATO_PDF)
        return false;
    // The list below fills *o by position, so it must follow the order of the members of
    // opciones_imagen. Those after the sheet are filled by opciones_anadidas.
    const cb_hoja_etiquetas &h = opciones->hoja;
    *o = {opciones->etiqueta != 0,
          opciones->modulo_mm,
          opciones->alto_mm,
          opciones->ppp,
          opciones->en_puntos != 0,
          opciones->reduccion_mm,
          opciones->sin_texto != 0,
          opciones->copias,
          h};
    if (!opciones_anadidas(opciones, o))
        return false;
    // Without a label, the measures and the sheet are not checked; the format and the added fields
    // already were.
    if (!o->etiqueta)
        return true;
    bool medidas = positivo(o->modulo_mm) && positivo(o->alto_mm) && o->ppp > 0 &&
                   std::isfinite(o->reduccion_mm) && o->reduccion_mm >= 0 && o->copias >= 1;
    // Zero columns means no sheet, so the label's measures alone decide.
    if (!medidas || h.columnas == 0)
        return medidas;
    bool margenes = true;
    for (double margen : h.margen_mm)
        margenes = margenes && std::isfinite(margen) && margen >= 0;
    // Columns and rows are tested first, so the cell sizes are only worked out for a sheet that
    // has both. desde counts cells from zero: a sheet of 3 by 8 has 24, and takes 0 to 23.
    return h.columnas > 0 && h.filas > 0 && margenes && positivo(h.ancho_mm) &&
           positivo(h.alto_mm) && ancho_celda(h) > 0 && alto_celda(h) > 0 && h.desde >= 0 &&
           h.desde < h.columnas * h.filas;
}

// What every call checks first, a code and options it can draw; the module into *tabla.
static int prepara(const int *elementos, int cuantos, const cb_opciones_imagen *opciones,
                   opciones_imagen *o, const tabla_imagen **tabla)
{
    // *tabla is written only when the code and the options pass, so callers may use it only after
    // CB_BIEN.
    if (!codigo_valido(elementos, cuantos) || !opciones_del_modulo(opciones, o))
        return CB_ERROR_ARGUMENTO;
    *tabla = modulo_imagen();
    return *tabla != nullptr ? CB_BIEN : CB_ERROR_MODULO;
}

// A drawing: a PNG label too large for memory is refused before anything is drawn.
static int prepara_dibujo(const int *elementos, int cuantos, const cb_opciones_imagen *opciones,
                          opciones_imagen *o, const tabla_imagen **tabla)
{
    int error = prepara(elementos, cuantos, opciones, o, tabla);
    long ancho, alto;
    // The order matters: the table is used only once prepara has set it. The sizes are thrown
    // away, as only whether they can be given counts here.
    if (error == CB_BIEN && opciones->formato == CB_FORMATO_PNG && o->etiqueta &&
        !(*tabla)->tamano_etiqueta_png(elementos, cuantos, *o, &ancho, &alto))
        return CB_ERROR_DEMASIADO_GRANDE;
    return error;
}

// A label's measure: a label's options and somewhere to put both sizes.
static int prepara_medida(const int *elementos, int cuantos, const cb_opciones_imagen *opciones,
                          const void *ancho, const void *alto, opciones_imagen *o,
                          const tabla_imagen **tabla)
{
    // opciones is checked for null here because etiqueta is read before prepara gets to see it.
    if (opciones == nullptr || !opciones->etiqueta || ancho == nullptr || alto == nullptr)
        return CB_ERROR_ARGUMENTO;
    return prepara(elementos, cuantos, opciones, o, tabla);
}

int cb_tamano_etiqueta_png(const int *elementos, int cuantos, const cb_opciones_imagen *opciones,
                           long *ancho, long *alto)
try {
    opciones_imagen o;
    const tabla_imagen *tabla;
    int error = prepara_medida(elementos, cuantos, opciones, ancho, alto, &o, &tabla);
    if (error != CB_BIEN)
        return error;
    return tabla->tamano_etiqueta_png(elementos, cuantos, o, ancho, alto)
               ? CB_BIEN
               : CB_ERROR_DEMASIADO_GRANDE;
} catch (...) {
    return error_de_excepcion();
}

int cb_tamano_etiqueta_mm(const int *elementos, int cuantos, const cb_opciones_imagen *opciones,
                          double *ancho, double *alto)
try {
    opciones_imagen o;
    const tabla_imagen *tabla;
    int error = prepara_medida(elementos, cuantos, opciones, ancho, alto, &o, &tabla);
    if (error == CB_BIEN)
        tabla->tamano_etiqueta_mm(elementos, cuantos, o, ancho, alto);
    return error;
} catch (...) {
    return error_de_excepcion();
}

// Gives 1 or 0, or an error code with its sign changed. The result must not be tested as a plain
// yes or no, since a module that cannot be loaded gives a nonzero value too.
int cb_hay_letra_de_etiqueta(void)
try {
    const tabla_imagen *tabla = modulo_imagen();
    if (tabla == nullptr)
        return -CB_ERROR_MODULO;
    return tabla->hay_letra_de_etiqueta() ? 1 : 0;
} catch (...) {
    return -error_de_excepcion();
}

int cb_imagen_a_escritor(const int *elementos, int cuantos, const cb_opciones_imagen *opciones,
                         cb_escritor escribe, void *cierre)
try {
    opciones_imagen o;
    const tabla_imagen *tabla;
    if (escribe == nullptr)
        return CB_ERROR_ARGUMENTO;
    int error = prepara_dibujo(elementos, cuantos, opciones, &o, &tabla);
    if (error != CB_BIEN)
        return error;
    return error_de_sistema(
        tabla->dibuja_imagen(opciones->formato, elementos, cuantos, o, escribe, cierre));
} catch (...) {
    return error_de_excepcion();
}

// A block that grows as the picture comes.
struct memoria {
    // Comes from realloc, so that the caller can give it back through cb_libera.
    unsigned char *datos;
    // Never more than capacidad, which the subtractions in escribe_en_memoria depend on.
    size_t largo;
    size_t capacidad;
};

// A cb_escritor whose cierre is the memoria to fill; it returns 0 or an errno number.
static int escribe_en_memoria(void *cierre, const unsigned char *datos, size_t largo)
{
    memoria *m = static_cast<memoria *>(cierre);
    // Compares with the room left instead of adding the lengths, which could wrap around.
    if (largo > m->capacidad - m->largo) {
        size_t capacidad = m->capacidad > 0 ? m->capacidad : 4096;
        // Doubling keeps the copies few when many small pieces come. A first piece of 10000 bytes
        // takes the capacity from 4096 through 8192 to 16384; a second of 7000 finds only 6384
        // free and takes it to 32768.
        while (capacidad - m->largo < largo) {
            // Past half of SIZE_MAX the doubling would wrap around and the loop would go on with a
            // wrong capacity.
            if (capacidad > SIZE_MAX / 2)
                return ENOMEM;
            capacidad *= 2;
        }
        // Kept apart from m->datos until it is known to be good: when realloc fails the old block
        // is still there, and cb_imagen_a_memoria has to free it.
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

int cb_imagen_a_memoria(const int *elementos, int cuantos, const cb_opciones_imagen *opciones,
                        unsigned char **datos, size_t *largo)
try {
    if (datos == nullptr || largo == nullptr)
        return CB_ERROR_ARGUMENTO;
    *datos = nullptr;
    *largo = 0;
    memoria m = {nullptr, 0, 0};
    int error = cb_imagen_a_escritor(elementos, cuantos, opciones, escribe_en_memoria, &m);
    // A half-written picture is dropped and the caller's pointers stay at null and 0. errno is
    // saved because free may change it.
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

// Frees what cb_imagen_a_memoria gave, inside the library so that the same allocator is used; null
// does nothing.
void cb_libera(void *datos)
{
    free(datos);
}

int cb_imagen_a_fichero(const int *elementos, int cuantos, const cb_opciones_imagen *opciones,
                        const char *ruta)
try {
    opciones_imagen o;
    const tabla_imagen *tabla;
    if (ruta == nullptr)
        return CB_ERROR_ARGUMENTO;
    // Nothing is opened for a picture that cannot be drawn.
    int error = prepara_dibujo(elementos, cuantos, opciones, &o, &tabla);
    if (error != CB_BIEN)
        return error;
    cb_fichero *fichero;
    error = cb_fichero_abre(ruta, &fichero);
    if (error != CB_BIEN)
        return error;
    // The open handle travels as the writer's cierre and comes back as the first argument of
    // cb_fichero_escribe.
    int fallo =
        tabla->dibuja_imagen(opciones->formato, elementos, cuantos, o, cb_fichero_escribe, fichero);
    // Closed in either case, since the close is also what frees the handle; the file counts as
    // complete only if the drawing went well. A drawing error is reported before one from the
    // close, as it came first.
    int al_cerrar = cb_fichero_cierra(fichero, fallo == 0);
    return fallo != 0 ? error_de_sistema(fallo) : al_cerrar;
} catch (...) {
    return error_de_excepcion();
}

// Keeps the table beside the sheet it opened, so that adding and closing go to the same module
// without asking for it again.
struct cb_hoja {
    const tabla_imagen *tabla;
    hoja_pdf *hoja;
};

int cb_hoja_abre(const cb_opciones_imagen *opciones, cb_escritor escribe, void *cierre,
                 cb_hoja **hoja)
try {
    opciones_imagen o;
    // No code is checked here: codes come later, and each is checked as it is added.
    if (hoja == nullptr || escribe == nullptr || !opciones_del_modulo(opciones, &o))
        return CB_ERROR_ARGUMENTO;
    *hoja = nullptr;
    const tabla_imagen *tabla = modulo_imagen();
    if (tabla == nullptr)
        return CB_ERROR_MODULO;
    // Two plain pointers need no constructor, so malloc is enough; the handle must then go back
    // with free, not delete.
    cb_hoja *nueva = static_cast<cb_hoja *>(malloc(sizeof(cb_hoja)));
    if (nueva == nullptr)
        return CB_ERROR_MEMORIA;
    nueva->tabla = tabla;
    nueva->hoja = tabla->abre_hoja_pdf(o, escribe, cierre);
    // The module gives no reason for a null sheet, so it is reported as lack of memory, and the
    // handle is freed here because the caller never sees it.
    if (nueva->hoja == nullptr) {
        free(nueva);
        return CB_ERROR_MEMORIA;
    }
    *hoja = nueva;
    return CB_BIEN;
} catch (...) {
    return error_de_excepcion();
}

int cb_hoja_abre_paginas(const cb_opciones_imagen *opciones, cb_abre_pagina abre,
                         cb_cierra_pagina cierra, void *cierre, cb_hoja **hoja)
try {
    opciones_imagen o;
    // Pages of their own are only for SVG labels on a sheet with columns. opciones->formato is
    // read after opciones_del_modulo, which has already refused null.
    if (hoja == nullptr || abre == nullptr || cierra == nullptr ||
        !opciones_del_modulo(opciones, &o) || opciones->formato != CB_FORMATO_SVG || !o.etiqueta ||
        o.hoja.columnas == 0)
        return CB_ERROR_ARGUMENTO;
    *hoja = nullptr;
    const tabla_imagen *tabla = modulo_imagen();
    if (tabla == nullptr)
        return CB_ERROR_MODULO;
    cb_hoja *nueva = static_cast<cb_hoja *>(malloc(sizeof(cb_hoja)));
    if (nueva == nullptr)
        return CB_ERROR_MEMORIA;
    nueva->tabla = tabla;
    // Gives the same hoja_pdf type as the other opening, so one set of calls adds to and closes
    // both kinds.
    nueva->hoja = tabla->abre_hoja_svg(o, abre, cierra, cierre);
    if (nueva->hoja == nullptr) {
        free(nueva);
        return CB_ERROR_MEMORIA;
    }
    *hoja = nueva;
    return CB_BIEN;
} catch (...) {
    return error_de_excepcion();
}

int cb_hoja_anade_con_texto(cb_hoja *hoja, const int *elementos, int cuantos, const char *texto)
try {
    // A refused code does not reach the module, and the sheet stays open for the next one.
    if (hoja == nullptr || !codigo_valido(elementos, cuantos))
        return CB_ERROR_ARGUMENTO;
    return error_de_sistema(hoja->tabla->anade_pagina(hoja->hoja, elementos, cuantos, texto));
} catch (...) {
    return error_de_excepcion();
}

int cb_hoja_anade(cb_hoja *hoja, const int *elementos, int cuantos)
{
    // A null texto marks that the caller gave no text for this code.
    return cb_hoja_anade_con_texto(hoja, elementos, cuantos, nullptr);
}

int cb_hoja_cierra(cb_hoja *hoja)
try {
    if (hoja == nullptr)
        return CB_ERROR_ARGUMENTO;
    int fallo = hoja->tabla->cierra_hoja_pdf(hoja->hoja);
    // The handle goes even when closing reports a failure, so it must be closed once only.
    free(hoja);
    return error_de_sistema(fallo);
} catch (...) {
    return error_de_excepcion();
}
