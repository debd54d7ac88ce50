// --leer: the codes in picture files, with the command line's messages.
#include "anillo.h"
#include "estados.h"
#include "mensajes.h"
#include "ordenes.h"
#include "salida_lote.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// Compared with the whole argument, so a real file called "-" can still be given as "./-".
constexpr const char *RUTA_ENTRADA_ESTANDAR = "-";

static std::string nombre_de(const char *ruta)
{
    return strcmp(ruta, RUTA_ENTRADA_ESTANDAR) == 0 ? "la entrada estandar" : visible(ruta);
}

constexpr unsigned long BYTES_GIB = 1024UL * 1024 * 1024;

// Takes an errno value. The limit is divided as an integer, so one that is not a whole number of
// GiB would be shown rounded down.
static std::string razon_lectura(int numero)
{
    if (numero == ENOENT)
        return "no existe";
    if (numero == EFBIG)
        return con_formato("pasa de %lu GiB", CB_MAX_BYTES_LECTURA / BYTES_GIB);
    return razon(numero);
}

// "la imagen 'foto.png'", or "la imagen de la entrada estandar", for clase "imagen".
static std::string llamada(const char *clase, const char *ruta)
{
    if (strcmp(ruta, RUTA_ENTRADA_ESTANDAR) == 0)
        return con_formato("la %s de la entrada estandar", clase);
    return con_formato("la %s %s", clase, visible(ruta).c_str());
}

// Why the picture gave no code, as a message words it.
static std::string motivo(cb_error error, const char *ruta)
{
    // Both wordings are built up front: some messages need the bare name, others the phrase with
    // its article, and the cases for one kind of picture call llamada again with their own clase.
    std::string nombre = nombre_de(ruta), imagen = llamada("imagen", ruta);
    switch (error) {
    case CB_ERROR_NO_ES_IMAGEN:
        return nombre + " no es una imagen PNG, JPEG, PNM ni un PDF";
    case CB_ERROR_IMAGEN_CORTADA:
        return imagen + " esta cortada: faltan datos al final";
    case CB_ERROR_IMAGEN_ENORME:
        return con_formato("%s es demasiado grande: el maximo son %ld megapixeles, menos en una "
                           "JPEG progresiva con el color a resolucion completa",
                           imagen.c_str(), CB_MAX_PIXELES_LECTURA / 1000000);
    case CB_ERROR_LADO_EXCESIVO:
        return con_formato("%s es demasiado grande: como mucho se leen %ld pixeles por lado",
                           llamada("imagen PNG", ruta).c_str(), CB_MAX_LADO_LECTURA_PNG);
    case CB_ERROR_IMAGEN_DANADA:
        return imagen + " esta danada";
    case CB_ERROR_DEMASIADO_GRANDE: // from the reader, only a JPEG of too many scans
        return con_formato("%s tiene demasiadas pasadas: como mucho se leen %d, y %d sobre toda "
                           "una imagen de %ld megapixeles",
                           llamada("imagen JPEG progresiva", ruta).c_str(), CB_MAX_PASADAS_JPEG,
                           CB_MAX_PASADAS_ENTERAS_JPEG, CB_MAX_PIXELES_LECTURA / 1000000);
    case CB_ERROR_SIN_CODIGO:
        return "no se encuentra ningun codigo de barras en " + nombre;
    case CB_ERROR_MODULO:
        return con_formato("no se pueden leer imagenes: %s", cb_mensaje(error));
    // What is left is treated as a system failure: the library's error becomes an errno value
    // first, since razon_lectura knows only those.
    default:
        return con_formato("no se puede leer %s: %s", nombre.c_str(),
                           razon_lectura(numero_de_error(error)).c_str());
    }
}

// The codes of one file, each its digits as text, the check digit last: the first found,
// or every one with todos. Empty, with the reason in *por_que, when the file cannot be read
// or holds none.
static void codigos_de_fichero(const char *ruta, bool todos, std::vector<std::string> *codigos,
                               std::string *por_que)
{
    // The vector may still hold an earlier file's codes, and callers take an empty one to mean
    // failure, so it is emptied before anything can return.
    codigos->clear();
    cb_opciones_lectura opciones;
    cb_opciones_lectura_defecto(&opciones);
    opciones.todos = todos;
    cb_lectura *lectura = nullptr;
    cb_error error = strcmp(ruta, RUTA_ENTRADA_ESTANDAR) == 0
                         ? cb_lee_descriptor(STDIN_FILENO, &opciones, &lectura)
                         : cb_lee_fichero(ruta, &opciones, &lectura);
    if (error != CB_BIEN) {
        *por_que = motivo(error, ruta);
        return;
    }
    size_t cuantos = cb_lectura_cuantos(lectura);
    for (size_t k = 0; k < cuantos; k++) {
        cb_hallado hallado;
        // The struct carries its own size into the call, so this must be set first.
        hallado.tamano = sizeof hallado;
        if (cb_lectura_codigo(lectura, k, &hallado) == CB_BIEN)
            codigos->push_back(hallado.cifras);
    }
    // codigos holds its own string copies of the digits, so the reading can go.
    cb_lectura_libera(lectura);
}

