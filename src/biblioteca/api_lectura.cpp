// Reading as the library gives it: the sources checked, the reader's module does the work,
// and what it found is held for the caller until cb_lectura_libera.
#include "api_errores.h"
#include "api_modulos.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

// Reads codes from grey pixels, a block of memory, a descriptor or a path, and hands the findings
// back as one opaque result. The public calls check their own source and pack it into a
// fuente_lectura; the path call opens the file and goes through the descriptor call. They all meet
// in lee, which checks the options, gets the module's table and runs it. On success the caller
// owns the cb_lectura and must release it; on failure the caller's pointer, when there is one, is
// left null.
struct cb_lectura {
    std::vector<codigo_hallado> codigos;
};

// The end of the last field a caller must have, not sizeof, so that fields added later or padding
// at the tail do not raise the minimum accepted.
constexpr size_t TAMANO_OPCIONES_LECTURA_2_0 = offsetof(cb_opciones_lectura, modo) + sizeof(int);
constexpr size_t TAMANO_HALLADO_2_0 = offsetof(cb_hallado, angulo) + sizeof(double);

void cb_opciones_lectura_defecto(cb_opciones_lectura *opciones)
{
    if (opciones == nullptr)
        return;
    *opciones = {};
    opciones->tamano = sizeof *opciones;
    opciones->todos = 0;
    opciones->modo = CB_MODO_FOTO;
}

// The options given, over the defaults (all of them for nullptr); false for options that
// cannot be.
static bool lee_opciones(const cb_opciones_lectura *dadas, cb_opciones_lectura *o)
{
    // The defaults go in first, so that fields beyond the caller's tamano keep them after the
    // memcpy below.
    cb_opciones_lectura_defecto(o);
    if (dadas == nullptr)
        return true;
    // The upper bound keeps the memcpy inside *o; the lower one makes sure that modo arrives
    // whole.
    if (dadas->tamano < TAMANO_OPCIONES_LECTURA_2_0 || dadas->tamano > sizeof *o)
        return false;
    memcpy(o, dadas, dadas->tamano);
    // The copy brought the caller's smaller size with it, while *o is now filled to its end.
    o->tamano = sizeof *o;
    return (o->todos == 0 || o->todos == 1) &&
           (o->modo == CB_MODO_FOTO || o->modo == CB_MODO_FOTOGRAMA);
}

static cb_error lee(const fuente_lectura &fuente, const cb_opciones_lectura *opciones,
                    cb_lectura **lectura)
{
    if (lectura == nullptr)
        return CB_ERROR_ARGUMENTO;
    *lectura = nullptr;
    cb_opciones_lectura o;
    if (!lee_opciones(opciones, &o))
        return CB_ERROR_ARGUMENTO;
    const tabla_lectura *tabla = modulo_lectura();
    if (tabla == nullptr)
        return CB_ERROR_MODULO;
    cb_lectura *leida = new cb_lectura;
    int error = tabla->lee(fuente, o.modo, o.todos != 0, &leida->codigos);
    // A reading that went well but found nothing counts as an error, so a cb_lectura handed out
    // holds at least one code.
    if (error == CB_BIEN && leida->codigos.empty())
        error = CB_ERROR_SIN_CODIGO;
    if (error != CB_BIEN) {
        // delete may change errno, which belongs to the error being returned.
        int numero = errno;
        delete leida;
        errno = numero;
        return static_cast<cb_error>(error);
    }
    *lectura = leida;
    return CB_BIEN;
}

