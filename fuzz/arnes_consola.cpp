// Fuzzing harness for the console phase: each input is one whole dialogue, typed on
// standard input as from a pipe.
//
// The console sources are compiled into this file, so that the harness can
//  - reset the reading state that entrada.cpp keeps in file-static variables,
//  - turn exit() into an exception that brings control back here,
//  - free after every run what the program allocates and never frees,
//  - stand in for the window phase, which is where an accepted conversion goes.
// Standard input and output are in-memory files; what the program prints and how it ends
// are compared with the model of the dialogue in modelo_dialogo.cpp, and any difference
// is a crash for the fuzzer, like a sanitizer report.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "codigo_barras.h"
#include "consola.h"
#include "modelo_dialogo.h"
#include "pantalla.h"

namespace
{

struct FinDelProceso {
    int estado;
};

std::vector<void *> reservados;

} // namespace

[[noreturn]] static void fin_del_proceso(int estado)
{
    throw FinDelProceso{estado};
}

static void *reserva_anotada(size_t bytes)
{
    void *memoria = malloc(bytes);
    reservados.push_back(memoria);
    return memoria;
}

// The window phase: reached only after an accepted conversion.
void abre_ventana(int *, char **)
{
    fin_del_proceso(FIN_EN_LA_VENTANA);
}

// The command line has no dialogue to fuzz; the harness runs the program with no arguments.
bool hay_ordenes(int, char **)
{
    return false;
}

int ejecuta_ordenes(int, char **)
{
    abort();
}

// Every system header the sources use is already in, so these names change only the
// calls written in the sources.
#define exit fin_del_proceso
#define malloc reserva_anotada
#define main main_del_programa
#include "../src/barcode/codificador.cpp"
#include "../src/barcode/decodificador.cpp"
#include "../src/barcode/elementos.cpp"
#include "../src/console/entrada.cpp"
#include "../src/console/main.cpp"
#include "../src/console/salida.cpp"
#undef main
#undef malloc
#undef exit

// Puts back the state that the process starts with. The reading state is entrada.cpp's
// own; if that file gains another static variable, it must be reset here too.
static void reinicia_programa()
{
    tomados = recibidos = 0;
    entrada_agotada = false;
    linea_empezada = false;
    // The globals that start at zero with the process.
    final = fin = nullptr;
    final_codigo = 0;
    i = 0;
    error = 0;
    contador_de_doses = 0;
}

// The process's own stream; the program's prepara_salida() puts a stream of its own in
// stdout on every run, which goes when the run is over.
static FILE *const salida_del_proceso = stdout;

static void devuelve_salida()
{
    if (stdout != salida_del_proceso) {
        fclose(stdout);
        stdout = salida_del_proceso;
    }
}

static std::string salida_capturada()
{
    std::string texto;
    char bloque[4096];
    ssize_t n;
    lseek(STDOUT_FILENO, 0, SEEK_SET);
    while ((n = read(STDOUT_FILENO, bloque, sizeof bloque)) > 0)
        texto.append(bloque, static_cast<size_t>(n));
    return texto;
}

static void muestra(const char *nombre, const std::string &texto)
{
    fprintf(stderr, "%s (%zu bytes):\n", nombre, texto.size());
    for (unsigned char c : texto)
        if (c == '\n')
            fputs("\\n\n", stderr);
        else if (c < 32 || c > 126)
            fprintf(stderr, "\\x%02x", c);
        else
            fputc(c, stderr);
    fputs("\n", stderr);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    int entrada_fd = memfd_create("entrada", 0);
    int salida_fd = memfd_create("salida", 0);
    if (entrada_fd < 0 || salida_fd < 0 || dup2(entrada_fd, STDIN_FILENO) < 0 ||
        dup2(salida_fd, STDOUT_FILENO) < 0) {
        perror("harness set-up");
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t largo)
{
    if (ftruncate(STDIN_FILENO, 0) != 0 ||
        pwrite(STDIN_FILENO, datos, largo, 0) != ssize_t(largo) ||
        lseek(STDIN_FILENO, 0, SEEK_SET) != 0 || ftruncate(STDOUT_FILENO, 0) != 0 ||
        lseek(STDOUT_FILENO, 0, SEEK_SET) != 0)
        abort();
    reinicia_programa();

    int estado = 0;
    char nombre[] = "codigo_barras";
    char *argv[] = {nombre, nullptr};
    try {
        main_del_programa(1, argv);
        estado = 0; // the window phase never returns
    } catch (const FinDelProceso &fin_proceso) {
        estado = fin_proceso.estado;
    }
    devuelve_salida();

    for (void *memoria : reservados)
        free(memoria);
    reservados.clear();

    ResultadoDialogo esperado = modela_dialogo(datos, largo);
    std::string salida = salida_capturada();
    if (estado != esperado.final || salida != esperado.salida) {
        fprintf(stderr, "\nThe dialogue differs from the model: it ended with %d, expected %d\n",
                estado, esperado.final);
        muestra("input", std::string(reinterpret_cast<const char *>(datos), largo));
        muestra("stdout", salida);
        muestra("expected", esperado.salida);
        abort();
    }
    return 0;
}
