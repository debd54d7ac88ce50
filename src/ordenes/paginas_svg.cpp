#include "paginas_svg.h"

#include "estados.h"
#include "lotes.h"
#include "mensajes.h"

#include <string>

struct paginas_svg {
    const char *plantilla;
    bool prueba;
    cb_hoja *hoja;
    // The first failure, and the name of the page it happened to.
    int fallo;
    std::string ruta_fallo;
    std::string ruta;
};

static void anota_fallo(paginas_svg *p, int fallo, const std::string &ruta)
{
    if (p->fallo == 0 && fallo != 0) {
        p->fallo = fallo;
        p->ruta_fallo = ruta;
    }
}

static int abre_pagina(void *cierre, int pagina, cb_escritor *escribe, void **cierre_pagina)
{
    paginas_svg *p = static_cast<paginas_svg *>(cierre);
    p->ruta = nombre_de_linea(p->plantilla, pagina + 1, "", nullptr, nullptr);
    cb_fichero *fichero;
    int error = cb_fichero_abre(p->ruta.c_str(), &fichero);
    if (error != CB_BIEN) {
        anota_fallo(p, numero_de_error(error), p->ruta);
        return p->fallo;
    }
    *escribe = cb_fichero_escribe;
    *cierre_pagina = fichero;
    return 0;
}

static int cierra_pagina(void *cierre, int, void *cierre_pagina, int completa)
{
    paginas_svg *p = static_cast<paginas_svg *>(cierre);
    int error = cb_fichero_cierra(static_cast<cb_fichero *>(cierre_pagina), completa);
    if (completa && error != CB_BIEN)
        anota_fallo(p, numero_de_error(error), p->ruta);
    return completa && error != CB_BIEN ? numero_de_error(error) : 0;
}

int abre_paginas_svg(const cb_opciones_imagen &opciones, const char *plantilla,
                     paginas_svg **paginas)
{
    paginas_svg *p = new paginas_svg{plantilla, opciones.prueba != 0, nullptr, 0, {}, {}};
    cb_opciones_imagen en_svg = opciones;
    en_svg.formato = CB_FORMATO_SVG;
    int error = cb_hoja_abre_paginas(&en_svg, abre_pagina, cierra_pagina, p, &p->hoja);
    if (error != CB_BIEN) {
        delete p;
        return informa(SALIDA_FALLO, "no se puede escribir %s: %s", visible(plantilla).c_str(),
                       razon(numero_de_error(error)));
    }
    *paginas = p;
    return SALIDA_BIEN;
}

void anade_a_paginas_svg(paginas_svg *paginas, const int *elementos, int cuantos, const char *texto)
{
    if (paginas->fallo != 0)
        return;
    int error = cb_hoja_anade_con_texto(paginas->hoja, elementos, cuantos, texto);
    if (error != CB_BIEN)
        anota_fallo(paginas, numero_de_error(error), paginas->ruta);
}

int cierra_paginas_svg(paginas_svg *paginas, bool con_etiquetas)
{
    int error = cb_hoja_cierra(paginas->hoja);
    if (error != CB_BIEN)
        anota_fallo(paginas, numero_de_error(error), paginas->ruta);
    int estado = SALIDA_BIEN;
    if (paginas->fallo != 0)
        estado = informa(SALIDA_FALLO, "no se puede escribir %s: %s",
                         visible(paginas->ruta_fallo.c_str()).c_str(), razon(paginas->fallo));
    else if (!con_etiquetas && !paginas->prueba)
        estado = informa(SALIDA_FALLO, "no se escribe %s: ninguna linea valida, ninguna pagina",
                         visible(paginas->plantilla).c_str());
    delete paginas;
    return estado;
}
