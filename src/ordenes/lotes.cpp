#include "lotes.h"

#include "consola.h"
#include "estados.h"
#include "mensajes.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

constexpr size_t TAM_BLOQUE_ENTRADA = 1 << 16;
constexpr const char MARCA_DE_ORDEN[] = "\xEF\xBB\xBF";
constexpr size_t LARGO_MARCA_DE_ORDEN = sizeof MARCA_DE_ORDEN - 1;

// Standard input, read in blocks through this buffer.
struct entrada_lote {
    char bloque[TAM_BLOQUE_ENTRADA];
    size_t tomados;
    size_t recibidos;
    bool agotada;
    int error;
};

// A line as read: at most LARGO_MAXIMO_LINEA bytes of it kept, its whole length counted.
struct linea_leida {
    char valor[LARGO_MAXIMO_LINEA + 1];
    size_t guardados;
    size_t largo;
    bool con_nulo;
    char ultimo;
};

// One line's work: its answer and, once drawn, its files, open under their temporary
// names until they are put in place in the order of the lines.
struct trabajo {
    long numero;
    bool valido;
    char valor[LARGO_MAXIMO_LINEA + 1];
    cb_codigo codigo;
    // For --barras -, the digits of the code's groups.
    char cifras[CB_TAM_CIFRAS];
    std::string respuesta;
    std::string rutas[NUM_FORMATOS];
    cb_fichero *ficheros[NUM_FORMATOS];
    // The errno value of what failed, by format.
    int fallo[NUM_FORMATOS];
    bool hecho;
};

// The drawing threads and the ring of lines in flight: lines are published in order, drawn
// by whichever thread is free, and handed out again in order.
struct taller {
    std::vector<trabajo> anillo;
    long publicados;
    long siguiente;
    long entregados;
    bool cierre;
    std::mutex cerrojo;
    std::condition_variable hay_trabajo;
    std::condition_variable hay_hecho;
    std::vector<std::thread> hilos;
};

struct lote {
    bool cifras;
    cb_opciones_imagen opciones;
    // Per-line picture names, by format; nullptr where the format makes no file a line.
    const char *plantilla[NUM_FORMATOS];
    // The sheet: one PDF, one page a valid line.
    const char *ruta_hoja;
    cb_fichero *fichero_hoja;
    cb_hoja *hoja;
    int fallo_hoja;
    long paginas;
    entrada_lote entrada;
    long lineas;
    taller *dibujo;
    trabajo unico;
    int estado;
    bool salida_perdida;
};

bool es_lote(const peticion &pedido)
{
    const char *valor = pedido.cifras != nullptr ? pedido.cifras : pedido.barras;
    return valor != nullptr && strcmp(valor, VALOR_ENTRADA_ESTANDAR) == 0;
}

static bool con_marcas(const char *ruta)
{
    return strstr(ruta, MARCA_NUMERO) != nullptr || strstr(ruta, MARCA_VALOR) != nullptr;
}

static const char *const nombre_formato[NUM_FORMATOS] = {"--png", "--svg", "--pdf"};

static int comprueba_nombres_de_linea(const peticion &pedido);

int comprueba_lote(const peticion &pedido)
{
    if (pedido.ventana)
        return informa(SALIDA_USO, "'--ventana' no va con valores de la entrada estandar ('-')");
    for (int formato = 0; formato < NUM_FORMATOS; formato++) {
        const char *ruta = pedido.imagen[formato];
        if (ruta == nullptr)
            continue;
        if (cb_es_salida_estandar(ruta))
            return informa(SALIDA_USO,
                           "con valores de la entrada estandar, '%s' no puede ir a la salida "
                           "estandar ('-')",
                           nombre_formato[formato]);
        if (formato != CB_FORMATO_PDF && !con_marcas(ruta))
            return informa(SALIDA_USO,
                           "con valores de la entrada estandar, el nombre de '%s' necesita "
                           "%s o %s: %s",
                           nombre_formato[formato], MARCA_NUMERO, MARCA_VALOR,
                           visible(ruta).c_str());
    }
    return comprueba_nombres_de_linea(pedido);
}

