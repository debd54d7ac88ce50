// The library's C API as a program that embeds it calls it: a table of cases for each
// function, the errors of bad arguments, and every kind of call from many threads at once.
#include "codigo_barras/codigo_barras.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

std::string texto_de(const cb_codigo &codigo)
{
    char texto[CB_TAM_TEXTO_BARRAS];
    EXPECT_EQ(cb_texto_barras(codigo.elementos, codigo.cuantos, texto, sizeof texto), CB_BIEN);
    return texto;
}

struct caso_codifica {
    const char *cifras;
    int error;
    const char *barras; // the code's text when it succeeds
    int control;
};

const caso_codifica casos_codifica[] = {
    {"12345", CB_BIEN, "20000 11000 10100 01100 10010 01010 01100 20000", 3},
    {"55", CB_BIEN, "20000 01010 01010 00011 20000", 0},
    {"0", CB_BIEN, "20000 00011 00011 20000", 0},
    {"7", CB_BIEN, "20000 10001 01100 20000", 3},
    {"007", CB_BIEN, "20000 00011 00011 10001 01100 20000", 3},
    {"12345678901234567", CB_BIEN,
     "20000 11000 10100 01100 10010 01010 00110 10001 01001 00101 00011 11000 10100 01100 10010 "
     "01010 00110 10001 01100 20000",
     3},
    {"", CB_ERROR_SIN_CIFRAS, nullptr, 0},
    {"12a45", CB_ERROR_NO_SON_CIFRAS, nullptr, 0},
    {" 1", CB_ERROR_NO_SON_CIFRAS, nullptr, 0},
    {"-1", CB_ERROR_NO_SON_CIFRAS, nullptr, 0},
    {"123456789012345678", CB_ERROR_DEMASIADAS_CIFRAS, nullptr, 0},
};

class Codifica : public testing::TestWithParam<caso_codifica>
{
};

TEST_P(Codifica, DaElCodigoYSuDigitoDeControlOElError)
{
    const caso_codifica &caso = GetParam();
    cb_codigo codigo;
    ASSERT_EQ(cb_codifica(caso.cifras, &codigo), caso.error);
    int control = -1;
    EXPECT_EQ(cb_digito_de_control(caso.cifras, &control), caso.error);
    if (caso.error != CB_BIEN)
        return;
    EXPECT_EQ(texto_de(codigo), caso.barras);
    EXPECT_EQ(codigo.control, caso.control);
    EXPECT_EQ(control, caso.control);
}

INSTANTIATE_TEST_SUITE_P(Biblioteca, Codifica, testing::ValuesIn(casos_codifica));

struct caso_decodifica {
    const char *barras;
    int error;
    const char *cifras;
};

const caso_decodifica casos_decodifica[] = {
    {"2000011000101000110010010010100110020000", CB_BIEN, "123453"},
    {"2000020000", CB_BIEN, ""},
    // A group that is no digit gives none, and is kept in the code.
    {"200001100000000110002000", CB_ERROR_BARRAS, nullptr},
    {"2000011000000001100020000", CB_BIEN, "11"},
    {"200002000020000", CB_ERROR_BARRAS, nullptr}, // a third 2
    {"1000011000", CB_ERROR_BARRAS, nullptr},      // no start delimiter
    {"2000011000", CB_ERROR_BARRAS, nullptr},      // no end delimiter
    {"20000", CB_ERROR_BARRAS, nullptr},           // one group only
    {"2000030000", CB_ERROR_BARRAS, nullptr},      // not 0, 1 or 2
    {"", CB_ERROR_BARRAS, nullptr},
};

class Decodifica : public testing::TestWithParam<caso_decodifica>
{
};

TEST_P(Decodifica, DaLasCifrasDeSusGruposOElError)
{
    const caso_decodifica &caso = GetParam();
    cb_codigo codigo;
    char cifras[CB_TAM_CIFRAS];
    ASSERT_EQ(cb_decodifica(caso.barras, &codigo, cifras, sizeof cifras), caso.error);
    if (caso.error != CB_BIEN)
        return;
    EXPECT_STREQ(cifras, caso.cifras);
    EXPECT_EQ(codigo.cuantos, static_cast<int>(strlen(caso.barras)));
    std::string sin_espacios;
    for (char c : texto_de(codigo))
        if (c != ' ')
            sin_espacios += c;
    EXPECT_EQ(sin_espacios, caso.barras);
    EXPECT_EQ(codigo.control, -1);
}

