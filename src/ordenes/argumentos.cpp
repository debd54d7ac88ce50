#include "estados.h"
#include "mensajes.h"
#include "ordenes.h"

#include <cstring>

constexpr const char *PREFIJO_LARGO = "--";
constexpr size_t LARGO_PREFIJO = 2;

enum orden {
    ORDEN_CIFRAS,
    ORDEN_BARRAS,
    ORDEN_LEER,
    ORDEN_PNG,
    ORDEN_SVG,
    ORDEN_PDF,
    ORDEN_ETIQUETA,
    ORDEN_MODULO,
    ORDEN_ALTO,
    ORDEN_PPP,
    ORDEN_VENTANA,
    ORDEN_AYUDA,
    ORDEN_VERSION,
    NUM_ORDENES,
};

struct opcion_larga {
    const char *nombre;
    char corta; // the one-letter form after a single '-', or 0
    orden cual;
    bool con_valor;
};

static const opcion_larga opciones_largas[] = {
    {"cifras", 0, ORDEN_CIFRAS, true},
    {"barras", 0, ORDEN_BARRAS, true},
    {"leer", 0, ORDEN_LEER, true},
    {"png", 0, ORDEN_PNG, true},
    {"svg", 0, ORDEN_SVG, true},
    {"pdf", 0, ORDEN_PDF, true},
    {"etiqueta", 0, ORDEN_ETIQUETA, false},
    {"modulo", 0, ORDEN_MODULO, true},
    {"alto", 0, ORDEN_ALTO, true},
    {"ppp", 0, ORDEN_PPP, true},
    {"ventana", 0, ORDEN_VENTANA, false},
    {"help", 'h', ORDEN_AYUDA, false},
    {"version", 'V', ORDEN_VERSION, false},
};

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

static void guarda(peticion *pedido, orden cual, const char *valor)
{
    switch (cual) {
    case ORDEN_CIFRAS:
        pedido->cifras = valor;
        break;
    case ORDEN_BARRAS:
        pedido->barras = valor;
        break;
    case ORDEN_LEER:
        pedido->leer = valor;
        break;
    case ORDEN_PNG:
        pedido->imagen[FORMATO_PNG] = valor;
        break;
    case ORDEN_SVG:
        pedido->imagen[FORMATO_SVG] = valor;
        break;
    case ORDEN_PDF:
        pedido->imagen[FORMATO_PDF] = valor;
        break;
    case ORDEN_ETIQUETA:
        pedido->etiqueta = true;
        break;
    case ORDEN_MODULO:
        pedido->modulo = valor;
        break;
    case ORDEN_ALTO:
        pedido->alto = valor;
        break;
    case ORDEN_PPP:
        pedido->ppp = valor;
        break;
    case ORDEN_VENTANA:
        pedido->ventana = true;
        break;
    case ORDEN_AYUDA:
        pedido->ayuda = true;
        break;
    case ORDEN_VERSION:
        pedido->version = true;
        break;
    case NUM_ORDENES:
        break;
    }
}

static bool nombra_imagen(orden cual)
{
    return cual == ORDEN_PNG || cual == ORDEN_SVG || cual == ORDEN_PDF;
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
    if (dadas[opcion->cual])
        return informa(SALIDA_USO, "la opcion '--%s' aparece mas de una vez", opcion->nombre);
    const char *valor = nullptr;
    if (opcion->con_valor) {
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
    if (valor != nullptr && valor[0] == '\0' && nombra_imagen(opcion->cual))
        return informa(SALIDA_USO, "la opcion '--%s' necesita un nombre de fichero, no uno vacio",
                       opcion->nombre);
    dadas[opcion->cual] = true;
    guarda(pedido, opcion->cual, valor);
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

// Left to right: --help and --version act where they stand, after any error in what comes
// before them. The program takes no arguments but options, and nothing after a "--".
int lee_argumentos(int argc, char **argv, peticion *pedido)
{
    bool dadas[NUM_ORDENES] = {};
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
