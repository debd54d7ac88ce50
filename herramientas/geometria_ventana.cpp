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

static void lista(const char *nombre, const float *valores, int cuantos)
{
    printf("  \"%s\": [", nombre);
    for (int k = 0; k < cuantos; k++)
        printf("%s%.17g", k ? ", " : "", valores[k]);
    printf("],\n");
}

static void glifo(const glifo_elemento &g, bool ultimo)
{
    printf("    [");
    for (int t = 0; t < g.cuantos; t++) {
        printf("%s[", t ? ", " : "");
        for (int k = 0; k < COORDENADAS_TRAZO; k++)
            printf("%s%.17g", k ? ", " : "", g.trazos[t][k]);
        printf("]");
    }
    printf("]%s\n", ultimo ? "" : ",");
}

int main()
{
    constexpr int valores = sizeof glifo_por_valor / sizeof glifo_por_valor[0];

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
    lista("ancho_elemento", ancho_elemento, valores);
    numero("ancho_separador", ANCHO_SEPARADOR);
    numero("negro", NEGRO);
    numero("blanco", BLANCO);
    numero("fondo", FONDO);
    // The grey of each place in a group, as the layout gives it.
    cb_pieza piezas[CB_MAX_PIEZAS];
    size_t cuantas = 0;
    cb_disposicion(cb_patron_delimitador(), CB_ELEMENTOS_POR_GRUPO, piezas, CB_MAX_PIEZAS,
                   &cuantas);
    printf("  \"color_en_grupo\": [");
    for (size_t k = 1; k < cuantas; k++)
        printf("%s%d", k > 1 ? ", " : "", gris_de_pieza(piezas[k].tipo));
    printf("],\n  \"glifos\": [\n");
    for (int valor = 0; valor < valores; valor++)
        glifo(glifo_por_valor[valor], valor == valores - 1);
    printf("  ]\n}\n");
    return 0;
}
