// The picture loaders against whole and damaged files, and the reader against codes drawn
// here: turned, scaled, blurred, noisy, faint, and pictures that hold no readable code.
#include "jpeg_prueba.h"
#include "lectura.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace
{

using bytes = std::vector<unsigned char>;

bytes de_texto(const std::string &texto)
{
    return bytes(texto.begin(), texto.end());
}

resultado_carga carga(const bytes &datos, imagen_gris *imagen)
{
    return carga_imagen(datos.data(), datos.size(), MAX_PIXELES, imagen);
}

// ---- Files made here with the libraries' writers.

bytes png_de(int ancho, int alto, png_uint_32 formato, const bytes &pixeles)
{
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = ancho;
    png.height = alto;
    png.format = formato;
    png_alloc_size_t largo = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(png, largo, 0, pixeles.data(), 0, nullptr));
    bytes datos(largo);
    EXPECT_TRUE(
        png_image_write_to_memory(&png, datos.data(), &largo, 0, pixeles.data(), 0, nullptr));
    datos.resize(largo);
    return datos;
}

bytes jpeg_de(int ancho, int alto, int canales, bool progresiva, const bytes &pixeles,
              int calidad = 95)
{
    return jpeg_con(ancho, alto, canales, canales == 3 ? JCS_RGB : JCS_GRAYSCALE, pixeles,
                    [&](jpeg_compress_struct *cinfo) {
                        jpeg_set_quality(cinfo, calidad, TRUE);
                        if (progresiva)
                            jpeg_simple_progression(cinfo);
                    });
}

void pon_32(bytes *datos, uLong valor)
{
    for (int b = 3; b >= 0; b--)
        datos->push_back(static_cast<unsigned char>(valor >> (8 * b)));
}

// A chunk with its length and checksum.
void trozo_png(bytes *datos, const char *tipo, const bytes &contenido)
{
    pon_32(datos, contenido.size());
    size_t inicio = datos->size();
    datos->insert(datos->end(), tipo, tipo + 4);
    datos->insert(datos->end(), contenido.begin(), contenido.end());
    pon_32(datos, crc32(0, datos->data() + inicio, static_cast<uInt>(contenido.size() + 4)));
}

// A PNG whose header says ancho x alto, then a few bytes of data and its end.
bytes png_que_dice(png_uint_32 ancho, png_uint_32 alto)
{
    bytes datos = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    bytes cabecera;
    pon_32(&cabecera, ancho);
    pon_32(&cabecera, alto);
    cabecera.insert(cabecera.end(), {8, 0, 0, 0, 0});
    trozo_png(&datos, "IHDR", cabecera);
    trozo_png(&datos, "IDAT", {0x78, 0x9c, 0x63, 0, 0, 0, 1, 0, 1});
    trozo_png(&datos, "IEND", {});
    return datos;
}

// The degradé used by the loaders' tests: 4 x 3, grey values 0, 20, 40, ...
bytes degradado(int canales)
{
    bytes pixeles;
    for (int k = 0; k < 12; k++)
        for (int c = 0; c < canales; c++)
            pixeles.push_back(static_cast<unsigned char>(20 * k));
    return pixeles;
}

// ---- The loaders.

struct caso_carga {
    const char *nombre;
    bytes datos;
    resultado_carga esperado;
};

std::string nombre_caso(const testing::TestParamInfo<caso_carga> &info)
{
    return info.param.nombre;
}

bytes cortado(bytes datos, size_t quedan)
{
    datos.resize(quedan);
    return datos;
}

bytes cambiado(bytes datos, size_t donde, unsigned char valor)
{
    datos[donde] = valor;
    return datos;
}

// The offset of the first byte after a JPEG marker's two bytes.
size_t tras_marcador(const bytes &datos, unsigned char marcador)
{
    for (size_t k = 0; k + 1 < datos.size(); k++)
        if (datos[k] == 0xff && datos[k + 1] == marcador)
            return k + 2;
    ADD_FAILURE() << "no marker";
    return 0;
}

// The height and width in the frame header that starts with marker (after its length and
// precision).
void dice_tamano(bytes *datos, unsigned char marcador, unsigned alto, unsigned ancho)
{
    size_t sof = tras_marcador(*datos, marcador) + 3;
    (*datos)[sof] = static_cast<unsigned char>(alto >> 8);
    (*datos)[sof + 1] = static_cast<unsigned char>(alto);
    (*datos)[sof + 2] = static_cast<unsigned char>(ancho >> 8);
    (*datos)[sof + 3] = static_cast<unsigned char>(ancho);
}

// A JPEG's frame header with the given height and width.
bytes jpeg_que_dice(unsigned alto, unsigned ancho)
{
    bytes datos = jpeg_de(4, 3, 1, false, degradado(1));
    dice_tamano(&datos, 0xc0, alto, ancho);
    return datos;
}

const bytes PNG_BIEN = png_de(4, 3, PNG_FORMAT_GRAY, degradado(1));
const bytes JPEG_BIEN = jpeg_de(4, 3, 1, false, degradado(1));
// Colour, progressive, 32 rows of blocks, its detail in every scan.
const bytes JPEG_PROGRESIVA = [] {
    bytes pixeles;
    for (int k = 0; k < 256 * 256 * 3; k++)
        pixeles.push_back(static_cast<unsigned char>(k * 37 % 251));
    return jpeg_de(256, 256, 3, true, pixeles);
}();

