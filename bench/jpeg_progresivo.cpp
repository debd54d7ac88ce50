// The progressive JPEGs of bench/jpeg_progresivo.sh, written into the folder given:
//   pasadas_3000.jpg   grey, MEGAPIXELES (16 unless given) and 3000 scans, its last one over
//                      and over: a few hundred KB that libjpeg decodes scan after scan;
//   color_entero_64mp.jpg, cmyk_64mp.jpg, color_420_64mp.jpg
//                      a few hundred bytes whose header says 8000 x 8000 over the scans of
//                      16 x 16: colour at full resolution, CMYK, colour at half resolution;
//   foto_12mp.jpg, foto_12mp_444.jpg
//                      a 4000 x 3000 colour photo of noise, lines and gradients, progressive,
//                      its colour at half resolution and at full resolution;
//   foto_12mp_cortada.jpg
//                      the first of them cut in half.
#include "jpeg_prueba.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using bytes = std::vector<unsigned char>;

// Writes the file and prints its name and the size its header says.
static void guarda(const std::string &carpeta, const char *nombre, int ancho, int alto,
                   const bytes &datos, size_t largo)
{
    std::string ruta = carpeta + "/" + nombre;
    FILE *f = fopen(ruta.c_str(), "wb");
    if (f == nullptr || fwrite(datos.data(), 1, largo, f) != largo || fclose(f) != 0) {
        perror(ruta.c_str());
        exit(1);
    }
    printf("%s %d %d\n", nombre, ancho, alto);
}

static void guarda(const std::string &carpeta, const char *nombre, int ancho, int alto,
                   const bytes &datos)
{
    guarda(carpeta, nombre, ancho, alto, datos, datos.size());
}

static bytes progresiva(int ancho, int alto, int canales, J_COLOR_SPACE espacio,
                        const bytes &pixeles, int muestreo)
{
    return jpeg_con(ancho, alto, canales, espacio, pixeles, [&](jpeg_compress_struct *cinfo) {
        jpeg_set_quality(cinfo, 90, TRUE);
        cinfo->comp_info[0].h_samp_factor = muestreo;
        cinfo->comp_info[0].v_samp_factor = muestreo;
        jpeg_simple_progression(cinfo);
    });
}

// The scan markers' places.
static std::vector<size_t> pasadas_de(const bytes &datos)
{
    std::vector<size_t> pasadas;
    for (size_t k = 0; k + 1 < datos.size(); k++)
        if (datos[k] == 0xff && datos[k + 1] == 0xda)
            pasadas.push_back(k);
    return pasadas;
}

static bytes con_pasadas(const bytes &datos, size_t pasadas)
{
    std::vector<size_t> tiene = pasadas_de(datos);
    size_t fin = datos.size() - 2; // the end marker
    bytes salida(datos.begin(), datos.begin() + static_cast<long>(fin));
    for (size_t v = tiene.size(); v < pasadas; v++)
        salida.insert(salida.end(), datos.begin() + static_cast<long>(tiene.back()),
                      datos.begin() + static_cast<long>(fin));
    salida.insert(salida.end(), {0xff, 0xd9});
    return salida;
}

// The scans of a 16 x 16 picture under a header that says ancho x alto.
static bytes que_dice(int ancho, int alto, int canales, J_COLOR_SPACE espacio, int muestreo)
{
    bytes datos = progresiva(16, 16, canales, espacio, bytes(16 * 16 * canales, 128), muestreo);
    for (size_t k = 0; k + 8 < datos.size(); k++)
        if (datos[k] == 0xff && datos[k + 1] == 0xc2) {
            datos[k + 5] = static_cast<unsigned char>(alto >> 8);
            datos[k + 6] = static_cast<unsigned char>(alto);
            datos[k + 7] = static_cast<unsigned char>(ancho >> 8);
            datos[k + 8] = static_cast<unsigned char>(ancho);
            break;
        }
    return datos;
}

static bytes foto(int ancho, int alto)
{
    std::mt19937 azar(12);
    bytes pixeles(static_cast<size_t>(ancho) * alto * 3);
    size_t k = 0;
    for (int y = 0; y < alto; y++)
        for (int x = 0; x < ancho; x++) {
            int ruido = static_cast<int>(azar() % 24);
            int raya = (x + 2 * y) % 97 < 6 ? 90 : 0;
            pixeles[k++] = static_cast<unsigned char>((x * 200 / ancho + ruido + raya) & 255);
            pixeles[k++] = static_cast<unsigned char>((y * 200 / alto + ruido) & 255);
            pixeles[k++] = static_cast<unsigned char>(((x ^ y) & 63) + 100 + ruido - raya);
        }
    return pixeles;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "uso: jpeg_progresivo CARPETA [MEGAPIXELES]\n");
        return 2;
    }
    std::string carpeta = argv[1];
    int lado = static_cast<int>(1000 * std::sqrt(argc > 2 ? atof(argv[2]) : 16.0));
    lado -= lado % 16;
    bytes gris(static_cast<size_t>(lado) * lado, 128);
    guarda(carpeta, "pasadas_3000.jpg", lado, lado,
           con_pasadas(progresiva(lado, lado, 1, JCS_GRAYSCALE, gris, 1), 3000));
    guarda(carpeta, "color_entero_64mp.jpg", 8000, 8000, que_dice(8000, 8000, 3, JCS_RGB, 1));
    guarda(carpeta, "cmyk_64mp.jpg", 8000, 8000, que_dice(8000, 8000, 4, JCS_CMYK, 1));
    guarda(carpeta, "color_420_64mp.jpg", 8000, 8000, que_dice(8000, 8000, 3, JCS_RGB, 2));
    bytes pixeles = foto(4000, 3000);
    bytes foto_420 = progresiva(4000, 3000, 3, JCS_RGB, pixeles, 2);
    guarda(carpeta, "foto_12mp.jpg", 4000, 3000, foto_420);
    guarda(carpeta, "foto_12mp_444.jpg", 4000, 3000,
           progresiva(4000, 3000, 3, JCS_RGB, pixeles, 1));
    guarda(carpeta, "foto_12mp_cortada.jpg", 4000, 3000, foto_420, foto_420.size() / 2);
    return 0;
}
