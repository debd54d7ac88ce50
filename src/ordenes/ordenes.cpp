#include "ordenes.h"

#include "codigo_barras.h"
#include "consola.h"
#include "estados.h"
#include "fichero.h"
#include "imagen.h"
#include "lotes.h"
#include "mensajes.h"
#include "modulos.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#ifndef VERSION_PROGRAMA
#error "VERSION_PROGRAMA must be defined by the build"
#endif

static const char *const TEXTO_AYUDA =
    "Uso: codigo_barras [OPCIONES]\n"
    "Sin opciones que empiecen por --, muestra el menu, hace una conversion en la consola\n"
    "y dibuja el codigo en una ventana.\n"
    "\n"
    "  --cifras CIFRAS   escribe el codigo de barras de 1 a 17 cifras decimales y la linea\n"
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
    "                    texto; solo una imagen puede ir alli)\n"
    "  --etiqueta        las imagenes son una etiqueta para imprimir: el codigo solo, en\n"
    "                    negro sobre blanco, con su margen y las cifras debajo, a tamano real\n"
    "  --modulo MM       ancho de la barra estrecha de la etiqueta, en milimetros, de 0.05\n"
    "                    a 10 (0.33); en PNG se redondea a pixeles enteros, al menos 1\n"
    "  --alto MM         alto de las barras de la etiqueta, en milimetros, de 1 a 500 (15);\n"
    "                    en PNG se redondea a pixeles enteros\n"
    "  --ppp N           pixeles por pulgada de la etiqueta PNG, de 50 a 4800 (300); el\n"
    "                    PNG los guarda. Una etiqueta PNG tiene como mucho 30000 pixeles\n"
    "                    por lado y 50 millones en total\n"
    "                    (--modulo, --alto y --ppp solo valen con --etiqueta)\n"
    "  --ventana         abre tambien la ventana con el codigo, como tras el menu\n"
    "  -h, --help        muestra esta ayuda y termina\n"
    "  -V, --version     muestra la version y termina\n"
    "\n"
    "Con CIFRAS o BARRAS '-', los valores llegan por la entrada estandar, uno por linea,\n"
    "y cada linea recibe una linea de respuesta, en orden: 'CIFRAS<TAB>D<TAB>CODIGO' o\n"
    "'BARRAS<TAB>CIFRAS'; una linea incorrecta recibe una linea vacia y un mensaje con su\n"
    "numero. Un FICHERO con {n} (el numero de linea) o {valor} nombra un fichero por\n"
    "linea valida; un PDF sin ellos reune una pagina por codigo.\n"
    "\n"
    "Las opciones valen como --opcion VALOR o --opcion=VALOR, en cualquier orden.\n"
    "Con --ventana, las opciones de GLUT (-display PANTALLA, -geometry GEOMETRIA,\n"
    "-direct, -indirect, -iconic, -gldebug, -sync) pasan a la ventana; sin ella se\n"
    "aceptan y no se usan.\n"
    "\n"
    "Estado de salida: 0 si todo va bien, 1 si un valor es incorrecto o no se puede\n"
    "escribir una imagen o la salida, 2 si las opciones estan mal usadas.\n";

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

// --leer with more than one file or with --todos answers a line a code, without pictures.
static bool lee_varias(const peticion &pedido)
{
    return pedido.leer != nullptr && (pedido.todos || !pedido.mas_lecturas.empty());
}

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
    return SALIDA_BIEN;
}

// snprintf into a string, for the reasons below.
static std::string con_formato(const char *formato, ...) __attribute__((format(printf, 1, 2)));

static std::string con_formato(const char *formato, ...)
{
    char texto[512];
    va_list argumentos;
    va_start(argumentos, formato);
    vsnprintf(texto, sizeof texto, formato, argumentos);
    va_end(argumentos);
    return texto;
}

std::string motivo_cifras(const char *cifras)
{
    if (cifras_aceptables(cifras) && cifras[0] != '\0')
        return std::string();
    if (cifras[0] == '\0')
        return con_formato("'--cifras' necesita de 1 a %d cifras decimales", MAX_CIFRAS);
    if (!solo_cifras(cifras))
        return visible(cifras) + " no son cifras decimales: solo valen 0 a 9";
    return con_formato("%s tiene mas de %d cifras", visible(cifras).c_str(), MAX_CIFRAS);
}

std::string motivo_barras(const char *barras)
{
    // The decoder's flags are only ever raised as it reads; each value starts afresh.
    error = 0;
    contador_de_doses = 0;
    if (barras_bien_formadas(barras))
        return std::string();
    return con_formato("el codigo de barras %s no esta bien formado: solo 0, 1 y 2, en grupos de "
                       "5, de 2 a %d grupos, con 20000 al principio y al final y ningun otro 2",
                       visible(barras).c_str(), MAX_GRUPOS);
}

void anade_codigo(std::string *texto)
{
    for (int k = 0; k < final_codigo; k++) {
        if (k > 0 && k % ELEMENTOS_POR_GRUPO == 0)
            *texto += ' ';
        *texto += caracter_de_elemento(final[k]);
    }
}