std::vector<caso_carga> casos_carga()
{
    return {
        {"vacio", {}, CARGA_NO_ES_IMAGEN},
        {"texto", de_texto("hola, mundo\n"), CARGA_NO_ES_IMAGEN},
        {"pnm_p7", de_texto("P7\n4 3\n255\n"), CARGA_NO_ES_IMAGEN},
        {"media_firma_png", bytes(PNG_BIEN.begin(), PNG_BIEN.begin() + 5), CARGA_NO_ES_IMAGEN},
        {"png_bien", PNG_BIEN, CARGA_BIEN},
        {"png_sin_cabecera", cortado(PNG_BIEN, 8), CARGA_CORTADA},
        {"png_a_medias", cortado(PNG_BIEN, PNG_BIEN.size() / 2), CARGA_CORTADA},
        {"png_sin_final", cortado(PNG_BIEN, PNG_BIEN.size() - 16), CARGA_CORTADA},
        {"png_suma_mala", cambiado(PNG_BIEN, 29, PNG_BIEN[29] ^ 0xff), CARGA_DANADA},
        {"png_profundidad_imposible", cambiado(PNG_BIEN, 24, 7), CARGA_DANADA},
        {"png_cien_mil_por_cien_mil", png_que_dice(100000, 100000), CARGA_DEMASIADO_GRANDE},
        {"png_alto_cero", png_que_dice(10, 0), CARGA_DANADA},
        // Within the pixels allowed, past what libpng reads on one side.
        {"png_uno_por_sesenta_millones", png_que_dice(1, 60000000), CARGA_LADO_EXCESIVO},
        {"jpeg_bien", JPEG_BIEN, CARGA_BIEN},
        {"jpeg_solo_inicio", cortado(JPEG_BIEN, 3), CARGA_CORTADA},
        {"jpeg_sin_datos", cortado(JPEG_BIEN, tras_marcador(JPEG_BIEN, 0xda) + 12), CARGA_CORTADA},
        {"jpeg_marco_desconocido", cambiado(JPEG_BIEN, tras_marcador(JPEG_BIEN, 0xc0) - 1, 0xcf),
         CARGA_DANADA},
        {"jpeg_ancho_cero", jpeg_que_dice(3, 0), CARGA_DANADA},
        {"jpeg_65000_por_65000", jpeg_que_dice(65000, 65000), CARGA_DEMASIADO_GRANDE},
        {"jpeg_progresiva_a_medias", cortado(JPEG_PROGRESIVA, JPEG_PROGRESIVA.size() / 2),
         CARGA_CORTADA},
        {"jpeg_progresiva_cortada_en_su_ultima_pasada",
         cortado(JPEG_PROGRESIVA, JPEG_PROGRESIVA.size() - 40), CARGA_CORTADA},
        {"pgm_bien", de_texto("P5\n4 3\n255\n" + std::string(12, 'x')), CARGA_BIEN},
        {"pgm_con_comentario", de_texto("P5 # hecha a mano\n4 3 255\n" + std::string(12, 'x')),
         CARGA_BIEN},
        {"pgm_sin_pixeles", de_texto("P5\n4 3\n255\n" + std::string(11, 'x')), CARGA_CORTADA},
        {"pgm_sin_maximo", de_texto("P5\n4 3\n"), CARGA_CORTADA},
        {"pgm_sin_separador", de_texto("P5\n4 3\n255"), CARGA_CORTADA},
        {"pgm_lado_con_letra", de_texto("P5\n4x 3\n255\n"), CARGA_DANADA},
        {"pgm_lado_cero", de_texto("P5\n0 3\n255\n"), CARGA_DANADA},
        {"pgm_maximo_cero", de_texto("P5\n4 3\n0\n"), CARGA_DANADA},
        {"pgm_maximo_excesivo", de_texto("P5\n4 3\n65536\n"), CARGA_DANADA},
        {"pgm_cien_mil_por_cien_mil", de_texto("P5\n100000 100000\n255\n"), CARGA_DEMASIADO_GRANDE},
        {"pgm_lado_sin_fin", de_texto("P5\n99999999999999999999999 3\n255\n"),
         CARGA_DEMASIADO_GRANDE},
        {"pgm_texto_bien", de_texto("P2\n2 1\n7\n0 7\n"), CARGA_BIEN},
        {"pgm_texto_sobre_maximo", de_texto("P2\n2 1\n7\n0 8\n"), CARGA_DANADA},
        {"pgm_texto_corto", de_texto("P2\n2 1\n7\n0"), CARGA_CORTADA},
        {"pgm_texto_con_letra", de_texto("P2\n2 1\n7\n0 a\n"), CARGA_DANADA},
        {"pbm_texto_pegado", de_texto("P1\n3 1\n101"), CARGA_BIEN},
        {"pbm_texto_con_dos", de_texto("P1\n3 1\n102"), CARGA_DANADA},
        {"pbm_crudo_corto", de_texto("P4\n9 2\n\x01\x02\x03"), CARGA_CORTADA},
        {"ppm_16_bits_corto", de_texto("P6\n1 1\n65535\n\x01\x02\x03\x04\x05"), CARGA_CORTADA},
    };
}

class Carga : public testing::TestWithParam<caso_carga>
{
};

TEST_P(Carga, DaLoEsperadoYNadaMasSiFalla)
{
    imagen_gris imagen;
    resultado_carga resultado = carga(GetParam().datos, &imagen);
    EXPECT_EQ(resultado, GetParam().esperado);
    if (resultado == CARGA_BIEN)
        EXPECT_EQ(imagen.pixeles.size(), static_cast<size_t>(imagen.ancho) * imagen.alto);
    else
        EXPECT_TRUE(imagen.pixeles.empty());
}

INSTANTIATE_TEST_SUITE_P(Ficheros, Carga, testing::ValuesIn(casos_carga()), nombre_caso);

// Every kind of picture gives the same greys, up to the loss of JPEG.
struct caso_gris {
    const char *nombre;
    bytes datos;
    int tolerancia;
};

std::string nombre_gris(const testing::TestParamInfo<caso_gris> &info)
{
    return info.param.nombre;
}

std::string pnm_texto(const char *magia, int canales)
{
    std::string texto = std::string(magia) + "\n4 3\n255\n";
    for (unsigned char v : degradado(canales))
        texto += std::to_string(v) + " ";
    return texto;
}

std::string pnm_crudo(const char *magia, int canales, bool dieciseis)
{
    std::string texto = std::string(magia) + "\n4 3\n" + (dieciseis ? "65535" : "255") + "\n";
    for (unsigned char v : degradado(canales)) {
        if (dieciseis)
            texto += static_cast<char>(v);
        texto += static_cast<char>(v);
    }
    return texto;
}

// The same grey with alpha, half of it transparent: transparent pixels show white.
bytes gris_con_alfa()
{
    bytes pixeles;
    for (int k = 0; k < 12; k++) {
        pixeles.push_back(static_cast<unsigned char>(20 * k));
        pixeles.push_back(k % 2 == 0 ? 255 : 0);
    }
    return pixeles;
}

