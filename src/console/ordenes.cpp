/*
 * Runs the program from its command line, without the menu. ejecuta_ordenes reads the arguments
 * into orden_dada and valor_orden, checks that the options go together, converts, writes the
 * pictures and then the text, and opens the window last. Each step returns SIGUE to go on, or the
 * exit status to stop with. The pictures read the code from the shared final and final_codigo, and
 * the window needs the copy that termina_codigo makes of them, so the conversion has to come
 * before both.
 */
#include "ordenes.h"

#include "codigo_barras.h"
#include "imagen.h"
#include "lectura.h"
#include "pantalla.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#ifndef VERSION_PROGRAMA
#error "VERSION_PROGRAMA must be defined by the build"
#endif

constexpr const char *PROGRAMA = "codigo_barras";
constexpr const char *PREFIJO_LARGO = "--";
constexpr size_t LARGO_PREFIJO = 2;

// These values index orden_dada and valor_orden, so they must stay distinct and below NUM_ORDENES.
constexpr int ORDEN_CIFRAS = 0;
constexpr int ORDEN_BARRAS = 1;
constexpr int ORDEN_PNG = 2;
constexpr int ORDEN_SVG = 3;
constexpr int ORDEN_PDF = 4;
constexpr int ORDEN_VENTANA = 5;
constexpr int ORDEN_AYUDA = 6;
constexpr int ORDEN_VERSION = 7;
constexpr int ORDEN_LEER = 8;
constexpr int NUM_ORDENES = 9;

struct opcion_larga {
    // Without the two dashes, which lee_opcion_larga skips before it searches.
    const char *nombre;
    int orden;
    // Whether a value must follow, after = or as the next argument; when false, an = is an error.
    bool con_valor;
};

static const opcion_larga opciones_largas[] = {
    {"cifras", ORDEN_CIFRAS, true}, {"barras", ORDEN_BARRAS, true},
    {"png", ORDEN_PNG, true},       {"svg", ORDEN_SVG, true},
    {"pdf", ORDEN_PDF, true},       {"ventana", ORDEN_VENTANA, false},
    {"help", ORDEN_AYUDA, false},   {"version", ORDEN_VERSION, false},
    {"leer", ORDEN_LEER, true},
};

// The picture options in the order their files are written, with their formats.
static const int orden_de_formato[NUM_FORMATOS] = {ORDEN_PNG, ORDEN_SVG, ORDEN_PDF};

// The toolkit's own options, which it takes from the command line when the window opens.
struct opcion_toolkit {
    // With its dash, because it is compared with the whole argument.
    const char *nombre;
    bool con_valor;
};

static const opcion_toolkit opciones_toolkit[] = {
    {"-display", true}, {"-geometry", true}, {"-direct", false}, {"-indirect", false},
    {"-iconic", false}, {"-gldebug", false}, {"-sync", false},
};

// Reasons in Spanish for the errno values a picture or the output can meet; others go out
// as the C library words them.
struct razon_error {
    int numero;
    const char *texto;
};

static const razon_error razones[] = {
    {ENOENT, "no existe el directorio"},
    {ENOTDIR, "una parte de la ruta no es un directorio"},
    {EACCES, "permiso denegado"},
    {EPERM, "operacion no permitida"},
    {EROFS, "sistema de ficheros de solo lectura"},
    {ENOSPC, "no queda espacio en el dispositivo"},
    {EDQUOT, "cuota de disco excedida"},
    {EISDIR, "es un directorio"},
    {ENAMETOOLONG, "nombre demasiado largo"},
    {EIO, "error de entrada/salida"},
    {ENOMEM, "memoria insuficiente"},
    {EPIPE, "el lector ya no esta"},
    {EBADF, "la salida esta cerrada"},
    {EFBIG, "fichero demasiado grande"},
};

