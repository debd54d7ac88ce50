#include "lienzo.h"

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>

// One-bit rows hold little to filter, and zlib's level 9 costs little more than 6 on them
// while it gives the smallest files.
constexpr int NIVEL_ZLIB = 9;
constexpr int BITS_POR_BYTE = 8;

// Cairo keeps A1 rows as native 32-bit words with the first pixel in the lowest bit on a
// little-endian machine; PNG wants the first pixel in each byte's highest bit. The
// surface's set bits are ink, and a PNG's grey 1 is white: every bit is also inverted.
constexpr bool PRIMERO_EN_BIT_BAJO = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

struct tabla_bytes {
    unsigned char b[256];
};

static constexpr tabla_bytes haz_tabla(bool al_reves)
{
    tabla_bytes tabla = {};
    for (int valor = 0; valor < 256; valor++) {
        int blancos = ~valor & 0xff;
        int byte = blancos;
        if (al_reves) {
            byte = 0;
            for (int bit = 0; bit < BITS_POR_BYTE; bit++)
                if (blancos & (1 << bit))
                    byte |= 1 << (BITS_POR_BYTE - 1 - bit);
        }
        tabla.b[valor] = static_cast<unsigned char>(byte);
    }
    return tabla;
}

static constexpr tabla_bytes A_BYTE_PNG = haz_tabla(PRIMERO_EN_BIT_BAJO);

// What the callbacks share: where the bytes go and the cause of the first failure.
struct escritura_png {
    escritor_bytes escribe;
    void *cierre;
    int error;
};

static void al_escribir(png_structp png, png_bytep datos, size_t largo)
{
    auto *escritura = static_cast<escritura_png *>(png_get_io_ptr(png));
    int fallo = escritura->escribe(escritura->cierre, datos, largo);
    if (fallo != 0) {
        escritura->error = fallo;
        png_error(png, "write failed");
    }
}

static void al_vaciar(png_structp) {}

static void al_fallar(png_structp png, png_const_charp mensaje)
{
    auto *escritura = static_cast<escritura_png *>(png_get_error_ptr(png));
    if (escritura->error == 0)
        escritura->error = strstr(mensaje, "emory") != nullptr ? ENOMEM : EIO;
    png_longjmp(png, 1);
}

static void al_avisar(png_structp, png_const_charp) {}

struct filas_un_bit {
    const unsigned char *datos;
    int ancho;
    int alto;
    int paso;
};

static void copia_fila(const unsigned char *origen, unsigned char *fila, int ancho)
{
    size_t bytes = (static_cast<size_t>(ancho) + BITS_POR_BYTE - 1) / BITS_POR_BYTE;
    for (size_t k = 0; k < bytes; k++)
        fila[k] = A_BYTE_PNG.b[origen[k]];
    // The bits past the last pixel stay clear, so the same picture gives the same bytes.
    int sobran = static_cast<int>(bytes * BITS_POR_BYTE) - ancho;
    fila[bytes - 1] &= static_cast<unsigned char>(0xff << sobran);
}

// libpng reports an error by a jump back to here: no object with a destructor lives in
// this frame, and nothing that changes after setjmp is read after the jump.
static bool escribe_png(png_structp png, png_infop info, const filas_un_bit &filas,
                        long pixeles_por_metro, unsigned char *fila)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, filas.ancho, filas.alto, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pixeles_por_metro > 0)
        png_set_pHYs(png, info, pixeles_por_metro, pixeles_por_metro, PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, NIVEL_ZLIB);
    png_write_info(png, info);
    for (int y = 0; y < filas.alto; y++) {
        copia_fila(filas.datos + static_cast<size_t>(y) * filas.paso, fila, filas.ancho);
        png_write_row(png, fila);
    }
    png_write_end(png, nullptr);
    return true;
}

int codifica_png(cairo_surface_t *superficie, long pixeles_por_metro, escritor_bytes escribe,
                 void *cierre)
{
    cairo_surface_flush(superficie);
    filas_un_bit filas = {
        cairo_image_surface_get_data(superficie), cairo_image_surface_get_width(superficie),
        cairo_image_surface_get_height(superficie), cairo_image_surface_get_stride(superficie)};
    if (filas.datos == nullptr)
        return ENOMEM;
    escritura_png escritura = {escribe, cierre, 0};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &escritura, al_fallar, al_avisar);
    if (png == nullptr)
        return ENOMEM;
    png_infop info = png_create_info_struct(png);
    auto *fila = static_cast<unsigned char *>(malloc(static_cast<size_t>(filas.paso)));
    if (info == nullptr || fila == nullptr) {
        escritura.error = ENOMEM;
    } else {
        png_set_write_fn(png, &escritura, al_escribir, al_vaciar);
        if (!escribe_png(png, info, filas, pixeles_por_metro, fila) && escritura.error == 0)
            escritura.error = EIO;
    }
    png_destroy_write_struct(&png, &info);
    free(fila);
    return escritura.error;
}
