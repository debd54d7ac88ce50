#include "estados.h"
#include "mensajes.h"
#include "ordenes.h"

#include <cstring>

constexpr const char *PREFIJO_LARGO = "--";
constexpr size_t LARGO_PREFIJO = 2;

// Each option fills one field of the peticion: a value, a picture's name (formato) or a
// flag when it takes no value.
constexpr int NINGUN_FORMATO = -1;

struct opcion_larga {
    const char *nombre;
    char corta; // the one-letter form after a single '-', or 0
    const char *peticion::*valor;
    int formato;
    bool peticion::*bandera;
};

static const opcion_larga opciones_largas[] = {
    {"cifras", 0, &peticion::cifras, NINGUN_FORMATO, nullptr},
    {"barras", 0, &peticion::barras, NINGUN_FORMATO, nullptr},
    {"leer", 0, &peticion::leer, NINGUN_FORMATO, nullptr},
    {"png", 0, nullptr, PEDIDO_PNG, nullptr},
    {"svg", 0, nullptr, PEDIDO_SVG, nullptr},
    {"pdf", 0, nullptr, PEDIDO_PDF, nullptr},
    {"etiqueta", 0, nullptr, NINGUN_FORMATO, &peticion::etiqueta},
    {"modulo", 0, &peticion::modulo, NINGUN_FORMATO, nullptr},
    {"alto", 0, &peticion::alto, NINGUN_FORMATO, nullptr},
    {"ppp", 0, &peticion::ppp, NINGUN_FORMATO, nullptr},
    {"reduccion", 0, &peticion::reduccion, NINGUN_FORMATO, nullptr},
    {"sin-texto", 0, nullptr, NINGUN_FORMATO, &peticion::sin_texto},
    {"hoja", 0, &peticion::hoja, NINGUN_FORMATO, nullptr},
    {"rejilla", 0, &peticion::rejilla, NINGUN_FORMATO, nullptr},
    {"margen", 0, &peticion::margen, NINGUN_FORMATO, nullptr},
    {"desde", 0, &peticion::desde, NINGUN_FORMATO, nullptr},
    {"copias", 0, &peticion::copias, NINGUN_FORMATO, nullptr},
    {"ventana", 0, nullptr, NINGUN_FORMATO, &peticion::ventana},
    {"todos", 0, nullptr, NINGUN_FORMATO, &peticion::todos},
    {"help", 'h', nullptr, NINGUN_FORMATO, &peticion::ayuda},
    {"version", 'V', nullptr, NINGUN_FORMATO, &peticion::version},
};
constexpr int NUM_OPCIONES = sizeof opciones_largas / sizeof opciones_largas[0];

// The toolkit's own options, which it takes from the command line when the window opens.
struct opcion_toolkit {
    const char *nombre;
    bool con_valor;
};

static const opcion_toolkit opciones_toolkit[] = {
    {"-display", true}, {"-geometry", true}, {"-direct", false}, {"-indirect", false},
    {"-iconic", false}, {"-gldebug", false}, {"-sync", false},
};

static const opcion_larga *busca_corta(const char *argumento)
{
    if (argumento[0] != '-' || argumento[1] == '\0' || argumento[2] != '\0')
        return nullptr;
    for (const opcion_larga &opcion : opciones_largas)
        if (opcion.corta != 0 && opcion.corta == argumento[1])
            return &opcion;
    return nullptr;
}

static bool es_opcion_propia(const char *argumento)
{
    return strncmp(argumento, PREFIJO_LARGO, LARGO_PREFIJO) == 0 || busca_corta(argumento);
}

bool hay_ordenes(int argc, char **argv)
{
    for (int k = 1; k < argc; k++)
        if (es_opcion_propia(argv[k]))
            return true;
    return false;
}

static const opcion_larga *busca_opcion_larga(const char *nombre, size_t largo)
{
    for (const opcion_larga &opcion : opciones_largas)
        if (strlen(opcion.nombre) == largo && strncmp(opcion.nombre, nombre, largo) == 0)
            return &opcion;
    return nullptr;
}

static const opcion_toolkit *busca_opcion_toolkit(const char *argumento)
{
    for (const opcion_toolkit &opcion : opciones_toolkit)
        if (strcmp(opcion.nombre, argumento) == 0)
            return &opcion;
    return nullptr;
}