static const char *const TEXTO_AYUDA =
    "Uso: codigo_barras [OPCIONES]\n"
    "Sin opciones que empiecen por --, muestra el menu, hace una conversion en la consola\n"
    "y dibuja el codigo en una ventana.\n"
    "\n"
    "  --cifras CIFRAS   escribe el codigo de barras de 1 a 17 cifras decimales y la linea\n"
    "                    'CIFRAS - D' con el digito de control D\n"
    "  --barras BARRAS   escribe las cifras de un codigo de barras escrito sin espacios,\n"
    "                    digito de control incluido y sin comprobar\n"
    "  --png FICHERO     guarda el dibujo del codigo como imagen PNG\n"
    "  --svg FICHERO     guarda el dibujo del codigo como SVG\n"
    "  --pdf FICHERO     guarda el dibujo del codigo como PDF\n"
    "                    (con FICHERO '-' la imagen va a la salida estandar, en lugar del\n"
    "                    texto; solo una imagen puede ir alli)\n"
    "  --ventana         abre tambien la ventana con el codigo, como tras el menu\n"
    "  --help            muestra esta ayuda y termina\n"
    "  --version         muestra la version y termina\n"
    "\n"
    "Las opciones valen como --opcion VALOR o --opcion=VALOR, en cualquier orden.\n"
    "Con --ventana, las opciones de GLUT (-display PANTALLA, -geometry GEOMETRIA,\n"
    "-direct, -indirect, -iconic, -gldebug, -sync) pasan a la ventana; sin ella se\n"
    "aceptan y no se usan.\n"
    "\n"
    "Estado de salida: 0 si todo va bien, 1 si un valor es incorrecto o no se puede\n"
    "escribir una imagen o la salida, 2 si las opciones estan mal usadas.\n";

// What the command line asked for.
static const char *valor_orden[NUM_ORDENES];
// Kept beside valor_orden because an option that takes no value leaves nullptr there even when it
// was given.
static bool orden_dada[NUM_ORDENES];
// Becomes the argv handed to the window: the program's name, the toolkit's options with their
// values, and a closing nullptr.
static std::vector<char *> argumentos_toolkit;

// One argument starting with -- is enough, wherever it stands, to choose the command line over the
// dialogue. Toolkit options alone, such as -iconic, leave the dialogue to run.
bool hay_ordenes(int argc, char **argv)
{
    for (int k = 1; k < argc; k++)
        if (strncmp(argv[k], PREFIJO_LARGO, LARGO_PREFIJO) == 0)
            return true;
    return false;
}

static void mensaje(const char *formato, va_list argumentos)
{
    fprintf(stderr, "%s: ", PROGRAMA);
    vfprintf(stderr, formato, argumentos);
    fputc('\n', stderr);
}

// Returns the status so that a caller can report and stop in a single return statement; this one
// is for wrong values and failed writes.
static int falla(const char *formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    mensaje(formato, argumentos);
    va_end(argumentos);
    return SALIDA_FALLO;
}

// For options misused rather than values that are wrong: it adds the pointer to --help and returns
// SALIDA_USO.
static int mal_uso(const char *formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    mensaje(formato, argumentos);
    va_end(argumentos);
    fprintf(stderr, "Pruebe '%s --help' para mas informacion.\n", PROGRAMA);
    return SALIDA_USO;
}

static const char *razon(int numero)
{
    for (const razon_error &r : razones)
        if (r.numero == numero)
            return r.texto;
    return strerror(numero);
}

// nombre may go on past largo, as in cifras=123, where largo is 6. Comparing the lengths first
// keeps a shortened name such as cif from matching.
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

// Return values of the readers of the command line beside the exit statuses.
constexpr int SIGUE = -1;

