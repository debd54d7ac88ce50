// What the reader and the PDF's module (codigo_barras_pdf.so) agree on: the module renders a
// PDF's pages in grey through poppler, given in one table under one name. The reader loads it
// the first time it meets a PDF, so that reading a photo never loads poppler.
#pragma once

#include <cstddef>
#include <vector>

// A page: one byte a pixel, 0 black and 255 white, row after row.
struct pagina_gris {
    int ancho = 0;
    int alto = 0;
    std::vector<unsigned char> pixeles;
};

enum resultado_pdf {
    PDF_BIEN,
    PDF_DANADO, // not a PDF poppler can open, locked, or with no page
    PDF_SIN_MEMORIA,
    PDF_DEMASIADO_GRANDE, // more pages than fit within the limit at the least resolution
};

struct tabla_pdf {
    // The pages of the PDF in datos, each at ppp pixels per inch or, where all of them would
    // come to more than max_pixeles, at the resolution that keeps them within it, but never
    // below ppp_minimo.
    resultado_pdf (*rinde)(const unsigned char *datos, size_t largo, double ppp, double ppp_minimo,
                           long max_pixeles, std::vector<pagina_gris> *paginas);
};
constexpr const char *NOMBRE_TABLA_PDF = "cb_modulo_pdf";
constexpr const char *MODULO_PDF = "codigo_barras_pdf.so";
