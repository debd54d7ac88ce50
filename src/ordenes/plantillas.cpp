/*
 * Builds a file's name from a template in one pass from left to right, so text put in for a
 * placeholder is never searched for more. What nombre_de_linea does not recognise it copies as it
 * stands, without an error; marca_mal_formada is the separate check that finds a bad {n: mark.
 */
#include "plantillas.h"

#include "lotes.h"
#include "ordenes.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// The width of a {n:0W} at texto; 0 where there is none.
static int ancho_de_marca(const char *texto)
{
    size_t largo = strlen(MARCA_NUMERO_CON_ANCHO);
    if (strncmp(texto, MARCA_NUMERO_CON_ANCHO, largo) != 0)
        return 0;
    char cifra = texto[largo];
    // {n:04} gives 4, while {n:012} and {n:00} give 0. The digit is tested first, so a text that
    // ends here is not read past its end.
    return cifra >= '1' && cifra <= '9' && texto[largo + 1] == '}' ? cifra - '0' : 0;
}

const char *marca_mal_formada(const char *ruta)
{
    for (const char *k = strstr(ruta, "{n:"); k != nullptr; k = strstr(k + 1, "{n:"))
        if (ancho_de_marca(k) == 0)
            return k;
    return nullptr;
}

bool con_marcas(const char *ruta, bool csv)
{
    const char *llave = strchr(ruta, '{');
    // For a CSV, a '{' with a '}' somewhere after it is enough, whether or not it names a real
    // column.
    return strstr(ruta, MARCA_NUMERO) != nullptr || strstr(ruta, MARCA_VALOR) != nullptr ||
           strstr(ruta, MARCA_NUMERO_CON_ANCHO) != nullptr ||
           (csv && llave != nullptr && strchr(llave, '}') != nullptr);
}

// A column's text in a file's name: letters and digits of any script, '.', '-' and '_'
// kept, anything else '_', a leading '.' too, so that it never leaves the directory.
static std::string para_nombre(const std::string &campo)
{
    std::string limpio;
    // "../a b" becomes "_._a_b". Bytes from 0x80 up pass whole, which keeps UTF-8 letters, and
    // unsigned char keeps the argument of isalnum in its valid range.
    for (unsigned char c : campo)
        limpio += (isalnum(c) || c == '-' || c == '_' || c >= 0x80 || (c == '.' && !limpio.empty()))
                      ? static_cast<char>(c)
                      : '_';
    return limpio.empty() ? "_" : limpio;
}

int columna_de_marca(const std::string &marca, const std::vector<std::string> *cabecera)
{
    double numero;
    // Digits are a position before they are a name: 2 gives index 1 even if a header is called 2,
    // and 0 gives -1 without a search.
    if (lee_numero(marca.c_str(), true, &numero))
        return numero >= 1 && numero <= LARGO_MAXIMO_FILA ? static_cast<int>(numero) - 1 : -1;
    if (cabecera != nullptr)
        for (size_t k = 0; k < cabecera->size(); k++)
            if ((*cabecera)[k] == marca)
                return static_cast<int>(k);
    return -1;
}

std::string nombre_de_linea(const char *plantilla, long numero, const char *valor,
                            const std::vector<std::string> *campos,
                            const std::vector<std::string> *cabecera)
{
    std::string nombre;
    const size_t largo_numero = strlen(MARCA_NUMERO), largo_valor = strlen(MARCA_VALOR);
    for (const char *k = plantilla; *k != '\0';) {
        int ancho = ancho_de_marca(k);
        const char *cierre = *k == '{' && campos != nullptr ? strchr(k, '}') : nullptr;
        int columna = cierre != nullptr
                          ? columna_de_marca(
                                std::string(k + 1, static_cast<size_t>(cierre - k - 1)), cabecera)
                          : -1;
        // {n} and {valor} keep their own meaning even when the header has columns of those names.
        if (columna >= 0 && strncmp(k, MARCA_NUMERO, largo_numero) != 0 &&
            strncmp(k, MARCA_VALOR, largo_valor) != 0) {
            // A row too short for the column counts as an empty field, which becomes "_".
            nombre += para_nombre(static_cast<size_t>(columna) < campos->size()
                                      ? (*campos)[static_cast<size_t>(columna)]
                                      : std::string());
            k = cierre + 1;
        } else if (strncmp(k, MARCA_NUMERO, largo_numero) == 0) {
            nombre += std::to_string(numero);
            k += largo_numero;
        } else if (strncmp(k, MARCA_VALOR, largo_valor) == 0) {
            nombre += valor;
            k += largo_valor;
        } else if (ancho > 0) {
            char con_ceros[32];
            // With width 4, 7 gives 0007 and 12345 stays whole, as the width is only a minimum.
            snprintf(con_ceros, sizeof con_ceros, "%0*ld", ancho, numero);
            nombre += con_ceros;
            // The 2 covers the width's digit and the closing brace.
            k += strlen(MARCA_NUMERO_CON_ANCHO) + 2;
        } else {
            nombre += *k++;
        }
    }
    return nombre;
}
