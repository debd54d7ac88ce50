// Eight threads that start together, so that the first of them loads the pictures' and the
// reader's modules while the others wait for them, and then draw and read codes side by
// side. Under ThreadSanitizer (the tests' third tree, tests/run.sh) it must report nothing;
// in every tree, each thread must get what one thread alone gets.
#include "codigo_barras/codigo_barras.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int HILOS = 8;
constexpr int VUELTAS = 3;

const char *const VALORES[] = {"0", "12345", "9780201", "12345678901234567"};

// What a thread does with one value: its code, its label as a PNG in memory read back, an
// SVG and a PDF to files, a sheet to a writer, and the code read from grey rows. The
// digits read, or a word that says what failed.
std::string una_vuelta(const char *valor, const std::string &directorio, int hilo)
{
    cb_codigo codigo;
    codigo.tamano = sizeof codigo;
    if (cb_codifica(valor, &codigo) != CB_BIEN)
        return "codifica";
    cb_opciones_imagen opciones;
    cb_opciones_imagen_defecto(&opciones);
    opciones.etiqueta = 1;
    unsigned char *png = nullptr;
    size_t largo = 0;
    if (cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &opciones, &png, &largo) != CB_BIEN)
        return "memoria";
    cb_lectura *lectura = nullptr;
    cb_error error = cb_lee_memoria(png, largo, nullptr, &lectura);
    cb_libera(png);
    if (error != CB_BIEN)
        return std::string("lee: ") + cb_nombre_error(error);
    cb_hallado hallado;
    hallado.tamano = sizeof hallado;
    cb_lectura_codigo(lectura, 0, &hallado);
    cb_lectura_libera(lectura);
    for (const char *sufijo : {".svg", ".pdf"}) {
        std::string ruta = directorio + "/" + std::to_string(hilo) + sufijo;
        if (cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &opciones, ruta.c_str()) !=
            CB_BIEN)
            return sufijo;
    }
    opciones.columnas = 2;
    opciones.filas = 3;
    opciones.hoja_ancho_mm = 210;
    opciones.hoja_alto_mm = 297;
    size_t bytes = 0;
    auto cuenta = [](void *cierre, const unsigned char *, size_t n) {
        *static_cast<size_t *>(cierre) += n;
        return 0;
    };
    cb_hoja *hoja = nullptr;
    if (cb_hoja_abre(&opciones, cuenta, &bytes, &hoja) != CB_BIEN ||
        cb_hoja_anade(hoja, codigo.elementos, codigo.cuantos) != CB_BIEN ||
        cb_hoja_cierra(hoja) != CB_BIEN || bytes == 0)
        return "hoja";
    int hay;
    if (cb_hay_letra_de_etiqueta(&hay) != CB_BIEN)
        return "letra";
    return hallado.cifras;
}

TEST(Hilos, OchoALaVezDibujanYLeen)
{
    char plantilla[] = "/tmp/prueba-hilos-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    std::string directorio = plantilla;
    std::mutex cerrojo;
    std::condition_variable salida;
    int listos = 0;
    bool ya = false;
    std::vector<std::vector<std::string>> leidos(HILOS);
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; h++)
        hilos.emplace_back([&, h] {
            {
                std::unique_lock<std::mutex> guarda(cerrojo);
                listos++;
                salida.notify_all();
                salida.wait(guarda, [&] { return ya; });
            }
            for (int v = 0; v < VUELTAS; v++)
                for (const char *valor : VALORES)
                    leidos[h].push_back(una_vuelta(valor, directorio, h));
        });
    {
        std::unique_lock<std::mutex> guarda(cerrojo);
        salida.wait(guarda, [&] { return listos == HILOS; });
        ya = true;
        salida.notify_all();
    }
    for (std::thread &hilo : hilos)
        hilo.join();
    std::vector<std::string> esperados;
    for (int v = 0; v < VUELTAS; v++)
        for (const char *valor : VALORES) {
            cb_codigo codigo;
            codigo.tamano = sizeof codigo;
            ASSERT_EQ(cb_codifica(valor, &codigo), CB_BIEN);
            esperados.push_back(codigo.cifras);
        }
    for (int h = 0; h < HILOS; h++)
        EXPECT_EQ(leidos[h], esperados) << "thread " << h;
    cb_termina();
    std::string orden = "rm -rf '" + directorio + "'";
    EXPECT_EQ(system(orden.c_str()), 0);
}

} // namespace
