// The careful file layer as the program links it: a write that fails makes the file's
// completion fail and leaves the old file; a signal removes the temporary files of the
// process it ends and no other process's; and neither the layer nor the library sets a
// signal handler unasked.
#include "codigo_barras/codigo_barras.h"
#include "directorio_temporal.h"
#include "fichero.h"
#include "temporales.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

std::string contenido(const std::string &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

const std::string VIEJO = "el fichero de antes\n";

const std::string NUEVO(4000, 'n');

// How a write fails, in a child process, where the limit and the ignored signal stay:
// past the process's file size limit (as a full disk), or with no bytes to write.
enum como_falla { POR_TAMANO, SIN_DATOS };

struct caso_escritura {
    const char *que;
    bool hay_viejo;
    bool con_enlace; // the old file has a second name: written in place
    como_falla fallo;
    int errno_esperado;
};

const caso_escritura casos_escritura[] = {
    {"nuevo, demasiado grande", false, false, POR_TAMANO, EFBIG},
    {"viejo, demasiado grande", true, false, POR_TAMANO, EFBIG},
    {"nuevo, sin datos", false, false, SIN_DATOS, EINVAL},
    {"viejo, sin datos", true, false, SIN_DATOS, EINVAL},
    {"viejo con otro nombre, sin datos", true, true, SIN_DATOS, EINVAL},
};

class EscrituraFallida : public testing::TestWithParam<caso_escritura>
{
};

TEST_P(EscrituraFallida, ElCierreFallaYQuedaElViejo)
{
    const caso_escritura &caso = GetParam();
    directorio_temporal dir;
    std::string ruta = dir.ruta + "/imagen.png";
    std::vector<std::string> antes;
    if (caso.hay_viejo)
        std::ofstream(ruta) << VIEJO;
    if (caso.con_enlace) {
        ASSERT_EQ(link(ruta.c_str(), (dir.ruta + "/otro").c_str()), 0);
    }
    antes = dir.nombres();
    pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limite = {100, 100};
        if (caso.fallo == POR_TAMANO)
            setrlimit(RLIMIT_FSIZE, &limite);
        destino d;
        if (abre_destino(ruta.c_str(), &d) != 0)
            _exit(2);
        int primero = caso.fallo == POR_TAMANO ? escribe_destino(&d, NUEVO.data(), NUEVO.size())
                                               : escribe_destino(&d, nullptr, 10);
        // Nothing more is written after the failure, and the failure stays.
        int segundo = escribe_destino(&d, "x", 1);
        int al_cerrar = cierra_destino(&d, true);
        bool bien = primero == caso.errno_esperado && segundo == primero && al_cerrar == primero;
        _exit(bien ? 0 : 3);
    }
    int estado;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    EXPECT_EQ(dir.nombres(), antes);
    if (caso.hay_viejo) {
        EXPECT_EQ(contenido(ruta), VIEJO);
    }
}

INSTANTIATE_TEST_SUITE_P(Fichero, EscrituraFallida, testing::ValuesIn(casos_escritura));

// A device written through: its write's failure is the completion's.
TEST(EscrituraFallida, UnDispositivoLleno)
{
    destino d;
    ASSERT_EQ(abre_destino("/dev/full", &d), 0);
    EXPECT_EQ(escribe_destino(&d, NUEVO.data(), NUEVO.size()), ENOSPC);
    EXPECT_EQ(cierra_destino(&d, true), ENOSPC);
}

// The program's handler, as src/ordenes sets it: this process's temporaries, then the end
// by the signal.
void al_recibir_senal(int senal)
{
    borra_temporales();
    termina_por_senal(senal);
}

class SenalEnElHijo : public testing::TestWithParam<int>
{
};

// A child made by fork() while the parent writes a file makes one of its own and is ended by
// a real signal: its own temporary goes with it, the parent's stays, and the parent's file
// is put in place.
TEST_P(SenalEnElHijo, BorraLosSuyosYNoLosDelPadre)
{
    directorio_temporal dir;
    std::string del_padre = dir.ruta + "/padre.png", del_hijo = dir.ruta + "/hijo.png";
    destino d;
    ASSERT_EQ(abre_destino(del_padre.c_str(), &d), 0);
    ASSERT_EQ(escribe_destino(&d, NUEVO.data(), NUEVO.size()), 0);
    ASSERT_EQ(dir.nombres().size(), 1u);
    int tuberia[2];
    ASSERT_EQ(pipe(tuberia), 0);
    pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        pon_manejadores(al_recibir_senal);
        destino suyo;
        char listo = abre_destino(del_hijo.c_str(), &suyo) == 0 ? 'x' : 'n';
        if (write(tuberia[1], &listo, 1) != 1)
            _exit(3);
        for (;;)
            pause();
    }
    char listo = 0;
    ASSERT_EQ(read(tuberia[0], &listo, 1), 1);
    close(tuberia[0]);
    close(tuberia[1]);
    EXPECT_EQ(listo, 'x');
    EXPECT_EQ(dir.nombres().size(), 2u);
    ASSERT_EQ(kill(hijo, GetParam()), 0);
    int estado;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == GetParam()) << estado;
    std::vector<std::string> tras_la_senal = dir.nombres();
    ASSERT_EQ(tras_la_senal.size(), 1u);
    EXPECT_EQ(tras_la_senal[0].rfind(".codigo_barras.", 0), 0u);
    EXPECT_EQ(cierra_destino(&d, true), 0);
    EXPECT_EQ(dir.nombres(), std::vector<std::string>{"padre.png"});
    EXPECT_EQ(contenido(del_padre), NUEVO);
}

INSTANTIATE_TEST_SUITE_P(Fichero, SenalEnElHijo,
                         testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR2));

// A file written by the layer, or a picture by the library, leaves every signal's action as
// it was.
TEST(Manejadores, NingunoSinPedirlo)
{
    directorio_temporal dir;
    destino d;
    ASSERT_EQ(abre_destino((dir.ruta + "/a").c_str(), &d), 0);
    EXPECT_EQ(cierra_destino(&d, true), 0);
    cb_codigo codigo;
    codigo.tamano = sizeof codigo;
    ASSERT_EQ(cb_codifica("1", &codigo), CB_BIEN);
    cb_opciones_imagen opciones;
    cb_opciones_imagen_defecto(&opciones);
    ASSERT_EQ(cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &opciones,
                                  (dir.ruta + "/b.png").c_str()),
              CB_BIEN);
    for (int senal : SENALES_QUE_TERMINAN) {
        struct sigaction accion;
        ASSERT_EQ(sigaction(senal, nullptr, &accion), 0);
        EXPECT_EQ(accion.sa_handler, SIG_DFL) << strsignal(senal);
    }
}

} // namespace
