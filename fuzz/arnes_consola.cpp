// Fuzzing harness for the console phase: each input is one whole dialogue, typed on
// standard input as from a pipe.
//
// It links the program's library as the program does: the dialogue returns how the program
// would end, and its buffers, which the program never frees, are freed after every run
// (libera_dialogo). It stands in for the window phase, which is where an accepted
// conversion goes. Standard input and output are in-memory files; what the program prints
// and how it ends are compared with the model of the dialogue, and any difference is a
// crash for the fuzzer, like a sanitizer report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "consola.h"
#include "dialogo.h"
#include "modelo_dialogo.h"

// The state that the process starts with: the reader's, and the globals that start at zero.
static void reinicia_programa()
{
    reinicia_entrada();
    final = fin = nullptr;
    final_codigo = 0;
    i = 0;
    error = 0;
    contador_de_doses = 0;
}

// What main does with the dialogue: its status, or the window phase, here a mark of having
// reached it. Writing to an in-memory file cannot fail, so main's check of the output has
// nothing to find.
static int ejecuta_dialogo()
{
    int estado;
    return dialogo_de_consola(&estado) ? FIN_EN_LA_VENTANA : estado;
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
    // As main has it.
    setvbuf(stdout, nullptr, _IONBF, 0);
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
    int estado = ejecuta_dialogo();
    fflush(stdout);

    libera_dialogo();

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
