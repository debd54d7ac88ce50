// The cost of refusing a still that looks like a code and holds no valid one: pictures of
// 800 x 450 (a code with a wrong check digit, sharp, out of focus, moved, at a slant; a code
// with a group erased; a code cut by the picture's side; stripes, text, a ruled page, wood),
// each a colour JPEG of quality 85 as a camera saves it. Each is decoded as the program
// decodes a file (the reference), and read as a still; the thread's processor time, the
// least of the rounds, and the whole set's reading against its decoding (the aim, at most
// ten times, is for whole runs: bench/rechazo.sh times those too). With --ronda NAME, one
// picture decoded and read once, for callgrind; with --escribe DIR, each picture's JPEG
// written to DIR as NAME.jpg, for bench/rechazo.sh's whole runs.
#include "escenas.h"
#include "jpeg_prueba.h"
#include "medida.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

__attribute__((noinline)) bool decodifica(const std::vector<unsigned char> &fichero,
                                          imagen_gris *imagen)
{
    return carga_imagen(fichero.data(), fichero.size(), MAX_PIXELES, imagen) == CARGA_BIEN;
}

struct caso {
    std::string nombre;
    escena e;
};

// The set: the same seed every run.
static std::vector<caso> casos()
{
    std::mt19937 azar(40);
    auto entre = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(azar);
    };
    std::vector<caso> lista;
    auto anade = [&](const char *familia, int k, escena e) {
        char nombre[64];
        snprintf(nombre, sizeof nombre, "%s_%d", familia, k);
        e.ancho = 800;
        e.alto = 450;
        e.semilla = static_cast<unsigned>(lista.size() + 1);
        e.ruido = 3;
        lista.push_back({nombre, e});
    };
    auto codigo = [&](escena *e) {
        std::vector<int> cifras;
        int n = std::uniform_int_distribution<int>(4, 10)(azar);
        for (int k = 0; k < n; k++)
            cifras.push_back(std::uniform_int_distribution<int>(0, 9)(azar));
        e->grupos = con_control(cifras);
        e->modulo = entre(3, 5);
        e->alto_barras = entre(80, 160);
        e->grados = entre(-12, 12);
    };
    for (int k = 0; k < 8; k++) { // sharp, out of focus, moved, at a slant
        escena e;
        codigo(&e);
        e.grupos.back() = (e.grupos.back() + 1 + k % 9) % 10;
        e.enfoque = (k % 4 == 1) ? entre(0.3, 0.8) * e.modulo : 0;
        e.movimiento = (k % 4 == 2) ? entre(0.5, 1.5) * e.modulo : 0;
        e.grados_movimiento = entre(0, 180);
        e.perspectiva = (k % 4 == 3) ? entre(-0.25, 0.25) : 0;
        anade("control_equivocado", k, e);
    }
    for (int k = 0; k < 4; k++) {
        escena e;
        codigo(&e);
        e.grupo_borrado =
            std::uniform_int_distribution<int>(1, static_cast<int>(e.grupos.size()))(azar);
        e.enfoque = entre(0, 0.5) * e.modulo;
        anade("grupo_borrado", k, e);
    }
    for (int k = 0; k < 4; k++) {
        escena e;
        codigo(&e);
        e.cx = entre(0.8, 0.95);
        e.enfoque = entre(0, 0.5) * e.modulo;
        anade("cortado", k, e);
    }
    for (int k = 0; k < 4; k++) {
        escena e;
        e.fondo = 1 + k;
        e.periodo_fondo = entre(6, 14);
        anade("fondo", k, e);
    }
    return lista;
}

// The case's picture as a colour JPEG.
static std::vector<unsigned char> fichero_de(const caso &c)
{
    imagen_gris imagen = dibuja_escena(c.e);
    std::vector<unsigned char> rgb;
    rgb.reserve(imagen.pixeles.size() * 3);
    for (unsigned char p : imagen.pixeles)
        rgb.insert(rgb.end(), {p, p, p});
    return jpeg_con(imagen.ancho, imagen.alto, 3, JCS_RGB, rgb,
                    [](jpeg_compress_struct *cinfo) { jpeg_set_quality(cinfo, 85, TRUE); });
}

int main(int argc, char **argv)
{
    const char *solo = argc > 2 && strcmp(argv[1], "--ronda") == 0 ? argv[2] : nullptr;
    if (argc > 2 && strcmp(argv[1], "--escribe") == 0) {
        for (const caso &c : casos()) {
            std::vector<unsigned char> fichero = fichero_de(c);
            std::string ruta = std::string(argv[2]) + "/" + c.nombre + ".jpg";
            FILE *f = fopen(ruta.c_str(), "wb");
            if (f == nullptr || fwrite(fichero.data(), 1, fichero.size(), f) != fichero.size() ||
                fclose(f) != 0)
                return 1;
        }
        return 0;
    }
    int rondas = argc > 2 && strcmp(argv[1], "--rondas") == 0 ? atoi(argv[2]) : 3;
    double total_decodifica = 0, total_lee = 0, peor = 0;
    std::string cual;
    for (const caso &c : casos()) {
        if (solo != nullptr && c.nombre != solo)
            continue;
        std::vector<unsigned char> fichero = fichero_de(c);
        imagen_gris imagen;
        codigo_leido leido;
        if (solo != nullptr) {
            decodifica(fichero, &imagen);
            lee_foto(imagen, &leido);
            return 0;
        }
        double t[2] = {1e9, 1e9};
        bool leido_alguno = false;
        for (int r = 0; r < rondas; r++) {
            double inicio = ahora();
            if (!decodifica(fichero, &imagen))
                return 1;
            t[0] = std::min(t[0], ahora() - inicio);
            inicio = ahora();
            leido_alguno = lee_foto(imagen, &leido);
            t[1] = std::min(t[1], ahora() - inicio);
        }
        printf("%-22s decode %6.2f ms  read %7.2f ms (%s)  %5.1f times\n", c.nombre.c_str(), t[0],
               t[1], leido_alguno ? "READ: a wrong code" : "refused", t[1] / t[0]);
        total_decodifica += t[0];
        total_lee += t[1];
        if (t[1] / t[0] > peor) {
            peor = t[1] / t[0];
            cual = c.nombre;
        }
    }
    if (solo == nullptr)
        printf("the set: decode %.1f ms, read %.1f ms, %.1f times; worst "
               "%.1f times (%s)\n",
               total_decodifica, total_lee, total_lee / total_decodifica, peor, cual.c_str());
    return 0;
}
