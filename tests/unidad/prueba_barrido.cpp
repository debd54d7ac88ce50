// Thousands of random codes, each as one scan line across it, blurred by focus or by motion
// in any direction by half a module to a module and a half, at modules of 2 to 6 pixels,
// half of them with a wrong check digit: every way of reading a line (the edges, the finer
// profile, the fitted shape) may refuse, and none may give a code that is not the one drawn.
// A line alone, without the search's second line to agree: the strictest case, since blur
// biases every line across a code alike. The closing note counts each outcome.
#include "lectura.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>

namespace
{

constexpr int CASOS = 6000;
constexpr int FINAS = 8;            // samples a pixel where the line is drawn and blurred
constexpr double MARGEN_LINEA = 14; // modules of white either side

struct caso_linea {
    std::vector<int> grupos; // digits and check digit, right or not
    bool valido;
    double modulo, fase;
    bool movimiento;   // motion (a box along the line) or focus (a Gaussian)
    double desenfoque; // in modules: sigma for focus, the length along the line for motion
    int negro, blanco;
    unsigned semilla;
};

caso_linea caso_al_azar(int k)
{
    std::mt19937 azar(static_cast<unsigned>(7919 * k + 1));
    auto entre = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(azar);
    };
    caso_linea c;
    int cifras = std::uniform_int_distribution<int>(1, 10)(azar);
    int suma = 0;
    for (int j = 0; j < cifras; j++) {
        c.grupos.push_back(static_cast<int>(azar() % 10));
        suma += c.grupos.back() * cb_peso_de_posicion(j + 1);
    }
    int control = cb_control_de_suma(suma);
    c.valido = k % 2 == 0;
    c.grupos.push_back(c.valido ? control : (control + 1 + static_cast<int>(azar() % 9)) % 10);
    c.modulo = entre(2, 6);
    c.fase = entre(0, 1);
    c.movimiento = k % 4 >= 2;
    double cuanto = entre(0.5, 1.5);
    // Motion in direction theta to the line moves the bars by its part along the line.
    c.desenfoque = c.movimiento ? cuanto * std::fabs(std::cos(entre(0, 3.14159265358979))) : cuanto;
    if (c.movimiento)
        c.desenfoque = std::max(c.desenfoque, 0.5);
    c.negro = static_cast<int>(entre(10, 70));
    c.blanco = static_cast<int>(entre(170, 245));
    c.semilla = static_cast<unsigned>(azar());
    return c;
}

// The line's light every 1/FINAS pixel, blurred, then each pixel the mean of its part.
std::vector<float> linea_de(const caso_linea &c)
{
    std::vector<int> elementos(cb_patron_delimitador(), cb_patron_delimitador() + 5);
    for (int g : c.grupos)
        elementos.insert(elementos.end(), cb_patron_cifra(g), cb_patron_cifra(g) + 5);
    elementos.insert(elementos.end(), cb_patron_delimitador(), cb_patron_delimitador() + 5);
    std::vector<cb_pieza> piezas(CB_MAX_PIEZAS);
    size_t cuantas = 0;
    cb_disposicion(elementos.data(), static_cast<int>(elementos.size()), piezas.data(),
                   piezas.size(), &cuantas);
    double modulos = piezas[cuantas - 1].inicio + piezas[cuantas - 1].ancho + 2 * MARGEN_LINEA;
    int pixeles = static_cast<int>(modulos * c.modulo);
    int n = pixeles * FINAS;
    std::vector<double> fina(static_cast<size_t>(n), c.blanco);
    for (size_t p = 0; p < cuantas; p++) {
        if (piezas[p].tipo != CB_PIEZA_BARRA)
            continue;
        double desde = (MARGEN_LINEA + piezas[p].inicio + c.fase) * c.modulo * FINAS;
        double hasta = desde + piezas[p].ancho * c.modulo * FINAS;
        for (int k = static_cast<int>(std::ceil(desde)); k < hasta && k < n; k++)
            fina[static_cast<size_t>(k)] = c.negro;
    }
    std::vector<double> nucleo;
    double ancho = c.desenfoque * c.modulo * FINAS;
    if (c.movimiento) {
        nucleo.assign(static_cast<size_t>(std::max(1.0, std::round(ancho))), 1.0);
    } else {
        int radio = static_cast<int>(std::ceil(3 * ancho));
        for (int j = -radio; j <= radio; j++)
            nucleo.push_back(std::exp(-j * j / (2 * ancho * ancho)));
    }
    double total = 0;
    for (double v : nucleo)
        total += v;
    int mitad = static_cast<int>(nucleo.size()) / 2;
    // A pixel is the mean of its FINAS blurred samples: the kernel applied once to the sums
    // of FINAS fine samples (each index held within the line) from each start.
    int antes = mitad, largo_sumas = n + static_cast<int>(nucleo.size());
    std::vector<double> sumas(static_cast<size_t>(largo_sumas));
    for (int i = 0; i < largo_sumas; i++)
        for (int f = 0; f < FINAS; f++)
            sumas[static_cast<size_t>(i)] +=
                fina[static_cast<size_t>(std::clamp(i - antes + f, 0, n - 1))];
    std::mt19937 azar(c.semilla);
    std::normal_distribution<double> ruido(0, 2);
    std::vector<float> perfil(static_cast<size_t>(pixeles));
    for (int x = 0; x < pixeles; x++) {
        double suma = 0;
        for (size_t j = 0; j < nucleo.size(); j++)
            suma += nucleo[j] * sumas[static_cast<size_t>(x * FINAS + static_cast<int>(j))];
        perfil[static_cast<size_t>(x)] = static_cast<float>(
            std::clamp(std::lround(suma / total / FINAS + ruido(azar)), 0L, 255L));
    }
    return perfil;
}

