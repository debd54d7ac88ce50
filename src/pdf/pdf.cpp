// A PDF's pages rendered in grey by poppler, for the reader.
#include "modulo_pdf.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

constexpr double PUNTOS_POR_PULGADA = 72;

// poppler's complaints about a damaged file would reach the caller's error stream.
static void calla(const std::string &, void *) {}

// Goes over the pages twice: the first pass adds up their areas to settle one ppp for the whole
// document, the second renders each page at it.
static resultado_pdf rinde(const unsigned char *datos, size_t largo, double ppp, double ppp_minimo,
                           long max_pixeles, std::vector<pagina_gris> *paginas)
try {
    paginas->clear();
    poppler::set_debug_error_function(calla, nullptr);
    // poppler takes the length as an int, so a longer buffer could not be passed whole.
    if (largo > static_cast<size_t>(INT_MAX))
        return PDF_DANADO;
    std::unique_ptr<poppler::document> documento(poppler::document::load_from_raw_data(
        reinterpret_cast<const char *>(datos), static_cast<int>(largo)));
    if (documento == nullptr || documento->is_locked() || documento->pages() < 1)
        return PDF_DANADO;
    // The pages' area in square inches, to keep all of them within max_pixeles.
    double pulgadas = 0;
    int cuantas = documento->pages();
    for (int k = 0; k < cuantas; k++) {
        std::unique_ptr<poppler::page> pagina(documento->create_page(k));
        if (pagina == nullptr)
            return PDF_DANADO;
        poppler::rectf caja = pagina->page_rect();
        pulgadas += caja.width() * caja.height() / (PUNTOS_POR_PULGADA * PUNTOS_POR_PULGADA);
    }
    // One Letter page, 612 x 792 points, is 93.5 square inches, or 8415000 pixels at 300 ppp. With
    // max_pixeles at 5000000, the root of 5000000 / 93.5 is 231.2, and rounding down to 231 gives
    // about 4989254 pixels, within the limit.
    if (pulgadas * ppp * ppp > static_cast<double>(max_pixeles))
        ppp = std::floor(std::sqrt(static_cast<double>(max_pixeles) / pulgadas));
    if (ppp < ppp_minimo)
        return PDF_DEMASIADO_GRANDE;
    poppler::page_renderer pintor;
    pintor.set_image_format(poppler::image::format_gray8);
    pintor.set_render_hint(poppler::page_renderer::antialiasing, true);
    pintor.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    for (int k = 0; k < cuantas; k++) {
        std::unique_ptr<poppler::page> pagina(documento->create_page(k));
        poppler::image imagen = pintor.render_page(pagina.get(), ppp, ppp);
        if (!imagen.is_valid() || imagen.format() != poppler::image::format_gray8)
            return PDF_DANADO;
        pagina_gris gris;
        gris.ancho = imagen.width();
        gris.alto = imagen.height();
        gris.pixeles.resize(static_cast<size_t>(gris.ancho) * gris.alto);
        // Copied row by row, since a row of poppler's image may be padded past its width, while
        // pixeles holds the rows with nothing between them.
        for (int y = 0; y < gris.alto; y++)
            memcpy(gris.pixeles.data() + static_cast<size_t>(y) * gris.ancho,
                   imagen.const_data() + static_cast<size_t>(y) * imagen.bytes_per_row(),
                   gris.ancho);
        paginas->push_back(std::move(gris));
    }
    return PDF_BIEN;
} catch (const std::bad_alloc &) {
    // The pages rendered before memory ran out go, so that part of a document is not left in
    // paginas.
    paginas->clear();
    return PDF_SIN_MEMORIA;
}

// The C linkage keeps the name as NOMBRE_TABLA_PDF spells it, and the visibility keeps it exported
// where the module is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const tabla_pdf cb_modulo_pdf = {rinde};
