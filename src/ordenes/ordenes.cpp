/*
 * Runs the program from its command line. The options are parsed into a peticion and checked in
 * combination, and then one mode does the work: help or version, a batch from standard input, the
 * reading of several pictures, or a single conversion. A status travels through the steps, which
 * go on only while it is SALIDA_BIEN, so the first error decides the outcome. Conversions give
 * their failure as a string, empty on success, for the caller to report. Errors of standard output
 * are collected once at the end, before a window opens.
 */
#include "ordenes.h"

#include "consola.h"
#include "estados.h"
#include "fichero.h"
#include "lotes.h"
#include "mensajes.h"
#include "modulos.h"
#include "senales.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef VERSION_PROGRAMA
#error "VERSION_PROGRAMA must be defined by the build"
#endif

// The limits and defaults come from the library (escribe_ayuda_o_version).
static const char *const TEXTO_AYUDA =
    "Uso: codigo_barras [OPCIONES]\n"
    "Sin opciones que empiecen por --, muestra el menu, hace una conversion en la consola\n"
    "y dibuja el codigo en una ventana.\n"
    "\n"
    "  --cifras CIFRAS   escribe el codigo de barras de 1 a %d cifras decimales y la linea\n"
    "                    'CIFRAS - D' con el digito de control D\n"
    "  --barras BARRAS   escribe las cifras de un codigo de barras escrito sin espacios,\n"
    "                    digito de control incluido y sin comprobar\n"
    "  --leer FICHERO    busca el codigo de barras en una foto o imagen PNG, JPEG o PNM\n"
    "                    ('-' la lee de la entrada estandar) y escribe sus cifras como\n"
    "                    --barras, digito de control incluido y comprobado; lee tambien\n"
    "                    codigos claros sobre fondo oscuro\n"
    "  --leer FICHERO... con varios ficheros, escribe una linea 'FICHERO<TAB>CIFRAS' por\n"
    "                    fichero, en orden; sin codigo, CIFRAS queda vacio, un mensaje\n"
    "                    con su numero lo dice y el estado es 1\n"
    "  --todos           con --leer, escribe cada codigo distinto de la imagen, uno por\n"
    "                    linea, en orden de lectura: por filas desde arriba, y en cada\n"
    "                    fila de izquierda a derecha\n"
    "  --png FICHERO     guarda el dibujo del codigo como imagen PNG\n"
    "  --svg FICHERO     guarda el dibujo del codigo como SVG\n"
    "  --pdf FICHERO     guarda el dibujo del codigo como PDF\n"
    "                    (con FICHERO '-' la imagen va a la salida estandar, en lugar del\n"
    "                    texto; solo una imagen puede ir alli, y dos imagenes no pueden ir\n"
    "                    al mismo fichero; un fichero se escribe como con '>' en el shell,\n"
    "                    con las reglas de codigo_barras(1))\n"
    "  --etiqueta        las imagenes son una etiqueta para imprimir: el codigo solo, en\n"
    "                    negro sobre blanco, con su margen y las cifras debajo, a tamano real\n"
    "  --modulo MM       ancho de la barra estrecha de la etiqueta, en milimetros, de %g\n"
    "                    a %g (%g); en PNG se redondea a pixeles enteros, al menos 1, y\n"
    "                    un aviso dice el ancho usado si cambia mas de un 5 %%\n"
    "  --alto MM         alto de las barras de la etiqueta, en milimetros, de %g a %g (%g);\n"
    "                    en PNG se redondea a pixeles enteros\n"
    "  --ppp N           puntos por pulgada de la impresora, de %d a %d (%d): los\n"
    "                    pixeles del PNG, que los guarda; dado, tambien SVG y PDF ponen cada\n"
    "                    borde en la rejilla de esos puntos. Una etiqueta PNG tiene como\n"
    "                    mucho %d pixeles por lado y %.0f millones en total\n"
    "  --reduccion MM    estrecha cada barra y ensancha cada espacio otro tanto, de 0 a %g\n"
    "                    (%g), en puntos enteros donde la imagen los tiene: para la tinta\n"
    "                    que se corre al imprimir\n"
    "  --sin-texto       sin las cifras debajo de las barras: la etiqueta es mas baja\n"
    "                    (--modulo, --alto, --ppp, --reduccion y --sin-texto solo valen con\n"
    "                    --etiqueta; las medidas admiten coma decimal: 0,33)\n"
    "  --hoja TAMANO     el PDF es una hoja de etiquetas: A4, A5, carta o ANCHOxALTO en\n"
    "                    milimetros (100x150); necesita --etiqueta y --pdf\n"
    "  --rejilla CxF     columnas y filas de etiquetas en la hoja (1x1): celdas iguales\n"
    "                    dentro del margen, una etiqueta centrada en cada una, a tamano real\n"
    "  --margen MM       margen de la hoja, en milimetros (10), o SUP,DER,INF,IZQ\n"
    "  --desde N         empieza en la celda N de la primera pagina (1), para una hoja ya\n"
    "                    usada en parte\n"
    "  --copias N        cada codigo N veces seguidas en el PDF (1), de 1 a %d\n"
    "  --ventana         abre tambien la ventana con el codigo, como tras el menu\n"
    "  -h, --help        muestra esta ayuda y termina\n"
    "  -V, --version     muestra la version y termina\n"
    "\n"
    "Con CIFRAS o BARRAS '-', los valores llegan por la entrada estandar, uno por linea,\n"
    "y cada linea recibe una linea de respuesta, en orden: 'CIFRAS<TAB>D<TAB>CODIGO' o\n"
    "'BARRAS<TAB>CIFRAS'; una linea incorrecta recibe una linea vacia y un mensaje con su\n"
    "numero. Un FICHERO con {n} (el numero de linea), {n:0W} (el numero con ceros hasta\n"
    "W cifras, de 1 a 9) o {valor} nombra un fichero por linea valida; un PDF sin ellos\n"
    "reune una pagina por codigo, o con --hoja llena una celda tras otra, y sin ninguna\n"
    "linea valida falla. Una etiqueta que no cabe en su celda es un valor incorrecto.\n"
    "\n"
    "Las opciones valen como --opcion VALOR o --opcion=VALOR, en cualquier orden.\n"
    "Con --ventana, las opciones de GLUT (-display PANTALLA, -geometry GEOMETRIA,\n"
    "-direct, -indirect, -iconic, -gldebug, -sync) pasan a la ventana; sin ella se\n"
    "aceptan y no se usan.\n"
    "\n"
    "Estado de salida: 0 si todo va bien, 1 si un valor es incorrecto o no se puede\n"
    "escribir una imagen o la salida, 2 si las opciones estan mal usadas.\n";

