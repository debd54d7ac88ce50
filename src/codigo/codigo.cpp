// The code itself: the digit patterns, the elements' widths, the check digit, and the two
// conversions between digits and elements. Nothing here reads, writes or keeps anything.
#include "codigo_barras/codigo_barras.h"
#include "valores.h"

#include <cstring>

constexpr int NUM_DIGITOS = 10;

// Two of five: a digit is the sum of the weights of its two wide positions, and zero,
// which no pair sums to, takes 4 + 7. Row 10 is a check digit of 0.
static const int patron_digito[NUM_DIGITOS + 1][CB_ELEMENTOS_POR_GRUPO] = {
    {0, 0, 0, 1, 1}, {1, 1, 0, 0, 0}, {1, 0, 1, 0, 0}, {0, 1, 1, 0, 0},
    {1, 0, 0, 1, 0}, {0, 1, 0, 1, 0}, {0, 0, 1, 1, 0}, {1, 0, 0, 0, 1},
    {0, 1, 0, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1},
};

static const int patron_delimitador[CB_ELEMENTOS_POR_GRUPO] = {
    CB_DELIMITADOR, CB_ESTRECHO, CB_ESTRECHO, CB_ESTRECHO, CB_ESTRECHO};

// Each value's character in a bar text, by value.
static const char caracter_elemento[] = "012";

// The check digit's weights, from the leftmost digit: 1, 3, 1, 3, ...
static const int peso_control[2] = {1, 3};

// The groups a bar text has at least: the delimiters and, when strict, the check digit's.
constexpr int MIN_GRUPOS_LAXO = 2;
constexpr int MIN_GRUPOS_ESTRICTO = 3;

const int *cb_patron_cifra(int cifra)
{
    if (cifra < 0 || cifra > NUM_DIGITOS)
        return nullptr;
    return patron_digito[cifra];
}

const int *cb_patron_delimitador(void)
{
    return patron_delimitador;
}

int cb_cifra_de_grupo(const int *grupo)
{
    if (grupo == nullptr)
        return -1;
    for (int digito = 0; digito < NUM_DIGITOS; digito++)
        if (memcmp(grupo, patron_digito[digito], sizeof patron_digito[digito]) == 0)
            return digito;
    return -1;
}

int cb_peso_de_posicion(int posicion)
{
    return posicion < 1 ? 0 : peso_control[(posicion - 1) % 2];
}

int cb_control_de_suma(int suma)
{
    return (NUM_DIGITOS - suma % NUM_DIGITOS) % NUM_DIGITOS;
}

int cb_ancho_de_valor(int valor)
{
    return valor >= CB_ESTRECHO && valor <= CB_DELIMITADOR ? MODULOS_ELEMENTO[valor] : 0;
}

static cb_error comprueba_cifras(const char *cifras)
{
    if (cifras == nullptr)
        return CB_ERROR_ARGUMENTO;
    size_t largo = 0;
    for (; cifras[largo] != '\0'; largo++)
        if (cifras[largo] < '0' || cifras[largo] > '9')
            return CB_ERROR_NO_SON_CIFRAS;
    if (largo == 0)
        return CB_ERROR_SIN_CIFRAS;
    return largo > CB_MAX_CIFRAS ? CB_ERROR_DEMASIADAS_CIFRAS : CB_BIEN;
}

static int suma_ponderada(const char *cifras, size_t cuantas)
{
    int suma = 0;
    for (size_t k = 0; k < cuantas; k++)
        suma += (cifras[k] - '0') * cb_peso_de_posicion(static_cast<int>(k) + 1);
    return suma;
}

cb_error cb_digito_de_control(const char *cifras, int *control)
{
    cb_error error = comprueba_cifras(cifras);
    if (error == CB_BIEN && control == nullptr)
        error = CB_ERROR_ARGUMENTO;
    if (error == CB_BIEN)
        *control = cb_control_de_suma(suma_ponderada(cifras, strlen(cifras)));
    return error;
}

static bool codigo_dado(const cb_codigo *codigo)
{
    return codigo != nullptr && codigo->tamano == sizeof(cb_codigo);
}

static void pon_grupo(cb_codigo *codigo, const int *patron)
{
    memcpy(codigo->elementos + codigo->cuantos, patron, sizeof(int) * CB_ELEMENTOS_POR_GRUPO);
    codigo->cuantos += CB_ELEMENTOS_POR_GRUPO;
}

cb_error cb_codifica(const char *cifras, cb_codigo *codigo)
{
    cb_error error = comprueba_cifras(cifras);
    if (error == CB_BIEN && !codigo_dado(codigo))
        error = CB_ERROR_ARGUMENTO;
    if (error != CB_BIEN)
        return error;
    size_t largo = strlen(cifras);
    codigo->cuantos = 0;
    pon_grupo(codigo, patron_delimitador);
    for (size_t k = 0; k < largo; k++)
        pon_grupo(codigo, patron_digito[cifras[k] - '0']);
    codigo->control = cb_control_de_suma(suma_ponderada(cifras, largo));
    pon_grupo(codigo, patron_digito[codigo->control]);
    pon_grupo(codigo, patron_delimitador);
    memcpy(codigo->cifras, cifras, largo);
    codigo->cifras[largo] = static_cast<char>('0' + codigo->control);
    codigo->cifras[largo + 1] = '\0';
    codigo->grupo_erroneo = -1;
    return CB_BIEN;
}

