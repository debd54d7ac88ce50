// The functions of imagen.h as the executable has them: each loads the pictures' module
// the first time and calls the module's own (see modulos.h).
#include "imagen.h"

#include "modulos.h"

#include <cerrno>
#include <mutex>

struct carga_imagen {
    std::once_flag una_vez;
    const tabla_imagen *tabla;
};

// Once per process, from whichever thread asks first: a batch draws on several.
static carga_imagen carga;

static const tabla_imagen *tabla()
{
    std::call_once(carga.una_vez, [] {
        std::string fallo;
        carga.tabla = static_cast<const tabla_imagen *>(
            simbolo_del_modulo(MODULO_IMAGEN, NOMBRE_TABLA_IMAGEN, &fallo));
    });
    return carga.tabla;
}

int escribe_imagen(int formato, const char *ruta, const int *elementos, int cuantos,
                   const opciones_imagen &opciones)
{
    const tabla_imagen *t = tabla();
    return t != nullptr ? t->escribe_imagen(formato, ruta, elementos, cuantos, opciones) : ELIBACC;
}

int escribe_imagen_en_destino(int formato, destino *d, const int *elementos, int cuantos,
                              const opciones_imagen &opciones)
{
    const tabla_imagen *t = tabla();
    return t != nullptr ? t->escribe_imagen_en_destino(formato, d, elementos, cuantos, opciones)
                        : ELIBACC;
}

hoja_pdf *abre_hoja_pdf(destino *d, const opciones_imagen &opciones)
{
    const tabla_imagen *t = tabla();
    return t != nullptr ? t->abre_hoja_pdf(d, opciones) : nullptr;
}

int anade_pagina(hoja_pdf *hoja, const int *elementos, int cuantos)
{
    return tabla()->anade_pagina(hoja, elementos, cuantos);
}

int cierra_hoja_pdf(hoja_pdf *hoja)
{
    return tabla()->cierra_hoja_pdf(hoja);
}

// Without the module no label can be drawn; the size check says so as too large.
bool tamano_etiqueta_png(const int *elementos, int cuantos, const opciones_imagen &opciones,
                         long *ancho, long *alto)
{
    const tabla_imagen *t = tabla();
    *ancho = *alto = 0;
    return t != nullptr && t->tamano_etiqueta_png(elementos, cuantos, opciones, ancho, alto);
}

int codifica_png_en_memoria(const int *elementos, int cuantos, const opciones_imagen &opciones,
                            std::vector<unsigned char> *datos)
{
    const tabla_imagen *t = tabla();
    return t != nullptr ? t->codifica_png_en_memoria(elementos, cuantos, opciones, datos) : ELIBACC;
}

bool copia_acl_y_atributos(int viejo, int nuevo, const char *nombre)
{
    const tabla_imagen *t = tabla();
    return t != nullptr && t->copia_acl_y_atributos(viejo, nuevo, nombre);
}
