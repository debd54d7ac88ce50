// Pictures of codes drawn and spoiled here, deterministically.
#include "escenas.h"
#include "jpeg_prueba.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <random>
#include <utility>

// Draws grey pictures of bar codes from a description, spoils them as a camera would, and builds
// from them a repeatable corpus of named cases. corpus_lectura goes through the tables of
// families; for each case anade seeds a generator, makes the groups, lets the family adjust the
// scene and fixes the picture's size. dibuja_escena later turns a scene into pixels: geometry and
// light first, then blur, movement, reduction, noise and JPEG. Everything random comes from
// generators with fixed seeds, so the order and number of the draws are part of the result.
constexpr double PI = 3.14159265358979323846;
constexpr double MARGEN_MODULOS = 10; // the white label around the code
constexpr int SUB = 3;                // samples a pixel's side for the code's coverage

std::vector<int> con_control(const std::vector<int> &cifras)
{
    std::vector<int> grupos = cifras;
    int suma = 0;
    // Positions count from 1, hence the k + 1. The check digit goes in as one more group, the
    // last.
    for (size_t k = 0; k < cifras.size(); k++)
        suma += cifras[k] * cb_peso_de_posicion(static_cast<int>(k) + 1);
    grupos.push_back(cb_control_de_suma(suma));
    return grupos;
}

// The code's bars, in modules from the start of its first separator, by the codec's layout.
struct barras_codigo {
    std::vector<double> desde, hasta;
    double largo = 0;
};

// Lays out delimiter, groups and delimiter as five elements each: three groups make 25 elements.
// Only the bars are kept, in the order of the layout, which en_barra relies on for its binary
// search.
static barras_codigo barras_de(const std::vector<int> &grupos)
{
    std::vector<int> elementos(cb_patron_delimitador(), cb_patron_delimitador() + 5);
    for (int g : grupos)
        elementos.insert(elementos.end(), cb_patron_cifra(g), cb_patron_cifra(g) + 5);
    elementos.insert(elementos.end(), cb_patron_delimitador(), cb_patron_delimitador() + 5);
    std::vector<cb_pieza> piezas(CB_MAX_PIEZAS);
    size_t cuantas = 0;
    barras_codigo b;
    if (cb_disposicion(elementos.data(), static_cast<int>(elementos.size()), piezas.data(),
                       piezas.size(), &cuantas) != CB_BIEN)
        abort();
    for (size_t k = 0; k < cuantas; k++) {
        if (piezas[k].tipo == CB_PIEZA_BARRA) {
            b.desde.push_back(piezas[k].inicio);
            b.hasta.push_back(piezas[k].inicio + piezas[k].ancho);
        }
        // Taken from every piece, not only from bars, so that the length reaches the end of the
        // last piece whatever its type.
        b.largo = piezas[k].inicio + piezas[k].ancho;
    }
    return b;
}

// Where a code of e lies: from pixel coordinates to modules along it and pixels across.
struct marco {
    double c, s, x0, y0, largo_px, largo_modulos;
};

static bool en_barra(const barras_codigo &b, double u)
{
    // The bar before the first one that starts beyond u is the only one that can hold it. With
    // bars from 1 to 2 and from 3 to 5, u = 3 falls in the second, u = 2 in neither, since the end
    // is excluded, and u = 0.5 gives k = 0, with no bar to look at.
    auto k = std::upper_bound(b.desde.begin(), b.desde.end(), u) - b.desde.begin();
    return k > 0 && u < b.hasta[static_cast<size_t>(k - 1)];
}

// Modules along the code at the share a of its length in pixels: perspective, then the
// cylinder's curve.
static double modulos_en(const escena &e, double a, double largo_modulos)
{
    double p = e.perspectiva;
    // Keeps both ends in place, 0 at 0 and 1 at 1, and shifts what lies between: with p = 0.25 the
    // middle of the length in pixels falls at 0.625 / 1.125 = 0.556 of the modules. p has to stay
    // above -1 or the divisor can reach zero.
    double q = a * (1 + p) / (1 + p * a);
    // The ends stay in place here too. With curvatura 0.5, medio is a quarter of PI and a share of
    // 0.75 becomes 0.77. Zero has to skip this step, as it would divide by the sine of 0.
    if (e.curvatura > 0) {
        double medio = e.curvatura * PI / 2;
        q = 0.5 + std::sin((q - 0.5) * 2 * medio) / (2 * std::sin(medio));
    }
    return q * largo_modulos;
}