INSTANTIATE_TEST_SUITE_P(Biblioteca, Decodifica, testing::ValuesIn(casos_decodifica));

TEST(Decodifica, UnCodigoDeCienElementosYNoMas)
{
    std::string barras = "20000";
    for (int k = 0; k < CB_MAX_GRUPOS - 2; k++)
        barras += "11000";
    cb_codigo codigo;
    EXPECT_EQ(cb_decodifica((barras + "20000").c_str(), &codigo, nullptr, 0), CB_BIEN);
    EXPECT_EQ(codigo.cuantos, CB_MAX_ELEMENTOS);
    EXPECT_EQ(cb_decodifica((barras + "1100020000").c_str(), &codigo, nullptr, 0), CB_ERROR_BARRAS);
}

// The pieces, as the window and the pictures draw them.
TEST(Disposicion, SeparadorAntesDeCadaGrupoYAnchosUnoDosYCuatro)
{
    cb_codigo codigo;
    ASSERT_EQ(cb_codifica("1", &codigo), CB_BIEN);
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t cuantas = 0;
    ASSERT_EQ(cb_disposicion(codigo.elementos, codigo.cuantos, piezas, CB_MAX_PIEZAS, &cuantas),
              CB_BIEN);
    ASSERT_EQ(cuantas, 24u);
    // The start delimiter: separator, then 2 0 0 0 0 as bar, space, bar, space, bar.
    const cb_pieza esperadas[] = {
        {CB_PIEZA_SEPARADOR, -1, -1, 0, 1}, {CB_PIEZA_BARRA, 2, 0, 1, 4},
        {CB_PIEZA_ESPACIO, 0, 1, 5, 1},     {CB_PIEZA_BARRA, 0, 2, 6, 1},
        {CB_PIEZA_ESPACIO, 0, 3, 7, 1},     {CB_PIEZA_BARRA, 0, 4, 8, 1},
        {CB_PIEZA_SEPARADOR, -1, -1, 9, 1}, {CB_PIEZA_BARRA, 1, 5, 10, 2},
    };
    for (size_t k = 0; k < sizeof esperadas / sizeof esperadas[0]; k++) {
        EXPECT_EQ(piezas[k].tipo, esperadas[k].tipo) << k;
        EXPECT_EQ(piezas[k].valor, esperadas[k].valor) << k;
        EXPECT_EQ(piezas[k].elemento, esperadas[k].elemento) << k;
        EXPECT_EQ(piezas[k].inicio, esperadas[k].inicio) << k;
        EXPECT_EQ(piezas[k].ancho, esperadas[k].ancho) << k;
    }
    // Every group of a digit takes 8 narrow widths with its separator, a delimiter's 9.
    EXPECT_EQ(piezas[cuantas - 1].inicio + piezas[cuantas - 1].ancho, 9 + 8 + 8 + 9);
    // An unfinished group ends with the elements it has.
    ASSERT_EQ(cb_disposicion(codigo.elementos, 7, piezas, CB_MAX_PIEZAS, &cuantas), CB_BIEN);
    EXPECT_EQ(cuantas, 9u);
}

TEST(Piezas, PatronesPesosYControl)
{
    EXPECT_EQ(cb_patron_cifra(-1), nullptr);
    EXPECT_EQ(cb_patron_cifra(11), nullptr);
    EXPECT_EQ(memcmp(cb_patron_cifra(10), cb_patron_cifra(0), 5 * sizeof(int)), 0);
    for (int d = 0; d < 10; d++)
        EXPECT_EQ(cb_cifra_de_grupo(cb_patron_cifra(d)), d);
    EXPECT_EQ(cb_cifra_de_grupo(cb_patron_delimitador()), -1);
    const int nada[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(cb_cifra_de_grupo(nada), -1);
    const int pesos[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 1}, {4, 3}, {17, 1}};
    for (auto [posicion, peso] : pesos)
        EXPECT_EQ(cb_peso_de_posicion(posicion), peso) << posicion;
    const int controles[][2] = {{0, 0}, {27, 3}, {20, 0}, {22, 8}, {137, 3}, {1, 9}};
    for (auto [suma, control] : controles)
        EXPECT_EQ(cb_control_de_suma(suma), control) << suma;
}