// More than one would mix two files in one stream, so comprueba_combinacion refuses it; with
// exactly one, convierte leaves out the text.
static int imagenes_a_la_salida(const peticion &pedido)
{
    int cuantas = 0;
    for (const char *ruta : pedido.imagen)
        if (ruta != nullptr && es_salida_estandar(ruta))
            cuantas++;
    return cuantas;
}

bool alguna_imagen(const peticion &pedido)
{
    for (const char *ruta : pedido.imagen)
        if (ruta != nullptr)
            return true;
    return false;
}

// Indexed by PEDIDO_PNG, PEDIDO_SVG and PEDIDO_PDF, so the order must stay that of those
// constants.
static const char *const nombre_imagen[NUM_FORMATOS] = {"--png", "--svg", "--pdf"};

// escritos holds the names to compare as files, which need not be the text typed; the message
// quotes what was typed, from pedido. Formats not asked for are skipped by their null there.
int comprueba_ficheros_distintos(const peticion &pedido,
                                 const std::string (&escritos)[NUM_FORMATOS])
{
    for (int una = 0; una < NUM_FORMATOS; una++) {
        for (int otra = una + 1; otra < NUM_FORMATOS; otra++) {
            const char *a = pedido.imagen[una], *b = pedido.imagen[otra];
            if (a == nullptr || b == nullptr)
                continue;
            // In a batch two equal patterns would give equal names for every line, so the text
            // alone settles it; failing that, the names in escritos are compared as files.
            if ((es_lote(pedido) && strcmp(a, b) == 0) ||
                mismo_fichero(escritos[una].c_str(), escritos[otra].c_str()))
                return informa(SALIDA_USO, "'%s' y '%s' escriben el mismo fichero: %s y %s",
                               nombre_imagen[una], nombre_imagen[otra], visible(a).c_str(),
                               visible(b).c_str());
        }
    }
    return SALIDA_BIEN;
}