std::vector<caso_gris> casos_gris()
{
    return {
        {"png_gris", PNG_BIEN, 0},
        {"png_color", png_de(4, 3, PNG_FORMAT_RGB, degradado(3)), 1},
        {"png_color_alfa",
         png_de(4, 3, PNG_FORMAT_RGBA,
                [] {
                    bytes p;
                    for (unsigned char v : degradado(1))
                        p.insert(p.end(), {v, v, v, 255});
                    return p;
                }()),
         1},
        {"jpeg_gris", JPEG_BIEN, 6},
        {"jpeg_color", jpeg_de(4, 3, 3, false, degradado(3)), 6},
        {"jpeg_progresiva", jpeg_de(4, 3, 3, true, degradado(3)), 6},
        {"pgm_texto", de_texto(pnm_texto("P2", 1)), 0},
        {"ppm_texto", de_texto(pnm_texto("P3", 3)), 1},
        {"pgm_crudo", de_texto(pnm_crudo("P5", 1, false)), 0},
        {"ppm_crudo", de_texto(pnm_crudo("P6", 3, false)), 1},
        {"pgm_16_bits", de_texto(pnm_crudo("P5", 1, true)), 0},
        {"ppm_16_bits", de_texto(pnm_crudo("P6", 3, true)), 1},
    };
}

class Grises : public testing::TestWithParam<caso_gris>
{
};

TEST_P(Grises, IgualesEnTodosLosFormatos)
{
    imagen_gris imagen;
    ASSERT_EQ(carga(GetParam().datos, &imagen), CARGA_BIEN);
    ASSERT_EQ(imagen.ancho, 4);
    ASSERT_EQ(imagen.alto, 3);
    bytes esperado = degradado(1);
    for (size_t k = 0; k < esperado.size(); k++)
        EXPECT_NEAR(imagen.pixeles[k], esperado[k], GetParam().tolerancia) << "pixel " << k;
}

INSTANTIATE_TEST_SUITE_P(Formatos, Grises, testing::ValuesIn(casos_gris()), nombre_gris);

// Print's JPEGs: CMYK with Adobe's marker (samples stored inverted, 255 no ink), CMYK
// without it (samples as inks), and YCCK, which carries Adobe's marker. A ramp of black ink
// and one of cyan, magenta and yellow together must come out as the same ramp of grey.
struct caso_cmyk {
    const char *nombre;
    J_COLOR_SPACE espacio;
    bool adobe;
};

bytes jpeg_cmyk(const caso_cmyk &caso, const bytes &tintas, int ancho, int alto)
{
    bytes guardadas(tintas);
    for (unsigned char &m : guardadas)
        m = caso.adobe ? static_cast<unsigned char>(255 - m) : m;
    return jpeg_con(ancho, alto, 4, JCS_CMYK, guardadas, [&](jpeg_compress_struct *cinfo) {
        jpeg_set_colorspace(cinfo, caso.espacio);
        cinfo->write_Adobe_marker = caso.adobe;
        jpeg_set_quality(cinfo, 100, TRUE);
    });
}

class CargaCmyk : public testing::TestWithParam<caso_cmyk>
{
};

TEST_P(CargaCmyk, DaLaLuzDeLasTintas)
{
    constexpr int ANCHO = 32, ALTO = 16;
    bytes tintas;
    for (int y = 0; y < ALTO; y++)
        for (int x = 0; x < ANCHO; x++) {
            unsigned char tinta = static_cast<unsigned char>(x * 255 / (ANCHO - 1));
            bool negra = y < ALTO / 2;
            for (int c = 0; c < 3; c++)
                tintas.push_back(negra ? 0 : tinta);
            tintas.push_back(negra ? tinta : 0);
        }
    imagen_gris imagen;
    ASSERT_EQ(carga(jpeg_cmyk(GetParam(), tintas, ANCHO, ALTO), &imagen), CARGA_BIEN);
    ASSERT_EQ(imagen.ancho, ANCHO);
    ASSERT_EQ(imagen.alto, ALTO);
    for (int y : {2, ALTO - 3})
        for (int x = 0; x < ANCHO; x++)
            EXPECT_NEAR(imagen.pixeles[y * ANCHO + x], 255 - x * 255 / (ANCHO - 1), 8)
                << "x " << x << " y " << y;
}

INSTANTIATE_TEST_SUITE_P(Tintas, CargaCmyk,
                         testing::Values(caso_cmyk{"cmyk_adobe", JCS_CMYK, true},
                                         caso_cmyk{"cmyk_sin_marca", JCS_CMYK, false},
                                         caso_cmyk{"ycck_adobe", JCS_YCCK, true}),
                         [](const testing::TestParamInfo<caso_cmyk> &info) {
                             return std::string(info.param.nombre);
                         });

// A file read as a stream: bytes that are no picture are refused after the first few, and a
// picture that comes down a pipe is read as from memory.
TEST(CargaFichero, DeUnaTuberiaSinLeerDeMas)
{
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    bytes ceros(4096, 0);
    ASSERT_EQ(write(tubo[1], ceros.data(), ceros.size()), static_cast<ssize_t>(ceros.size()));
    std::string ruta = "/dev/fd/" + std::to_string(tubo[0]);
    imagen_gris imagen;
    resultado_carga resultado = CARGA_BIEN;
    EXPECT_EQ(carga_fichero(ruta.c_str(), MAX_PIXELES, &imagen, &resultado), 0);
    EXPECT_EQ(resultado, CARGA_NO_ES_IMAGEN);
    int quedan = 0;
    ASSERT_EQ(ioctl(tubo[0], FIONREAD, &quedan), 0);
    EXPECT_GE(quedan, 4000);
    close(tubo[0]);
    close(tubo[1]);

    ASSERT_EQ(pipe(tubo), 0);
    bytes png = png_de(4, 3, PNG_FORMAT_GRAY, degradado(1));
    ASSERT_EQ(write(tubo[1], png.data(), png.size()), static_cast<ssize_t>(png.size()));
    close(tubo[1]);
    ruta = "/dev/fd/" + std::to_string(tubo[0]);
    EXPECT_EQ(carga_fichero(ruta.c_str(), MAX_PIXELES, &imagen, &resultado), 0);
    EXPECT_EQ(resultado, CARGA_BIEN);
    EXPECT_EQ(imagen.pixeles, degradado(1));
    close(tubo[0]);
}

// The bounds of a progressive JPEG, which libjpeg decodes scan after scan over the whole
// picture and keeps whole meanwhile, so that a small file could cost without bound.

// A progressive JPEG of 64 x 48 whose last scan comes again until it has `pasadas` scans.
bytes con_pasadas(int pasadas)
{
    bytes datos = jpeg_de(64, 48, 1, true, bytes(64 * 48, 128));
    size_t ultima = 0;
    int tiene = 0;
    for (size_t k = 0; k + 1 < datos.size(); k++)
        if (datos[k] == 0xff && datos[k + 1] == 0xda) {
            ultima = k;
            tiene++;
        }
    size_t fin = datos.size() - 2; // the end marker
    bytes pasada(datos.begin() + static_cast<long>(ultima), datos.begin() + static_cast<long>(fin));
    bytes salida(datos.begin(), datos.begin() + static_cast<long>(fin));
    for (int v = tiene; v < pasadas; v++)
        salida.insert(salida.end(), pasada.begin(), pasada.end());
    salida.insert(salida.end(), {0xff, 0xd9});
    return salida;
}

