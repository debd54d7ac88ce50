// --leer: the codes in picture files, with the command line's messages.
#include "estados.h"
#include "mensajes.h"
#include "ordenes.h"
#include "salida_lote.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

constexpr const char *RUTA_ENTRADA_ESTANDAR = "-";

static std::string nombre_de(const char *ruta)
{
    return strcmp(ruta, RUTA_ENTRADA_ESTANDAR) == 0 ? "la entrada estandar" : visible(ruta);
}

constexpr unsigned long BYTES_GIB = 1024UL * 1024 * 1024;

static std::string razon_lectura(int numero)
{
    if (numero == ENOENT)
        return "no existe";
    if (numero == EFBIG)
        return con_formato("pasa de %lu GiB", CB_MAX_BYTES_LECTURA / BYTES_GIB);
    return razon(numero);
}

// Why the picture gave no code, as a message words it.
static std::string motivo(cb_error error, const char *nombre)
{
    switch (error) {
    case CB_ERROR_NO_ES_IMAGEN:
        return con_formato("%s no es una imagen PNG, JPEG ni PNM", nombre);
    case CB_ERROR_IMAGEN_CORTADA:
        return con_formato("la imagen %s esta cortada: faltan datos al final", nombre);
    case CB_ERROR_IMAGEN_ENORME:
        return con_formato("la imagen %s es demasiado grande: el maximo son %ld megapixeles",
                           nombre, CB_MAX_PIXELES_LECTURA / 1000000);
    case CB_ERROR_LADO_EXCESIVO:
        return con_formato("la imagen PNG %s es demasiado grande: como mucho se leen %ld "
                           "pixeles por lado",
                           nombre, CB_MAX_LADO_LECTURA_PNG);
    case CB_ERROR_IMAGEN_DANADA:
        return con_formato("la imagen %s esta danada", nombre);
    case CB_ERROR_DEMASIADO_GRANDE: // from the reader, only a JPEG of too many scans
        return con_formato("la imagen JPEG progresiva %s tiene demasiadas pasadas: como mucho "
                           "se leen %d",
                           nombre, CB_MAX_PASADAS_JPEG);
    case CB_ERROR_SIN_CODIGO:
        return con_formato("no se encuentra ningun codigo de barras en %s", nombre);
    case CB_ERROR_MODULO:
        return con_formato("no se pueden leer imagenes: %s", cb_mensaje(error));
    default:
        return con_formato("no se puede leer %s: %s", nombre,
                           razon_lectura(numero_de_error(error)).c_str());
    }
}

// The codes of one file, each its digits as text, the check digit last: the first found,
// or every one with todos. Empty, with the reason in *por_que, when the file cannot be read
// or holds none.
static void codigos_de_fichero(const char *ruta, bool todos, std::vector<std::string> *codigos,
                               std::string *por_que)
{
    codigos->clear();
    cb_opciones_lectura opciones;
    cb_opciones_lectura_defecto(&opciones);
    opciones.todos = todos;
    cb_lectura *lectura = nullptr;
    cb_error error = strcmp(ruta, RUTA_ENTRADA_ESTANDAR) == 0
                         ? cb_lee_descriptor(STDIN_FILENO, &opciones, &lectura)
                         : cb_lee_fichero(ruta, &opciones, &lectura);
    if (error != CB_BIEN) {
        *por_que = motivo(error, nombre_de(ruta).c_str());
        return;
    }
    size_t cuantos = cb_lectura_cuantos(lectura);
    for (size_t k = 0; k < cuantos; k++) {
        cb_hallado hallado;
        hallado.tamano = sizeof hallado;
        if (cb_lectura_codigo(lectura, k, &hallado) == CB_BIEN)
            codigos->push_back(hallado.cifras);
    }
    cb_lectura_libera(lectura);
}

// Every digit one space apart, as --barras prints them.
static std::string digitos(const std::string &cifras)
{
    std::string texto;
    anade_cifras(cifras.c_str(), &texto);
    return texto;
}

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

// Several files, or every code: the files are read on every core, each worker one picture
// at a time, and the answers go out in the order given as soon as each is ready.
struct respuesta {
    bool lista = false;
    std::vector<std::string> codigos;
    std::string por_que;
};

int lee_imagenes(const char *const *rutas, int cuantas, bool todos)
{
    std::vector<respuesta> respuestas(static_cast<size_t>(cuantas));
    std::mutex cerrojo;
    std::condition_variable hecha;
    int siguiente = 0;
    auto trabaja = [&]() {
        for (;;) {
            int k;
            {
                std::lock_guard<std::mutex> guarda(cerrojo);
                if (siguiente == cuantas)
                    return;
                k = siguiente++;
            }
            respuesta r;
            codigos_de_fichero(rutas[k], todos, &r.codigos, &r.por_que);
            r.lista = true;
            std::lock_guard<std::mutex> guarda(cerrojo);
            respuestas[static_cast<size_t>(k)] = std::move(r);
            hecha.notify_all();
        }
    };
    unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> trabajadores;
    for (unsigned t = 0; t < nucleos && static_cast<int>(t) < cuantas; t++)
        trabajadores.emplace_back(trabaja);
    int estado = SALIDA_BIEN;
    bool varias = cuantas > 1;
    if (varias)
        prepara_salida_lote();
    auto inicio = std::chrono::steady_clock::now();
    for (int k = 0; k < cuantas; k++) {
        respuesta r;
        {
            std::unique_lock<std::mutex> guarda(cerrojo);
            while (!hecha.wait_for(guarda, std::chrono::duration<double>(PAUSA_PROGRESO),
                                   [&]() { return respuestas[static_cast<size_t>(k)].lista; })) {
                double segundos =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio)
                        .count();
                if (!varias || segundos < ESPERA_PROGRESO)
                    continue;
                char texto[LARGO_MAXIMO_PROGRESO + 1];
                snprintf(texto, sizeof texto, "%s: %d de %d ficheros, %.1f por segundo", PROGRAMA,
                         k, cuantas, k / segundos);
                muestra_progreso(texto);
            }
            r = std::move(respuestas[static_cast<size_t>(k)]);
        }
        if (varias)
            borra_progreso();
        if (r.codigos.empty()) {
            estado = SALIDA_FALLO;
            if (varias) {
                printf("%s\t\n", rutas[k]);
                fflush(stdout);
                informa(SALIDA_FALLO, "fichero %d: %s", k + 1, r.por_que.c_str());
            } else {
                informa(SALIDA_FALLO, "%s", r.por_que.c_str());
            }
            continue;
        }
        for (const std::string &leido : r.codigos) {
            if (varias)
                printf("%s\t", rutas[k]);
            printf("%s\n", digitos(leido).c_str());
        }
        fflush(stdout);
    }
    for (std::thread &t : trabajadores)
        t.join();
    return estado;
}