// Every digit one space apart, as --barras prints them.
static std::string digitos(const std::string &cifras)
{
    std::string texto;
    anade_cifras(cifras.c_str(), &texto);
    return texto;
}

// Asks for the first code only and copies it to cifras, which must have room for its digits and
// the closing null. On failure the reason is reported and cifras is left untouched.
int lee_codigo_de_imagen(const char *ruta, char *cifras)
{
    std::vector<std::string> codigos;
    std::string por_que;
    codigos_de_fichero(ruta, false, &codigos, &por_que);
    if (codigos.empty())
        return informa(SALIDA_FALLO, "%s", por_que.c_str());
    memcpy(cifras, codigos[0].c_str(), codigos[0].size() + 1);
    return SALIDA_BIEN;
}

// Several files, or every code: the files are read on every core through an ordered ring
// (anillo.h), each worker one picture at a time, and the answers go out in the order given
// as soon as each is ready.
constexpr long LECTURAS_POR_HILO = 4;

// A slot of the ring. The publishing thread sets fichero, and the worker that takes the slot fills
// in the rest.
struct respuesta {
    int fichero;
    std::vector<std::string> codigos;
    std::string por_que;
};

struct lecturas {
    const char *const *rutas;
    bool todos;
    std::vector<respuesta> ranuras;
};

// Run by the ring's workers, with the lecturas given to abre_anillo as contexto.
static void lee_en_ranura(void *contexto, long ranura)
{
    lecturas *l = static_cast<lecturas *>(contexto);
    respuesta &r = l->ranuras[static_cast<size_t>(ranura)];
    // codigos_de_fichero clears the codes but not the reason, so one left by the slot's previous
    // file is dropped here.
    r.por_que.clear();
    codigos_de_fichero(l->rutas[r.fichero], l->todos, &r.codigos, &r.por_que);
}

// One loop both feeds the ring and empties it: each turn publishes files while there is room,
// waits for file k, takes its answer, frees the slot and prints. One failed file does not stop the
// others, but the result is then SALIDA_FALLO.
int lee_imagenes(const char *const *rutas, int cuantas, bool todos)
{
    // hardware_concurrency may return 0 when the count is unknown.
    unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
    unsigned hilos = std::min(nucleos, static_cast<unsigned>(cuantas));
    // With 8 cores, 100 files get 8 threads and 32 slots; 3 files get 3 threads and 3 slots.
    long capacidad = std::min(static_cast<long>(cuantas), hilos * LECTURAS_POR_HILO);
    lecturas l = {rutas, todos, std::vector<respuesta>(static_cast<size_t>(capacidad))};
    anillo_ordenado anillo;
    abre_anillo(&anillo, capacidad, hilos, lee_en_ranura, &l);
    int publicadas = 0;
    int estado = SALIDA_BIEN;
    bool varias = cuantas > 1;
    if (varias)
        prepara_salida_lote();
    auto inicio = std::chrono::steady_clock::now();
    for (int k = 0; k < cuantas; k++) {
        for (; publicadas < cuantas && hay_hueco(&anillo); publicadas++) {
            // The file's number goes in before publishing, since a worker may start on the slot at
            // once.
            l.ranuras[static_cast<size_t>(ranura_de(anillo, publicadas))].fichero = publicadas;
            publica_en_anillo(&anillo);
        }
        // A return of 0 means that file k is not ready after the pause, which is the moment to
        // refresh the progress line.
        while (espera_hechos(&anillo, 1, PAUSA_PROGRESO) == 0) {
            double segundos =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            if (!varias || segundos < ESPERA_PROGRESO)
                continue;
            char texto[LARGO_MAXIMO_PROGRESO + 1];
            // k counts the answers already handed out: 12 of them after 4 seconds show as 3.0 a
            // second.
            snprintf(texto, sizeof texto, "%s: %d de %d ficheros, %.1f por segundo", PROGRAMA, k,
                     cuantas, k / segundos);
            muestra_progreso(texto);
        }
        // Moved out before the slot is given back, because the next turn may publish another file
        // in it.
        respuesta r = std::move(l.ranuras[static_cast<size_t>(ranura_de(anillo, k))]);
        entrega_de_anillo(&anillo, 1);
        // The progress line is wiped first, so that answers and messages do not land on top of it.
        if (varias)
            borra_progreso();
        if (r.codigos.empty()) {
            estado = SALIDA_FALLO;
            if (varias) {
                // A file without codes still gets its row, the path and an empty field, so the
                // output accounts for each file. It is flushed before the message so that the two
                // come out in order.
                printf("%s\t\n", escapado(rutas[k]).c_str());
                fflush(stdout);
                informa(SALIDA_FALLO, "fichero %d: %s", k + 1, r.por_que.c_str());
            } else {
                informa(SALIDA_FALLO, "%s", r.por_que.c_str());
            }
            continue;
        }
        for (const std::string &leido : r.codigos) {
            // The path is repeated before each code of a file, so each row can be read alone; a
            // single file prints digits only.
            if (varias)
                printf("%s\t", escapado(rutas[k]).c_str());
            printf("%s\n", digitos(leido).c_str());
        }
        fflush(stdout);
    }
    // The workers hold a pointer to l, so the ring is closed before l goes out of scope.
    cierra_anillo(&anillo);
    return estado;
}
