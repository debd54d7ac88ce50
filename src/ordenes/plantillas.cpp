#include "plantillas.h"

#include <cstdio>
#include <cstring>

// The width of a {n:0W} at texto; 0 where there is none.
static int ancho_de_marca(const char *texto)
{
    size_t largo = strlen(MARCA_NUMERO_CON_ANCHO);
    if (strncmp(texto, MARCA_NUMERO_CON_ANCHO, largo) != 0)
        return 0;
    char cifra = texto[largo];
    return cifra >= '1' && cifra <= '9' && texto[largo + 1] == '}' ? cifra - '0' : 0;
}

const char *marca_mal_formada(const char *ruta)
{
    for (const char *k = strstr(ruta, "{n:"); k != nullptr; k = strstr(k + 1, "{n:"))
        if (ancho_de_marca(k) == 0)
            return k;
    return nullptr;
}

bool con_marcas(const char *ruta)
{
    return strstr(ruta, MARCA_NUMERO) != nullptr || strstr(ruta, MARCA_VALOR) != nullptr ||
           strstr(ruta, MARCA_NUMERO_CON_ANCHO) != nullptr;
}

std::string nombre_de_linea(const char *plantilla, long numero, const char *valor)
{
    std::string nombre;
    const size_t largo_numero = strlen(MARCA_NUMERO), largo_valor = strlen(MARCA_VALOR);
    for (const char *k = plantilla; *k != '\0';) {
        int ancho = ancho_de_marca(k);
        if (strncmp(k, MARCA_NUMERO, largo_numero) == 0) {
            nombre += std::to_string(numero);
            k += largo_numero;
        } else if (strncmp(k, MARCA_VALOR, largo_valor) == 0) {
            nombre += valor;
            k += largo_valor;
        } else if (ancho > 0) {
            char con_ceros[32];
            snprintf(con_ceros, sizeof con_ceros, "%0*ld", ancho, numero);
            nombre += con_ceros;
            k += strlen(MARCA_NUMERO_CON_ANCHO) + 2;
        } else {
            nombre += *k++;
        }
    }
    return nombre;
}