TEST(Errores, CadaCodigoTieneSuMensajeYHayVersion)
{
    for (int e = 0; e < CB_NUM_ERRORES; e++) {
        ASSERT_NE(cb_mensaje(e), nullptr);
        EXPECT_GT(strlen(cb_mensaje(e)), 0u) << e;
    }
    EXPECT_STREQ(cb_mensaje(CB_NUM_ERRORES), "error desconocido");
    EXPECT_STREQ(cb_mensaje(-1), "error desconocido");
    char esperada[32];
    snprintf(esperada, sizeof esperada, "%d.%d.%d", CB_VERSION_MAYOR, CB_VERSION_MENOR,
             CB_VERSION_PARCHE);
    EXPECT_STREQ(cb_version(), esperada);
}

// Null pointers, buffers too small and values out of range: an error code, never a crash.
TEST(Errores, ArgumentosMalos)
{
    cb_codigo codigo;
    ASSERT_EQ(cb_codifica("12345", &codigo), CB_BIEN);
    char texto[CB_TAM_TEXTO_BARRAS];
    char cifras[CB_TAM_CIFRAS];
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t cuantas;
    int control;
    cb_opciones_imagen opciones;
    cb_opciones_imagen_defecto(&opciones);
    unsigned char *datos = nullptr;
    size_t largo = 0;
    cb_lectura leido;
    const int malos[] = {0, 1, 3};
    const unsigned char gris[4] = {0, 255, 0, 255};
    const struct {
        const char *que;
        int obtenido;
        int esperado;
    } casos[] = {
        {"codifica sin cifras", cb_codifica(nullptr, &codigo), CB_ERROR_ARGUMENTO},
        {"codifica sin codigo", cb_codifica("1", nullptr), CB_ERROR_ARGUMENTO},
        {"decodifica sin barras", cb_decodifica(nullptr, &codigo, cifras, 8), CB_ERROR_ARGUMENTO},
        {"decodifica sin cifras con capacidad", cb_decodifica("2000020000", &codigo, nullptr, 8),
         CB_ERROR_ARGUMENTO},
        {"decodifica con poco sitio",
         cb_decodifica("2000011000101000110010010010100110020000", &codigo, cifras, 6),
         CB_ERROR_ESPACIO},
        {"control sin destino", cb_digito_de_control("1", nullptr), CB_ERROR_ARGUMENTO},
        {"control de nada", cb_digito_de_control(nullptr, &control), CB_ERROR_ARGUMENTO},
        {"texto con poco sitio", cb_texto_barras(codigo.elementos, codigo.cuantos, texto, 47),
         CB_ERROR_ESPACIO},
        {"texto de un valor 3", cb_texto_barras(malos, 3, texto, sizeof texto), CB_ERROR_ARGUMENTO},
        {"disposicion con poco sitio",
         cb_disposicion(codigo.elementos, codigo.cuantos, piezas, 47, &cuantas), CB_ERROR_ESPACIO},
        {"disposicion vacia", cb_disposicion(codigo.elementos, 0, piezas, 8, &cuantas),
         CB_ERROR_ARGUMENTO},
        {"disposicion de 101", cb_disposicion(codigo.elementos, 101, piezas, 200, &cuantas),
         CB_ERROR_ARGUMENTO},
        {"imagen de un valor 3", cb_imagen_a_memoria(malos, 3, &opciones, &datos, &largo),
         CB_ERROR_ARGUMENTO},
        {"imagen sin opciones",
         cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, nullptr, &datos, &largo),
         CB_ERROR_ARGUMENTO},
        {"imagen sin destino",
         cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &opciones, nullptr, &largo),
         CB_ERROR_ARGUMENTO},
        {"imagen sin escritor",
         cb_imagen_a_escritor(codigo.elementos, codigo.cuantos, &opciones, nullptr, nullptr),
         CB_ERROR_ARGUMENTO},
        {"imagen sin ruta",
         cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &opciones, nullptr),
         CB_ERROR_ARGUMENTO},
        {"fichero sin ruta", cb_fichero_abre(nullptr, nullptr), CB_ERROR_ARGUMENTO},
        {"hoja sin hoja", cb_hoja_anade(nullptr, codigo.elementos, codigo.cuantos),
         CB_ERROR_ARGUMENTO},
        {"lee gris sin pixeles", cb_lee_gris(nullptr, 2, 2, 2, &leido), CB_ERROR_ARGUMENTO},
        {"lee gris con paso corto", cb_lee_gris(gris, 2, 2, 1, &leido), CB_ERROR_ARGUMENTO},
        {"lee gris sin codigo", cb_lee_gris(gris, 2, 2, 2, &leido), CB_ERROR_SIN_CODIGO},
        {"lee memoria de nada", cb_lee_memoria(gris, sizeof gris, &leido), CB_ERROR_NO_ES_IMAGEN},
        {"lee descriptor malo", cb_lee_descriptor(-1, &leido), CB_ERROR_ARGUMENTO},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(caso.obtenido, caso.esperado) << caso.que;
    EXPECT_EQ(datos, nullptr);

    cb_opciones_imagen formato_malo = opciones;
    formato_malo.formato = 3;
    EXPECT_EQ(cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &formato_malo, &datos, &largo),
              CB_ERROR_ARGUMENTO);
    cb_opciones_imagen etiqueta_enorme = opciones;
    etiqueta_enorme.etiqueta = 1;
    etiqueta_enorme.modulo_mm = 10;
    etiqueta_enorme.ppp = 4800;
    long ancho = 0, alto = 0;
    EXPECT_EQ(
        cb_tamano_etiqueta_png(codigo.elementos, codigo.cuantos, &etiqueta_enorme, &ancho, &alto),
        CB_ERROR_DEMASIADO_GRANDE);
    EXPECT_GT(ancho, CB_MAX_LADO_PNG);
    EXPECT_EQ(
        cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &etiqueta_enorme, &datos, &largo),
        CB_ERROR_DEMASIADO_GRANDE);
    // A file that cannot be opened names its cause in errno.
    EXPECT_EQ(cb_lee_fichero("/nonexistent/foto.png", &leido), CB_ERROR_SISTEMA);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(
        cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &opciones, "/nonexistent/dir/x.png"),
        CB_ERROR_SISTEMA);
    EXPECT_EQ(errno, ENOENT);
}

