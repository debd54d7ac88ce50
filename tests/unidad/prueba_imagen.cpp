// The picture writers called as a library: a PNG encoded in memory is the file's bytes, on
// several threads at once as on one, and a PDF of many pages takes each page's size from
// the picture drawn on it, the label's with etiqueta (read back by pdfinfo).
#include "fichero.h"
#include "imagen.h"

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

const opciones_imagen VENTANA = {false, MODULO_MM_DEFECTO, ALTO_MM_DEFECTO, PPP_DEFECTO};
const opciones_imagen ETIQUETA = {true, MODULO_MM_DEFECTO, ALTO_MM_DEFECTO, PPP_DEFECTO};
const opciones_imagen ETIQUETA_PEQUENA = {true, 0.17, 4, 150};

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

std::vector<int> elementos_de(const char *codigo)
{
    std::vector<int> elementos;
    for (const char *c = codigo; *c != '\0'; c++)
        elementos.push_back(*c - '0');
    return elementos;
}

std::vector<unsigned char> lee_fichero(const std::string &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct directorio_temporal {
    std::string ruta;
    directorio_temporal()
    {
        char plantilla[] = "/tmp/prueba-imagen-XXXXXX";
        ruta = mkdtemp(plantilla);
    }
    ~directorio_temporal()
    {
        std::string orden = "rm -rf '" + ruta + "'";
        EXPECT_EQ(system(orden.c_str()), 0);
    }
};

std::vector<unsigned char> en_memoria(const char *codigo, const opciones_imagen &opciones)
{
    std::vector<int> elementos = elementos_de(codigo);
    std::vector<unsigned char> datos = {'x'};
    EXPECT_EQ(codifica_png_en_memoria(elementos.data(), static_cast<int>(elementos.size()),
                                      opciones, &datos),
              0);
    return datos;
}

struct caso_png {
    const char *nombre;
    opciones_imagen opciones;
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
        ASSERT_EQ(escribe_imagen(FORMATO_PNG, ruta.c_str(), elementos.data(),
                                 static_cast<int>(elementos.size()), GetParam().opciones),
                  0);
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
    for (const char *codigo : CODIGOS)
        esperados.push_back(en_memoria(codigo, GetParam().opciones));
    directorio_temporal dir;
    std::vector<int> distintos(HILOS, 0);
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; h++)
        hilos.emplace_back([&, h] {
            if (h == 0) {
                // A PDF drawn meanwhile, in vectors.
                destino d;
                std::string ruta = dir.ruta + "/hoja.pdf";
                if (abre_destino(ruta.c_str(), &d) != 0)
                    return;
                hoja_pdf *hoja = abre_hoja_pdf(&d, ETIQUETA);
                for (int v = 0; v < VUELTAS; v++)
                    for (const char *codigo : CODIGOS) {
                        std::vector<int> elementos = elementos_de(codigo);
                        anade_pagina(hoja, elementos.data(), static_cast<int>(elementos.size()));
                    }
                cierra_destino(&d, cierra_hoja_pdf(hoja) == 0);
                return;
            }
            for (int v = 0; v < VUELTAS; v++)
                for (size_t k = 0; k < esperados.size(); k++) {
                    std::vector<int> elementos = elementos_de(CODIGOS[k]);
                    std::vector<unsigned char> datos;
                    int fallo = codifica_png_en_memoria(elementos.data(),
                                                        static_cast<int>(elementos.size()),
                                                        GetParam().opciones, &datos);
                    if (fallo != 0 || datos != esperados[k])
                        distintos[h]++;
                }
        });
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
    std::string orden = "pdfinfo -f 1 -l 99 '" + pdf + "'";
    std::vector<std::string> tamanos;
    FILE *tuberia = popen(orden.c_str(), "r");
    if (tuberia == nullptr)
        return tamanos;
    char linea[512];
    while (fgets(linea, sizeof linea, tuberia) != nullptr) {
        std::string texto = linea;
        size_t donde = texto.find(" size:");
        if (texto.rfind("Page", 0) == 0 && donde != std::string::npos)
            tamanos.push_back(texto.substr(texto.find_first_not_of(' ', donde + 6)));
    }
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
    destino d;
    ASSERT_EQ(abre_destino(hoja_ruta.c_str(), &d), 0);
    hoja_pdf *hoja = abre_hoja_pdf(&d, GetParam().opciones);
    std::vector<std::string> esperados;
    for (const char *codigo : CODIGOS) {
        std::vector<int> elementos = elementos_de(codigo);
        int cuantos = static_cast<int>(elementos.size());
        EXPECT_EQ(anade_pagina(hoja, elementos.data(), cuantos), 0);
        std::string sola = dir.ruta + "/sola.pdf";
        ASSERT_EQ(escribe_imagen(FORMATO_PDF, sola.c_str(), elementos.data(), cuantos,
                                 GetParam().opciones),
                  0);
        std::vector<std::string> tamano = tamanos_de_pagina(sola);
        ASSERT_EQ(tamano.size(), 1u);
        esperados.push_back(tamano[0]);
    }
    ASSERT_EQ(cierra_destino(&d, cierra_hoja_pdf(hoja) == 0), 0);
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
