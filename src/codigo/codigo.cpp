// The code itself: the digit patterns, the check digit, and the two conversions between
// digits and elements. Nothing here reads, writes or keeps anything.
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

// The check digit's weights, from the leftmost digit: 1, 3, 1, 3, ...
static const int peso_control[2] = {1, 3};

static const char caracter_elemento[] = "012";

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

static int comprueba_cifras(const char *cifras)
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

static int suma_ponderada(const char *cifras)
{
    int suma = 0;
    for (int k = 0; cifras[k] != '\0'; k++)
        suma += (cifras[k] - '0') * cb_peso_de_posicion(k + 1);
    return suma;
}

int cb_digito_de_control(const char *cifras, int *control)
{
    int error = comprueba_cifras(cifras);
    if (error == CB_BIEN && control == nullptr)
        error = CB_ERROR_ARGUMENTO;
    if (error == CB_BIEN)
        *control = cb_control_de_suma(suma_ponderada(cifras));
    return error;
}

static void pon_grupo(cb_codigo *codigo, const int *patron)
{
    memcpy(codigo->elementos + codigo->cuantos, patron, sizeof(int) * CB_ELEMENTOS_POR_GRUPO);
    codigo->cuantos += CB_ELEMENTOS_POR_GRUPO;
}

int cb_codifica(const char *cifras, cb_codigo *codigo)
{
    int error = comprueba_cifras(cifras);
    if (error == CB_BIEN && codigo == nullptr)
        error = CB_ERROR_ARGUMENTO;
    if (error != CB_BIEN)
        return error;
    codigo->cuantos = 0;
    pon_grupo(codigo, patron_delimitador);
    for (const char *c = cifras; *c != '\0'; c++)
        pon_grupo(codigo, patron_digito[*c - '0']);
    codigo->control = cb_control_de_suma(suma_ponderada(cifras));
    pon_grupo(codigo, patron_digito[codigo->control]);
    pon_grupo(codigo, patron_delimitador);
    return CB_BIEN;
}

static bool es_delimitador(const int *grupo)
{
    return memcmp(grupo, patron_delimitador, sizeof patron_delimitador) == 0;
}

int cb_decodifica(const char *barras, cb_codigo *codigo, char *cifras, size_t capacidad)
{
    if (barras == nullptr || codigo == nullptr || (cifras == nullptr && capacidad > 0))
        return CB_ERROR_ARGUMENTO;
    size_t largo = strnlen(barras, CB_MAX_ELEMENTOS + 1);
    if (largo < 2 * CB_ELEMENTOS_POR_GRUPO || largo > CB_MAX_ELEMENTOS ||
        largo % CB_ELEMENTOS_POR_GRUPO != 0)
        return CB_ERROR_BARRAS;
    cb_codigo leido;
    int doses = 0;
    for (size_t k = 0; k < largo; k++) {
        const char *c = strchr(caracter_elemento, barras[k]);
        if (c == nullptr)
            return CB_ERROR_BARRAS;
        leido.elementos[k] = static_cast<int>(c - caracter_elemento);
        doses += leido.elementos[k] == CB_DELIMITADOR;
    }
    leido.cuantos = static_cast<int>(largo);
    leido.control = -1;
    if (doses > 2 || !es_delimitador(leido.elementos) ||
        !es_delimitador(leido.elementos + largo - CB_ELEMENTOS_POR_GRUPO))
        return CB_ERROR_BARRAS;
    if (cifras != nullptr) {
        size_t escritas = 0;
        for (int g = 1; g < leido.cuantos / CB_ELEMENTOS_POR_GRUPO - 1; g++) {
            int digito = cb_cifra_de_grupo(leido.elementos + g * CB_ELEMENTOS_POR_GRUPO);
            if (digito < 0)
                continue;
            if (escritas + 1 >= capacidad)
                return CB_ERROR_ESPACIO;
            cifras[escritas++] = static_cast<char>('0' + digito);
        }
        if (capacidad == 0)
            return CB_ERROR_ESPACIO;
        cifras[escritas] = '\0';
    }
    *codigo = leido;
    return CB_BIEN;
}

int cb_texto_barras(const int *elementos, int cuantos, char *texto, size_t capacidad)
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
