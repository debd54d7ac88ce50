/* The reference for one picture: a run that draws a code's bars and glyph strokes on a
   one-bit cairo surface of the program's size and writes it with libpng, one bit a pixel.
   Usage: png_desnudo FILE */
#include <cairo.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

enum { ANCHO = 800, ALTO = 500, ELEMENTOS = 100 };

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    cairo_surface_t *superficie = cairo_image_surface_create(CAIRO_FORMAT_A1, ANCHO, ALTO);
    cairo_t *cr = cairo_create(superficie);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    /* A bar and a glyph of two strokes for each element of a long code. */
    for (int k = 0; k < ELEMENTOS; k++) {
        double x = 10 + k * 7.5;
        cairo_set_source_rgba(cr, 0, 0, 0, k % 2);
        cairo_rectangle(cr, x, 200, 5 + k % 3, 100);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        for (int t = 0; t < 2; t++) {
            cairo_move_to(cr, x, 310 + t * 4);
            cairo_line_to(cr, x + 4, 318 - t * 4);
            cairo_line_to(cr, x + 4, 319 - t * 4);
            cairo_line_to(cr, x, 311 + t * 4);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(superficie);

    FILE *f = fopen(argv[1], "wb");
    if (f == NULL)
        return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        return 1;
    png_init_io(png, f);
    png_set_IHDR(png, info, ANCHO, ALTO, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    /* cairo keeps A1 pixels least significant bit first on this machine; PNG wants the
       most significant first. */
    png_set_packswap(png);
    unsigned char *datos = cairo_image_surface_get_data(superficie);
    int paso = cairo_image_surface_get_stride(superficie);
    for (int fila = 0; fila < ALTO; fila++)
        png_write_row(png, datos + fila * paso);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    cairo_surface_destroy(superficie);
    return fclose(f) == 0 ? 0 : 1;
}