// A progressive JPEG whose header says ancho x alto over the scans of a 16 x 16 picture, the
// first component sampled h x v (the others 1 x 1): its scans run out of data at once, yet
// libjpeg keeps and fills the coefficients of the size said.
bytes progresiva_que_dice(unsigned ancho, unsigned alto, J_COLOR_SPACE espacio, int h, int v)
{
    int canales = espacio == JCS_CMYK ? 4 : espacio == JCS_RGB ? 3 : 1;
    bytes datos = jpeg_con(16, 16, canales, espacio, bytes(16 * 16 * canales, 128),
                           [&](jpeg_compress_struct *cinfo) {
                               cinfo->comp_info[0].h_samp_factor = h;
                               cinfo->comp_info[0].v_samp_factor = v;
                               jpeg_simple_progression(cinfo);
                           });
    dice_tamano(&datos, 0xc2, alto, ancho);
    return datos;
}

struct caso_progresiva {
    const char *nombre;
    bytes datos;
    long max_pixeles;
    resultado_carga esperado;
};

std::string nombre_progresiva(const testing::TestParamInfo<caso_progresiva> &info)
{
    return info.param.nombre;
}

void PrintTo(const caso_progresiva &caso, std::ostream *salida)
{
    *salida << caso.nombre;
}

constexpr long PIXELES_64_POR_48 = 64 * 48;
// Pictures of 8 megapixels at most: the coefficients may take 32 MB, and the margin.
constexpr long OCHO_MEGAPIXELES = 8000000;

std::vector<caso_progresiva> casos_progresiva()
{
    return {
        // The count of scans, whatever the picture's size: libjpeg-turbo's own limit.
        {"mitad_de_las_pasadas", con_pasadas(MAX_PASADAS_JPEG / 2), MAX_PIXELES, CARGA_BIEN},
        {"todas_las_pasadas", con_pasadas(MAX_PASADAS_JPEG), MAX_PIXELES, CARGA_BIEN},
        {"una_pasada_de_mas", con_pasadas(MAX_PASADAS_JPEG + 1), MAX_PIXELES,
         CARGA_DEMASIADAS_PASADAS},
        {"diez_pasadas_de_mas", con_pasadas(MAX_PASADAS_JPEG + 10), MAX_PIXELES,
         CARGA_DEMASIADAS_PASADAS},
        // The scans over the whole of the largest picture: here the picture is that large,
        // then a quarter of it.
        {"pasadas_enteras", con_pasadas(PASADAS_ENTERAS_JPEG), PIXELES_64_POR_48, CARGA_BIEN},
        {"una_pasada_entera_de_mas", con_pasadas(PASADAS_ENTERAS_JPEG + 1), PIXELES_64_POR_48,
         CARGA_DEMASIADAS_PASADAS},
        {"pasadas_de_un_cuarto", con_pasadas(4 * PASADAS_ENTERAS_JPEG), 4 * PIXELES_64_POR_48,
         CARGA_BIEN},
        {"una_pasada_de_un_cuarto_de_mas", con_pasadas(4 * PASADAS_ENTERAS_JPEG + 1),
         4 * PIXELES_64_POR_48, CARGA_DEMASIADAS_PASADAS},
        // The coefficients' memory: grey and colour at half resolution up to the largest
        // picture, colour at full resolution and CMYK to less.
        {"gris_de_8_megapixeles", progresiva_que_dice(4000, 2000, JCS_GRAYSCALE, 1, 1),
         OCHO_MEGAPIXELES, CARGA_BIEN},
        {"color_a_media_resolucion_de_8_megapixeles",
         progresiva_que_dice(4000, 2000, JCS_RGB, 2, 1), OCHO_MEGAPIXELES, CARGA_BIEN},
        {"color_entero_de_5_megapixeles", progresiva_que_dice(2500, 2000, JCS_RGB, 1, 1),
         OCHO_MEGAPIXELES, CARGA_BIEN},
        {"color_entero_de_8_megapixeles", progresiva_que_dice(4000, 2000, JCS_RGB, 1, 1),
         OCHO_MEGAPIXELES, CARGA_DEMASIADO_GRANDE},
        {"cmyk_de_4_megapixeles", progresiva_que_dice(2000, 2000, JCS_CMYK, 1, 1), OCHO_MEGAPIXELES,
         CARGA_BIEN},
        {"cmyk_de_8_megapixeles", progresiva_que_dice(4000, 2000, JCS_CMYK, 1, 1), OCHO_MEGAPIXELES,
         CARGA_DEMASIADO_GRANDE},
        // A few hundred bytes that would take 384 MB of coefficients, refused before.
        {"color_entero_de_64_megapixeles", progresiva_que_dice(8000, 8000, JCS_RGB, 1, 1),
         MAX_PIXELES, CARGA_DEMASIADO_GRANDE},
    };
}

class Progresiva : public testing::TestWithParam<caso_progresiva>
{
};

TEST_P(Progresiva, DentroDeSusLimites)
{
    const caso_progresiva &caso = GetParam();
    imagen_gris imagen;
    EXPECT_EQ(carga_imagen(caso.datos.data(), caso.datos.size(), caso.max_pixeles, &imagen),
              caso.esperado);
    if (caso.esperado == CARGA_BIEN) {
        // The size its frame header says.
        size_t sof = tras_marcador(caso.datos, 0xc2) + 3;
        EXPECT_EQ(imagen.alto, caso.datos[sof] << 8 | caso.datos[sof + 1]);
        EXPECT_EQ(imagen.ancho, caso.datos[sof + 2] << 8 | caso.datos[sof + 3]);
        EXPECT_EQ(imagen.pixeles.size(), static_cast<size_t>(imagen.ancho) * imagen.alto);
    } else
        EXPECT_TRUE(imagen.pixeles.empty());
}

INSTANTIATE_TEST_SUITE_P(Limites, Progresiva, testing::ValuesIn(casos_progresiva()),
                         nombre_progresiva);

