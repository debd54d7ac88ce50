// The library's pictures: a PNG drawn in memory is the file's bytes, on several threads at
// once as on one, and a PDF of many pages takes each page's size from the picture drawn on
// it, the label's with etiqueta (read back by pdfinfo).
#include "codigo_barras/codigo_barras.h"
#include "directorio_temporal.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Draws a few fixed codes through the library's three ways out and checks that the results agree.
// A code is a string of digits that elementos_de turns into a vector of ints. a_fichero draws it
// to a path, png_en_memoria to a block of memory, and hoja_en_fichero adds it as a page to a PDF
// that must be opened first and closed before it is read. PngEnMemoria compares bytes, alone and
// across threads; HojaPdf compares page sizes as text. Both suites run once per set of options
// built here.
cb_opciones_imagen opciones_de(int etiqueta, double modulo_mm, double alto_mm, int ppp)
{
    cb_opciones_imagen opciones;
    // The defaults go in first: they fill the fields not named here, and called later they could
    // overwrite the four values set below.
    cb_opciones_imagen_defecto(&opciones);
    opciones.etiqueta = etiqueta;
    opciones.modulo_mm = modulo_mm;
    opciones.alto_mm = alto_mm;
    opciones.ppp = ppp;
    return opciones;
}

const cb_opciones_imagen VENTANA = opciones_de(0, 0.33, 15, 300);
const cb_opciones_imagen ETIQUETA = opciones_de(1, 0.33, 15, 300);
const cb_opciones_imagen ETIQUETA_PEQUENA = opciones_de(1, 0.17, 4, 150);

// Works on its own copy, so the shared constants keep their format.
cb_opciones_imagen en_formato(cb_opciones_imagen opciones, int formato)
{
    opciones.formato = formato;
    return opciones;
}

int a_fichero(int formato, const std::string &ruta, const std::vector<int> &elementos,
              const cb_opciones_imagen &opciones)
{
    cb_opciones_imagen o = en_formato(opciones, formato);
    return cb_imagen_a_fichero(elementos.data(), static_cast<int>(elementos.size()), &o,
                               ruta.c_str());
}

// Unlike a_fichero, this takes no format and passes the options on as they are.
int png_en_memoria(const std::vector<int> &elementos, const cb_opciones_imagen &opciones,
                   std::vector<unsigned char> *datos)
{
    unsigned char *bloque = nullptr;
    size_t largo = 0;
    int error = cb_imagen_a_memoria(elementos.data(), static_cast<int>(elementos.size()), &opciones,
                                    &bloque, &largo);
    // Replaces whatever the vector held. If the call leaves the null pointer and the zero length
    // as they were, the range is empty and so is the vector.
    datos->assign(bloque, bloque + largo);
    // The bytes have been copied by now; the block came from the library and goes back through its
    // own function.
    cb_libera(bloque);
    return error;
}

// A PDF of many pages written to a stream of the C library.
struct hoja_en_fichero {
    FILE *fichero = nullptr;
    cb_hoja *hoja = nullptr;
    // Static, so that it can be passed as a plain function, with the stream coming back through
    // cierre. A short write counts as a failure: 100 bytes taken out of 4096 return EIO, not 0.
    static int escribe(void *cierre, const unsigned char *datos, size_t largo)
    {
        return fwrite(datos, 1, largo, static_cast<FILE *>(cierre)) == largo ? 0 : EIO;
    }
    int abre(const std::string &ruta, const cb_opciones_imagen &opciones)
    {
        fichero = fopen(ruta.c_str(), "wb");
        if (fichero == nullptr)
            return CB_ERROR_SISTEMA;
        cb_opciones_imagen o = en_formato(opciones, CB_FORMATO_PDF);
        return cb_hoja_abre(&o, escribe, fichero, &hoja);
    }
    int cierra()
    {
        // The sheet is closed while its stream is still open, since its writes go there.
        int error = cb_hoja_cierra(hoja);
        // fclose flushes what the C library still buffers, so a full disk may show only here. An
        // error from the sheet is kept in preference to this one.
        if (fclose(fichero) != 0 && error == CB_BIEN)
            error = CB_ERROR_SISTEMA;
        return error;
    }
};