// Darkness of the ground at a pixel, 0 white to 1 black.
static double fondo_en(const escena &e, double x, double y, const std::vector<float> &azar)
{
    // The scale of each pattern, in pixels of the final picture. It must not be zero for the four
    // grounds, which all divide by it.
    double p = e.periodo_fondo;
    switch (e.fondo) {
    case 1: { // stripes, a little turned
        double t = (x * std::cos(0.2) + y * std::sin(0.2)) / p;
        return t - std::floor(t) < 0.45 ? 0.8 : 0.05;
    }
    case 2: { // lines of text: letters of random widths on rows
        int fila = static_cast<int>(y / (1.8 * p));
        double dentro = y - fila * 1.8 * p;
        if (dentro < 0.4 * p || dentro > 1.3 * p)
            return 0;
        int letra = static_cast<int>(x / (0.7 * p));
        // The same cell gives the same number for each of its pixels, so a letter keeps its shape.
        // Multiplying the row by 977 makes neighbouring rows start at different places of the
        // table.
        float r = azar[static_cast<size_t>(fila * 977 + letra) % azar.size()];
        double enletra = x - letra * 0.7 * p;
        if (r < 0.2)
            return 0; // a space
        // Each letter has a stem on its left; r above 0.6 adds a second stem and r above 0.4 a
        // crossbar, so one number decides the whole shape.
        bool trazo = enletra < 0.15 * p || (r > 0.6 && enletra > 0.45 * p && enletra < 0.55 * p) ||
                     (r > 0.4 && std::fabs(dentro - 0.85 * p) < 0.1 * p && enletra < 0.55 * p);
        return trazo ? 0.9 : 0;
    }
    case 3: { // a ruled notebook with its margin
        double t = y / (2 * p);
        bool linea = t - std::floor(t) < 0.08;
        return linea ? 0.5 : (std::fabs(x - 40) < 1 ? 0.6 : 0);
    }
    case 4: { // wood grain
        // The two sines bend the vertical bands into waves. The squared sine below keeps the
        // darkness between 0.35 and 0.65.
        double t = (x + 9 * std::sin(y / 23.0) + 4 * std::sin(y / 7.0 + x / 50.0)) / p;
        return 0.35 + 0.3 * std::sin(2 * PI * t) * std::sin(2 * PI * t);
    }
    default:
        return 0;
    }
}

static void desenfoca(std::vector<float> *v, int w, int h, double sigma)
{
    // Three sigmas to each side hold nearly all of the bell's weight; a sigma of 1.2 gives a
    // radius of 4 and nine weights. sigma must be positive, since the weights divide by it.
    int radio = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> nucleo(static_cast<size_t>(2 * radio + 1));
    float total = 0;
    for (int k = -radio; k <= radio; k++)
        total += nucleo[static_cast<size_t>(k + radio)] =
            static_cast<float>(std::exp(-k * k / (2 * sigma * sigma)));
    // Across the rows, then down the columns, each pixel's sum taken in the same order; the
    // columns a row at a time, for the cache.
    std::vector<float> paso(v->size());
    // Points at the middle weight, so that it can be indexed from -radio to radio. nucleo must not
    // change size while n is in use.
    const float *n = nucleo.data() + radio;
    for (int y = 0; y < h; y++) {
        const float *fila = v->data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; x++) {
            float s = 0;
            // Away from the sides no index needs clamping, which keeps the inner loop short. Near
            // them the edge pixel is repeated.
            if (x >= radio && x + radio < w)
                for (int k = -radio; k <= radio; k++)
                    s += n[k] * fila[x + k];
            else
                for (int k = -radio; k <= radio; k++)
                    s += n[k] * fila[std::clamp(x + k, 0, w - 1)];
            // Dividing by the sum of the weights leaves a flat area at its own level. The result
            // goes to paso because the pixels still to come in the row need the unblurred values.
            paso[static_cast<size_t>(y) * w + x] = s / total;
        }
    }
    std::vector<float> suma(static_cast<size_t>(w));
    for (int y = 0; y < h; y++) {
        std::fill(suma.begin(), suma.end(), 0.0f);
        for (int k = -radio; k <= radio; k++) {
            const float *fila = paso.data() + static_cast<size_t>(std::clamp(y + k, 0, h - 1)) * w;
            for (int x = 0; x < w; x++)
                suma[static_cast<size_t>(x)] += n[k] * fila[x];
        }
        for (int x = 0; x < w; x++)
            (*v)[static_cast<size_t>(y) * w + x] = suma[static_cast<size_t>(x)] / total;
    }
}