TEST(CargaBits, UnoEsNegroEnPbmYTransparenteEsBlanco)
{
    imagen_gris imagen;
    ASSERT_EQ(carga(de_texto("P1\n3 1\n1 0 1"), &imagen), CARGA_BIEN);
    EXPECT_EQ(imagen.pixeles, (bytes{0, 255, 0}));
    ASSERT_EQ(carga(de_texto("P4\n10 1\n\x80\x40"), &imagen), CARGA_BIEN);
    EXPECT_EQ(imagen.pixeles, (bytes{0, 255, 255, 255, 255, 255, 255, 255, 255, 0}));
    ASSERT_EQ(carga(png_de(4, 3, PNG_FORMAT_GA, gris_con_alfa()), &imagen), CARGA_BIEN);
    for (size_t k = 0; k < 12; k++)
        EXPECT_NEAR(imagen.pixeles[k], k % 2 == 0 ? 20 * k : 255, 1) << "pixel " << k;
}

// ---- Codes drawn here.

// The code of the data digits, as runs of modules from the start delimiter's bar, dark
// first: the check digit is appended unless `control` gives another.
std::vector<int> modulos_de(const std::vector<int> &datos, int control = -1)
{
    std::vector<int> grupos = datos;
    int suma = 0;
    for (size_t k = 0; k < datos.size(); k++)
        suma += datos[k] * (k % 2 == 0 ? 1 : 3);
    grupos.push_back(control >= 0 ? control : cb_control_de_suma(suma));
    std::vector<int> carreras = {4, 1, 1, 1, 1};
    for (int digito : grupos) {
        carreras.push_back(1);
        for (int e = 0; e < CB_ELEMENTOS_POR_GRUPO; e++)
            carreras.push_back(cb_patron_cifra(digito)[e] == CB_ANCHO ? 2 : 1);
    }
    for (int c : {1, 4, 1, 1, 1, 1})
        carreras.push_back(c);
    return carreras;
}

struct dibujo {
    double modulo = 3;     // pixels a module
    double grados = 0;     // turned anticlockwise
    double alto = 40;      // bar height in pixels
    double desenfoque = 0; // Gaussian sigma in pixels
    double ruido = 0;      // Gaussian noise sigma in grey levels
    int negro = 0, blanco = 255;
    double caida = 0;     // light lost from left to right, as a share
    double margen = 12;   // quiet zone in modules
    double corte = 0;     // modules of the code's end past the picture's edge
    int calidad_jpeg = 0; // through a JPEG of this quality, when not 0
};

double suma_carreras(const std::vector<int> &carreras)
{
    double total = 0;
    for (int c : carreras)
        total += c;
    return total;
}

// Whether the point at u modules along the code falls in a bar.
bool en_barra(const std::vector<int> &carreras, double u)
{
    double pos = 0;
    for (size_t k = 0; k < carreras.size(); k++) {
        if (u >= pos && u < pos + carreras[k])
            return k % 2 == 0;
        pos += carreras[k];
    }
    return false;
}

void desenfoca(imagen_gris *imagen, double sigma)
{
    int radio = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> nucleo(2 * radio + 1);
    double total = 0;
    for (int k = -radio; k <= radio; k++)
        total += nucleo[k + radio] = std::exp(-k * k / (2 * sigma * sigma));
    int w = imagen->ancho, h = imagen->alto;
    std::vector<double> valores(imagen->pixeles.begin(), imagen->pixeles.end()), paso(valores);
    for (int pasada = 0; pasada < 2; pasada++) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                double s = 0;
                for (int k = -radio; k <= radio; k++) {
                    int xx = pasada == 0 ? std::clamp(x + k, 0, w - 1) : x;
                    int yy = pasada == 1 ? std::clamp(y + k, 0, h - 1) : y;
                    s += nucleo[k + radio] * valores[yy * w + xx];
                }
                paso[y * w + x] = s / total;
            }
        valores.swap(paso);
    }
    for (size_t k = 0; k < valores.size(); k++)
        imagen->pixeles[k] = static_cast<unsigned char>(std::lround(valores[k]));
}

// The code drawn in the middle of a white picture, each pixel the share of bar in it
// (4 x 4 samples), then blurred, faded and noised as asked.
imagen_gris dibuja(const std::vector<int> &carreras, const dibujo &d)
{
    double largo = (suma_carreras(carreras) + 2 * d.margen) * d.modulo;
    double radianes = d.grados * 3.14159265358979323846 / 180;
    double c = std::cos(radianes), s = std::sin(radianes);
    imagen_gris imagen;
    imagen.ancho = static_cast<int>(std::fabs(largo * c) + std::fabs(d.alto * s)) + 8;
    imagen.alto = static_cast<int>(std::fabs(largo * s) + std::fabs(d.alto * c)) + 8;
    if (d.corte > 0)
        imagen.ancho -= static_cast<int>((d.margen + d.corte) * d.modulo);
    imagen.pixeles.resize(static_cast<size_t>(imagen.ancho) * imagen.alto);
    double cx = (std::fabs(largo * c) + std::fabs(d.alto * s) + 8) / 2, cy = imagen.alto / 2.0;
    constexpr int SUB = 4;
    for (int y = 0; y < imagen.alto; y++)
        for (int x = 0; x < imagen.ancho; x++) {
            int oscuras = 0;
            for (int sy = 0; sy < SUB; sy++)
                for (int sx = 0; sx < SUB; sx++) {
                    double px = x + (sx + 0.5) / SUB - cx, py = cy - (y + (sy + 0.5) / SUB);
                    double u = px * c + py * s, v = -px * s + py * c;
                    double modulos = u / d.modulo + largo / d.modulo / 2 - d.margen;
                    if (std::fabs(v) < d.alto / 2 && en_barra(carreras, modulos))
                        oscuras++;
                }
            double t = static_cast<double>(oscuras) / (SUB * SUB);
            imagen.pixeles[y * imagen.ancho + x] =
                static_cast<unsigned char>(std::lround(d.blanco + t * (d.negro - d.blanco)));
        }
    if (d.desenfoque > 0)
        desenfoca(&imagen, d.desenfoque);
    std::mt19937 azar(12345);
    std::normal_distribution<double> normal(0, d.ruido > 0 ? d.ruido : 1);
    for (int y = 0; y < imagen.alto; y++)
        for (int x = 0; x < imagen.ancho; x++) {
            double v = imagen.pixeles[y * imagen.ancho + x];
            v *= 1 - d.caida * x / imagen.ancho;
            if (d.ruido > 0)
                v += normal(azar);
            imagen.pixeles[y * imagen.ancho + x] =
                static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
        }
    if (d.calidad_jpeg > 0) {
        bytes jpeg = jpeg_de(imagen.ancho, imagen.alto, 1, false, imagen.pixeles, d.calidad_jpeg);
        EXPECT_EQ(carga(jpeg, &imagen), CARGA_BIEN);
    }
    return imagen;
}