// Codes as the program prints them, without spaces.
const char *const CODIGOS[] = {
    "2000001100"
    "20000",
    "2000011000101000110010010010100110020000",
    "20000"
    "11000"
    "10100"
    "01100"
    "10010"
    "01010"
    "00110"
    "10001"
    "01001"
    "00101"
    "00011"
    "11000"
    "10100"
    "01100"
    "10010"
    "01010"
    "00110"
    "10001"
    "01001"
    "20000",
};

// "20000" gives {2, 0, 0, 0, 0}. The characters are not checked, so the string must hold digits
// only.
std::vector<int> elementos_de(const char *codigo)
{
    std::vector<int> elementos;
    for (const char *c = codigo; *c != '\0'; c++)
        elementos.push_back(*c - '0');
    return elementos;
}

// A file that can't be opened gives an empty vector, which then differs from any picture's bytes.
std::vector<unsigned char> lee_fichero(const std::string &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> en_memoria(const char *codigo, const cb_opciones_imagen &opciones)
{
    // Starts with a stray byte, which png_en_memoria must replace rather than append to.
    std::vector<unsigned char> datos = {'x'};
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value.
    EXPECT_EQ(png_en_memoria(elementos_de(codigo), opciones, &datos), CB_BIEN);
    return datos;
}

// The name ends up in the test's name, so it must be unique in its suite and hold only letters,
// digits and underscores.
struct caso_png {
    const char *nombre;
    cb_opciones_imagen opciones;
};

class PngEnMemoria : public testing::TestWithParam<caso_png>
{
};

TEST_P(PngEnMemoria, SonLosBytesDelFichero)
{
    directorio_temporal dir;
    for (const char *codigo : CODIGOS) {
        std::string ruta = dir.ruta + "/imagen.png";
        std::vector<int> elementos = elementos_de(codigo);
        ASSERT_EQ(a_fichero(CB_FORMATO_PNG, ruta, elementos, GetParam().opciones), CB_BIEN);
        EXPECT_EQ(en_memoria(codigo, GetParam().opciones), lee_fichero(ruta)) << codigo;
    }
}

// Pictures of every kind drawn and encoded on several threads at once, PDF pages among
// them, are the same bytes as drawn one at a time.
TEST_P(PngEnMemoria, EnVariosHilosALaVez)
{
    constexpr int HILOS = 4;
    constexpr int VUELTAS = 15;
    std::vector<std::vector<unsigned char>> esperados;
    // The references are drawn before any thread starts.
    for (const char *codigo : CODIGOS)
        esperados.push_back(en_memoria(codigo, GetParam().opciones));
    directorio_temporal dir;
    // One counter per thread, so no two threads write the same element and no lock is needed.
    // Thread 0 draws the PDF and leaves its own at 0.
    std::vector<int> distintos(HILOS, 0);
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; h++)
        hilos.emplace_back([&, h] {
            // h is captured by value because the loop goes on changing it; the rest is captured by
            // reference and outlives the threads, which are joined below.
            if (h == 0) {
                // A PDF drawn meanwhile, in vectors.
                hoja_en_fichero hoja;
                if (hoja.abre(dir.ruta + "/hoja.pdf", ETIQUETA) != CB_BIEN)
                    return;
                for (int v = 0; v < VUELTAS; v++)
                    for (const char *codigo : CODIGOS) {
                        std::vector<int> elementos = elementos_de(codigo);
                        cb_hoja_anade(hoja.hoja, elementos.data(),
                                      static_cast<int>(elementos.size()));
                    }
                hoja.cierra();
                return;
            }
            // With three codes, each PNG thread makes 15 x 3 = 45 comparisons.
            for (int v = 0; v < VUELTAS; v++)
                for (size_t k = 0; k < esperados.size(); k++) {
                    std::vector<int> elementos = elementos_de(CODIGOS[k]);
                    std::vector<unsigned char> datos;
                    int fallo = png_en_memoria(elementos, GetParam().opciones, &datos);
                    // A failed call counts as a difference too; the totals are reported from the
                    // main thread.
                    if (fallo != CB_BIEN || datos != esperados[k])
                        distintos[h]++;
                }
        });
    // The counters may be read only after this, and destroying a thread not yet joined would end
    // the program.
    for (std::thread &hilo : hilos)
        hilo.join();
    for (int h = 0; h < HILOS; h++)
        EXPECT_EQ(distintos[h], 0) << "thread " << h;
}