static bool es_delimitador(const int *grupo)
{
    return memcmp(grupo, patron_delimitador, sizeof patron_delimitador) == 0;
}

// The elements of a bar text, its groups run together or one space apart as
// cb_texto_barras writes them, into leido; false for any other text.
static bool lee_elementos(const char *barras, cb_codigo *leido)
{
    size_t largo = strnlen(barras, CB_TAM_TEXTO_BARRAS);
    bool espaciado = largo > CB_ELEMENTOS_POR_GRUPO && barras[CB_ELEMENTOS_POR_GRUPO] == ' ';
    int n = 0;
    for (size_t k = 0; k < largo; k++) {
        bool lugar_de_espacio = espaciado && k % (CB_ELEMENTOS_POR_GRUPO + 1) ==
                                                 static_cast<size_t>(CB_ELEMENTOS_POR_GRUPO);
        if (lugar_de_espacio) {
            if (barras[k] != ' ')
                return false;
            continue;
        }
        const char *c = barras[k] != '\0' ? strchr(caracter_elemento, barras[k]) : nullptr;
        if (c == nullptr || n == CB_MAX_ELEMENTOS)
            return false;
        leido->elementos[n++] = static_cast<int>(c - caracter_elemento);
    }
    // A spaced text neither ends in a space nor stops inside a group.
    leido->cuantos = n;
    return n % CB_ELEMENTOS_POR_GRUPO == 0 && (largo == 0 || barras[largo - 1] != ' ');
}

cb_error cb_decodifica(const char *barras, int modo, cb_codigo *codigo)
{
    if (barras == nullptr || !codigo_dado(codigo) ||
        (modo != CB_DECODIFICA_ESTRICTO && modo != CB_DECODIFICA_LAXO))
        return CB_ERROR_ARGUMENTO;
    bool laxo = modo == CB_DECODIFICA_LAXO;
    cb_codigo leido;
    leido.tamano = sizeof leido;
    leido.control = -1;
    leido.grupo_erroneo = -1;
    if (!lee_elementos(barras, &leido))
        return CB_ERROR_BARRAS;
    int grupos = leido.cuantos / CB_ELEMENTOS_POR_GRUPO;
    int doses = 0;
    for (int k = 0; k < leido.cuantos; k++)
        doses += leido.elementos[k] == CB_DELIMITADOR;
    if (grupos < (laxo ? MIN_GRUPOS_LAXO : MIN_GRUPOS_ESTRICTO) || doses > 2 ||
        !es_delimitador(leido.elementos) ||
        !es_delimitador(leido.elementos + leido.cuantos - CB_ELEMENTOS_POR_GRUPO))
        return CB_ERROR_BARRAS;
    // The groups between the delimiters: data digits, then the check digit.
    size_t escritas = 0;
    for (int g = 1; g < grupos - 1; g++) {
        int digito = cb_cifra_de_grupo(leido.elementos + g * CB_ELEMENTOS_POR_GRUPO);
        if (digito < 0 && !laxo) {
            codigo->grupo_erroneo = g;
            return CB_ERROR_GRUPO;
        }
        if (digito >= 0)
            leido.cifras[escritas++] = static_cast<char>('0' + digito);
        if (g == grupos - 2)
            leido.control = digito;
    }
    leido.cifras[escritas] = '\0';
    if (!laxo && cb_control_de_suma(suma_ponderada(leido.cifras, escritas - 1)) != leido.control) {
        codigo->grupo_erroneo = grupos - 2;
        return CB_ERROR_CONTROL;
    }
    *codigo = leido;
    return CB_BIEN;
}

cb_error cb_texto_barras(const int *elementos, int cuantos, char *texto, size_t capacidad)
{
    if (elementos == nullptr || texto == nullptr || cuantos < 0 || cuantos > CB_MAX_ELEMENTOS)
        return CB_ERROR_ARGUMENTO;
    size_t necesarios = static_cast<size_t>(cuantos) +
                        (cuantos > 0 ? (cuantos - 1) / CB_ELEMENTOS_POR_GRUPO : 0) + 1;
    if (capacidad < necesarios)
        return CB_ERROR_ESPACIO;
    if (!valores_validos(elementos, cuantos))
        return CB_ERROR_ARGUMENTO;
    char *t = texto;
    for (int k = 0; k < cuantos; k++) {
        if (k > 0 && k % CB_ELEMENTOS_POR_GRUPO == 0)
            *t++ = ' ';
        *t++ = caracter_elemento[elementos[k]];
    }
    *t = '\0';
    return CB_BIEN;
}