// The formats' names as a message gives them, and the suffix each takes.
static const char *const nombre_de_formato[] = {"", "PNG", "SVG", "PDF"};

int comprueba_sufijos(const peticion &pedido, const std::string (&nombres)[NUM_FORMATOS])
{
    for (int formato = 0; formato < NUM_FORMATOS; formato++) {
        if (pedido.imagen[formato] == nullptr)
            continue;
        // nombre_de_formato is indexed by the library's formats, hence the translation through
        // FORMATO_DE_PEDIDO. A name for which the library answers CB_FORMATO_SEGUN_NOMBRE is
        // accepted for any format.
        int segun_nombre = cb_formato_de_nombre(nombres[formato].c_str());
        if (segun_nombre != CB_FORMATO_SEGUN_NOMBRE && segun_nombre != FORMATO_DE_PEDIDO[formato])
            return informa(SALIDA_USO, "'%s' escribe %s, y el nombre %s es de un %s",
                           nombre_imagen[formato], nombre_de_formato[FORMATO_DE_PEDIDO[formato]],
                           visible(pedido.imagen[formato]).c_str(),
                           nombre_de_formato[segun_nombre]);
    }
    return SALIDA_BIEN;
}

// --leer with more than one file or with --todos answers a line a code, without pictures.
static bool lee_varias(const peticion &pedido)
{
    return pedido.leer != nullptr && (pedido.todos || !pedido.mas_lecturas.empty());
}

// Only usage is judged here, so each failure gives SALIDA_USO; the values themselves are checked
// later. The order matters: the tests after the first two count on exactly one conversion being
// present.
static int comprueba_combinacion(const peticion &pedido)
{
    int conversiones =
        (pedido.cifras != nullptr) + (pedido.barras != nullptr) + (pedido.leer != nullptr);
    if (conversiones > 1)
        return informa(SALIDA_USO, "'--cifras', '--barras' y '--leer' no van juntas");
    if (conversiones == 0) {
        if (alguna_imagen(pedido) || pedido.ventana)
            return informa(SALIDA_USO, "las imagenes y '--ventana' necesitan '--cifras', "
                                       "'--barras' o '--leer'");
        return informa(SALIDA_USO, "falta '--cifras', '--barras' o '--leer'");
    }
    if (imagenes_a_la_salida(pedido) > 1)
        return informa(SALIDA_USO, "solo una imagen puede ir a la salida estandar ('-')");
    if (pedido.todos && pedido.leer == nullptr)
        return informa(SALIDA_USO, "'--todos' solo vale con '--leer'");
    if (lee_varias(pedido) && (alguna_imagen(pedido) || pedido.ventana))
        return informa(SALIDA_USO, "con varios ficheros o '--todos', '--leer' no lleva imagenes "
                                   "ni '--ventana'");
    // A batch's names may hold placeholders, so they cannot be checked as file names yet;
    // comprueba_lote takes care of them.
    if (es_lote(pedido))
        return SALIDA_BIEN;
    std::string escritos[NUM_FORMATOS];
    for (int formato = 0; formato < NUM_FORMATOS; formato++)
        if (pedido.imagen[formato] != nullptr)
            escritos[formato] = pedido.imagen[formato];
    int resultado = comprueba_sufijos(pedido, escritos);
    return resultado != SALIDA_BIEN ? resultado : comprueba_ficheros_distintos(pedido, escritos);
}

// Encodes the digits into *codigo. An empty string means success; otherwise the caller gets the
// reason, decides how to report it, and must not use *codigo.
std::string motivo_cifras(const char *cifras, cb_codigo *codigo)
{
    codigo->tamano = sizeof *codigo;
    switch (cb_codifica(cifras, codigo)) {
    case CB_BIEN:
        return std::string();
    case CB_ERROR_SIN_CIFRAS:
        return con_formato("'--cifras' necesita de 1 a %d cifras decimales", CB_MAX_CIFRAS);
    case CB_ERROR_NO_SON_CIFRAS:
        return visible(cifras) + " no son cifras decimales: solo valen 0 a 9";
    default:
        return con_formato("%s tiene mas de %d cifras", visible(cifras).c_str(), CB_MAX_CIFRAS);
    }
}

