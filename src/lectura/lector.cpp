// The search for the code in a grey picture: scan lines where the picture shows parallel
// edges, in the direction across them, then, if that finds nothing, lines at many angles
// over the whole picture. A code counts once two separate lines read it.
#include "lectura.h"

#include <algorithm>
#include <cmath>
#include <cstring>

constexpr double PI = 3.14159265358979323846;

// ---- Profiles along scan lines.

// A line through a point, in the direction (cos angulo, sin angulo).
struct linea {
    double x, y;
    double angulo;
};

static float muestra(const imagen_gris &imagen, double x, double y)
{
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    double fx = x - x0, fy = y - y0;
    const unsigned char *p = imagen.pixeles.data() + static_cast<size_t>(y0) * imagen.ancho + x0;
    double arriba = p[0] + fx * (p[1] - p[0]);
    double abajo = p[imagen.ancho] + fx * (p[imagen.ancho + 1] - p[imagen.ancho]);
    return static_cast<float>(arriba + fy * (abajo - arriba));
}

// The stretch of t for which (x + t dx, y + t dy) stays within [minimo, maximo] on one axis.
static bool recorta(double origen, double paso, double minimo, double maximo, double *desde,
                    double *hasta)
{
    if (std::fabs(paso) < 1e-12)
        return origen >= minimo && origen <= maximo;
    double a = (minimo - origen) / paso, b = (maximo - origen) / paso;
    if (a > b)
        std::swap(a, b);
    *desde = std::max(*desde, a);
    *hasta = std::min(*hasta, b);
    return *desde <= *hasta;
}

// Samples one pixel apart along the line across the whole picture, each the mean of three
// taken across the line a pixel apart: bars are long that way, noise is not.
constexpr int GROSOR = 1;

static void perfil_de_linea(const imagen_gris &imagen, const linea &l, std::vector<float> *perfil)
{
    perfil->clear();
    double dx = std::cos(l.angulo), dy = std::sin(l.angulo);
    double nx = -dy, ny = dx;
    // Room for the side samples and for bilinear's right and lower neighbours.
    double margen = GROSOR + 0.01;
    double desde = -1e18, hasta = 1e18;
    if (!recorta(l.x, dx, margen, imagen.ancho - 1 - margen, &desde, &hasta) ||
        !recorta(l.y, dy, margen, imagen.alto - 1 - margen, &desde, &hasta))
        return;
    int primero = static_cast<int>(std::ceil(desde)), ultimo = static_cast<int>(std::floor(hasta));
    if (ultimo <= primero)
        return;
    perfil->reserve(static_cast<size_t>(ultimo - primero + 1));
    for (int t = primero; t <= ultimo; t++) {
        double x = l.x + t * dx, y = l.y + t * dy;
        float suma = 0;
        for (int k = -GROSOR; k <= GROSOR; k++)
            suma += muestra(imagen, x + k * nx, y + k * ny);
        perfil->push_back(suma / (2 * GROSOR + 1));
    }
}

// ---- Reading one line.

// The line at full scale and halved twice (for codes of wide modules, where noise makes
// edges within a bar), each with a strict and a lenient choice of edges.
constexpr int ESCALAS[] = {1, 2, 4};
struct umbral {
    float minimo;
    float relativo;
    bool a_media_altura;
};
constexpr umbral UMBRALES[] = {{10, 0.3f, true}, {10, 0.3f, false}, {5, 0.12f, true}};
constexpr int VENTANA_BORDES = 20;
constexpr int LARGO_MINIMO = 30;

struct busqueda {
    std::vector<float> perfil;
    std::vector<float> reducido;
    std::vector<borde> bordes;
    std::vector<codigo_leido> lecturas;
    std::vector<int> votos;
    // Lines already read: their angles and their distances from the origin.
    std::vector<double> angulos, distancias;
    int mejor = -1;
};

constexpr int VOTOS_NECESARIOS = 2;

static bool iguales(const codigo_leido &a, const codigo_leido &b)
{
    return a.cuantas == b.cuantas && std::equal(a.cifras, a.cifras + a.cuantas, b.cifras);
}

static void vota(busqueda *b, const codigo_leido &leido)
{
    for (size_t k = 0; k < b->lecturas.size(); k++) {
        if (iguales(b->lecturas[k], leido)) {
            if (++b->votos[k] >= VOTOS_NECESARIOS && b->mejor < 0)
                b->mejor = static_cast<int>(k);
            return;
        }
    }
    b->lecturas.push_back(leido);
    b->votos.push_back(1);
}