struct caso_lectura {
    const char *nombre;
    std::vector<int> datos;
    dibujo d;
};

std::string nombre_lectura(const testing::TestParamInfo<caso_lectura> &info)
{
    return info.param.nombre;
}

dibujo con(void (*cambia)(dibujo &))
{
    dibujo d;
    cambia(d);
    return d;
}

const std::vector<int> CIFRAS_12345 = {1, 2, 3, 4, 5};

std::vector<caso_lectura> casos_lectura()
{
    return {
        {"limpio", CIFRAS_12345, dibujo()},
        {"una_cifra", {7}, dibujo()},
        {"diecisiete_cifras", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7}, dibujo()},
        {"todas_las_cifras", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, dibujo()},
        {"modulo_de_dos", CIFRAS_12345, con([](dibujo &d) { d.modulo = 2; })},
        {"modulo_fraccionario", CIFRAS_12345, con([](dibujo &d) { d.modulo = 2.6; })},
        {"modulo_grande", CIFRAS_12345, con([](dibujo &d) {
             d.modulo = 14;
             d.alto = 120;
         })},
        {"al_reves", CIFRAS_12345, con([](dibujo &d) { d.grados = 180; })},
        {"de_lado", CIFRAS_12345, con([](dibujo &d) { d.grados = 90; })},
        {"girado_33", CIFRAS_12345, con([](dibujo &d) { d.grados = 33; })},
        {"girado_250", CIFRAS_12345, con([](dibujo &d) { d.grados = 250; })},
        {"desenfocado", CIFRAS_12345, con([](dibujo &d) { d.desenfoque = 1.5; })},
        {"desenfocado_modulo_de_dos", CIFRAS_12345, con([](dibujo &d) {
             d.modulo = 2;
             d.desenfoque = 1;
         })},
        {"girado_y_desenfocado_modulo_de_dos", CIFRAS_12345, con([](dibujo &d) {
             d.modulo = 2;
             d.grados = 45;
             d.desenfoque = 1.3;
         })},
        {"jpeg_25_desenfocado_modulo_de_dos", CIFRAS_12345, con([](dibujo &d) {
             d.modulo = 2;
             d.grados = 7;
             d.desenfoque = 0.9;
             d.calidad_jpeg = 25;
         })},
        {"ruidoso", CIFRAS_12345, con([](dibujo &d) { d.ruido = 20; })},
        {"gris_sobre_gris", CIFRAS_12345, con([](dibujo &d) {
             d.negro = 110;
             d.blanco = 160;
             d.ruido = 3;
         })},
        {"luz_que_cae", CIFRAS_12345, con([](dibujo &d) { d.caida = 0.6; })},
        // The white after the code is darker than the bars before it.
        {"gris_y_luz_que_cae", CIFRAS_12345, con([](dibujo &d) {
             d.negro = 90;
             d.blanco = 166;
             d.caida = 0.6;
         })},
        // Modules of less than 1.6 pixels, read on the profile sampled every half pixel.
        {"modulo_de_1_2_girado", CIFRAS_12345, con([](dibujo &d) {
             d.modulo = 1.2;
             d.grados = 33;
             d.ruido = 2;
         })},
        {"modulo_de_1_3", {3, 1, 4, 1, 5, 9, 2, 6}, con([](dibujo &d) {
             d.modulo = 1.3;
             d.grados = 7;
         })},
        {"modulo_de_1_5_desenfocado", CIFRAS_12345, con([](dibujo &d) {
             d.modulo = 1.5;
             d.grados = 4;
             d.desenfoque = 0.5;
             d.ruido = 2;
         })},
        // Focus blur of 0.8 of a module, where the narrow elements leave no edges: read
        // from the profile's shape, at modules of 3, 2 and 4 pixels, turned, light on dark,
        // and with a long code whose module the end delimiter must give to a fraction.
        {"desenfoque_0_8_modulo_de_3", CIFRAS_12345, con([](dibujo &d) {
             d.desenfoque = 0.8 * 3;
             d.ruido = 2;
         })},
        {"desenfoque_0_8_modulo_de_3_girado", {9, 0, 2, 1, 0}, con([](dibujo &d) {
             d.desenfoque = 0.8 * 3;
             d.grados = 187;
             d.ruido = 3;
         })},
        {"desenfoque_0_8_modulo_de_3_diecisiete_cifras",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7},
         con([](dibujo &d) {
             d.desenfoque = 0.8 * 3;
             d.grados = 3;
         })},
        {"desenfoque_0_8_modulo_de_2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, con([](dibujo &d) {
             d.modulo = 2;
             d.desenfoque = 0.8 * 2;
             d.ruido = 2;
         })},
        {"desenfoque_0_8_modulo_de_4_claro_sobre_oscuro", CIFRAS_12345, con([](dibujo &d) {
             d.modulo = 4;
             d.alto = 60;
             d.desenfoque = 0.8 * 4;
             d.negro = 220;
             d.blanco = 30;
             d.grados = -5;
         })},
        {"claro_sobre_oscuro", CIFRAS_12345, con([](dibujo &d) {
             d.negro = 235;
             d.blanco = 25;
         })},
        {"claro_sobre_oscuro_girado_y_desenfocado", CIFRAS_12345, con([](dibujo &d) {
             d.negro = 200;
             d.blanco = 40;
             d.grados = 160;
             d.desenfoque = 1.2;
             d.ruido = 5;
         })},
        {"todo_junto", CIFRAS_12345, con([](dibujo &d) {
             d.grados = 200;
             d.desenfoque = 1.2;
             d.ruido = 8;
             d.negro = 60;
             d.blanco = 200;
             d.caida = 0.3;
         })},
    };
}

class Lectura : public testing::TestWithParam<caso_lectura>
{
};

TEST_P(Lectura, LeeLasCifrasYElControl)
{
    const caso_lectura &caso = GetParam();
    std::vector<int> carreras = modulos_de(caso.datos);
    codigo_leido leido;
    ASSERT_TRUE(lee_codigo(dibuja(carreras, caso.d), &leido));
    std::vector<int> esperado = caso.datos;
    int suma = 0;
    for (size_t k = 0; k < caso.datos.size(); k++)
        suma += caso.datos[k] * (k % 2 == 0 ? 1 : 3);
    esperado.push_back(cb_control_de_suma(suma));
    EXPECT_EQ(std::vector<int>(leido.cifras, leido.cifras + leido.cuantas), esperado);
}