// cifras must have room for CB_TAM_CIFRAS bytes, since that fixed amount is copied whatever the
// number of digits; on failure it is not written. The lax mode goes with the help text, which says
// that --barras does not check the check digit.
std::string motivo_barras(const char *barras, cb_codigo *codigo, char *cifras)
{
    codigo->tamano = sizeof *codigo;
    if (cb_decodifica(barras, CB_DECODIFICA_LAXO, codigo) == CB_BIEN) {
        memcpy(cifras, codigo->cifras, CB_TAM_CIFRAS);
        return std::string();
    }
    return con_formato("el codigo de barras %s no esta bien formado: solo 0, 1 y 2, en grupos de "
                       "5, de 2 a %d grupos, con 20000 al principio y al final y ningun otro 2",
                       visible(barras).c_str(), CB_MAX_GRUPOS);
}

void anade_codigo(const cb_codigo &codigo, std::string *texto)
{
    char barras[CB_TAM_TEXTO_BARRAS];
    if (cb_texto_barras(codigo.elementos, codigo.cuantos, barras, sizeof barras) == CB_BIEN)
        *texto += barras;
}

// "123" is appended as "1 2 3"; an empty string adds nothing, and what *texto already held is
// kept.
void anade_cifras(const char *cifras, std::string *texto)
{
    for (const char *c = cifras; *c != '\0'; c++) {
        if (c != cifras)
            *texto += ' ';
        *texto += *c;
    }
}

// Must be called straight after the library call that failed: for CB_ERROR_SISTEMA the answer is
// errno, which a later call may overwrite. The other errors do not depend on errno.
int numero_de_error(int error)
{
    switch (error) {
    case CB_ERROR_SISTEMA:
        return errno;
    case CB_ERROR_MEMORIA:
        return ENOMEM;
    case CB_ERROR_MODULO:
        return ELIBACC;
    case CB_ERROR_DEMASIADO_GRANDE:
        return EFBIG;
    case CB_ERROR_ARGUMENTO:
        return EINVAL;
    case CB_ERROR_ENLACE_AJENO:
        return FALLO_ENLACE_AJENO;
    case CB_ERROR_FIFO_AJENA:
        return FALLO_FIFO_AJENA;
    case CB_ERROR_FICHERO_AJENO:
        return FALLO_FICHERO_AJENO;
    // An error with no case of its own still gives a non-zero value, as escribe_imagen takes zero
    // for success.
    default:
        return EINVAL;
    }
}

// The reason goes through %s and not as the format itself, because it can quote a value with a
// percent sign.
static int comprueba(const std::string &motivo)
{
    return motivo.empty() ? SALIDA_BIEN : informa(SALIDA_FALLO, "%s", motivo.c_str());
}

// Works on a copy, so one set of options serves the three formats. Sheet and copies belong to the
// PDF alone: with columnas at zero, a PNG asked for beside a sheet PDF is a single label.
cb_opciones_imagen opciones_en_formato(const cb_opciones_imagen &opciones, int formato)
{
    cb_opciones_imagen en_formato = opciones;
    en_formato.formato = FORMATO_DE_PEDIDO[formato];
    if (formato != PEDIDO_PDF) {
        en_formato.columnas = 0;
        en_formato.copias = 1;
    }
    return en_formato;
}

// A picture to its file, or to standard output, through the program's file layer. Returns 0
// or the errno value of what failed.
static int escribe_imagen(const char *ruta, int formato, const cb_opciones_imagen &opciones,
                          const cb_codigo &codigo)
{
    destino d;
    int fallo = es_salida_estandar(ruta) ? abre_salida_estandar(&d)
                                         : abre_destino(ruta, &d, copia_atributos_del_programa);
    if (fallo != 0)
        return fallo;
    cb_opciones_imagen en_formato = opciones_en_formato(opciones, formato);
    int error =
        cb_imagen_a_escritor(codigo.elementos, codigo.cuantos, &en_formato, escribe_en_destino, &d);
    // The destination's own error is preferred, and the library's code is translated only when the
    // destination recorded none. This comes before cierra_destino, which could change errno.
    fallo = error == CB_BIEN ? 0 : d.error != 0 ? d.error : numero_de_error(error);
    // Closes after a failure too, telling the file layer whether the picture is whole. A failure
    // in closing counts only if nothing failed before, so the first cause is the one reported.
    int al_cerrar = cierra_destino(&d, fallo == 0);
    return fallo != 0 ? fallo : al_cerrar;
}