// A writer that fails stops the picture, and its errno comes back.
TEST(Imagen, UnEscritorQueFallaDetieneLaImagen)
{
    cb_codigo codigo;
    ASSERT_EQ(cb_codifica("12345", &codigo), CB_BIEN);
    for (int formato : {CB_FORMATO_PNG, CB_FORMATO_SVG, CB_FORMATO_PDF}) {
        cb_opciones_imagen opciones;
        cb_opciones_imagen_defecto(&opciones);
        opciones.formato = formato;
        int llamadas = 0;
        auto falla = [](void *cierre, const unsigned char *, size_t) {
            ++*static_cast<int *>(cierre);
            return ENOSPC;
        };
        EXPECT_EQ(
            cb_imagen_a_escritor(codigo.elementos, codigo.cuantos, &opciones, falla, &llamadas),
            CB_ERROR_SISTEMA)
            << formato;
        EXPECT_EQ(errno, ENOSPC) << formato;
        EXPECT_EQ(llamadas, 1) << "nothing is written after a failure, format " << formato;
    }
}

// A sheet's options: the A4 stock of 3 x 8 labels of 70 x 37 mm.
static cb_opciones_imagen hoja_a4(int formato)
{
    cb_opciones_imagen o;
    cb_opciones_imagen_defecto(&o);
    o.formato = formato;
    o.etiqueta = 1;
    o.hoja = {3, 8, 210, 297, {0.5, 0, 0.5, 0}, 0};
    o.etiqueta_ancho_mm = 70;
    o.etiqueta_alto_mm = 37;
    return o;
}

