/* An example of libcodigo_barras: the code of 12345, its label as a PNG file, and the code
 * read back from that file.
 *
 *   cc ejemplo.c $(pkg-config --cflags --libs codigo_barras) -o ejemplo && ./ejemplo
 */
#include <codigo_barras/codigo_barras.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

static int falla(const char *que, cb_error error)
{
    fprintf(stderr, "ejemplo: %s: %s (%s)%s%s\n", que, cb_mensaje(error), cb_nombre_error(error),
            error == CB_ERROR_SISTEMA ? ": " : "",
            error == CB_ERROR_SISTEMA ? strerror(errno) : "");
    return 1;
}

int main(int argc, char **argv)
{
    const char *cifras = argc > 1 ? argv[1] : "12345";
    /* The suffix chooses the format. */
    const char *fichero = argc > 2 ? argv[2] : "etiqueta.png";

    cb_codigo codigo;
    codigo.tamano = sizeof codigo;
    cb_error error = cb_codifica(cifras, &codigo);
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

    cb_lectura *lectura;
    error = cb_lee_fichero(fichero, NULL, &lectura);
    if (error != CB_BIEN)
        return falla(fichero, error);
    cb_hallado hallado;
    hallado.tamano = sizeof hallado;
    cb_lectura_codigo(lectura, 0, &hallado);
    for (const char *c = hallado.cifras; *c != '\0'; c++)
        printf("%c%c", *c, c[1] != '\0' ? ' ' : '\n');
    cb_lectura_libera(lectura);

    /* What the library holds goes back, so that a leak checker finds nothing. */
    cb_termina();
    return 0;
}