// Goes through PNG, SVG and PDF in that order and stops at the first failure; pictures already
// written are not undone here.
static int escribe_imagenes(const peticion &pedido, const cb_opciones_imagen &opciones,
                            const cb_codigo &codigo)
{
    for (int formato = 0; formato < NUM_FORMATOS; formato++) {
        const char *ruta = pedido.imagen[formato];
        if (ruta == nullptr)
            continue;
        int fallo = escribe_imagen(ruta, formato, opciones, codigo);
        if (fallo == 0)
            continue;
        if (es_salida_estandar(ruta))
            return informa(SALIDA_FALLO, "no se puede escribir la imagen en la salida estandar: %s",
                           razon(fallo));
        return informa(SALIDA_FALLO, "no se puede escribir %s: %s", visible(ruta).c_str(),
                       razon(fallo));
    }
    return SALIDA_BIEN;
}

// A failed output overrides the status given: even a run that ended with SALIDA_USO then returns
// SALIDA_FALLO, with a message of its own. Each return of ejecuta_ordenes takes its status from
// here.
static int termina_salida(int estado)
{
    int fallo = error_de_salida();
    if (fallo == 0)
        return estado;
    return informa(SALIDA_FALLO, "no se puede escribir en la salida estandar: %s", razon(fallo));
}

// The code, for the pictures and the window, into *codigo.
static int convierte(const peticion &pedido, const cb_opciones_imagen &opciones, cb_codigo *codigo)
{
    const char *cifras = pedido.cifras;
    const char *barras = pedido.barras;
    // A code read is made as its data digits are by --cifras, and printed as --barras
    // prints its digits.
    char cifras_leidas[CB_TAM_CIFRAS];
    char cifras_de_barras[CB_TAM_CIFRAS];
    int resultado;
    if (pedido.leer != nullptr) {
        resultado = lee_codigo_de_imagen(pedido.leer, cifras_leidas);
        if (resultado == SALIDA_BIEN) {
            // The last digit read is the check digit. It is dropped and motivo_cifras works it out
            // again: "12345" is encoded from "1234".
            std::string datos(cifras_leidas, strlen(cifras_leidas) - 1);
            resultado = comprueba(motivo_cifras(datos.c_str(), codigo));
        }
    } else if (cifras != nullptr) {
        resultado = comprueba(motivo_cifras(cifras, codigo));
    } else {
        // comprueba_combinacion made sure of exactly one conversion, so barras is not null here.
        resultado = comprueba(motivo_barras(barras, codigo, cifras_de_barras));
    }
    if (resultado != SALIDA_BIEN)
        return resultado;

    // Both size checks need the finished code, as the label's width depends on its bars, and come
    // before escribe_imagenes so that a label refused for its size creates no file.
    resultado = comprueba_etiqueta_png(pedido, opciones, codigo->elementos, codigo->cuantos);
    if (resultado == SALIDA_BIEN)
        resultado = comprueba(motivo_celda(opciones, codigo->elementos, codigo->cuantos));
    if (resultado != SALIDA_BIEN)
        return resultado;
    // Pictures come before the text, so a failed picture leaves no answer on standard output.
    resultado = escribe_imagenes(pedido, opciones, *codigo);
    if (resultado != SALIDA_BIEN)
        return resultado;
    if (imagenes_a_la_salida(pedido) == 0) {
        // The code's groups separated by one space, as the dialogue prints them, and the
        // digits with the check digit; or the digits of a bar string, or of a code read.
        std::string texto;
        if (pedido.leer != nullptr) {
            anade_cifras(cifras_leidas, &texto);
        } else if (cifras != nullptr) {
            anade_codigo(*codigo, &texto);
            // Prints the digits as typed, followed by the computed check digit: for 1234 with
            // check digit 5 the second line is "1234 - 5".
            texto += con_formato("\n%s - %d", cifras, codigo->control);
        } else {
            anade_cifras(cifras_de_barras, &texto);
        }
        texto += '\n';
        // The result is not tested here because termina_salida asks for the output's error at the
        // end of the run.
        fputs(texto.c_str(), stdout);
    }
    return SALIDA_BIEN;
}