// The same line sampled every paso pixels, as the picture's bilinear samples give it.
void remuestrea(const std::vector<float> &perfil, double paso, std::vector<float> *salida)
{
    salida->clear();
    for (double t = 0; t <= perfil.size() - 1.0; t += paso) {
        size_t k = static_cast<size_t>(t);
        double f = t - k;
        float siguiente = k + 1 < perfil.size() ? perfil[k + 1] : perfil[k];
        salida->push_back(static_cast<float>(perfil[k] + f * (siguiente - perfil[k])));
    }
}

TEST(Barrido, NingunaLineaDaUnCodigoEquivocado)
{
    // By blur, validity and mode: read right, refused, wrong.
    std::atomic<int> cuenta[2][2][2][3] = {};
    std::atomic<int> siguiente{0};
    std::vector<std::string> equivocados;
    std::mutex cerrojo;
    auto trabaja = [&]() {
        for (int k; (k = siguiente++) < CASOS;) {
            caso_linea c = caso_al_azar(k);
            std::vector<float> perfil = linea_de(c);
            for (modo_lectura modo : {MODO_FOTO, MODO_FOTOGRAMA}) {
                codigo_leido leido;
                bool hay = codigo_de_linea(
                    perfil,
                    [&perfil](double paso, std::vector<float> *fino) {
                        remuestrea(perfil, paso, fino);
                    },
                    modo, &leido);
                std::vector<int> dado(leido.cifras, leido.cifras + (hay ? leido.cuantas : 0));
                int r = !hay ? 1 : (c.valido && dado == c.grupos) ? 0 : 2;
                cuenta[c.movimiento][c.valido][modo][r]++;
                if (r == 2) {
                    std::lock_guard<std::mutex> guarda(cerrojo);
                    char texto[160];
                    snprintf(texto, sizeof texto, "case %d (%s %.2f modules, module %.2f, %s)", k,
                             c.movimiento ? "motion" : "focus", c.desenfoque, c.modulo,
                             modo == MODO_FOTO ? "still" : "frame");
                    equivocados.push_back(texto);
                }
            }
        }
    };
    std::vector<std::thread> hilos;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); t++)
        hilos.emplace_back(trabaja);
    for (std::thread &h : hilos)
        h.join();
    for (const std::string &e : equivocados)
        ADD_FAILURE() << e << " gives a code that is not the one drawn";
    for (int movimiento = 0; movimiento < 2; movimiento++)
        for (int valido = 1; valido >= 0; valido--)
            for (int modo = 0; modo < 2; modo++)
                printf("sweep: %s blur, %s check digit, as a %s: %d read, %d refused, %d wrong\n",
                       movimiento ? "motion" : "focus", valido ? "right" : "wrong",
                       modo == 0 ? "still" : "frame", cuenta[movimiento][valido][modo][0].load(),
                       cuenta[movimiento][valido][modo][1].load(),
                       cuenta[movimiento][valido][modo][2].load());
}

} // namespace
