// The reader's tests' one JPEG encoder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

// A JPEG of the pixels, canales a pixel in espacio, compressed as ajusta sets up.
template <typename F>
std::vector<unsigned char> jpeg_con(int ancho, int alto, int canales, J_COLOR_SPACE espacio,
                                    const std::vector<unsigned char> &pixeles, F ajusta)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errores;
    // Set before the create call, which can already report errors; the standard handler ends the
    // process on a fatal one.
    cinfo.err = jpeg_std_error(&errores);
    jpeg_create_compress(&cinfo);
    unsigned char *memoria = nullptr;
    unsigned long largo = 0;
    // Given null and zero, the library allocates the buffer and enlarges it as needed.
    jpeg_mem_dest(&cinfo, &memoria, &largo);
    cinfo.image_width = ancho;
    cinfo.image_height = alto;
    cinfo.input_components = canales;
    cinfo.in_color_space = espacio;
    jpeg_set_defaults(&cinfo);
    // After the defaults, which would overwrite its settings.
    ajusta(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are packed without padding: at 10 pixels of 3 channels, row 2 starts at byte 60.
        JSAMPROW fila =
            const_cast<unsigned char *>(pixeles.data()) + cinfo.next_scanline * ancho * canales;
        jpeg_write_scanlines(&cinfo, &fila, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Pointer and length are final only once compression has finished.
    std::vector<unsigned char> datos(memoria, memoria + largo);
    jpeg_destroy_compress(&cinfo);
    // Destroying cinfo leaves this buffer to the caller.
    free(memoria);
    return datos;
}