// The camera moved `largo` pixels in direction grados while the shutter was open.
static void mueve(std::vector<float> *v, int w, int h, double largo, double grados)
{
    // Takes at most half a pixel apart: 3 pixels of movement give 7 takes, from -1.5 to 1.5. There
    // are at least two because the step divides by tomas - 1.
    int tomas = std::max(2, static_cast<int>(std::ceil(largo * 2)) + 1);
    double dx = std::cos(grados * PI / 180), dy = std::sin(grados * PI / 180);
    std::vector<float> salida(v->size());
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float s = 0;
            for (int k = 0; k < tomas; k++) {
                double t = largo * (static_cast<double>(k) / (tomas - 1) - 0.5);
                // Stopping just short of the last column leaves a neighbour to the right for the
                // interpolation; the rows below do the same downwards.
                double fx = std::clamp(x + t * dx, 0.0, w - 1.001);
                double fy = std::clamp(y + t * dy, 0.0, h - 1.001);
                int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                double ax = fx - ix, ay = fy - iy;
                const float *p = v->data() + iy * w + ix;
                int abajo = iy + 1 < h ? w : 0, derecha = ix + 1 < w ? 1 : 0;
                // Mixes the four pixels around the point, each by its nearness, because a take
                // seldom falls on a whole pixel.
                s += static_cast<float>((1 - ay) * ((1 - ax) * p[0] + ax * p[derecha]) +
                                        ay * ((1 - ax) * p[abajo] + ax * p[abajo + derecha]));
            }
            salida[y * w + x] = s / tomas;
        }
    v->swap(salida);
}

// Compresses the pixels and loads them back through carga_imagen, so that the picture carries the
// marks of that quality. It aborts if the loading fails, as the case would be worthless.
static std::vector<unsigned char> por_jpeg(const std::vector<unsigned char> &pixeles, int w, int h,
                                           int calidad)
{
    std::vector<unsigned char> datos =
        jpeg_con(w, h, 1, JCS_GRAYSCALE, pixeles, [calidad](jpeg_compress_struct *cinfo) {
            jpeg_set_quality(cinfo, calidad, TRUE);
        });
    imagen_gris imagen;
    if (carga_imagen(datos.data(), datos.size(), MAX_PIXELES, &imagen) != CARGA_BIEN)
        abort();
    return imagen.pixeles;
}