INSTANTIATE_TEST_SUITE_P(Dibujos, Lectura, testing::ValuesIn(casos_lectura()), nombre_lectura);

// Pictures that must give no reading at all.
// Drawn by the test that runs the case: every case's process registers every case.
struct caso_sin_codigo {
    const char *nombre;
    imagen_gris (*imagen)();
};

std::string nombre_sin_codigo(const testing::TestParamInfo<caso_sin_codigo> &info)
{
    return info.param.nombre;
}

// A group with three wide elements in place of the check digit's.
std::vector<int> tres_anchos()
{
    std::vector<int> carreras = modulos_de(CIFRAS_12345);
    size_t control = carreras.size() - 6 - 5;
    for (int e = 0; e < 3; e++)
        carreras[control + e] = 2;
    return carreras;
}

imagen_gris ruido(int ancho, int alto)
{
    imagen_gris imagen;
    imagen.ancho = ancho;
    imagen.alto = alto;
    std::mt19937 azar(99);
    for (int k = 0; k < ancho * alto; k++)
        imagen.pixeles.push_back(static_cast<unsigned char>(azar() & 0xff));
    return imagen;
}

// Bars of random widths of one to four modules, with the code's own delimiter at each end.
imagen_gris barras_al_azar()
{
    std::mt19937 azar(7);
    std::vector<int> carreras = {4, 1, 1, 1, 1};
    for (int k = 0; k < 41; k++)
        carreras.push_back(1 + static_cast<int>(azar() % 3));
    for (int c : {1, 4, 1, 1, 1, 1})
        carreras.push_back(c);
    return dibuja(carreras, dibujo());
}

imagen_gris lisa(int ancho, int alto, unsigned char gris)
{
    imagen_gris imagen;
    imagen.ancho = ancho;
    imagen.alto = alto;
    imagen.pixeles.assign(static_cast<size_t>(ancho) * alto, gris);
    return imagen;
}

// Pasted into a white sheet with its top left corner at x, y.
void pega(imagen_gris *hoja, const imagen_gris &codigo, int x, int y)
{
    for (int fila = 0; fila < codigo.alto; fila++)
        std::copy_n(codigo.pixeles.begin() + fila * codigo.ancho, codigo.ancho,
                    hoja->pixeles.begin() + (y + fila) * hoja->ancho + x);
}

// A code whose bars are two pixels tall in a large white page, where the lines over the
// whole picture run several pixels apart: one line crosses it, and nothing agrees with it.
imagen_gris tira_en_una_hoja()
{
    imagen_gris hoja = lisa(1000, 600, 255);
    pega(&hoja, dibuja(modulos_de(CIFRAS_12345), con([](dibujo &d) { d.alto = 2; })), 100, 295);
    return hoja;
}

std::vector<caso_sin_codigo> casos_sin_codigo()
{
    return {
        {"control_equivocado", [] { return dibuja(modulos_de(CIFRAS_12345, 4), dibujo()); }},
        {"control_equivocado_desenfocado",
         [] {
             return dibuja(modulos_de(CIFRAS_12345, 8), con([](dibujo &d) { d.desenfoque = 1; }));
         }},
        // Blur biases every line across a code of narrow modules alike: a group read loosely
        // gives the same wrong digit on all of them, which can make up for the wrong check.
        {"control_equivocado_modulo_de_1_4_desenfocado",
         [] {
             return dibuja(modulos_de(CIFRAS_12345, 4), con([](dibujo &d) {
                               d.modulo = 1.4;
                               d.desenfoque = 0.98;
                               d.ruido = 3;
                           }));
         }},
        {"grupo_de_tres_anchos", [] { return dibuja(tres_anchos(), dibujo()); }},
        {"cortado_por_el_borde",
         [] { return dibuja(modulos_de(CIFRAS_12345), con([](dibujo &d) { d.corte = 2; })); }},
        {"sin_margen",
         [] { return dibuja(modulos_de(CIFRAS_12345), con([](dibujo &d) { d.margen = 0.5; })); }},
        {"tira_en_una_hoja", tira_en_una_hoja},
        {"blanca", [] { return lisa(300, 100, 255); }},
        {"diminuta", [] { return lisa(3, 2, 0); }},
        {"ruido", [] { return ruido(320, 240); }},
        {"barras_al_azar", barras_al_azar},
    };
}

class SinCodigo : public testing::TestWithParam<caso_sin_codigo>
{
};

TEST_P(SinCodigo, NoLeeNada)
{
    codigo_leido leido;
    EXPECT_FALSE(lee_codigo(GetParam().imagen(), &leido));
}

INSTANTIATE_TEST_SUITE_P(Dibujos, SinCodigo, testing::ValuesIn(casos_sin_codigo()),
                         nombre_sin_codigo);

// Codes with every wrong check digit, blurred by 0.8 of a module: the reader of the profile's
// shape reads their groups, and none may come out as a reading. Their right check digit,
// drawn alike, is read, so that the refusals are the check's and not blindness.
struct caso_control_equivocado {
    const char *nombre;
    std::vector<int> datos;
    double modulo;
};

class ControlEquivocado : public testing::TestWithParam<caso_control_equivocado>
{
};

