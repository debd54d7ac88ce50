// Prints the numbers of geometria.h as one JSON object, so that the Python tests, the
// benchmark and the picture script read the window's numbers from the same place as the
// program. Widths and glyphs are listed by element value.
#include "geometria.h"

#include <cstdio>

static void par(const char *nombre, double a, double b)
{
    printf("  \"%s\": [%.17g, %.17g],\n", nombre, a, b);
}

static void numero(const char *nombre, double valor)
{
    printf("  \"%s\": %.17g,\n", nombre, valor);
}

template <int N> static void glifo(const double (&trazos)[N][COORDENADAS_TRAZO], bool ultimo)
{
    printf("    [");
    for (int t = 0; t < N; t++) {
        printf("%s[", t ? ", " : "");
        for (int k = 0; k < COORDENADAS_TRAZO; k++)
            printf("%s%.17g", k ? ", " : "", trazos[t][k]);
        printf("]");
    }
    printf("]%s\n", ultimo ? "" : ",");
}

int main()
{
    double ancho_elemento[3];
    ancho_elemento[ELEMENTO_ESTRECHO] = ANCHO_CERO;
    ancho_elemento[ELEMENTO_ANCHO] = ANCHO_UNO;
    ancho_elemento[ELEMENTO_DELIMITADOR] = ANCHO_DOS;

    printf("{\n  \"titulo\": \"%s\",\n", TITULO_VENTANA);
    par("posicion_ventana", POSICION_VENTANA_X, POSICION_VENTANA_Y);
    par("tam_ventana", ANCHO_INICIAL, ALTO_INICIAL);
    par("tam_guardado", ANCHO_GUARDADO, ALTO_GUARDADO);
    numero("distancia_camara", DISTANCIA_CAMARA);
    numero("campo_de_vision", CAMPO_DE_VISION);
    numero("plano_cercano", PLANO_CERCANO);
    numero("plano_lejano", PLANO_LEJANO);
    numero("inicio_codigo", INICIO_CODIGO);
    numero("pie_barra", PIE_BARRA);
    numero("cabeza_barra", CABEZA_BARRA);
    printf("  \"ancho_elemento\": [%.17g, %.17g, %.17g],\n", ancho_elemento[0], ancho_elemento[1],
           ancho_elemento[2]);
    numero("ancho_separador", ANCHO_SEPARADOR);
    numero("negro", NEGRO);
    numero("blanco", BLANCO);
    numero("fondo", FONDO);
    printf("  \"color_en_grupo\": [");
    for (int k = 0; k < ELEMENTOS_POR_GRUPO; k++)
        printf("%s%d", k ? ", " : "", color_en_grupo[k]);
    printf("],\n  \"glifos\": [\n");
    glifo(glifo_cero, false);
    glifo(glifo_uno, false);
    glifo(glifo_dos, true);
    printf("  ]\n}\n");
    return 0;
}