imagen_gris dibuja_escena(const escena &e)
{
    // The scene is drawn r times larger and averaged down at the end. Lengths given in final
    // pixels are therefore multiplied by r from here on.
    int r = std::max(1, static_cast<int>(std::lround(e.reduccion)));
    int w = e.ancho * r, h = e.alto * r;
    std::mt19937 azar(e.semilla);
    std::vector<float> letras(4096);
    std::uniform_real_distribution<float> uniforme(0, 1);
    // Drawn for every scene, with text or without, so the noise further down starts from the same
    // point of the sequence whatever the ground is.
    for (float &l : letras)
        l = uniforme(azar);
    std::vector<float> luz(static_cast<size_t>(w) * h); // darkness, 0 to 1
    bool hay_codigo = !e.grupos.empty();
    barras_codigo b;
    if (hay_codigo)
        b = barras_de(e.grupos);
    double m = e.modulo * r, radianes = e.grados * PI / 180;
    double c = std::cos(radianes), s = std::sin(radianes);
    double cx = e.cx * w, cy = e.cy * h;
    double largo_px = b.largo * m, alto_px = e.alto_barras * r;
    double sombra_c = std::cos(e.grados_sombra * PI / 180),
           sombra_s = std::sin(e.grados_sombra * PI / 180);
    // The code's coverage at a point given along (u, pixels from the middle) and across (v).
    auto cubre = [&](double u, double v) {
        // Points above, below or beyond the ends of the code have no bars. largo_px is zero when
        // the scene has no groups, so cubre may be called only when there is a code.
        if (std::fabs(v) >= alto_px / 2)
            return 0.0;
        double a = u / largo_px + 0.5;
        if (a < 0 || a >= 1)
            return 0.0;
        double modulos = modulos_en(e, a, b.largo);
        // Counts one module and then eight for each group, with the first delimiter as group 0:
        // grupo_borrado 1 clears modules 9 to 17. The test uses modules after the perspective, so
        // the gap follows the bars.
        if (e.grupo_borrado >= 1 && modulos >= 1 + 8.0 * e.grupo_borrado &&
            modulos < 9 + 8.0 * e.grupo_borrado)
            return 0.0;
        return en_barra(b, modulos) ? 1.0 : 0.0;
    };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double px = x + 0.5 - cx, py = y + 0.5 - cy;
            // Turns the pixel back into the code's own axes. Rows grow downwards, so at 90 degrees
            // u is -py and the code runs from the bottom of the picture to the top.
            double u = px * c - py * s, v = px * s + py * c;
            // The label reaches 10 modules beyond each end and 5 above and below the bars, and
            // hides the ground.
            bool en_etiqueta = hay_codigo && std::fabs(u) < largo_px / 2 + MARGEN_MODULOS * m &&
                               std::fabs(v) < alto_px / 2 + MARGEN_MODULOS * m / 2;
            double oscuro = en_etiqueta ? 0 : fondo_en(e, x / double(r), y / double(r), letras);
            // Only pixels at the height of the bars, plus one of margin, are sampled; the rest of
            // the label keeps its 0.
            if (en_etiqueta && std::fabs(v) < alto_px / 2 + 1) {
                double total = 0;
                double desplazado = e.doble_modulos * m;
                for (int sy = 0; sy < SUB; sy++)
                    for (int sx = 0; sx < SUB; sx++) {
                        // Nine samples, at -1/3, 0 and 1/3 of a pixel each way, so that a bar's
                        // edge gives a grey in between and not a jump.
                        double qx = px + (sx + 0.5) / SUB - 0.5, qy = py + (sy + 0.5) / SUB - 0.5;
                        double qu = qx * c - qy * s, qv = qx * s + qy * c;
                        double t = cubre(qu, qv);
                        if (e.doble > 0)
                            t = (t + e.doble * cubre(qu - desplazado, qv)) / (1 + e.doble);
                        total += t;
                    }
                oscuro = total / (SUB * SUB);
            }
            // A finger over a group, from the bars' top.
            if (hay_codigo && e.grupo_tapado >= 0 && e.tapa > 0) {
                // Measured in plain pixels along the code, without perspective or curve. Group 1
                // starts at 9 modules and is 8 wide; the cover starts 3 modules above the bars and
                // goes down by the share tapa of their height.
                double inicio = (e.grupo_tapado == 0 ? 0 : 1 + 8.0 * e.grupo_tapado) * m;
                double a = u + largo_px / 2;
                if (a >= inicio && a < inicio + 8 * m && v < -alto_px / 2 + e.tapa * alto_px &&
                    v > -alto_px / 2 - 3 * m)
                    oscuro = 0.55;
            }
            double brillo = 1;
            if (e.sombra > 0) {
                double lado = u * sombra_c + v * sombra_s;
                // The shadow's edge passes through the middle of the code and fades over 4 final
                // pixels, from full light to 1 - sombra.
                brillo *= 1 - e.sombra * std::clamp(0.5 + lado / (4.0 * r), 0.0, 1.0);
            }
            brillo *= 1 - e.gradiente * x / w;
            // From darkness to grey level: with blanco 200 and negro 40, a darkness of 0.5 gives
            // 120. luz receives this level dimmed by brillo, so the blur and the movement work on
            // grey levels.
            double gris = e.blanco + oscuro * (e.negro - e.blanco);
            if (e.negativo)
                gris = 255 - gris;
            luz[static_cast<size_t>(y) * w + x] = static_cast<float>(gris * brillo);
        }
    // Blur and movement act on the large picture, before the reduction, with their lengths scaled
    // by r.
    if (e.enfoque > 0)
        desenfoca(&luz, w, h, e.enfoque * r);
    if (e.movimiento > 0)
        mueve(&luz, w, h, e.movimiento * r, e.grados_movimiento);
    imagen_gris imagen;
    imagen.ancho = e.ancho;
    imagen.alto = e.alto;
    imagen.pixeles.resize(static_cast<size_t>(e.ancho) * e.alto);
    std::normal_distribution<double> normal(0, 1);
    for (int y = 0; y < e.alto; y++)
        for (int x = 0; x < e.ancho; x++) {
            double suma = 0;
            for (int j = 0; j < r; j++)
                for (int i = 0; i < r; i++)
                    suma += luz[static_cast<size_t>(y * r + j) * w + x * r + i];
            // The noise is added after averaging the r x r block, which would otherwise weaken it.
            // A scene without noise makes no draw.
            double v = suma / (r * r) + (e.ruido > 0 ? e.ruido * normal(azar) : 0);
            imagen.pixeles[static_cast<size_t>(y) * e.ancho + x] =
                static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
        }
    if (e.calidad_jpeg > 0)
        imagen.pixeles = por_jpeg(imagen.pixeles, e.ancho, e.alto, e.calidad_jpeg);
    return imagen;
}

