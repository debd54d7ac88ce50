// The reader as the library calls it: a picture, loaded or given, searched for its code.
#include "lectura.h"
#include "modulo_lectura.h"

#include <cerrno>
#include <cstring>
#include <new>

static int error_de_carga(resultado_carga resultado)
{
    switch (resultado) {
    case CARGA_BIEN:
        return CB_BIEN;
    case CARGA_NO_ES_IMAGEN:
        return CB_ERROR_NO_ES_IMAGEN;
    case CARGA_CORTADA:
        return CB_ERROR_IMAGEN_CORTADA;
    case CARGA_DEMASIADO_GRANDE:
        return CB_ERROR_IMAGEN_ENORME;
    default:
        return CB_ERROR_IMAGEN_DANADA;
    }
}

static int busca(const imagen_gris &imagen, cb_lectura *leido)
{
    codigo_leido codigo;
    if (!lee_codigo(imagen, &codigo))
        return CB_ERROR_SIN_CODIGO;
    leido->cuantas = codigo.cuantas;
    memcpy(leido->cifras, codigo.cifras, sizeof codigo.cifras);
    return CB_BIEN;
}

static int carga_y_busca(const unsigned char *datos, size_t largo, cb_lectura *leido)
{
    imagen_gris imagen;
    int error = error_de_carga(carga_imagen(datos, largo, MAX_PIXELES, &imagen));
    return error != CB_BIEN ? error : busca(imagen, leido);
}

static int lee_gris(const unsigned char *pixeles, int ancho, int alto, size_t paso,
                    cb_lectura *leido)
{
    try {
        imagen_gris imagen;
        imagen.ancho = ancho;
        imagen.alto = alto;
        imagen.pixeles.resize(static_cast<size_t>(ancho) * static_cast<size_t>(alto));
        for (int y = 0; y < alto; y++)
            memcpy(imagen.pixeles.data() + static_cast<size_t>(y) * static_cast<size_t>(ancho),
                   pixeles + static_cast<size_t>(y) * paso, static_cast<size_t>(ancho));
        return busca(imagen, leido);
    } catch (const std::bad_alloc &) {
        return CB_ERROR_MEMORIA;
    }
}

static int lee_memoria(const unsigned char *datos, size_t largo, cb_lectura *leido)
{
    try {
        return carga_y_busca(datos, largo, leido);
    } catch (const std::bad_alloc &) {
        return CB_ERROR_MEMORIA;
    }
}

static int lee_de_descriptor(int descriptor, cb_lectura *leido)
{
    try {
        std::vector<unsigned char> datos;
        int fallo = lee_descriptor(descriptor, &datos);
        if (fallo != 0) {
            errno = fallo;
            return CB_ERROR_SISTEMA;
        }
        imagen_gris imagen;
        int error = error_de_carga(carga_imagen(datos.data(), datos.size(), MAX_PIXELES, &imagen));
        // The file's bytes go before the search, which needs only the picture.
        std::vector<unsigned char>().swap(datos);
        return error != CB_BIEN ? error : busca(imagen, leido);
    } catch (const std::bad_alloc &) {
        return CB_ERROR_MEMORIA;
    }
}

extern "C" __attribute__((visibility("default"))) const tabla_lectura cb_modulo_lectura = {
    lee_gris,
    lee_memoria,
    lee_de_descriptor,
};