// The added options out of their ranges are refused, whoever draws; their zeros are the
// defaults.
TEST(Imagen, OpcionesAnadidasFueraDeSuIntervalo)
{
    cb_codigo codigo;
    ASSERT_EQ(cb_codifica("12345", &codigo), CB_BIEN);
    const struct {
        const char *que;
        void (*cambia)(cb_opciones_imagen *);
        int esperado;
    } casos[] = {
        {"todo a cero", [](cb_opciones_imagen *) {}, CB_BIEN},
        {"escala 3", [](cb_opciones_imagen *o) { o->escala[0] = 3; }, CB_ERROR_ARGUMENTO},
        {"escala negativa", [](cb_opciones_imagen *o) { o->escala[1] = -1; }, CB_ERROR_ARGUMENTO},
        {"desplaza un metro", [](cb_opciones_imagen *o) { o->desplaza_mm[0] = 1000; },
         CB_ERROR_ARGUMENTO},
        {"desplaza hacia arriba", [](cb_opciones_imagen *o) { o->desplaza_mm[1] = -5; }, CB_BIEN},
        {"etiqueta negativa", [](cb_opciones_imagen *o) { o->etiqueta_ancho_mm = -1; },
         CB_ERROR_ARGUMENTO},
        {"texto de una decima", [](cb_opciones_imagen *o) { o->alto_texto_mm = 0.1; },
         CB_ERROR_ARGUMENTO},
        {"texto arriba",
         [](cb_opciones_imagen *o) {
             o->texto = "Caja";
             o->texto_arriba = 1;
         },
         CB_BIEN},
    };
    for (const auto &caso : casos) {
        cb_opciones_imagen o = hoja_a4(CB_FORMATO_PDF);
        caso.cambia(&o);
        unsigned char *datos = nullptr;
        size_t largo = 0;
        EXPECT_EQ(cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &o, &datos, &largo),
                  caso.esperado)
            << caso.que;
        cb_libera(datos);
    }
}

// A sheet as SVG: one document a page, each opened before it is drawn and closed once whole;
// a page that cannot be opened stops the sheet with its errno.
struct paginas_de_prueba {
    std::vector<std::string> paginas;
    std::vector<int> cerradas;
    int fallo_al_abrir;
};

static int escribe_en_pagina(void *cierre, const unsigned char *datos, size_t largo)
{
    static_cast<std::string *>(cierre)->append(reinterpret_cast<const char *>(datos), largo);
    return 0;
}

static int abre_pagina(void *cierre, int pagina, cb_escritor *escribe, void **cierre_pagina)
{
    auto *p = static_cast<paginas_de_prueba *>(cierre);
    if (p->fallo_al_abrir != 0)
        return p->fallo_al_abrir;
    EXPECT_EQ(static_cast<size_t>(pagina), p->paginas.size());
    p->paginas.emplace_back();
    *escribe = escribe_en_pagina;
    *cierre_pagina = &p->paginas.back();
    return 0;
}

static int cierra_pagina(void *cierre, int pagina, void *, int completa)
{
    auto *p = static_cast<paginas_de_prueba *>(cierre);
    EXPECT_TRUE(completa) << pagina;
    p->cerradas.push_back(pagina);
    return 0;
}

TEST(Hoja, EnSvgUnaPaginaPorDocumento)
{
    cb_codigo codigo;
    ASSERT_EQ(cb_codifica("12345", &codigo), CB_BIEN);
    cb_opciones_imagen o = hoja_a4(CB_FORMATO_SVG);
    o.copias = 30;
    paginas_de_prueba p;
    p.paginas.reserve(4);
    p.fallo_al_abrir = 0;
    cb_hoja *hoja = nullptr;
    ASSERT_EQ(cb_hoja_abre_paginas(&o, abre_pagina, cierra_pagina, &p, &hoja), CB_BIEN);
    EXPECT_EQ(cb_hoja_anade_con_texto(hoja, codigo.elementos, codigo.cuantos, "Caja 1"), CB_BIEN);
    EXPECT_EQ(p.cerradas, std::vector<int>{0}) << "a full page is written at once";
    EXPECT_EQ(cb_hoja_cierra(hoja), CB_BIEN);
    ASSERT_EQ(p.paginas.size(), 2u);
    EXPECT_EQ(p.cerradas, (std::vector<int>{0, 1}));
    for (const std::string &svg : p.paginas) {
        EXPECT_NE(svg.find("<svg"), std::string::npos);
        EXPECT_NE(svg.find("width=\"210mm\""), std::string::npos) << svg.substr(0, 300);
    }

    paginas_de_prueba fallida;
    fallida.fallo_al_abrir = EACCES;
    ASSERT_EQ(cb_hoja_abre_paginas(&o, abre_pagina, cierra_pagina, &fallida, &hoja), CB_BIEN);
    EXPECT_EQ(cb_hoja_anade(hoja, codigo.elementos, codigo.cuantos), CB_ERROR_SISTEMA);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(cb_hoja_cierra(hoja), CB_ERROR_SISTEMA);
    EXPECT_TRUE(fallida.paginas.empty() && fallida.cerradas.empty());

    cb_opciones_imagen en_pdf = hoja_a4(CB_FORMATO_PDF), sin_hoja = o;
    sin_hoja.hoja.columnas = 0;
    EXPECT_EQ(cb_hoja_abre_paginas(&en_pdf, abre_pagina, cierra_pagina, &p, &hoja),
              CB_ERROR_ARGUMENTO);
    EXPECT_EQ(cb_hoja_abre_paginas(&sin_hoja, abre_pagina, cierra_pagina, &p, &hoja),
              CB_ERROR_ARGUMENTO);
    EXPECT_EQ(cb_hoja_abre_paginas(&o, nullptr, cierra_pagina, &p, &hoja), CB_ERROR_ARGUMENTO);
}

