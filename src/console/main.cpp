#include "consola.h"
#include "pantalla.h"

#include <cstdio>
#include <cstdlib>

// A dialogue that could not be written out (a full disk, a closed standard output, a reader
// gone) did not give the user the code, and must not end as a success behind a window.
static void termina_si_no_se_pudo_escribir()
{
    if (ferror(stdout))
        exit(EXIT_FAILURE);
}

int main(int argc, char **argv)
{
    // Prompts end without a line break and must show at once, on a pipe as on a terminal.
    setvbuf(stdout, nullptr, _IONBF, 0);

    dialogo_de_consola();

    termina_si_no_se_pudo_escribir();
    abre_ventana(&argc, argv);
    return 0;
}
