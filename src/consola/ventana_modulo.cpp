/*
 * Opens the code's window from a module loaded at run time, and ends the process once the window's
 * function returns or cannot be had. The display is checked first, then the module is looked for
 * starting from the executable's own directory. Its function receives the code's elements and a
 * table of two functions of this program, which report a display that cannot be opened or a
 * toolkit error and end the process with SALIDA_FALLO.
 */
#include "modulos.h"

#include "carga.h"
#include "modulo_ventana.h"

#ifndef DIRECTORIO_MODULOS
#error "DIRECTORIO_MODULOS must be defined by the build"
#endif

#include "consola.h"
#include "dialogo.h"
#include "estados.h"
#include "mensajes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <string>
#include <unistd.h>

constexpr const char *OPCION_PANTALLA_GLUT = "-display";

// The executable's own directory, as the kernel knows it.
static std::string directorio_del_programa()
{
    char ruta[PATH_MAX];
    ssize_t largo = readlink("/proc/self/exe", ruta, sizeof ruta - 1);
    if (largo <= 0)
        return std::string();
    // readlink writes no terminator, so the string is built from the length it returned.
    std::string programa(ruta, static_cast<size_t>(largo));
    return programa.substr(0, programa.rfind('/'));
}

void *simbolo_del_modulo(const char *nombre, const char *simbolo, std::string *fallo)
{
    std::string directorio = directorio_del_programa();
    if (directorio.empty()) {
        *fallo = "no se encuentra el propio programa";
        return nullptr;
    }
    return simbolo_de_modulo(directorio, DIRECTORIO_MODULOS, nombre, simbolo, fallo);
}

void sin_pantalla(const char *nombre)
{
    aviso_en_linea_propia();
    if (nombre == nullptr || nombre[0] == '\0')
        fprintf(stderr,
                "%s: no se puede abrir la ventana: no hay pantalla (DISPLAY vacia o sin "
                "definir)\n",
                PROGRAMA);
    else
        fprintf(stderr, "%s: no se puede abrir la ventana en la pantalla %s\n", PROGRAMA,
                visible(nombre).c_str());
    exit(SALIDA_FALLO);
}

// Whether the toolkit would find a display to open: its -display option, else DISPLAY.
static bool hay_pantalla(int argc, char **argv)
{
    // Only the option's presence counts here; its value is not looked at.
    for (int k = 1; k < argc; k++)
        if (strcmp(argv[k], OPCION_PANTALLA_GLUT) == 0)
            return true;
    const char *pantalla = getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as no display.
    return pantalla != nullptr && pantalla[0] != '\0';
}

[[noreturn]] static void error_del_toolkit(const char *detalle)
{
    aviso_en_linea_propia();
    fprintf(stderr, "%s: error de la ventana (GLUT): %s\n", PROGRAMA, detalle);
    exit(SALIDA_FALLO);
}

static const servicios_ventana servicios = {sin_pantalla, error_del_toolkit};

void abre_ventana_del_modulo(int *argc, char **argv, int *codigo, int cuantos)
{
    // Loading the graphics libraries only to be told there is no display costs more than
    // the rest of a dialogue.
    if (!hay_pantalla(*argc, argv))
        sin_pantalla(nullptr);
    std::string fallo;
    void *simbolo = simbolo_del_modulo(MODULO_VENTANA, NOMBRE_ABRE_VENTANA, &fallo);
    if (simbolo == nullptr) {
        aviso_en_linea_propia();
        fprintf(stderr, "%s: no se puede abrir la ventana: %s\n", PROGRAMA, fallo.c_str());
        exit(SALIDA_FALLO);
    }
    reinterpret_cast<abre_ventana_modulo>(simbolo)(argc, argv, codigo, cuantos, &servicios);
    // Reached when the module's function returns; abre_ventana_del_modulo is declared noreturn, so
    // the process has to end here.
    exit(SALIDA_BIEN);
}
