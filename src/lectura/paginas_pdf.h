// A PDF's pages for the reader, rendered by the PDF's module, loaded on first use.
#pragma once

#include "lectura.h"

// The pages of the PDF in datos as one grey picture, one under another with white between,
// at a resolution that suits a printed code, lowered to keep them within max_pixeles.
resultado_carga carga_pdf(const unsigned char *datos, size_t largo, long max_pixeles,
                          imagen_gris *imagen);
