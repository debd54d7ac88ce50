#include "paginas_pdf.h"

#include "carga.h"
#include "modulo_pdf.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <new>
#include <string>

// Pixels per inch: a narrow width of 0.33 mm is about four pixels, a tenth of a millimetre
// still more than one. Many pages are rendered at less, never below the least resolution at
// which 0.33 mm is still two pixels: more pages than fit then are too large a picture.
constexpr double PPP_PDF = 300;
constexpr double PPP_MINIMO_PDF = 150;
// White between two pages, in pixels: more than half a code's height, so that codes of two
// pages never share a row of the reading order.
constexpr int HUECO_ENTRE_PAGINAS = 150;
constexpr unsigned char BLANCO = 255;

// The PDF's module lies beside the reader's, as the library's modules lie together.
static const tabla_pdf *modulo_pdf()
{
    static std::once_flag una_vez;
    static const tabla_pdf *tabla = nullptr;
    std::call_once(una_vez, [] {
        Dl_info info;
        if (dladdr(reinterpret_cast<void *>(&carga_pdf), &info) == 0 || info.dli_fname == nullptr)
            return;
        std::string ruta = info.dli_fname;
        size_t barra = ruta.rfind('/');
        std::string directorio = barra == std::string::npos ? "." : ruta.substr(0, barra);
        std::string fallo;
        tabla = static_cast<const tabla_pdf *>(
            simbolo_de_modulo(directorio, ".", MODULO_PDF, NOMBRE_TABLA_PDF, &fallo));
    });
    return tabla;
}

resultado_carga carga_pdf(const unsigned char *datos, size_t largo, long max_pixeles,
                          imagen_gris *imagen)
{
    const tabla_pdf *tabla = modulo_pdf();
    if (tabla == nullptr)
        return CARGA_NO_ES_IMAGEN;
    std::vector<pagina_gris> paginas;
    // The white between the pages counts against the limit too.
    resultado_pdf resultado =
        tabla->rinde(datos, largo, PPP_PDF, PPP_MINIMO_PDF, max_pixeles * 9 / 10, &paginas);
    if (resultado == PDF_SIN_MEMORIA)
        throw std::bad_alloc();
    if (resultado == PDF_DEMASIADO_GRANDE)
        return CARGA_DEMASIADO_GRANDE;
    if (resultado != PDF_BIEN)
        return CARGA_DANADA;
    int ancho = 0;
    long alto = 0;
    for (const pagina_gris &p : paginas) {
        ancho = std::max(ancho, p.ancho);
        alto += p.alto + (alto > 0 ? HUECO_ENTRE_PAGINAS : 0);
    }
    if (ancho < 1 || alto < 1 || alto > max_pixeles / ancho)
        return CARGA_DEMASIADO_GRANDE;
    imagen->ancho = ancho;
    imagen->alto = static_cast<int>(alto);
    imagen->pixeles.assign(static_cast<size_t>(ancho) * alto, BLANCO);
    size_t fila = 0;
    for (const pagina_gris &p : paginas) {
        for (int y = 0; y < p.alto; y++)
            memcpy(imagen->pixeles.data() + (fila + y) * ancho,
                   p.pixeles.data() + static_cast<size_t>(y) * p.ancho, p.ancho);
        fila += p.alto + HUECO_ENTRE_PAGINAS;
    }
    return CARGA_BIEN;
}