// Digits to a label PNG in memory, read back from its grey pixels and from its bytes.
std::vector<unsigned char> etiqueta_png(const cb_codigo &codigo)
{
    cb_opciones_imagen opciones;
    cb_opciones_imagen_defecto(&opciones);
    opciones.etiqueta = 1;
    unsigned char *datos = nullptr;
    size_t largo = 0;
    EXPECT_EQ(cb_imagen_a_memoria(codigo.elementos, codigo.cuantos, &opciones, &datos, &largo),
              CB_BIEN);
    std::vector<unsigned char> png(datos, datos + largo);
    cb_libera(datos);
    return png;
}

TEST(Lectura, LeeLaEtiquetaQueDibujaYUnGrisConPaso)
{
    cb_codigo codigo;
    ASSERT_EQ(cb_codifica("9780201", &codigo), CB_BIEN);
    std::vector<unsigned char> png = etiqueta_png(codigo);
    cb_lectura leido;
    ASSERT_EQ(cb_lee_memoria(png.data(), png.size(), &leido), CB_BIEN);
    const int esperadas[] = {9, 7, 8, 0, 2, 0, 1, codigo.control};
    ASSERT_EQ(leido.cuantas, 8);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(leido.cifras[k], esperadas[k]) << k;

    // The same code drawn by hand on grey rows with padding: 3 pixels a narrow width.
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t cuantas;
    ASSERT_EQ(cb_disposicion(codigo.elementos, codigo.cuantos, piezas, CB_MAX_PIEZAS, &cuantas),
              CB_BIEN);
    const int modulo = 3, margen = 30, alto = 40;
    int ancho = 2 * margen + (piezas[cuantas - 1].inicio + piezas[cuantas - 1].ancho) * modulo;
    size_t paso = static_cast<size_t>(ancho) + 13;
    std::vector<unsigned char> gris(paso * alto, 255);
    for (int y = 0; y < alto; y++)
        for (size_t k = 0; k < cuantas; k++)
            if (piezas[k].tipo == CB_PIEZA_BARRA)
                memset(&gris[y * paso + margen + piezas[k].inicio * modulo], 0,
                       static_cast<size_t>(piezas[k].ancho * modulo));
    cb_lectura de_gris;
    ASSERT_EQ(cb_lee_gris(gris.data(), ancho, alto, paso, &de_gris), CB_BIEN);
    EXPECT_EQ(de_gris.cuantas, 8);
    EXPECT_EQ(memcmp(de_gris.cifras, leido.cifras, sizeof(int) * 8), 0);
}

// Draws the code of cifras in grey rows, 3 pixels a narrow width, with its top left corner
// at (x, y) and bars alto pixels high.
void dibuja_en_gris(const char *cifras, int x, int y, int alto, size_t paso,
                    std::vector<unsigned char> *gris)
{
    cb_codigo codigo;
    ASSERT_EQ(cb_codifica(cifras, &codigo), CB_BIEN);
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t cuantas;
    ASSERT_EQ(cb_disposicion(codigo.elementos, codigo.cuantos, piezas, CB_MAX_PIEZAS, &cuantas),
              CB_BIEN);
    for (int fila = y; fila < y + alto; fila++)
        for (size_t k = 0; k < cuantas; k++)
            if (piezas[k].tipo == CB_PIEZA_BARRA)
                memset(&(*gris)[fila * paso + x + piezas[k].inicio * 3], 0,
                       static_cast<size_t>(piezas[k].ancho * 3));
}

