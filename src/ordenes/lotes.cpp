#include "lotes.h"

#include "consola.h"
#include "estados.h"
#include "fichero.h"
#include "mensajes.h"
#include "salida_lote.h"
#include "temporales.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

constexpr size_t TAM_BLOQUE_ENTRADA = 1 << 16;
constexpr const char MARCA_DE_ORDEN[] = "\xEF\xBB\xBF";
constexpr size_t LARGO_MARCA_DE_ORDEN = sizeof MARCA_DE_ORDEN - 1;
// Seconds between two writes of answers to a pipe while pictures are drawn.
constexpr double PAUSA_A_TUBERIA = 0.02;
// Directories waiting for their sync at once; a batch with more syncs them all first.
constexpr size_t MAX_DIRECTORIOS_POR_SINCRONIZAR = 16;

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
    destino ficheros[NUM_FORMATOS];
    bool abiertos[NUM_FORMATOS];
    // The line's numbered messages, written out with its answer, in the order of the lines.
    std::string mensajes;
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
    destino fichero_hoja;
    cb_hoja *hoja;
    int fallo_hoja;
    long paginas;
    entrada_lote entrada;
    long lineas;
    taller *dibujo;
    trabajo unico;
    int estado;
    bool salida_perdida;
    int error_salida;
    // To a pipe, answers go out soon after their files are in place, and a reader that
    // goes away is looked for after every round of lines handed out, so that the batch
    // stops within a few lines.
    bool a_tuberia;
    double ultimo_vaciado;
    // Directories where files were renamed and that are not yet synced, open: an answer
    // goes out only once its files are on the disk, and one sync serves many files.
    std::vector<int> por_sincronizar;
    // A batch that makes pictures shows its progress where the error stream is a terminal.
    bool con_progreso;
    bool entrada_de_terminal;
    timespec inicio;
    double ultimo_progreso;
    long imagenes;
};

bool es_lote(const peticion &pedido)
{
    const char *valor = pedido.cifras != nullptr ? pedido.cifras : pedido.barras;
    return valor != nullptr && strcmp(valor, VALOR_ENTRADA_ESTANDAR) == 0;
}

// The width of a {n:0W} at texto; 0 where there is none.
static int ancho_de_marca(const char *texto)
{
    size_t largo = strlen(MARCA_NUMERO_CON_ANCHO);
    if (strncmp(texto, MARCA_NUMERO_CON_ANCHO, largo) != 0)
        return 0;
    char cifra = texto[largo];
    return cifra >= '1' && cifra <= '9' && texto[largo + 1] == '}' ? cifra - '0' : 0;
}

// A "{n:" that is no {n:0W}, or nullptr.
static const char *marca_mal_formada(const char *ruta)
{
    for (const char *k = strstr(ruta, "{n:"); k != nullptr; k = strstr(k + 1, "{n:"))
        if (ancho_de_marca(k) == 0)
            return k;
    return nullptr;
}

static bool con_marcas(const char *ruta)
{
    return strstr(ruta, MARCA_NUMERO) != nullptr || strstr(ruta, MARCA_VALOR) != nullptr ||
           strstr(ruta, MARCA_NUMERO_CON_ANCHO) != nullptr;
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
        if (es_salida_estandar(ruta))
            return informa(SALIDA_USO,
                           "con valores de la entrada estandar, '%s' no puede ir a la salida "
                           "estandar ('-')",
                           nombre_formato[formato]);
        if (marca_mal_formada(ruta) != nullptr)
            return informa(SALIDA_USO,
                           "en el nombre de '%s', el ancho de {n:0W} es una cifra de 1 a 9: %s",
                           nombre_formato[formato], visible(ruta).c_str());
        if (formato != PEDIDO_PDF && !con_marcas(ruta))
            return informa(SALIDA_USO,
                           "con valores de la entrada estandar, el nombre de '%s' necesita "
                           "%s o %s: %s",
                           nombre_formato[formato], MARCA_NUMERO, MARCA_VALOR,
                           visible(ruta).c_str());
    }
    return comprueba_nombres_de_linea(pedido);
}