void anade_cifras_de_barras(const char *barras, std::string *texto)
{
    int cifras[MAX_GRUPOS];
    int cuantas = cifras_de_barras(barras, cifras);
    for (int k = 0; k < cuantas; k++) {
        if (k > 0)
            *texto += ' ';
        *texto += static_cast<char>('0' + cifras[k]);
    }
}

static int comprueba(const std::string &motivo)
{
    return motivo.empty() ? SALIDA_BIEN : informa(SALIDA_FALLO, "%s", motivo.c_str());
}

static int escribe_imagenes(const peticion &pedido, const opciones_imagen &opciones)
{
    for (int formato = 0; formato < NUM_FORMATOS; formato++) {
        const char *ruta = pedido.imagen[formato];
        if (ruta == nullptr)
            continue;
        int fallo = escribe_imagen(formato, ruta, final, final_codigo, opciones);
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

static int termina_salida(int estado)
{
    int fallo = error_de_salida();
    if (fallo == 0)
        return estado;
    return informa(SALIDA_FALLO, "no se puede escribir en la salida estandar: %s", razon(fallo));
}

// The code is stored in final, as the dialogue leaves it, for the pictures and the window.
static int convierte(const peticion &pedido, const opciones_imagen &opciones)
{
    final = static_cast<int *>(reserva(sizeof(int) * MAX_ELEMENTOS));
    const char *cifras = pedido.cifras;
    const char *barras = pedido.barras;
    // A code read is stored as its data digits are by --cifras, and printed as --barras
    // prints its digits.
    char cifras_leidas[MAX_GRUPOS + 1];
    char linea_leida[2 * MAX_GRUPOS + 1];
    int resultado =
        pedido.leer != nullptr
            ? lee_codigo_de_imagen(pedido.leer, cifras_leidas, linea_leida)
            : comprueba(cifras != nullptr ? motivo_cifras(cifras) : motivo_barras(barras));
    if (resultado != SALIDA_BIEN)
        return resultado;
    int suma = 0;
    int numeros[TAM_CIFRAS];
    if (pedido.leer != nullptr)
        guarda_codigo(cifras_leidas, numeros, &suma);
    else if (cifras != nullptr)
        guarda_codigo(cifras, numeros, &suma);

    resultado = comprueba_etiqueta_png(pedido, opciones, final, final_codigo);
    if (resultado != SALIDA_BIEN)
        return resultado;
    resultado = escribe_imagenes(pedido, opciones);
    if (resultado != SALIDA_BIEN)
        return resultado;
    if (imagenes_a_la_salida(pedido) == 0) {
        // The code's groups separated by one space, as the dialogue prints them, and the
        // digits with the check digit; or the digits of a bar string.
        std::string texto;
        if (pedido.leer != nullptr) {
            texto = linea_leida;
        } else if (cifras != nullptr) {
            anade_codigo(&texto);
            texto += con_formato("\n%s - %d\n", cifras, digito_de_control(suma));
        } else {
            anade_cifras_de_barras(barras, &texto);
            texto += '\n';
        }
        fputs(texto.c_str(), stdout);
    }
    return SALIDA_BIEN;
}

static void escribe_ayuda_o_version(const peticion &pedido)
{
    if (pedido.ayuda)
        fputs(TEXTO_AYUDA, stdout);
    else
        printf("%s %s\n", PROGRAMA, VERSION_PROGRAMA);
}

int ejecuta_ordenes(int argc, char **argv)
{
    salida_en_bloques();
    peticion pedido = {};
    int resultado = lee_argumentos(argc, argv, &pedido);
    if (resultado == SALIDA_BIEN && (pedido.ayuda || pedido.version)) {
        escribe_ayuda_o_version(pedido);
        return termina_salida(SALIDA_BIEN);
    }
    opciones_imagen opciones = {};
    if (resultado == SALIDA_BIEN)
        resultado = comprueba_combinacion(pedido);
    if (resultado == SALIDA_BIEN && es_lote(pedido))
        resultado = comprueba_lote(pedido);
    if (resultado == SALIDA_BIEN)
        resultado = lee_opciones_etiqueta(pedido, &opciones);
    if (resultado == SALIDA_BIEN && es_lote(pedido))
        return termina_salida(ejecuta_lote(pedido, opciones));
    if (resultado == SALIDA_BIEN && lee_varias(pedido)) {
        std::vector<const char *> rutas = {pedido.leer};
        rutas.insert(rutas.end(), pedido.mas_lecturas.begin(), pedido.mas_lecturas.end());
        return termina_salida(
            lee_imagenes(rutas.data(), static_cast<int>(rutas.size()), pedido.todos));
    }
    if (resultado == SALIDA_BIEN)
        resultado = convierte(pedido, opciones);
    resultado = termina_salida(resultado);
    if (resultado != SALIDA_BIEN || !pedido.ventana)
        return resultado;
    termina_codigo();
    int argc_toolkit = static_cast<int>(pedido.argumentos_toolkit.size()) - 1;
    abre_ventana_del_modulo(&argc_toolkit, pedido.argumentos_toolkit.data());
    return SALIDA_BIEN;
}