static void sustituye(std::string *nombre, const char *marca, const std::string &sustituto)
{
    size_t largo = strlen(marca);
    for (size_t k = nombre->find(marca); k != std::string::npos;
         k = nombre->find(marca, k + sustituto.size()))
        nombre->replace(k, largo, sustituto);
}

// The name of a line's file: every placeholder replaced.
static std::string nombre_de_linea(const char *plantilla, long numero, const char *valor)
{
    std::string nombre = plantilla;
    sustituye(&nombre, MARCA_NUMERO, std::to_string(numero));
    sustituye(&nombre, MARCA_VALOR, valor);
    return nombre;
}

static std::string nombre_de_fichero(const char *plantilla, const trabajo &t)
{
    return nombre_de_linea(plantilla, t.numero, t.valor);
}

// A line's names from the templates, to find two that give one file: the first line, with
// a value no line has, so that {n} and {valor} never stand for one another.
constexpr const char *VALOR_DE_MUESTRA = "\x01";

static int comprueba_nombres_de_linea(const peticion &pedido)
{
    std::string muestra[NUM_FORMATOS];
    for (int formato = 0; formato < NUM_FORMATOS; formato++)
        if (pedido.imagen[formato] != nullptr)
            muestra[formato] = nombre_de_linea(pedido.imagen[formato], 1, VALOR_DE_MUESTRA);
    return comprueba_ficheros_distintos(pedido, muestra);
}

// Whether another picture of the line, or the sheet, has the name: different templates
// can give one name to a line ({n} and {valor} of a line whose value is its number).
static bool nombre_repetido(const lote &l, const trabajo &t, int formato, const std::string &ruta)
{
    if (l.hoja != nullptr && ruta == l.ruta_hoja)
        return true;
    for (int otro = 0; otro < formato; otro++)
        if (l.plantilla[otro] != nullptr && nombre_de_fichero(l.plantilla[otro], t) == ruta)
            return true;
    return false;
}

// Draws and writes a line's files under their temporary names.
static void dibuja(const lote &l, trabajo *t)
{
    for (int formato = 0; formato < NUM_FORMATOS; formato++) {
        t->ficheros[formato] = nullptr;
        t->fallo[formato] = 0;
        if (l.plantilla[formato] == nullptr || !t->valido)
            continue;
        t->rutas[formato] = nombre_de_fichero(l.plantilla[formato], *t);
        if (nombre_repetido(l, *t, formato, t->rutas[formato])) {
            t->fallo[formato] = FALLO_MISMO_FICHERO;
            continue;
        }
        int error = cb_fichero_abre(t->rutas[formato].c_str(), &t->ficheros[formato]);
        if (error == CB_BIEN) {
            cb_opciones_imagen opciones = l.opciones;
            opciones.formato = formato;
            error = cb_imagen_a_escritor(t->codigo.elementos, t->codigo.cuantos, &opciones,
                                         cb_fichero_escribe, t->ficheros[formato]);
        }
        t->fallo[formato] = error == CB_BIEN ? 0 : numero_de_error(error);
    }
}

static void trabaja(lote *l)
{
    taller *dibujo = l->dibujo;
    std::unique_lock<std::mutex> cerrojo(dibujo->cerrojo);
    for (;;) {
        dibujo->hay_trabajo.wait(
            cerrojo, [dibujo] { return dibujo->cierre || dibujo->siguiente < dibujo->publicados; });
        if (dibujo->siguiente >= dibujo->publicados)
            return;
        long k = dibujo->siguiente++;
        trabajo &t = dibujo->anillo[k % dibujo->anillo.size()];
        cerrojo.unlock();
        dibuja(*l, &t);
        cerrojo.lock();
        t.hecho = true;
        dibujo->hay_hecho.notify_one();
    }
}

static int falla(lote *l, int estado)
{
    if (estado != SALIDA_BIEN)
        l->estado = SALIDA_FALLO;
    return estado;
}