// Reads the option at argv[*k]. When its value is a separate argument, *k is moved onto that
// value, so that the caller's own k++ steps past both.
static int lee_opcion_larga(int argc, char **argv, int *k)
{
    const char *argumento = argv[*k];
    const char *nombre = argumento + LARGO_PREFIJO;
    const char *igual = strchr(nombre, '=');
    // For --png=a.png the name is the 3 characters before the =; without an = it is all that
    // follows the dashes.
    size_t largo = igual != nullptr ? static_cast<size_t>(igual - nombre) : strlen(nombre);
    const opcion_larga *opcion = busca_opcion_larga(nombre, largo);
    // The precision shows the dashes and the name but not the value: for --foo=1 it is 3 + 2 = 5,
    // which prints --foo.
    if (opcion == nullptr)
        return mal_uso("opcion desconocida: '%.*s'", static_cast<int>(largo + LARGO_PREFIJO),
                       argumento);
    // A repeated option is refused, even with the same value, rather than letting the last one
    // win.
    if (orden_dada[opcion->orden])
        return mal_uso("la opcion '--%s' aparece mas de una vez", opcion->nombre);
    const char *valor = nullptr;
    if (opcion->con_valor) {
        // The = form goes first, so --cifras= gives an empty value and leaves the next argument
        // alone. In the separate form the next argument is taken whatever it looks like, even one
        // that starts with dashes.
        if (igual != nullptr)
            valor = igual + 1;
        else if (*k + 1 < argc)
            valor = argv[++*k];
        else
            return mal_uso("la opcion '--%s' necesita un valor", opcion->nombre);
    } else if (igual != nullptr) {
        return mal_uso("la opcion '--%s' no lleva valor", opcion->nombre);
    }
    orden_dada[opcion->orden] = true;
    valor_orden[opcion->orden] = valor;
    return SIGUE;
}

// A toolkit option and its value are kept for the window, in their order.
static int lee_opcion_toolkit(int argc, char **argv, int *k)
{
    const opcion_toolkit *opcion = busca_opcion_toolkit(argv[*k]);
    if (opcion == nullptr)
        return mal_uso("opcion desconocida: '%s'", argv[*k]);
    // Stored before its value is looked for; if that is missing, the status returned ends the run
    // and the list is not used.
    argumentos_toolkit.push_back(argv[*k]);
    if (opcion->con_valor) {
        if (*k + 1 >= argc)
            return mal_uso("la opcion '%s' necesita un valor", opcion->nombre);
        argumentos_toolkit.push_back(argv[++*k]);
    }
    return SIGUE;
}

// Left to right, as GNU programs read theirs: --help and --version act where they stand,
// after any error in what comes before them. "--" ends the options, and the program takes
// no other arguments.
static int lee_argumentos(int argc, char **argv)
{
    // The toolkit gets an argument list of its own, whose first entry must be the program's name
    // as in any argv.
    argumentos_toolkit.push_back(argv[0]);
    for (int k = 1; k < argc; k++) {
        const char *argumento = argv[k];
        int resultado = SIGUE;
        // Tested before the prefix, which -- matches too and which would take it for an option
        // with an empty name. With nothing after it, resultado stays SIGUE and the loop ends by
        // itself.
        if (strcmp(argumento, PREFIJO_LARGO) == 0) {
            if (k + 1 < argc)
                return mal_uso("argumento de mas: '%s'", argv[k + 1]);
        } else if (strncmp(argumento, PREFIJO_LARGO, LARGO_PREFIJO) == 0) {
            resultado = lee_opcion_larga(argc, argv, &k);
        } else if (argumento[0] == '-' && argumento[1] != '\0') {
            resultado = lee_opcion_toolkit(argc, argv, &k);
        } else {
            // A lone - lands here as well: it has a meaning only as a picture option's value, and
            // the option's reader has then already taken it.
            resultado = mal_uso("argumento de mas: '%s'", argumento);
        }
        if (resultado != SIGUE)
            return resultado;
        // Looked at after each argument, so --help --foo prints the help while --foo --help is an
        // error.
        if (orden_dada[ORDEN_AYUDA] || orden_dada[ORDEN_VERSION])
            return SALIDA_BIEN;
    }
    // An argv ends in a null pointer; ejecuta_ordenes leaves it out of the count.
    argumentos_toolkit.push_back(nullptr);
    return SIGUE;
}