INSTANTIATE_TEST_SUITE_P(Imagenes, PngEnMemoria,
                         testing::Values(caso_png{"ventana", VENTANA},
                                         caso_png{"etiqueta", ETIQUETA},
                                         caso_png{"etiqueta_pequena", ETIQUETA_PEQUENA}),
                         [](const testing::TestParamInfo<caso_png> &info) {
                             return std::string(info.param.nombre);
                         });

// "W x H" of each page, as pdfinfo prints them.
std::vector<std::string> tamanos_de_pagina(const std::string &pdf)
{
    // Given a page range, pdfinfo prints a size line for each page. The quotes allow spaces in the
    // path, but not a single quote.
    std::string orden = "pdfinfo -f 1 -l 99 '" + pdf + "'";
    std::vector<std::string> tamanos;
    FILE *tuberia = popen(orden.c_str(), "r");
    if (tuberia == nullptr)
        return tamanos;
    char linea[512];
    while (fgets(linea, sizeof linea, tuberia) != nullptr) {
        std::string texto = linea;
        size_t donde = texto.find(" size:");
        // In "Page    1 size: 100 x 50 pts" the mark is found at 9, so the search for the first
        // non-space starts at 15 and the text kept is "100 x 50 pts" with its newline. "File
        // size:" fails the first test and "Pages:" the second.
        if (texto.rfind("Page", 0) == 0 && donde != std::string::npos)
            tamanos.push_back(texto.substr(texto.find_first_not_of(' ', donde + 6)));
    }
    // Also catches a missing pdfinfo, for which the shell exits with 127.
    EXPECT_EQ(pclose(tuberia), 0) << orden;
    return tamanos;
}

class HojaPdf : public testing::TestWithParam<caso_png>
{
};

// Each page the size of the one-page PDF of its code.
TEST_P(HojaPdf, CadaPaginaDeSuTamano)
{
    directorio_temporal dir;
    std::string hoja_ruta = dir.ruta + "/hoja.pdf";
    hoja_en_fichero hoja;
    ASSERT_EQ(hoja.abre(hoja_ruta, GetParam().opciones), CB_BIEN);
    std::vector<std::string> esperados;
    for (const char *codigo : CODIGOS) {
        std::vector<int> elementos = elementos_de(codigo);
        int cuantos = static_cast<int>(elementos.size());
        EXPECT_EQ(cb_hoja_anade(hoja.hoja, elementos.data(), cuantos), CB_BIEN);
        // The same path serves each code in turn, so its size is read before the next one is
        // drawn.
        std::string sola = dir.ruta + "/sola.pdf";
        ASSERT_EQ(a_fichero(CB_FORMATO_PDF, sola, elementos, GetParam().opciones), CB_BIEN);
        std::vector<std::string> tamano = tamanos_de_pagina(sola);
        // Must stop the test here, as the next line reads the first element.
        ASSERT_EQ(tamano.size(), 1u);
        esperados.push_back(tamano[0]);
    }
    // The sheet has to be closed before pdfinfo opens it, or bytes still buffered would be absent
    // from the file.
    ASSERT_EQ(hoja.cierra(), CB_BIEN);
    EXPECT_EQ(tamanos_de_pagina(hoja_ruta), esperados);
    // A page of its own size, not the first page's.
    EXPECT_NE(esperados.front(), esperados.back());
}

INSTANTIATE_TEST_SUITE_P(Imagenes, HojaPdf,
                         testing::Values(caso_png{"ventana", VENTANA},
                                         caso_png{"etiqueta", ETIQUETA}),
                         [](const testing::TestParamInfo<caso_png> &info) {
                             return std::string(info.param.nombre);
                         });

} // namespace