static bool lee_perfil(busqueda *b, const std::vector<float> &perfil, codigo_leido *leido)
{
    for (const umbral &u : UMBRALES) {
        bordes_de_perfil(perfil.data(), static_cast<int>(perfil.size()), u.minimo, u.relativo,
                         VENTANA_BORDES, u.a_media_altura, &b->bordes);
        if (codigo_en_perfil(perfil.data(), static_cast<int>(perfil.size()), b->bordes, leido))
            return true;
    }
    return false;
}

static void lee_linea(const imagen_gris &imagen, const linea &l, busqueda *b)
{
    perfil_de_linea(imagen, l, &b->perfil);
    codigo_leido leido;
    for (int escala : ESCALAS) {
        const std::vector<float> *perfil = &b->perfil;
        if (escala > 1) {
            b->reducido.clear();
            for (size_t k = 0; k + escala <= b->perfil.size(); k += escala) {
                float suma = 0;
                for (int j = 0; j < escala; j++)
                    suma += b->perfil[k + j];
                b->reducido.push_back(suma / escala);
            }
            perfil = &b->reducido;
        }
        if (static_cast<int>(perfil->size()) < LARGO_MINIMO)
            return;
        if (lee_perfil(b, *perfil, &leido)) {
            vota(b, leido);
            return;
        }
    }
}

// Whether a line close to this one, at nearly its angle, was read already.
constexpr double ANGULO_CERCANO = 2 * PI / 180;
constexpr double DISTANCIA_CERCANA = 3;

static double distancia_al_origen(const linea &l)
{
    return -std::sin(l.angulo) * l.x + std::cos(l.angulo) * l.y;
}

static bool ya_leida(busqueda *b, const linea &l)
{
    double rho = distancia_al_origen(l);
    for (size_t k = 0; k < b->angulos.size(); k++) {
        double diferencia = std::fmod(std::fabs(l.angulo - b->angulos[k]), 2 * PI);
        diferencia = std::min(diferencia, 2 * PI - diferencia);
        double distancia = std::fabs(rho - b->distancias[k]);
        if (diferencia > PI / 2) { // the same line, in the other direction
            diferencia = PI - diferencia;
            distancia = std::fabs(rho + b->distancias[k]);
        }
        if (diferencia < ANGULO_CERCANO && distancia < DISTANCIA_CERCANA)
            return true;
    }
    b->angulos.push_back(l.angulo);
    b->distancias.push_back(rho);
    return false;
}

// ---- Where the picture shows parallel edges.

constexpr int LADO_CELDA = 16;
constexpr int PASO_GRADIENTE = 2;
// Mean squared slope a cell needs (a few grey levels a pixel), and how much of it must
// lie in one direction.
constexpr double ENERGIA_MINIMA = 40;
constexpr double COHERENCIA_MINIMA = 0.5;
constexpr size_t MAX_CANDIDATAS = 400;

struct celda {
    double puntuacion;
    linea l;
};