// The name of a line's file: every placeholder replaced.
static std::string nombre_de_linea(const char *plantilla, long numero, const char *valor)
{
    std::string nombre;
    const size_t largo_numero = strlen(MARCA_NUMERO), largo_valor = strlen(MARCA_VALOR);
    for (const char *k = plantilla; *k != '\0';) {
        int ancho = ancho_de_marca(k);
        if (strncmp(k, MARCA_NUMERO, largo_numero) == 0) {
            nombre += std::to_string(numero);
            k += largo_numero;
        } else if (strncmp(k, MARCA_VALOR, largo_valor) == 0) {
            nombre += valor;
            k += largo_valor;
        } else if (ancho > 0) {
            char con_ceros[32];
            snprintf(con_ceros, sizeof con_ceros, "%0*ld", ancho, numero);
            nombre += con_ceros;
            k += strlen(MARCA_NUMERO_CON_ANCHO) + 2;
        } else {
            nombre += *k++;
        }
    }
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
    int resultado = comprueba_sufijos(pedido, muestra);
    return resultado != SALIDA_BIEN ? resultado : comprueba_ficheros_distintos(pedido, muestra);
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
        t->abiertos[formato] = false;
        t->fallo[formato] = 0;
        if (l.plantilla[formato] == nullptr || !t->valido)
            continue;
        t->rutas[formato] = nombre_de_fichero(l.plantilla[formato], *t);
        if (nombre_repetido(l, *t, formato, t->rutas[formato])) {
            t->fallo[formato] = FALLO_MISMO_FICHERO;
            continue;
        }
        destino *f = &t->ficheros[formato];
        int fallo = abre_destino(t->rutas[formato].c_str(), f, copia_atributos_del_programa);
        if (fallo == 0) {
            t->abiertos[formato] = true;
            f->directorio_aparte = true;
            cb_opciones_imagen opciones = opciones_en_formato(l.opciones, formato);
            int error = cb_imagen_a_escritor(t->codigo.elementos, t->codigo.cuantos, &opciones,
                                             escribe_en_destino, f);
            fallo = error == CB_BIEN ? 0 : f->error != 0 ? f->error : numero_de_error(error);
            // The disk starts taking the picture now, beside the drawing of the others, so
            // that the sync before it is put in place has little left to wait for.
            if (fallo == 0)
                adelanta_destino(f);
        }
        t->fallo[formato] = fallo;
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

static void pierde_salida(lote *l, int error)
{
    if (error != 0 && !l->salida_perdida) {
        l->salida_perdida = true;
        l->error_salida = error;
    }
}

static double segundos_desde(const timespec &inicio)
{
    timespec ahora;
    clock_gettime(CLOCK_MONOTONIC, &ahora);
    return static_cast<double>(ahora.tv_sec - inicio.tv_sec) +
           static_cast<double>(ahora.tv_nsec - inicio.tv_nsec) / 1e9;
}

static void sincroniza_directorios(lote *l)
{
    for (int directorio : l->por_sincronizar) {
        sincroniza_directorio_abierto(directorio);
        close(directorio);
    }
    l->por_sincronizar.clear();
}

// The directory a file is about to be renamed in, kept open to be synced once for all the
// files of a group.
static void sincroniza_despues(lote *l, const destino *f)
{
    int directorio = directorio_de_destino(f);
    struct stat este;
    if (directorio < 0 || fstat(directorio, &este) != 0)
        return;
    for (int pendiente : l->por_sincronizar) {
        struct stat otro;
        if (fstat(pendiente, &otro) == 0 && otro.st_dev == este.st_dev &&
            otro.st_ino == este.st_ino)
            return;
    }
    if (l->por_sincronizar.size() >= MAX_DIRECTORIOS_POR_SINCRONIZAR)
        sincroniza_directorios(l);
    int copia = fcntl(directorio, F_DUPFD_CLOEXEC, 0);
    if (copia >= 0)
        l->por_sincronizar.push_back(copia);
}

// Writes out the messages, then the answers, their files on the disk first.
static void vacia_salidas(lote *l)
{
    sincroniza_directorios(l);
    vacia_canal(CANAL_MENSAJES);
    pierde_salida(l, vacia_canal(CANAL_RESPUESTAS));
    l->ultimo_vaciado = segundos_desde(l->inicio);
}

// Past the first second, the lines done and the pictures a second, a few times a second.
static void progresa(lote *l, long lineas)
{
    if (!l->con_progreso)
        return;
    double segundos = segundos_desde(l->inicio);
    if (segundos < ESPERA_PROGRESO || segundos - l->ultimo_progreso < PAUSA_PROGRESO)
        return;
    l->ultimo_progreso = segundos;
    char texto[LARGO_MAXIMO_PROGRESO + 1];
    snprintf(texto, sizeof texto, "%s: %ld lineas, %.0f imagenes por segundo", PROGRAMA, lineas,
             static_cast<double>(l->imagenes) / segundos);
    muestra_progreso(texto);
}

// Once the output is lost, a line's files are dropped: no picture without its answer.
static void descarta(trabajo *t)
{
    for (int formato = 0; formato < NUM_FORMATOS; formato++)
        if (t->abiertos[formato]) {
            cierra_destino(&t->ficheros[formato], false);
            t->abiertos[formato] = false;
        }
}

// Puts a line's files in place, adds its page to the sheet and holds its messages and its
// answer, with the signals held off: a signal then finds the files and the answer alike.
static void entrega(lote *l, trabajo *t)
{
    if (l->salida_perdida)
        return descarta(t);
    bool con_ficheros = false;
    for (int formato = 0; formato < NUM_FORMATOS; formato++)
        con_ficheros = con_ficheros || (l->plantilla[formato] != nullptr && t->valido);
    if (con_ficheros) {
        // A full block goes out here, not between the rename and the directory's sync.
        if (!cabe_en_canal(CANAL_RESPUESTAS, t->respuesta.size()))
            vacia_salidas(l);
        bloquea_senales();
    }
    for (int formato = 0; formato < NUM_FORMATOS; formato++) {
        if (l->plantilla[formato] == nullptr || !t->valido)
            continue;
        int fallo = t->fallo[formato];
        if (t->abiertos[formato]) {
            if (fallo == 0)
                sincroniza_despues(l, &t->ficheros[formato]);
            int al_cerrar = cierra_destino(&t->ficheros[formato], fallo == 0);
            if (fallo == 0)
                fallo = al_cerrar;
            t->abiertos[formato] = false;
        }
        if (fallo == 0)
            l->imagenes++;
        if (fallo != 0) {
            falla(l, SALIDA_FALLO);
            t->mensajes +=
                texto_de_mensaje("linea %ld: no se puede escribir %s: %s", t->numero,
                                 visible(t->rutas[formato].c_str()).c_str(), razon(fallo));
        }
    }
    if (t->valido && l->hoja != nullptr && l->fallo_hoja == 0) {
        int error = cb_hoja_anade(l->hoja, t->codigo.elementos, t->codigo.cuantos);
        l->fallo_hoja = error == CB_BIEN ? 0 : numero_de_error(error);
        l->paginas++;
        l->imagenes++;
    }
    anade_al_canal(CANAL_MENSAJES, t->mensajes.data(), t->mensajes.size());
    anade_al_canal(CANAL_RESPUESTAS, t->respuesta.data(), t->respuesta.size());
    if (con_ficheros)
        desbloquea_senales();
    progresa(l, t->numero);
}

// Whether the reader of a pipe has gone away.
static bool lector_ausente()
{
    pollfd vigilado = {STDOUT_FILENO, 0, 0};
    return poll(&vigilado, 1, 0) > 0 && (vigilado.revents & POLLERR) != 0;
}

// After each round of lines handed out: to a pipe, the answers go out within
// PAUSA_A_TUBERIA, and at once when the reader has gone, so that the write finds it gone.
static void tras_entregar(lote *l)
{
    if (!l->a_tuberia || l->salida_perdida)
        return;
    if (lector_ausente() || segundos_desde(l->inicio) - l->ultimo_vaciado >= PAUSA_A_TUBERIA)
        vacia_salidas(l);
}

// How many lines at the head of the ring are drawn, up to hasta; with the lock held.
static long hechos_en_cabeza(const taller *dibujo, long hasta)
{
    long n = 0;
    long capacidad = static_cast<long>(dibujo->anillo.size());
    while (n < hasta && dibujo->entregados + n < dibujo->publicados &&
           dibujo->anillo[(dibujo->entregados + n) % capacidad].hecho)
        n++;
    return n;
}

// The files of a group of lines are synced one after the other before any is put in
// place, and their directory once after (vacia_salidas): their writes, started as each
// was drawn, have mostly reached the disk by then, and the group shares the waits.
static void sincroniza_antes(lote *l, trabajo *t)
{
    if (l->salida_perdida || !t->valido)
        return;
    for (int formato = 0; formato < NUM_FORMATOS; formato++) {
        if (!t->abiertos[formato] || t->fallo[formato] != 0)
            continue;
        t->fallo[formato] = sincroniza_destino(&t->ficheros[formato]);
    }
}

// Hands out, in order, every line already drawn at the head of the ring; with todas,
// waits for every line in flight.
static void entrega_hechos(lote *l, bool todas)
{
    taller *dibujo = l->dibujo;
    if (dibujo == nullptr)
        return;
    std::unique_lock<std::mutex> cerrojo(dibujo->cerrojo);
    long capacidad = static_cast<long>(dibujo->anillo.size());
    while (dibujo->entregados < dibujo->publicados) {
        long listos = hechos_en_cabeza(dibujo, dibujo->publicados - dibujo->entregados);
        if (listos == 0) {
            if (!todas)
                break;
            trabajo &t = dibujo->anillo[dibujo->entregados % capacidad];
            dibujo->hay_hecho.wait(cerrojo, [&t] { return t.hecho; });
            continue;
        }
        cerrojo.unlock();
        for (long k = 0; k < listos; k++)
            sincroniza_antes(l, &dibujo->anillo[(dibujo->entregados + k) % capacidad]);
        for (long k = 0; k < listos; k++)
            entrega(l, &dibujo->anillo[(dibujo->entregados + k) % capacidad]);
        cerrojo.lock();
        dibujo->entregados += listos;
    }
    cerrojo.unlock();
    tras_entregar(l);
}

// Before a read that could wait, everything answered so far goes out.
static void entrega_todo(lote *l)
{
    entrega_hechos(l, true);
    vacia_salidas(l);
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
    if (!hay_entrada_esperando()) {
        entrega_todo(l);
        // Whoever types the next line sees it on a line of its own.
        if (l->entrada_de_terminal)
            borra_progreso();
    }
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

// The message that says what is wrong with a line, with its number; empty for a good one,
// whose code goes to t.
static std::string comprueba_linea(const lote &l, long numero, const linea_leida &linea, trabajo *t)
{
    const char *valor = linea.valor;
    if (linea.largo == 0)
        return texto_de_mensaje("linea %ld: vacia", numero);
    if (linea.largo > LARGO_MAXIMO_LINEA)
        return texto_de_mensaje("linea %ld: %zu caracteres, demasiados para un valor", numero,
                                linea.largo);
    if (linea.con_nulo)
        return texto_de_mensaje("linea %ld: contiene un caracter nulo", numero);
    std::string motivo =
        l.cifras ? motivo_cifras(valor, &t->codigo) : motivo_barras(valor, &t->codigo, t->cifras);
    if (motivo.empty())
        return motivo;
    return texto_de_mensaje("linea %ld: %s", numero, motivo.c_str());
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
    t->mensajes = comprueba_linea(*l, t->numero, linea, t);
    t->valido = t->mensajes.empty();
    if (!t->valido)
        falla(l, SALIDA_FALLO);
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
    // Lines are handed out in groups, half the ring at a time, while the other half is
    // drawn: a group shares its syncs.
    long grupo = std::max(1L, capacidad / 2);
    while (dibujo->publicados - dibujo->entregados >= capacidad) {
        {
            std::unique_lock<std::mutex> cerrojo(dibujo->cerrojo);
            dibujo->hay_hecho.wait(
                cerrojo, [dibujo, grupo] { return hechos_en_cabeza(dibujo, grupo) >= grupo; });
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
    int ranuras = RANURAS_TEMPORALES - (l->hoja != nullptr ? 1 : 0);
    int caben = std::max(1, ranuras / ficheros_por_linea);
    unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
    unsigned hilos = std::min(nucleos, static_cast<unsigned>(caben));
    dibujo->anillo.resize(std::min(static_cast<int>(nucleos) * TRABAJOS_POR_HILO, caben));
    dibujo->publicados = dibujo->siguiente = dibujo->entregados = 0;
    dibujo->cierre = false;
    l->dibujo = dibujo;
    // The drawing threads inherit the signals blocked: a handler runs in this one only.
    bloquea_senales();
    for (unsigned k = 0; k < hilos; k++)
        dibujo->hilos.emplace_back(trabaja, l);
    desbloquea_senales();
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
    int fallo = abre_destino(ruta, &l->fichero_hoja, copia_atributos_del_programa);
    if (fallo == 0) {
        cb_opciones_imagen opciones = l->opciones;
        opciones.formato = CB_FORMATO_PDF;
        int error = cb_hoja_abre(&opciones, escribe_en_destino, &l->fichero_hoja, &l->hoja);
        if (error != CB_BIEN) {
            fallo = numero_de_error(error);
            cierra_destino(&l->fichero_hoja, false);
        }
    }
    if (fallo == 0)
        return SALIDA_BIEN;
    return informa(SALIDA_FALLO, "no se puede escribir %s: %s", visible(ruta).c_str(),
                   razon(fallo));
}

// A sheet with no page is not written, and is a failure: a script would go on with
// whatever file had the name before.
static void cierra_hoja(lote *l)
{
    int error = cb_hoja_cierra(l->hoja);
    int fallo = l->fallo_hoja != 0 ? l->fallo_hoja : error != CB_BIEN ? numero_de_error(error) : 0;
    bool completo = fallo == 0 && l->paginas > 0;
    int al_cerrar = cierra_destino(&l->fichero_hoja, completo);
    if (fallo == 0)
        fallo = al_cerrar;
    const char *ruta = l->ruta_hoja;
    if (fallo == 0 && !completo) {
        struct stat st;
        bool habia = lstat(ruta, &st) == 0;
        falla(l, informa(SALIDA_FALLO, "no se escribe %s: ninguna linea valida, ninguna pagina%s",
                         visible(ruta).c_str(),
                         habia ? "; el fichero anterior queda como estaba" : ""));
    }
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
    const char *hoja = pedido.imagen[PEDIDO_PDF];
    if (hoja != nullptr && !con_marcas(hoja) && abre_hoja(l, hoja) != SALIDA_BIEN) {
        delete l;
        return SALIDA_FALLO;
    }
    prepara_salida_lote();
    l->a_tuberia = respuestas_a_tuberia();
    l->con_progreso = por_linea > 0 || l->hoja != nullptr;
    l->entrada_de_terminal = isatty(STDIN_FILENO) != 0;
    clock_gettime(CLOCK_MONOTONIC, &l->inicio);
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
    vacia_salidas(l);
    borra_progreso();
    if (l->hoja != nullptr)
        cierra_hoja(l);
    if (l->entrada.error != 0)
        falla(l, informa(SALIDA_FALLO, "no se puede leer la entrada estandar: %s",
                         razon(l->entrada.error)));
    if (l->salida_perdida)
        informa(SALIDA_FALLO, "no se puede escribir en la salida estandar: %s",
                razon(l->error_salida));
    int estado = l->salida_perdida ? SALIDA_FALLO : l->estado;
    delete l;
    return estado;
}
