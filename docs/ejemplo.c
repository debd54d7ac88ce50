/* An example of libcodigo_barras: the code of 12345, its label as a PNG file, and the code
 * read back from that file.
 *
 *   cc ejemplo.c $(pkg-config --cflags --libs codigo-barras) -o ejemplo && ./ejemplo
 */
#include <codigo_barras/codigo_barras.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

static int falla(const char *que, int error)
{
    fprintf(stderr, "ejemplo: %s: %s%s%s\n", que, cb_mensaje(error),
            error == CB_ERROR_SISTEMA ? ": " : "",
            error == CB_ERROR_SISTEMA ? strerror(errno) : "");
    return 1;
}

int main(int argc, char **argv)
{
    const char *cifras = argc > 1 ? argv[1] : "12345";
    const char *fichero = argc > 2 ? argv[2] : "etiqueta.png";

    cb_codigo codigo;
    int error = cb_codifica(cifras, &codigo);
    if (error != CB_BIEN)
        return falla(cifras, error);
    char texto[CB_TAM_TEXTO_BARRAS];
    cb_texto_barras(codigo.elementos, codigo.cuantos, texto, sizeof texto);
    printf("%s\n", texto);

    cb_opciones_imagen opciones;
    cb_opciones_imagen_defecto(&opciones);
    opciones.etiqueta = 1;
    error = cb_imagen_a_fichero(codigo.elementos, codigo.cuantos, &opciones, fichero);
    if (error != CB_BIEN)
        return falla(fichero, error);

    cb_lectura leido;
    error = cb_lee_fichero(fichero, &leido);
    if (error != CB_BIEN)
        return falla(fichero, error);
    for (int k = 0; k < leido.cuantas; k++)
        printf("%d%c", leido.cifras[k], k + 1 < leido.cuantas ? ' ' : '\n');
    return 0;
}