// Puts a line's files in place, adds its page to the sheet and writes its answer.
static void entrega(lote *l, trabajo *t)
{
    for (int formato = 0; formato < NUM_FORMATOS; formato++) {
        if (l->plantilla[formato] == nullptr || !t->valido)
            continue;
        int fallo = t->fallo[formato];
        if (t->ficheros[formato] != nullptr) {
            int al_cerrar = cb_fichero_cierra(t->ficheros[formato], fallo == 0);
            if (fallo == 0 && al_cerrar != CB_BIEN)
                fallo = numero_de_error(al_cerrar);
            t->ficheros[formato] = nullptr;
        }
        if (fallo != 0)
            falla(l, informa(SALIDA_FALLO, "linea %ld: no se puede escribir %s: %s", t->numero,
                             visible(t->rutas[formato].c_str()).c_str(), razon(fallo)));
    }
    if (t->valido && l->hoja != nullptr && l->fallo_hoja == 0) {
        int error = cb_hoja_anade(l->hoja, t->codigo.elementos, t->codigo.cuantos);
        l->fallo_hoja = error == CB_BIEN ? 0 : numero_de_error(error);
        l->paginas++;
    }
    fwrite(t->respuesta.data(), 1, t->respuesta.size(), stdout);
    if (ferror(stdout))
        l->salida_perdida = true;
}

// Hands out, in order, every line already drawn at the head of the ring; with todas,
// waits for every line in flight.
static void entrega_hechos(lote *l, bool todas)
{
    taller *dibujo = l->dibujo;
    if (dibujo == nullptr)
        return;
    std::unique_lock<std::mutex> cerrojo(dibujo->cerrojo);
    while (dibujo->entregados < dibujo->publicados) {
        trabajo &t = dibujo->anillo[dibujo->entregados % dibujo->anillo.size()];
        if (!t.hecho) {
            if (!todas)
                return;
            dibujo->hay_hecho.wait(cerrojo, [&t] { return t.hecho; });
        }
        cerrojo.unlock();
        entrega(l, &t);
        cerrojo.lock();
        dibujo->entregados++;
    }
}

// Before a read that could wait, everything answered so far goes out.
static void entrega_todo(lote *l)
{
    entrega_hechos(l, true);
    if (fflush(stdout) != 0 || ferror(stdout))
        l->salida_perdida = true;
}

static bool hay_entrada_esperando()
{
    pollfd vigilado = {STDIN_FILENO, POLLIN, 0};
    int n;
    do
        n = poll(&vigilado, 1, 0);
    while (n < 0 && errno == EINTR);
    return n != 0;
}

// A non-blocking standard input is waited for, as the dialogue waits for it.
static void recibe(lote *l)
{
    entrada_lote *e = &l->entrada;
    if (!hay_entrada_esperando())
        entrega_todo(l);
    ssize_t n;
    while ((n = read(STDIN_FILENO, e->bloque, sizeof e->bloque)) < 0) {
        if (errno == EINTR)
            continue;
        if (!aun_no_esta_listo(errno) || !espera_descriptor(STDIN_FILENO, POLLIN))
            break;
    }
    e->tomados = 0;
    e->recibidos = n > 0 ? static_cast<size_t>(n) : 0;
    e->agotada = n <= 0;
    if (n < 0)
        e->error = errno;
}

static void guarda_trozo(linea_leida *linea, const char *trozo, size_t largo)
{
    if (largo == 0)
        return;
    size_t caben =
        std::min(largo, LARGO_MAXIMO_LINEA - std::min(linea->guardados, LARGO_MAXIMO_LINEA));
    memcpy(linea->valor + linea->guardados, trozo, caben);
    linea->guardados += caben;
    linea->largo += largo;
    linea->con_nulo = linea->con_nulo || memchr(trozo, '\0', largo) != nullptr;
    linea->ultimo = trozo[largo - 1];
}

