// The careful file layer, as the library gives it.
#include "fichero.h"
#include "errores.h"
#include "temporales.h"

#include <cstring>
#include <memory>
#include <new>

// Puts a C interface over the destino functions: a handle is opened, written to, optionally synced
// or asked about its place, and closed. No exception leaves the calls that catch them; they become
// an error, an errno number or 0, as the return value requires. The close frees the handle, so
// nothing may use it afterwards, and its completo argument tells the layer below whether the
// contents are whole.
struct cb_fichero {
    destino d;
};

int cb_fichero_abre(const char *ruta, cb_fichero **fichero)
try {
    if (ruta == nullptr || fichero == nullptr)
        return CB_ERROR_ARGUMENTO;
    *fichero = nullptr;
    // The unique_ptr frees the handle if abre_destino fails or throws; it is released to the
    // caller only once the destination is open.
    std::unique_ptr<cb_fichero> f(new (std::nothrow) cb_fichero);
    if (f == nullptr)
        return CB_ERROR_MEMORIA;
    int fallo = abre_destino(ruta, &f->d);
    if (fallo != 0)
        return error_de_sistema(fallo);
    *fichero = f.release();
    return CB_BIEN;
} catch (...) {
    return error_de_excepcion();
}

// Takes a void pointer and returns 0 or an errno number, not a cb_error, because
// cb_imagen_a_fichero passes it to the drawing as its writer.
int cb_fichero_escribe(void *fichero, const unsigned char *datos, size_t largo)
try {
    if (fichero == nullptr || (datos == nullptr && largo > 0))
        return EINVAL;
    return escribe_destino(&static_cast<cb_fichero *>(fichero)->d, datos, largo);
} catch (...) {
    return numero_de_excepcion();
}

int cb_fichero_cierra(cb_fichero *fichero, int completo)
try {
    if (fichero == nullptr)
        return CB_ERROR_ARGUMENTO;
    int fallo = cierra_destino(&fichero->d, completo != 0);
    // Deleted whether or not the close went well, so a failed close cannot be tried again.
    delete fichero;
    return error_de_sistema(fallo);
} catch (...) {
    return error_de_excepcion();
}

void cb_fichero_directorio_aparte(cb_fichero *fichero)
{
    if (fichero != nullptr)
        fichero->d.directorio_aparte = true;
}

// The -1 for a null handle can go straight to cb_sincroniza_directorio, which ignores negative
// descriptors.
int cb_fichero_directorio(const cb_fichero *fichero)
{
    return fichero != nullptr ? directorio_de_destino(&fichero->d) : -1;
}

void cb_fichero_adelanta(cb_fichero *fichero)
{
    if (fichero != nullptr)
        adelanta_destino(&fichero->d);
}

int cb_fichero_sincroniza(cb_fichero *fichero)
{
    if (fichero == nullptr)
        return CB_ERROR_ARGUMENTO;
    return error_de_sistema(sincroniza_destino(&fichero->d));
}

void cb_sincroniza_directorio(int directorio)
{
    if (directorio >= 0)
        sincroniza_directorio_abierto(directorio);
}

int cb_fichero_sitio(const cb_fichero *fichero, cb_sitio_fichero *sitio)
try {
    sitio_destino s;
    // The name must fit with its final zero: an array of 256 bytes would take names of up to 255.
    // On failure *sitio is left untouched.
    if (fichero == nullptr || sitio == nullptr || !sitio_de_destino(&fichero->d, &s) ||
        s.nombre.size() >= sizeof sitio->nombre)
        return CB_ERROR_ARGUMENTO;
    sitio->directorio[0] = s.dispositivo_directorio;
    sitio->directorio[1] = s.inodo_directorio;
    memcpy(sitio->nombre, s.nombre.c_str(), s.nombre.size() + 1);
    sitio->actual[0] = s.dispositivo_actual;
    sitio->actual[1] = s.inodo_actual;
    sitio->escrito[0] = s.dispositivo_escrito;
    sitio->escrito[1] = s.inodo_escrito;
    return CB_BIEN;
} catch (...) {
    return error_de_excepcion();
}

void cb_al_terminar_por_senal(void (*funcion)(void))
{
    al_terminar_por_senal(funcion);
}

int cb_mismo_fichero(const char *una, const char *otra)
try {
    // A null path is the same file as nothing, even another null; an exception also gives 0.
    return una != nullptr && otra != nullptr && mismo_fichero(una, otra);
} catch (...) {
    return 0;
}

int cb_es_salida_estandar(const char *ruta)
try {
    return ruta != nullptr && es_salida_estandar(ruta);
} catch (...) {
    return 0;
}