TEST_P(ControlEquivocado, DesenfocadoNoLeeNinguno)
{
    const caso_control_equivocado &caso = GetParam();
    dibujo d;
    d.modulo = caso.modulo;
    d.desenfoque = 0.8 * caso.modulo;
    d.ruido = 2;
    d.grados = 2;
    int suma = 0;
    for (size_t k = 0; k < caso.datos.size(); k++)
        suma += caso.datos[k] * (k % 2 == 0 ? 1 : 3);
    int bien = cb_control_de_suma(suma);
    codigo_leido leido;
    ASSERT_TRUE(lee_codigo(dibuja(modulos_de(caso.datos), d), &leido));
    EXPECT_EQ(leido.cifras[leido.cuantas - 1], bien);
    for (int control = 0; control < 10; control++) {
        if (control == bien)
            continue;
        EXPECT_FALSE(lee_codigo(dibuja(modulos_de(caso.datos, control), d), &leido))
            << "control " << control << " read as " << leido.cuantas << " digits ending in "
            << leido.cifras[leido.cuantas - 1];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dibujos, ControlEquivocado,
    testing::Values(caso_control_equivocado{"modulo_de_3", {1, 2, 3, 4, 5}, 3},
                    caso_control_equivocado{"modulo_de_3_ocho_cifras", {6, 6, 1, 4, 7, 2, 0, 7}, 3},
                    caso_control_equivocado{"modulo_de_2", {4, 9, 0, 7}, 2},
                    caso_control_equivocado{"modulo_de_4", {3, 8, 7, 7, 6, 3, 4, 7}, 4}),
    [](const testing::TestParamInfo<caso_control_equivocado> &info) {
        return std::string(info.param.nombre);
    });

// ---- One line: edges placed between samples, and the code read both ways.

TEST(Bordes, EntrePixelesYAlternos)
{
    // Dark from 10.5 to 20.5 in a ramp of one sample, then a faint dip of noise.
    std::vector<float> perfil(60, 200);
    for (int k = 11; k <= 20; k++)
        perfil[k] = 20;
    perfil[10] = perfil[21] = 110;
    perfil[40] = 195;
    std::vector<borde> bordes;
    bordes_de_perfil(perfil.data(), static_cast<int>(perfil.size()), 10, 0.3f, 20, false, &bordes);
    ASSERT_EQ(bordes.size(), 2u);
    EXPECT_EQ(bordes[0].signo, -1);
    EXPECT_NEAR(bordes[0].posicion, 10, 0.01);
    EXPECT_EQ(bordes[1].signo, 1);
    EXPECT_NEAR(bordes[1].posicion, 21, 0.01);
}

std::vector<float> perfil_de(const std::vector<int> &carreras, double modulo, bool invertido)
{
    double total = suma_carreras(carreras) + 24;
    std::vector<float> perfil;
    for (int k = 0; k < static_cast<int>(total * modulo); k++) {
        double u = (k + 0.5) / modulo - 12;
        if (invertido)
            u = total - 24 - u;
        perfil.push_back(en_barra(carreras, u) ? 0.0f : 255.0f);
    }
    return perfil;
}

TEST(Perfil, EnLosDosSentidos)
{
    for (bool invertido : {false, true}) {
        std::vector<float> perfil = perfil_de(modulos_de({9, 0, 3}), 3, invertido);
        std::vector<borde> bordes;
        bordes_de_perfil(perfil.data(), static_cast<int>(perfil.size()), 10, 0.3f, 20, true,
                         &bordes);
        codigo_leido leido;
        ASSERT_TRUE(
            codigo_en_perfil(perfil.data(), static_cast<int>(perfil.size()), bordes, &leido))
            << "invertido " << invertido;
        EXPECT_EQ(std::vector<int>(leido.cifras, leido.cifras + leido.cuantas),
                  (std::vector<int>{9, 0, 3, 8}));
    }
}

// ---- Every code of a picture.

std::vector<std::vector<int>> cifras_de(const std::vector<codigo_en_imagen> &codigos)
{
    std::vector<std::vector<int>> cifras;
    for (const codigo_en_imagen &c : codigos)
        cifras.emplace_back(c.leido.cifras, c.leido.cifras + c.leido.cuantas);
    return cifras;
}

TEST(Todos, CadaCodigoUnaVezEnOrdenDeLectura)
{
    // Two rows: the right code a little higher than the left, within half its height; in
    // the second, a light code on dark, and the first row's left code again.
    imagen_gris hoja = lisa(900, 400, 255);
    dibujo d;
    d.alto = 60;
    dibujo claro = d;
    claro.negro = 240;
    claro.blanco = 20;
    pega(&hoja, dibuja(modulos_de({4, 2}), d), 480, 20);
    pega(&hoja, dibuja(modulos_de({7, 7, 7}), d), 30, 38);
    pega(&hoja, dibuja(modulos_de({1, 0, 5}), claro), 300, 200);
    pega(&hoja, dibuja(modulos_de({7, 7, 7}), d), 20, 300);
    std::vector<codigo_en_imagen> codigos;
    lee_codigos(hoja, &codigos);
    EXPECT_EQ(cifras_de(codigos),
              (std::vector<std::vector<int>>{{7, 7, 7, 5}, {4, 2, 0}, {1, 0, 5, 4}}));
    // The first one sideways, in a row of its own above the others.
    imagen_gris girada = lisa(900, 700, 255);
    pega(&girada, dibuja(modulos_de({9, 9}), con([](dibujo &d) { d.grados = 90; })), 600, 10);
    pega(&girada, dibuja(modulos_de({4, 2}), d), 20, 500);
    lee_codigos(girada, &codigos);
    EXPECT_EQ(cifras_de(codigos), (std::vector<std::vector<int>>{{9, 9, 4}, {4, 2, 0}}));
    ASSERT_EQ(codigos.size(), 2u);
    EXPECT_NEAR(codigos[0].x, 600 + 26, 6);
    lee_codigos(lisa(300, 200, 255), &codigos);
    EXPECT_TRUE(codigos.empty());
}

// A picture in memory whose rows are padded: the padding (dark, with bars of its own) is
// not part of the picture.
TEST(Pixeles, FilasConRelleno)
{
    imagen_gris codigo = dibuja(modulos_de({6, 0}), dibujo());
    constexpr size_t RELLENO = 37;
    size_t paso = static_cast<size_t>(codigo.ancho) + RELLENO;
    bytes memoria(paso * codigo.alto);
    for (int y = 0; y < codigo.alto; y++) {
        std::copy_n(codigo.pixeles.begin() + y * codigo.ancho, codigo.ancho,
                    memoria.begin() + static_cast<long>(y * paso));
        for (size_t x = 0; x < RELLENO; x++)
            memoria[y * paso + codigo.ancho + x] = x % 6 < 3 ? 0 : 255;
    }
    codigo_leido leido;
    ASSERT_TRUE(lee_codigo_de_pixeles(memoria.data(), codigo.ancho, codigo.alto, paso, &leido));
    EXPECT_EQ(std::vector<int>(leido.cifras, leido.cifras + leido.cuantas),
              (std::vector<int>{6, 0, 4}));
    std::vector<codigo_en_imagen> codigos;
    lee_codigos_de_pixeles(memoria.data(), codigo.ancho, codigo.alto, paso, &codigos);
    EXPECT_EQ(cifras_de(codigos), (std::vector<std::vector<int>>{{6, 0, 4}}));
    EXPECT_FALSE(lee_codigo_de_pixeles(memoria.data(), codigo.ancho, codigo.alto,
                                       static_cast<size_t>(codigo.ancho) - 1, &leido));
}

} // namespace