// ---- The corpus.

// The picture's size for the code at its module and angle, with room for its label.
static void a_medida(escena *e)
{
    // Digits, delimiters, both margins and 6 modules to spare: four groups give 17 + 32 + 20 + 6 =
    // 75. At module 3, level and without perspective, that is 225 pixels, and with the 24 added
    // the picture is 249 wide. A turned code gets the box that encloses it.
    double modulos = 17 + 8.0 * e->grupos.size() + 2 * MARGEN_MODULOS + 6;
    double largo = modulos * e->modulo * (1 + std::max(0.0, e->perspectiva));
    double radianes = e->grados * PI / 180;
    e->ancho = static_cast<int>(std::fabs(largo * std::cos(radianes)) +
                                std::fabs(e->alto_barras * std::sin(radianes))) +
               24;
    e->alto = static_cast<int>(std::fabs(largo * std::sin(radianes)) +
                               std::fabs(e->alto_barras * std::cos(radianes))) +
              40;
}

namespace
{
// A kind of case and how many of it to make. ajusta runs once the groups are chosen and may read
// or clear them; k is the case's number within its family.
struct familia {
    const char *nombre;
    int cuantos;
    bool valido; // a code with its right check digit
    void (*ajusta)(escena *e, std::mt19937 &azar, int k);
};

double entre(std::mt19937 &azar, double a, double b)
{
    return std::uniform_real_distribution<double>(a, b)(azar);
}

std::vector<int> cifras_al_azar(std::mt19937 &azar, int minimo, int maximo)
{
    int n = std::uniform_int_distribution<int>(minimo, maximo)(azar);
    std::vector<int> cifras;
    for (int k = 0; k < n; k++)
        cifras.push_back(std::uniform_int_distribution<int>(0, 9)(azar));
    return cifras;
}

// The seeds depend on how many cases come before, so inserting a family or changing a count alters
// every later case made from the tables.
const familia FAMILIAS[] = {
    {"limpio", 10, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2, 4);
         e->grados = entre(azar, -180, 180);
     }},
    {"sombra", 12, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2, 4);
         e->sombra = entre(azar, 0.45, 0.7);
         e->grados_sombra = entre(azar, 20, 160);
         e->grados = entre(azar, -10, 10);
     }},
    {"tapado", 12, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2.5, 4);
         e->alto_barras = 50;
         // From 1, so the first delimiter is never covered; the last value is the check digit.
         // With bars of 50 pixels and a tapa of 0.6 to 0.8, between 10 and 20 pixels of the group
         // stay in view.
         e->grupo_tapado =
             std::uniform_int_distribution<int>(1, static_cast<int>(e->grupos.size()))(azar);
         e->tapa = entre(azar, 0.6, 0.8);
         e->grados = entre(azar, -6, 6);
     }},
    {"doble", 12, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2.5, 4);
         e->doble = entre(azar, 0.3, 0.5);
         e->doble_modulos = entre(azar, 1.5, 2.5);
         e->grados = entre(azar, -6, 6);
     }},
    {"movimiento", 16, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2, 5);
         e->movimiento = entre(azar, 0.5, 1.5) * e->modulo;
         e->grados_movimiento = entre(azar, 0, 180);
         e->grados = entre(azar, -8, 8);
     }},
    {"enfoque", 14, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2, 5);
         e->enfoque = entre(azar, 0.3, 0.8) * e->modulo;
         e->ruido = 2;
         e->grados = entre(azar, -8, 8);
     }},
    {"perspectiva", 10, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2.5, 4);
         e->perspectiva = entre(azar, -0.25, 0.25);
         e->grados = entre(azar, -20, 20);
     }},
    {"curvatura", 8, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 3, 4);
         e->curvatura = entre(azar, 0.2, 0.5);
     }},
    {"poca_luz", 10, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2.5, 4);
         // negro comes first because blanco is set from it: the contrast is only 30 to 60 levels,
         // under noise of 3 to 8.
         e->negro = static_cast<int>(entre(azar, 20, 40));
         e->blanco = e->negro + static_cast<int>(entre(azar, 30, 60));
         e->ruido = entre(azar, 3, 8);
         e->grados = entre(azar, -30, 30);
     }},
    {"jpeg", 10, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2, 3.5);
         e->calidad_jpeg = static_cast<int>(entre(azar, 15, 40));
         e->enfoque = 0.4 * e->modulo;
         e->grados = entre(azar, -45, 45);
     }},
    {"reducida", 10, true,
     [](escena *e, std::mt19937 &azar, int) {
         // Less than two pixels a module in the final picture; drawn at three times the size, a
         // module has 3.9 to 4.8 pixels before the averaging.
         e->modulo = entre(azar, 1.3, 1.6);
         e->reduccion = 3;
         e->grados = entre(azar, -8, 8);
         e->ruido = 2;
     }},
    {"claro_sobre_oscuro", 8, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2, 4);
         e->negativo = true;
         e->grados = entre(azar, -180, 180);
         e->enfoque = entre(azar, 0, 0.5) * e->modulo;
     }},
    {"gradiente", 8, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2, 4);
         e->gradiente = entre(azar, 0.4, 0.7);
         e->grados = entre(azar, -15, 15);
     }},
    // No valid code.
    {"control_equivocado", 20, false,
     [](escena *e, std::mt19937 &azar, int k) {
         e->modulo = entre(azar, 2, 4);
         // Goes through blurs of 0, 0.35 and 0.7 modules, with movement in the odd cases. entre is
         // called in the even ones as well, so the number of draws does not depend on k.
         e->enfoque = (k % 3) * 0.35 * e->modulo;
         e->movimiento = (k % 2) * entre(azar, 0.5, 1.2) * e->modulo;
         e->grados_movimiento = entre(azar, 0, 180);
         e->grados = entre(azar, -8, 8);
     }},
    {"grupo_borrado", 8, false,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2, 4);
         e->grupo_borrado =
             std::uniform_int_distribution<int>(1, static_cast<int>(e->grupos.size()))(azar);
         e->enfoque = entre(azar, 0, 0.6) * e->modulo;
     }},
    {"cortado", 8, false,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 2, 4);
         e->cortado = true;
         e->enfoque = entre(azar, 0, 0.6) * e->modulo;
     }},
    {"rayas", 4, false,
     [](escena *e, std::mt19937 &azar, int) {
         // The groups stay as anade made them, so a code with a wrong check digit still lies on
         // its label over the stripes.
         e->fondo = 1;
         e->periodo_fondo = entre(azar, 5, 14);
         e->enfoque = entre(azar, 0, 2);
     }},
    {"texto", 4, false,
     [](escena *e, std::mt19937 &azar, int) {
         e->fondo = 2;
         e->periodo_fondo = entre(azar, 7, 12);
     }},
    {"cuaderno", 3, false,
     [](escena *e, std::mt19937 &azar, int) {
         e->fondo = 3;
         e->periodo_fondo = entre(azar, 6, 10);
     }},
    {"madera", 3, false,
     [](escena *e, std::mt19937 &azar, int) {
         e->fondo = 4;
         e->periodo_fondo = entre(azar, 6, 14);
     }},
};