// Reads the option at argv[*k], long or short, with its value, and leaves *k on the last
// argument it took.
static int lee_opcion(int argc, char **argv, int *k, peticion *pedido, bool *dadas)
{
    const char *argumento = argv[*k];
    const opcion_larga *opcion = busca_corta(argumento);
    const char *igual = nullptr;
    if (opcion == nullptr) {
        const char *nombre = argumento + LARGO_PREFIJO;
        igual = strchr(nombre, '=');
        size_t largo = igual != nullptr ? static_cast<size_t>(igual - nombre) : strlen(nombre);
        opcion = busca_opcion_larga(nombre, largo);
        if (opcion == nullptr) {
            std::string nombre_dado(argumento, largo + LARGO_PREFIJO);
            return informa(SALIDA_USO, "opcion desconocida: %s",
                           visible(nombre_dado.c_str()).c_str());
        }
    }
    int cual = static_cast<int>(opcion - opciones_largas);
    if (dadas[cual])
        return informa(SALIDA_USO, "la opcion '--%s' aparece mas de una vez", opcion->nombre);
    const char *valor = nullptr;
    if (opcion->bandera == nullptr) {
        // An option where the value was due means the value was forgotten; "-" is a value.
        if (igual != nullptr)
            valor = igual + 1;
        else if (*k + 1 < argc && !es_opcion_propia(argv[*k + 1]))
            valor = argv[++*k];
        else
            return informa(SALIDA_USO, "la opcion '--%s' necesita un valor", opcion->nombre);
    } else if (igual != nullptr) {
        return informa(SALIDA_USO, "la opcion '--%s' no lleva valor", opcion->nombre);
    }
    if (opcion->formato != NINGUN_FORMATO && valor[0] == '\0')
        return informa(SALIDA_USO, "la opcion '--%s' necesita un nombre de fichero, no uno vacio",
                       opcion->nombre);
    dadas[cual] = true;
    if (opcion->valor != nullptr)
        pedido->*opcion->valor = valor;
    else if (opcion->formato != NINGUN_FORMATO)
        pedido->imagen[opcion->formato] = valor;
    else
        pedido->*opcion->bandera = true;
    return SALIDA_BIEN;
}

// A toolkit option and its value are kept for the window, in their order.
static int lee_opcion_toolkit(int argc, char **argv, int *k, peticion *pedido)
{
    const opcion_toolkit *opcion = busca_opcion_toolkit(argv[*k]);
    if (opcion == nullptr)
        return informa(SALIDA_USO, "opcion desconocida: %s", visible(argv[*k]).c_str());
    pedido->argumentos_toolkit.push_back(argv[*k]);
    if (opcion->con_valor) {
        if (*k + 1 >= argc)
            return informa(SALIDA_USO, "la opcion '%s' necesita un valor", opcion->nombre);
        pedido->argumentos_toolkit.push_back(argv[++*k]);
    }
    return SALIDA_BIEN;
}

// Once --leer has been given, the arguments that are no options are more files to read.
static int anade_lectura(const char *ruta, peticion *pedido)
{
    pedido->mas_lecturas.push_back(ruta);
    return SALIDA_BIEN;
}

// Left to right: --help and --version act where they stand, after any error in what comes
// before them. The program takes no arguments but options, and nothing after a "--".
int lee_argumentos(int argc, char **argv, peticion *pedido)
{
    bool dadas[NUM_OPCIONES] = {};
    pedido->argumentos_toolkit.push_back(argv[0]);
    for (int k = 1; k < argc; k++) {
        const char *argumento = argv[k];
        int resultado;
        if (strcmp(argumento, PREFIJO_LARGO) == 0)
            resultado = k + 1 < argc ? informa(SALIDA_USO, "argumento de mas: %s",
                                               visible(argv[k + 1]).c_str())
                                     : SALIDA_BIEN;
        else if (es_opcion_propia(argumento))
            resultado = lee_opcion(argc, argv, &k, pedido, dadas);
        else if (argumento[0] == '-' && argumento[1] != '\0')
            resultado = lee_opcion_toolkit(argc, argv, &k, pedido);
        else if (pedido->leer != nullptr)
            resultado = anade_lectura(argumento, pedido);
        else
            resultado = informa(SALIDA_USO, "argumento de mas: %s", visible(argumento).c_str());
        if (resultado != SALIDA_BIEN)
            return resultado;
        if (pedido->ayuda || pedido->version)
            return SALIDA_BIEN;
    }
    pedido->argumentos_toolkit.push_back(nullptr);
    return SALIDA_BIEN;
}