// A picture option always takes a value, so once orden_dada is set its valor_orden is not null and
// can be compared.
static int imagenes_a_la_salida()
{
    int cuantas = 0;
    for (int orden : orden_de_formato)
        if (orden_dada[orden] && strcmp(valor_orden[orden], RUTA_SALIDA_ESTANDAR) == 0)
            cuantas++;
    return cuantas;
}

static bool alguna_imagen()
{
    for (int orden : orden_de_formato)
        if (orden_dada[orden])
            return true;
    return false;
}

// Lets through exactly one conversion and at most one picture on standard output, where two would
// run together into one unreadable stream.
static int comprueba_combinacion()
{
    // Each bool adds 0 or 1, so the sum is the number of conversions asked for.
    int conversiones = orden_dada[ORDEN_CIFRAS] + orden_dada[ORDEN_BARRAS] + orden_dada[ORDEN_LEER];
    if (conversiones > 1)
        return mal_uso("'--cifras', '--barras' y '--leer' no van juntas");
    if (conversiones == 0) {
        if (alguna_imagen() || orden_dada[ORDEN_VENTANA])
            return mal_uso(
                "las imagenes y '--ventana' necesitan '--cifras', '--barras' o '--leer'");
        return mal_uso("falta '--cifras', '--barras' o '--leer'");
    }
    if (imagenes_a_la_salida() > 1)
        return mal_uso("solo una imagen puede ir a la salida estandar ('-')");
    return SIGUE;
}

static int comprueba_cifras(const char *cifras)
{
    if (cifras_aceptables(cifras) && cifras[0] != '\0')
        return SIGUE;
    // The value is already refused; what follows only picks the message. One that is neither empty
    // nor turned down by solo_cifras is reported as too long.
    if (cifras[0] == '\0')
        return falla("'--cifras' necesita de 1 a %d cifras decimales", MAX_CIFRAS);
    if (!solo_cifras(cifras))
        return falla("'%s' no son cifras decimales: solo valen 0 a 9", cifras);
    return falla("'%s' tiene mas de %d cifras", cifras, MAX_CIFRAS);
}

static int comprueba_barras(const char *barras)
{
    if (barras_bien_formadas(barras))
        return SIGUE;
    return falla("el codigo de barras '%s' no esta bien formado: solo 0, 1 y 2, en grupos de "
                 "5, de 2 a %d grupos, con 20000 al principio y al final y ningun otro 2",
                 barras, MAX_GRUPOS);
}

// The code's groups separated by one space, as the dialogue prints them, and the digits
// with the check digit.
static void escribe_codigo_en_linea(const char *cifras, int suma)
{
    for (int k = 0; k < final_codigo; k++) {
        // The space goes before each group but the first, so none is left at the end of the line:
        // with groups of five, before elements 5, 10 and so on.
        if (k > 0 && k % ELEMENTOS_POR_GRUPO == 0)
            fputc(' ', stdout);
        fputc(caracter_de_elemento(final[k]), stdout);
    }
    printf("\n%s - %d\n", cifras, digito_de_control(suma));
}

static void escribe_cifras_en_linea(const char *barras)
{
    int cifras[MAX_GRUPOS];
    int cuantas = cifras_de_barras(barras, cifras);
    // The space belongs to the format of each digit after the first, so 1, 2 and 3 print as "1 2
    // 3" with nothing trailing.
    for (int k = 0; k < cuantas; k++)
        printf(k == 0 ? "%d" : " %d", cifras[k]);
    fputc('\n', stdout);
}

// Follows the order of orden_de_formato, not that of the command line, and stops at the first
// failure. Pictures written before it are not removed here.
static int escribe_imagenes()
{
    for (int formato = 0; formato < NUM_FORMATOS; formato++) {
        // formato is both the position in the table and the number escribe_imagen is given, so the
        // table must keep the order of the formats.
        int orden = orden_de_formato[formato];
        if (!orden_dada[orden])
            continue;
        const char *ruta = valor_orden[orden];
        int fallo = escribe_imagen(formato, ruta, final, final_codigo);
        if (fallo == 0)
            continue;
        if (strcmp(ruta, RUTA_SALIDA_ESTANDAR) == 0)
            return falla("no se puede escribir la imagen en la salida estandar: %s", razon(fallo));
        return falla("no se puede escribir '%s': %s", ruta, razon(fallo));
    }
    return SIGUE;
}