// Camera frames of 640 x 480: a code of modules of about 5 pixels, turned a little, out of
// focus by up to about a module, through a JPEG; and frames without a readable code.
const familia FOTOGRAMAS[] = {
    {"fotograma", 12, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 4, 6);
         e->alto_barras = 120;
         e->grados = entre(azar, -6, 6);
         e->enfoque = entre(azar, 0.3, 1.0) * e->modulo;
         e->ruido = 3;
         e->calidad_jpeg = 75;
     }},
    {"fotograma_sin_codigo", 12, false,
     [](escena *e, std::mt19937 &azar, int k) {
         e->modulo = entre(azar, 4, 6);
         e->alto_barras = 120;
         e->enfoque = entre(azar, 0.3, 1.0) * e->modulo;
         e->ruido = 3;
         e->calidad_jpeg = 75;
         // The ground repeats every 4 cases and the code's state every 3, so the 12 cases hold
         // each pair once. When k % 3 is 2, the whole code stays in view with its wrong check
         // digit.
         e->fondo = 1 + k % 4;
         e->periodo_fondo = entre(azar, 6, 14);
         if (k % 3 == 0) { // half of a code in view
             e->cx = 0.92;
         } else if (k % 3 == 1) {
             e->grupos.clear();
         }
     }},
};
// Frames of 1280 x 720: the same at a larger module, and frames of stripes, text, ruled paper
// and wood around half a code or none.
const familia FOTOGRAMAS_720[] = {
    {"fotograma_720", 4, true,
     [](escena *e, std::mt19937 &azar, int) {
         e->modulo = entre(azar, 6, 9);
         e->alto_barras = 200;
         e->grados = entre(azar, -6, 6);
         e->enfoque = entre(azar, 0.3, 0.9) * e->modulo;
         e->ruido = 3;
         e->calidad_jpeg = 75;
     }},
    {"fotograma_720_sin_codigo", 4, false,
     [](escena *e, std::mt19937 &azar, int k) {
         e->modulo = entre(azar, 6, 9);
         e->alto_barras = 200;
         e->enfoque = entre(azar, 0.3, 1.0) * e->modulo;
         e->ruido = 3;
         e->calidad_jpeg = 75;
         e->fondo = 1 + k % 4;
         e->periodo_fondo = entre(azar, 8, 20);
         if (k % 2 == 0)
             e->cx = 0.95;
         else
             e->grupos.clear();
     }},
};
} // namespace