static std::vector<celda> celdas_con_bordes(const imagen_gris &imagen)
{
    int columnas = imagen.ancho / LADO_CELDA, filas = imagen.alto / LADO_CELDA;
    std::vector<celda> candidatas;
    if (columnas == 0 || filas == 0)
        return candidatas;
    std::vector<long> sxx(static_cast<size_t>(columnas)), syy(sxx.size()), sxy(sxx.size());
    const unsigned char *p = imagen.pixeles.data();
    size_t ancho = static_cast<size_t>(imagen.ancho);
    int muestras = (LADO_CELDA / PASO_GRADIENTE) * (LADO_CELDA / PASO_GRADIENTE);
    for (int fc = 0; fc < filas; fc++) {
        std::fill(sxx.begin(), sxx.end(), 0);
        std::fill(syy.begin(), syy.end(), 0);
        std::fill(sxy.begin(), sxy.end(), 0);
        for (int y = fc * LADO_CELDA + 1; y < (fc + 1) * LADO_CELDA && y < imagen.alto - 1;
             y += PASO_GRADIENTE) {
            const unsigned char *fila = p + y * ancho;
            const unsigned char *arriba = fila - ancho, *abajo = fila + ancho;
            for (int x = 1; x < columnas * LADO_CELDA && x < imagen.ancho - 1;
                 x += PASO_GRADIENTE) {
                int gx = fila[x + 1] - fila[x - 1];
                int gy = abajo[x] - arriba[x];
                int c = x / LADO_CELDA;
                sxx[c] += gx * gx;
                syy[c] += gy * gy;
                sxy[c] += gx * gy;
            }
        }
        for (int c = 0; c < columnas; c++) {
            double energia = static_cast<double>(sxx[c] + syy[c]);
            if (energia < ENERGIA_MINIMA * muestras)
                continue;
            double diferencia = static_cast<double>(sxx[c] - syy[c]);
            double cruzado = 2.0 * static_cast<double>(sxy[c]);
            double coherencia = std::sqrt(diferencia * diferencia + cruzado * cruzado) / energia;
            if (coherencia < COHERENCIA_MINIMA)
                continue;
            double angulo = 0.5 * std::atan2(cruzado, diferencia);
            linea l = {(c + 0.5) * LADO_CELDA, (fc + 0.5) * LADO_CELDA, angulo};
            candidatas.push_back({energia * coherencia * coherencia, l});
        }
    }
    std::sort(candidatas.begin(), candidatas.end(),
              [](const celda &a, const celda &b) { return a.puntuacion > b.puntuacion; });
    if (candidatas.size() > MAX_CANDIDATAS)
        candidatas.resize(MAX_CANDIDATAS);
    return candidatas;
}

// ---- Everywhere.

// Lines at ANGULOS_BARRIDO angles over half a turn (each reads both ways), as many as the
// budget of samples allows, at least PASO_MINIMO pixels apart.
constexpr int ANGULOS_BARRIDO = 36;
constexpr double MUESTRAS_BARRIDO = 8e6;
constexpr double PASO_MINIMO = 3;

static void barre(const imagen_gris &imagen, busqueda *b)
{
    double area = static_cast<double>(imagen.ancho) * imagen.alto;
    double paso = std::max(PASO_MINIMO, area * ANGULOS_BARRIDO / MUESTRAS_BARRIDO);
    double cx = imagen.ancho / 2.0, cy = imagen.alto / 2.0;
    double radio = std::hypot(cx, cy);
    // Axis-parallel first, where most pictures hold their codes.
    for (int a = 0; a < ANGULOS_BARRIDO; a++) {
        int orden = (a % 2 == 0) ? a / 2 : ANGULOS_BARRIDO / 2 + a / 2;
        double angulo = PI * orden / ANGULOS_BARRIDO;
        double nx = -std::sin(angulo), ny = std::cos(angulo);
        for (double d = -radio; d <= radio; d += paso) {
            lee_linea(imagen, {cx + d * nx, cy + d * ny, angulo}, b);
            if (b->mejor >= 0)
                return;
        }
    }
}

constexpr double GIROS[] = {4 * PI / 180, -4 * PI / 180};
constexpr double DESPLAZAMIENTOS[] = {5, -5};

bool lee_codigo(const imagen_gris &imagen, codigo_leido *leido)
{
    if (imagen.ancho < 2 * GROSOR + 3 || imagen.alto < 2 * GROSOR + 3)
        return false;
    busqueda b;
    std::vector<celda> candidatas = celdas_con_bordes(imagen);
    for (const celda &c : candidatas) {
        if (!ya_leida(&b, c.l))
            lee_linea(imagen, c.l, &b);
        if (b.mejor >= 0)
            break;
    }
    // Turned a little and moved across, for codes whose cells gave a rough direction.
    for (size_t k = 0; k < candidatas.size() && b.mejor < 0; k++) {
        const linea &l = candidatas[k].l;
        for (double giro : GIROS)
            if (b.mejor < 0)
                lee_linea(imagen, {l.x, l.y, l.angulo + giro}, &b);
        for (double d : DESPLAZAMIENTOS)
            if (b.mejor < 0)
                lee_linea(imagen,
                          {l.x - d * std::sin(l.angulo), l.y + d * std::cos(l.angulo), l.angulo},
                          &b);
    }
    if (b.mejor < 0)
        barre(imagen, &b);
    if (b.mejor < 0)
        return false;
    *leido = b.lecturas[static_cast<size_t>(b.mejor)];
    return true;
}