// The next line, without its line end (LF or CR LF); false at the end of input.
static bool lee_linea(lote *l, linea_leida *linea)
{
    entrada_lote *e = &l->entrada;
    linea->guardados = linea->largo = 0;
    linea->con_nulo = false;
    linea->ultimo = '\0';
    bool algo = false;
    for (;;) {
        if (e->tomados == e->recibidos) {
            if (e->agotada || l->salida_perdida)
                break;
            recibe(l);
            continue;
        }
        algo = true;
        const char *inicio = e->bloque + e->tomados;
        size_t quedan = e->recibidos - e->tomados;
        const char *salto = static_cast<const char *>(memchr(inicio, '\n', quedan));
        size_t largo = salto != nullptr ? static_cast<size_t>(salto - inicio) : quedan;
        guarda_trozo(linea, inicio, largo);
        e->tomados += largo + (salto != nullptr);
        if (salto != nullptr)
            break;
    }
    if (!algo)
        return false;
    if (linea->largo > 0 && linea->ultimo == '\r') {
        if (linea->guardados == linea->largo)
            linea->guardados--;
        linea->largo--;
    }
    if (l->lineas == 0 && linea->guardados >= LARGO_MARCA_DE_ORDEN &&
        memcmp(linea->valor, MARCA_DE_ORDEN, LARGO_MARCA_DE_ORDEN) == 0) {
        memmove(linea->valor, linea->valor + LARGO_MARCA_DE_ORDEN,
                linea->guardados - LARGO_MARCA_DE_ORDEN);
        linea->guardados -= LARGO_MARCA_DE_ORDEN;
        linea->largo -= LARGO_MARCA_DE_ORDEN;
    }
    linea->valor[linea->guardados] = '\0';
    return true;
}

// What is wrong with a line, reported with its number; SALIDA_BIEN for a good one, whose
// code goes to t.
static int comprueba_linea(const lote &l, long numero, const linea_leida &linea, trabajo *t)
{
    const char *valor = linea.valor;
    if (linea.largo == 0)
        return informa(SALIDA_FALLO, "linea %ld: vacia", numero);
    if (linea.largo > LARGO_MAXIMO_LINEA)
        return informa(SALIDA_FALLO, "linea %ld: %zu caracteres, demasiados para un valor", numero,
                       linea.largo);
    if (linea.con_nulo)
        return informa(SALIDA_FALLO, "linea %ld: contiene un caracter nulo", numero);
    std::string motivo =
        l.cifras ? motivo_cifras(valor, &t->codigo) : motivo_barras(valor, &t->codigo, t->cifras);
    if (motivo.empty())
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO, "linea %ld: %s", numero, motivo.c_str());
}

// The answer of a good line.
static void responde(const lote &l, trabajo *t)
{
    std::string &r = t->respuesta;
    r.assign(t->valor);
    r += '\t';
    if (l.cifras) {
        r += static_cast<char>('0' + t->codigo.control);
        r += '\t';
        anade_codigo(t->codigo, &r);
    } else {
        anade_cifras(t->cifras, &r);
    }
    r += '\n';
}

static void prepara(lote *l, const linea_leida &linea, trabajo *t)
{
    t->numero = l->lineas;
    t->hecho = false;
    memcpy(t->valor, linea.valor, linea.guardados + 1);
    t->valido = falla(l, comprueba_linea(*l, t->numero, linea, t)) == SALIDA_BIEN;
    if (t->valido) {
        responde(*l, t);
        // A label too large for the sheet's cells is a bad value: no files for its line.
        std::string motivo = motivo_celda(l->opciones, t->codigo.elementos, t->codigo.cuantos);
        if (!motivo.empty()) {
            falla(l, informa(SALIDA_FALLO, "linea %ld: %s", t->numero, motivo.c_str()));
            t->valido = false;
        }
    }
    if (!t->valido)
        t->respuesta.assign("\n");
}

// A free place in the ring, once the oldest line there has been handed out.
static trabajo *hueco(lote *l)
{
    taller *dibujo = l->dibujo;
    long capacidad = static_cast<long>(dibujo->anillo.size());
    entrega_hechos(l, false);
    while (dibujo->publicados - dibujo->entregados >= capacidad) {
        {
            std::unique_lock<std::mutex> cerrojo(dibujo->cerrojo);
            trabajo &t = dibujo->anillo[dibujo->entregados % capacidad];
            dibujo->hay_hecho.wait(cerrojo, [&t] { return t.hecho; });
        }
        entrega_hechos(l, false);
    }
    return &dibujo->anillo[dibujo->publicados % capacidad];
}

static void publica(lote *l)
{
    taller *dibujo = l->dibujo;
    std::lock_guard<std::mutex> cerrojo(dibujo->cerrojo);
    dibujo->publicados++;
    dibujo->hay_trabajo.notify_one();
}