static void anade(const familia &f, int ancho, int alto, std::vector<caso_corpus> *casos)
{
    for (int k = 0; k < f.cuantos; k++) {
        // Seeded by the cases already in the list and by k: the very first case gets 1000 and the
        // second 2001. The draws after it run in a fixed order: the scene's seed, the digits, the
        // wrong check digit if there is one, and the family's own.
        std::mt19937 azar(static_cast<unsigned>(1000 * (casos->size() + 1) + k));
        caso_corpus caso;
        char nombre[64];
        snprintf(nombre, sizeof nombre, "%s_%02d", f.nombre, k);
        caso.nombre = nombre;
        escena &e = caso.e;
        e.semilla = static_cast<unsigned>(azar());
        bool fotograma = ancho > 0;
        std::vector<int> cifras = cifras_al_azar(azar, 1, fotograma ? 8 : 6);
        e.grupos = con_control(cifras);
        // Adds 1 to 9 modulo 10, so the new digit always differs from the right one: 7 with a draw
        // of 2 becomes 0.
        if (!f.valido)
            e.grupos.back() = (e.grupos.back() + 1 + static_cast<int>(azar() % 9)) % 10;
        f.ajusta(&e, azar, k);
        if (fotograma) {
            e.ancho = ancho;
            e.alto = alto;
        } else {
            // Has to follow ajusta, since the size depends on the module, angle, bar height and
            // perspective chosen there.
            a_medida(&e);
            if (e.grupos.empty()) {
                e.ancho = 200;
                e.alto = 120;
            }
        }
        if (e.cortado) { // the end delimiter and part of the last group past the right side
            // Puts the right end of a level code 12 modules beyond the side. With four groups at
            // module 2 the picture is 174 wide and the code 100 long, so its middle goes to 148
            // and its end to 198.
            double largo = (18 + 8.0 * e.grupos.size()) * e.modulo;
            e.cx = (e.ancho - largo / 2 + 12 * e.modulo) / e.ancho;
        }
        // Only a valid case states what must be read; the others leave verdad as it was built.
        if (f.valido)
            caso.verdad = e.grupos;
        casos->push_back(caso);
    }
}

