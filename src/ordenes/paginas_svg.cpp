/*
 * Feeds labels to a library sheet that hands its pages out through two callbacks, one opening a
 * file for a page and one closing it. Both share the paginas_svg passed as cierre, which holds the
 * current page's name and the first failure. After a failure further labels are dropped, and the
 * message waits for cierra_paginas_svg, which must be called once, last.
 */
#include "paginas_svg.h"

#include "estados.h"
#include "fichero.h"
#include "lotes.h"
#include "plantillas.h"
#include "mensajes.h"
#include "ordenes.h"

#include <string>

struct paginas_svg {
    // Borrowed, not copied: the caller's text must last until the sheet is closed, since page
    // names are built from it.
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
    // The first failure wins, so the number and page noted in a callback are not replaced by a
    // later error from the library.
    if (p->fallo == 0 && fallo != 0) {
        p->fallo = fallo;
        p->ruta_fallo = ruta;
    }
}

static int abre_pagina(void *cierre, int pagina, cb_escritor *escribe, void **cierre_pagina)
{
    paginas_svg *p = static_cast<paginas_svg *>(cierre);
    // A pagina of 0 gives {n} the value 1. With no fields, braces that name a column stay as
    // literal text.
    p->ruta = nombre_de_linea(p->plantilla, pagina + 1, "", nullptr, nullptr);
    // On success the library holds this as cierre_pagina until cierra_pagina deletes it.
    destino *fichero = new destino();
    int fallo = abre_destino(p->ruta.c_str(), fichero);
    if (fallo != 0) {
        delete fichero;
        anota_fallo(p, fallo, p->ruta);
        return p->fallo;
    }
    *escribe = escribe_en_destino;
    *cierre_pagina = fichero;
    return 0;
}

static int cierra_pagina(void *cierre, int, void *cierre_pagina, int completa)
{
    paginas_svg *p = static_cast<paginas_svg *>(cierre);
    auto *fichero = static_cast<destino *>(cierre_pagina);
    int fallo = cierra_destino(fichero, completa != 0);
    delete fichero;
    if (completa && fallo != 0)
        anota_fallo(p, fallo, p->ruta);
    // A page given up part way reports no failure of its own.
    return completa ? fallo : 0;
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
    // Goes before the look at fallo, since a page closed here can still fail, and before the
    // delete, since the callbacks use paginas.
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