static int termina_salida()
{
    // fflush brings out the failure of text still held in the buffer, and ferror one from an
    // earlier write. Without this test, lost output could still end with status 0.
    if (fflush(stdout) == 0 && !ferror(stdout))
        return SIGUE;
    // Copied at once, before another call can change errno.
    int numero = errno;
    return falla("no se puede escribir en la salida estandar: %s", razon(numero));
}

// The digits of the code read, the check digit last, as --barras prints them.
static char linea_leida[2 * MAX_GRUPOS + 1];

static int comprueba_lectura(const char *ruta, char *cifras_datos)
{
    // On success cifras_datos holds the digits that convierte encodes, and linea_leida the line it
    // prints in place of a text of its own.
    return lee_fichero_de_codigo(ruta, cifras_datos, linea_leida) ? SIGUE : SALIDA_FALLO;
}

// The code is stored in final, as the dialogue leaves it, for the pictures and the window.
static int convierte()
{
    final = static_cast<int *>(reserva(sizeof(int) * MAX_ELEMENTOS));
    const char *cifras = valor_orden[ORDEN_CIFRAS];
    const char *barras = valor_orden[ORDEN_BARRAS];
    const char *leer = valor_orden[ORDEN_LEER];
    char cifras_leidas[MAX_GRUPOS + 1];
    // comprueba_combinacion has let through exactly one of the three, so when leer and cifras are
    // both null, barras is not.
    int resultado = leer != nullptr     ? comprueba_lectura(leer, cifras_leidas)
                    : cifras != nullptr ? comprueba_cifras(cifras)
                                        : comprueba_barras(barras);
    if (resultado != SIGUE)
        return resultado;
    int suma = 0;
    int numeros[TAM_CIFRAS];
    if (leer != nullptr)
        guarda_codigo(cifras_leidas, numeros, &suma);
    else if (cifras != nullptr)
        guarda_codigo(cifras, numeros, &suma);

    // The pictures come before the text, so one that cannot be written ends the run with no result
    // printed.
    resultado = escribe_imagenes();
    if (resultado != SIGUE)
        return resultado;
    // A picture sent to standard output takes the place of the text, which would corrupt it if
    // both went there.
    if (imagenes_a_la_salida() == 0) {
        if (leer != nullptr)
            fputs(linea_leida, stdout);
        else if (cifras != nullptr)
            escribe_codigo_en_linea(cifras, suma);
        else
            escribe_cifras_en_linea(barras);
    }
    return termina_salida();
}

static int informa()
{
    // Reading stops at the first of --help and --version, so only one of them can be set and the
    // other branch means --version.
    if (orden_dada[ORDEN_AYUDA])
        fputs(TEXTO_AYUDA, stdout);
    else
        printf("%s %s\n", PROGRAMA, VERSION_PROGRAMA);
    int resultado = termina_salida();
    return resultado == SIGUE ? SALIDA_BIEN : resultado;
}

int ejecuta_ordenes(int argc, char **argv)
{
    int resultado = lee_argumentos(argc, argv);
    // lee_argumentos returns SALIDA_BIEN only for --help or --version; a line that asks for a
    // conversion gives SIGUE.
    if (resultado == SALIDA_BIEN)
        return informa();
    if (resultado == SIGUE)
        resultado = comprueba_combinacion();
    if (resultado == SIGUE)
        resultado = convierte();
    if (resultado != SIGUE)
        return resultado;
    if (orden_dada[ORDEN_VENTANA]) {
        termina_codigo();
        // The closing nullptr is not counted: with -iconic the list holds the name, the option and
        // nullptr, so the count is 2.
        int argc_toolkit = static_cast<int>(argumentos_toolkit.size()) - 1;
        abre_ventana(&argc_toolkit, argumentos_toolkit.data());
    }
    return SALIDA_BIEN;
}