// Pictures of codes with a wrong check digit, blurred and moved, that readers of this
// project once read as another code with a right one: two lines slanted across the bars
// that met near one end, lines that left the bars partway, lines over the whole picture
// that blur turned alike. Written out whole, so that no other case's seed moves.
static void anade_equivocos(std::vector<caso_corpus> *casos)
{
    int k = 0;
    // The groups come with their check digit already in them, and the size is given directly, so
    // neither con_control nor a_medida takes part. verdad is not set, as there is nothing right to
    // read.
    auto anade = [&](int ancho, int alto, double modulo, double grados, double enfoque,
                     double movimiento, double grados_movimiento, unsigned semilla,
                     std::vector<int> grupos) {
        caso_corpus caso;
        char nombre[64];
        snprintf(nombre, sizeof nombre, "equivoco_antiguo_%02d", k++);
        caso.nombre = nombre;
        escena &e = caso.e;
        e.ancho = ancho;
        e.alto = alto;
        e.modulo = modulo;
        e.grados = grados;
        e.enfoque = enfoque;
        e.movimiento = movimiento;
        e.grados_movimiento = grados_movimiento;
        e.semilla = semilla;
        e.grupos = std::move(grupos);
        casos->push_back(caso);
    };
    anade(282, 90, 2.5945707482222278, 2.2963253409672184, 0.90809976187777963, 1.5413502894059294,
          103.18593568586337, 413021934, {1, 3, 6, 8, 6, 0, 7});
    anade(332, 111, 3.686277555810539, -6.0172957229581181, 2.5803942890673772, 2.0820967979956873,
          162.3346059910119, 184225722, {2, 6, 4, 0, 5});
    anade(305, 93, 3.0767239940275326, 2.8678366924980043, 2.1537067958192728, 0,
          17.905386088302748, 398762827, {5, 5, 5, 5, 4, 3});
    anade(282, 109, 3.4059090446462763, 6.7976490693168383, 1.1920681656261967, 2.973137969561801,
          68.224559796475987, 3043511695u, {2, 4, 0, 3});
    anade(180, 91, 2.2967209421442294, 4.1778848973055585, 1.6077046595009605, 1.4579550059164077,
          96.568216527804992, 863197478, {3, 1, 2});
}

// The first 190 cases are the same with frames or without, because the frames come after them and
// only they get seeds from that point on, starting at 191000. The cases written out whole go last
// and use no counted seed.
std::vector<caso_corpus> corpus_lectura(bool fotogramas)
{
    std::vector<caso_corpus> casos;
    for (const familia &f : FAMILIAS)
        anade(f, 0, 0, &casos);
    if (fotogramas) {
        for (const familia &f : FOTOGRAMAS)
            anade(f, 640, 480, &casos);
        for (const familia &f : FOTOGRAMAS_720)
            anade(f, 1280, 720, &casos);
    }
    anade_equivocos(&casos);
    return casos;
}