static void escribe_ayuda_o_version(const peticion &pedido)
{
    // The defaults are asked of the library, as lee_opciones_etiqueta does, so the help shows the
    // values that a label without measures really gets.
    cb_opciones_imagen defecto;
    cb_opciones_imagen_defecto(&defecto);
    // The arguments must follow the order and types of the conversions in TEXTO_AYUDA: %d takes an
    // int, %g and %.0f a double, and a literal percent sign is written %%. A new placeholder in
    // the text needs its value at the same position here.
    if (pedido.ayuda)
        printf(TEXTO_AYUDA, CB_MAX_CIFRAS, CB_MIN_MODULO_MM, CB_MAX_MODULO_MM, defecto.modulo_mm,
               CB_MIN_ALTO_MM, CB_MAX_ALTO_MM, defecto.alto_mm, CB_MIN_PPP, CB_MAX_PPP, defecto.ppp,
               CB_MAX_LADO_PNG, CB_MAX_PIXELES_PNG / 1e6, CB_MAX_REDUCCION_MM, defecto.reduccion_mm,
               CB_MAX_COPIAS);
    else
        printf("%s %s\n", PROGRAMA, VERSION_PROGRAMA);
}

int ejecuta_ordenes(int argc, char **argv)
{
    salida_en_bloques();
    // The option pointers start out null, and null is how the checks and conversions tell that an
    // option was not given.
    peticion pedido = {};
    int resultado = lee_argumentos(argc, argv, &pedido);
    // Answered before the combination check, which would otherwise complain that --help comes
    // without a conversion.
    if (resultado == SALIDA_BIEN && (pedido.ayuda || pedido.version)) {
        escribe_ayuda_o_version(pedido);
        return termina_salida(SALIDA_BIEN);
    }
    cb_opciones_imagen opciones;
    cb_opciones_imagen_defecto(&opciones);
    if (resultado == SALIDA_BIEN)
        resultado = comprueba_combinacion(pedido);
    if (resultado == SALIDA_BIEN && es_lote(pedido))
        resultado = comprueba_lote(pedido);
    if (resultado == SALIDA_BIEN)
        resultado = lee_opciones_etiqueta(pedido, &opciones);
    // A signal that ends the run removes the temporary files of the pictures in progress.
    if (resultado == SALIDA_BIEN && alguna_imagen(pedido))
        protege_el_programa();
    if (resultado == SALIDA_BIEN && es_lote(pedido))
        return termina_salida(ejecuta_lote(pedido, opciones));
    // Pictures and --ventana were already ruled out for this mode, so the run ends here. The first
    // file sits in pedido.leer and the others in mas_lecturas; joining them in that order puts the
    // first file's answer first.
    if (resultado == SALIDA_BIEN && lee_varias(pedido)) {
        std::vector<const char *> rutas = {pedido.leer};
        rutas.insert(rutas.end(), pedido.mas_lecturas.begin(), pedido.mas_lecturas.end());
        return termina_salida(
            lee_imagenes(rutas.data(), static_cast<int>(rutas.size()), pedido.todos));
    }
    // Filled by convierte, and read below only when the status is still SALIDA_BIEN.
    cb_codigo codigo;
    if (resultado == SALIDA_BIEN)
        resultado = convierte(pedido, opciones, &codigo);
    // The output is checked before the window opens, so a failure to write the text ends the run
    // without a window.
    resultado = termina_salida(resultado);
    if (resultado != SALIDA_BIEN || !pedido.ventana)
        return resultado;
    // The last element is not counted, just as argc does not count the null that closes argv.
    int argc_toolkit = static_cast<int>(pedido.argumentos_toolkit.size()) - 1;
    abre_ventana_del_modulo(&argc_toolkit, pedido.argumentos_toolkit.data(), codigo.elementos,
                            codigo.cuantos);
}