// Every code of a picture, in reading order: rows from the top, left to right in a row; with
// too little room, the first ones and how many there are.
TEST(Lectura, TodosLosCodigosEnOrdenDeLectura)
{
    const int ancho = 700, alto = 260;
    std::vector<unsigned char> gris(static_cast<size_t>(ancho) * alto, 255);
    dibuja_en_gris("42", 360, 30, 50, ancho, &gris);
    dibuja_en_gris("9780201", 40, 40, 50, ancho, &gris);
    dibuja_en_gris("5", 200, 170, 50, ancho, &gris);
    cb_hallado hallados[4];
    size_t cuantos = 0;
    ASSERT_EQ(cb_lee_todos_gris(gris.data(), ancho, alto, ancho, hallados, 4, &cuantos), CB_BIEN);
    ASSERT_EQ(cuantos, 3u);
    const int primeras[] = {9, 4, 5};
    for (size_t k = 0; k < cuantos; k++)
        EXPECT_EQ(hallados[k].lectura.cifras[0], primeras[k]) << k;
    EXPECT_LT(hallados[0].x, hallados[1].x);
    EXPECT_LT(hallados[1].y, hallados[2].y);
    EXPECT_NEAR(hallados[2].y, 170 + 25, 10);
    EXPECT_NEAR(hallados[2].alto, 50, 10);

    cb_hallado uno;
    EXPECT_EQ(cb_lee_todos_gris(gris.data(), ancho, alto, ancho, &uno, 1, &cuantos),
              CB_ERROR_ESPACIO);
    EXPECT_EQ(cuantos, 3u);
    EXPECT_EQ(uno.lectura.cifras[0], 9);
    std::vector<unsigned char> blanco(gris.size(), 255);
    EXPECT_EQ(cb_lee_todos_gris(blanco.data(), ancho, alto, ancho, hallados, 4, &cuantos),
              CB_ERROR_SIN_CODIGO);
    EXPECT_EQ(cuantos, 0u);
    EXPECT_EQ(cb_lee_todos_gris(gris.data(), ancho, alto, ancho, nullptr, 4, &cuantos),
              CB_ERROR_ARGUMENTO);
}

// Every function from several threads at once gives what it gives on one.
TEST(Hilos, TodoALaVezDaLoMismo)
{
    constexpr int HILOS = 6;
    constexpr int VUELTAS = 8;
    const char *const valores[] = {"0", "12345", "55", "12345678901234567", "9780201"};
    std::vector<std::vector<unsigned char>> pngs;
    std::vector<std::string> textos;
    for (const char *v : valores) {
        cb_codigo codigo;
        cb_codifica(v, &codigo);
        pngs.push_back(etiqueta_png(codigo));
        textos.push_back(texto_de(codigo));
    }
    char plantilla[] = "/tmp/prueba-biblioteca-XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    std::string dir = plantilla;
    std::vector<int> fallos(HILOS, 0);
    std::vector<std::thread> hilos;
    for (int h = 0; h < HILOS; h++)
        hilos.emplace_back([&, h] {
            for (int v = 0; v < VUELTAS; v++)
                for (size_t k = 0; k < pngs.size(); k++) {
                    cb_codigo codigo;
                    char texto[CB_TAM_TEXTO_BARRAS];
                    char cifras[CB_TAM_CIFRAS];
                    bool bien = cb_codifica(valores[k], &codigo) == CB_BIEN &&
                                cb_texto_barras(codigo.elementos, codigo.cuantos, texto,
                                                sizeof texto) == CB_BIEN &&
                                textos[k] == texto;
                    std::string barras;
                    for (char c : textos[k])
                        if (c != ' ')
                            barras += c;
                    bien = bien &&
                           cb_decodifica(barras.c_str(), &codigo, cifras, sizeof cifras) == CB_BIEN;
                    std::vector<unsigned char> png = etiqueta_png(codigo);
                    cb_lectura leido;
                    bien = bien && png == pngs[k] &&
                           cb_lee_memoria(png.data(), png.size(), &leido) == CB_BIEN;
                    cb_opciones_imagen opciones;
                    cb_opciones_imagen_defecto(&opciones);
                    opciones.formato = k % 2 == 0 ? CB_FORMATO_SVG : CB_FORMATO_PDF;
                    std::string ruta = dir + "/h" + std::to_string(h) + "-" + std::to_string(k);
                    bien = bien && cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &opciones,
                                                       ruta.c_str()) == CB_BIEN;
                    if (!bien)
                        fallos[h]++;
                }
        });
    for (std::thread &hilo : hilos)
        hilo.join();
    for (int h = 0; h < HILOS; h++)
        EXPECT_EQ(fallos[h], 0) << "thread " << h;
    std::string orden = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(orden.c_str()), 0);
}

} // namespace