// Every file of a line in flight is a temporary until it is put in place: no more lines
// are in flight than the file layer can keep names for, so that a signal leaves none.
static void abre_taller(lote *l, taller *dibujo, int ficheros_por_linea)
{
    int ranuras = CB_MAX_TEMPORALES - (l->hoja != nullptr ? 1 : 0);
    int caben = std::max(1, ranuras / ficheros_por_linea);
    unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
    unsigned hilos = std::min(nucleos, static_cast<unsigned>(caben));
    dibujo->anillo.resize(std::min(static_cast<int>(nucleos) * TRABAJOS_POR_HILO, caben));
    dibujo->publicados = dibujo->siguiente = dibujo->entregados = 0;
    dibujo->cierre = false;
    l->dibujo = dibujo;
    for (unsigned k = 0; k < hilos; k++)
        dibujo->hilos.emplace_back(trabaja, l);
}

static void cierra_taller(lote *l)
{
    taller *dibujo = l->dibujo;
    entrega_hechos(l, true);
    {
        std::lock_guard<std::mutex> cerrojo(dibujo->cerrojo);
        dibujo->cierre = true;
        dibujo->hay_trabajo.notify_all();
    }
    for (std::thread &hilo : dibujo->hilos)
        hilo.join();
    l->dibujo = nullptr;
}

static int abre_hoja(lote *l, const char *ruta)
{
    l->ruta_hoja = ruta;
    int error = cb_fichero_abre(ruta, &l->fichero_hoja);
    if (error == CB_BIEN) {
        cb_opciones_imagen opciones = l->opciones;
        opciones.formato = CB_FORMATO_PDF;
        error = cb_hoja_abre(&opciones, cb_fichero_escribe, l->fichero_hoja, &l->hoja);
        if (error != CB_BIEN)
            cb_fichero_cierra(l->fichero_hoja, false);
    }
    if (error == CB_BIEN)
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO, "no se puede escribir %s: %s", visible(ruta).c_str(),
                   razon(numero_de_error(error)));
}

// A sheet with no page is not written.
static void cierra_hoja(lote *l)
{
    int error = cb_hoja_cierra(l->hoja);
    int fallo = l->fallo_hoja != 0 ? l->fallo_hoja : error != CB_BIEN ? numero_de_error(error) : 0;
    bool completo = fallo == 0 && l->paginas > 0;
    int al_cerrar = cb_fichero_cierra(l->fichero_hoja, completo);
    if (fallo == 0 && al_cerrar != CB_BIEN)
        fallo = numero_de_error(al_cerrar);
    if (fallo != 0)
        falla(l, informa(SALIDA_FALLO, "no se puede escribir %s: %s", visible(l->ruta_hoja).c_str(),
                         razon(fallo)));
}

int ejecuta_lote(const peticion &pedido, const cb_opciones_imagen &opciones)
{
    lote *l = new lote();
    l->cifras = pedido.cifras != nullptr;
    l->opciones = opciones;
    int por_linea = 0;
    for (int formato = 0; formato < NUM_FORMATOS; formato++) {
        const char *ruta = pedido.imagen[formato];
        if (ruta != nullptr && con_marcas(ruta)) {
            l->plantilla[formato] = ruta;
            por_linea++;
        }
    }
    const char *hoja = pedido.imagen[CB_FORMATO_PDF];
    if (hoja != nullptr && !con_marcas(hoja) && abre_hoja(l, hoja) != SALIDA_BIEN) {
        delete l;
        return SALIDA_FALLO;
    }
    taller dibujo;
    if (por_linea > 0)
        abre_taller(l, &dibujo, por_linea);

    linea_leida linea;
    while (!l->salida_perdida && lee_linea(l, &linea)) {
        l->lineas++;
        trabajo *t = l->dibujo != nullptr ? hueco(l) : &l->unico;
        prepara(l, linea, t);
        if (l->dibujo != nullptr)
            publica(l);
        else
            entrega(l, t);
    }
    if (l->dibujo != nullptr)
        cierra_taller(l);
    if (l->hoja != nullptr)
        cierra_hoja(l);
    if (l->entrada.error != 0)
        falla(l, informa(SALIDA_FALLO, "no se puede leer la entrada estandar: %s",
                         razon(l->entrada.error)));
    int estado = l->salida_perdida ? SALIDA_FALLO : l->estado;
    delete l;
    return estado;
}