cb_error cb_lee_gris(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                     const cb_opciones_lectura *opciones, cb_lectura **lectura)
try {
    if (lectura != nullptr)
        *lectura = nullptr;
    if (pixeles == nullptr || ancho < 1 || alto < 1 || paso < static_cast<size_t>(ancho))
        return CB_ERROR_ARGUMENTO;
    // The rows must lie within what a pointer can span: (alto - 1) * paso + ancho bytes.
    const size_t maximo = PTRDIFF_MAX;
    // Dividing instead of multiplying keeps the check itself from overflowing; paso is at least
    // ancho, so never zero here. With ancho 100, paso 128 and alto 3 the rows span 2 * 128 + 100 =
    // 356 bytes.
    if (paso > maximo || static_cast<size_t>(alto - 1) > (maximo - ancho) / paso)
        return CB_ERROR_ARGUMENTO;
    // Divided for the same reason. Were the limit 100, an alto of 30 would give 3: ancho 3 (90
    // pixels) passes and ancho 4 (120) does not.
    if (static_cast<long>(ancho) > CB_MAX_PIXELES_LECTURA / alto)
        return CB_ERROR_IMAGEN_ENORME;
    // The members for other sources stay null or zero, but the descriptor is -1, since 0 is a
    // valid one.
    return lee({pixeles, ancho, alto, paso, nullptr, 0, -1}, opciones, lectura);
} catch (...) {
    return error_de_excepcion();
}

cb_error cb_lee_memoria(const void *datos, size_t largo, const cb_opciones_lectura *opciones,
                        cb_lectura **lectura)
try {
    if (datos == nullptr) {
        if (lectura != nullptr)
            *lectura = nullptr;
        return CB_ERROR_ARGUMENTO;
    }
    return lee({nullptr, 0, 0, 0, static_cast<const unsigned char *>(datos), largo, -1}, opciones,
               lectura);
} catch (...) {
    return error_de_excepcion();
}

cb_error cb_lee_descriptor(int descriptor, const cb_opciones_lectura *opciones,
                           cb_lectura **lectura)
try {
    if (descriptor < 0) {
        if (lectura != nullptr)
            *lectura = nullptr;
        return CB_ERROR_ARGUMENTO;
    }
    return lee({nullptr, 0, 0, 0, nullptr, 0, descriptor}, opciones, lectura);
} catch (...) {
    return error_de_excepcion();
}

cb_error cb_lee_fichero(const char *ruta, const cb_opciones_lectura *opciones, cb_lectura **lectura)
try {
    if (lectura != nullptr)
        *lectura = nullptr;
    cb_opciones_lectura o;
    // The options are checked here, although lee does it again, so that bad ones fail before the
    // file is opened.
    if (ruta == nullptr || lectura == nullptr || !lee_opciones(opciones, &o))
        return CB_ERROR_ARGUMENTO;
    int descriptor = open(ruta, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return CB_ERROR_SISTEMA;
    cb_error error = cb_lee_descriptor(descriptor, opciones, lectura);
    // close may overwrite the errno left by the reading.
    int numero = errno;
    close(descriptor);
    errno = numero;
    return error;
} catch (...) {
    return error_de_excepcion();
}

size_t cb_lectura_cuantos(const cb_lectura *lectura)
{
    return lectura != nullptr ? lectura->codigos.size() : 0;
}

cb_error cb_lectura_codigo(const cb_lectura *lectura, size_t indice, cb_hallado *hallado)
{
    // The caller must set hallado->tamano before the call: it says how many bytes may be written
    // there.
    if (lectura == nullptr || hallado == nullptr || hallado->tamano < TAMANO_HALLADO_2_0 ||
        hallado->tamano > sizeof *hallado || indice >= lectura->codigos.size())
        return CB_ERROR_ARGUMENTO;
    const codigo_hallado &c = lectura->codigos[indice];
    cb_hallado h = {};
    // The caller's own size goes back unchanged with the copy below.
    h.tamano = hallado->tamano;
    memcpy(h.cifras, c.cifras, sizeof h.cifras);
    h.x = c.x;
    h.y = c.y;
    h.largo = c.largo;
    h.alto = c.alto;
    h.angulo = c.angulo;
    // As much as the caller's version of the struct holds.
    memcpy(hallado, &h, hallado->tamano);
    return CB_BIEN;
}

void cb_lectura_libera(cb_lectura *lectura)
{
    delete lectura;
}
