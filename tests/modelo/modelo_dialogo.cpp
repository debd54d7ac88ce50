// What the console dialogue must print and how it must end for a given input on a pipe,
// written apart from the program so that the fuzzer and the stress test can compare the
// two.
#include "modelo_dialogo.h"

#include <cstring>

namespace
{

// Replays a console dialogue over a block of bytes and gives back the text it should print and the
// way it should end. modela_dialogo drives it: Entrada walks the bytes, the two validators decide
// whether a reading counts, and codigo or cifras_de builds the closing text. The state is the
// position kept in Entrada and the text that grows in the result. The rest of the previous line
// has to be dropped before each read, or it would be taken as the next answer.
const char MENU[] = "\n        *******\n        M E N U\n        *******\n\n"
                    "        1. CIFRAS DECIMALES A CODIGO DE BARRAS\n"
                    "        2. CODIGO DE BARRAS A CIFRAS DECIMALES\n";
const char PIDE_OPCION[] = "\n        Elija la opcion deseada... ";
const char PIDE_CIFRAS[] = "\n        Escriba las cifras decimales: \n\n        ";
const char CABECERA_CODIGO[] = "\n        El Codigo de Barras es el siguiente: \n\n        ";
const char LINEA_RESULTADO[] = "\n\n        Cifras decimales - digito de control: ";
const char PIDE_BARRAS[] = "\n        Escriba el codigo de barras: \n\n        ";
const char CABECERA_CIFRAS[] =
    "\n        Las cifras decimales (incluyendo digito de control) son: \n\n        ";
const char RECHAZO[] = "\n        Codigo de barras introducido incorrecto. Fin de programa\n";

// Each pattern has two 1s in five places, and the ten of them are all the ways to do that, so a
// group matches at most one digit.
const char *const PATRONES[10] = {"00011", "11000", "10100", "01100", "10010",
                                  "01010", "00110", "10001", "01001", "00101"};
const char DELIMITADOR[] = "20000";

constexpr size_t LARGO_MAXIMO_PALABRA = 399;
constexpr size_t MAX_CIFRAS = 17;
// The longest code: 17 digits, the check digit and two delimiters are 20 groups of 5, which makes
// 100.
constexpr size_t MAX_BARRAS = 100;

// mala is input that was there but cannot be used; fin is input that ran out before a value was
// found.
enum class Lectura { bien, mala, fin };

bool blanco(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool cifra(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The typed bytes as read from a pipe: a read takes what it needs, and before the next
// read the rest of the line it stopped in is dropped.
struct Entrada {
    const uint8_t *datos;
    size_t largo;
    size_t pos = 0;
    // False until the first read, so that the first descarta takes nothing.
    bool leido = false;

    bool agotada() const
    {
        return pos >= largo;
    }

    void salta_blancos()
    {
        while (!agotada() && blanco(datos[pos]))
            pos++;
    }

    // Drops everything through the line break. After the 1 of "1 55" is read, the 55 goes too, so
    // it never answers the next prompt.
    void descarta()
    {
        if (leido)
            while (!agotada() && datos[pos++] != '\n') {
            }
        leido = false;
    }

    // Line breaks count as blanks, so empty lines bring no new prompt. Reading stops at the first
    // byte that is not a digit: "2x" gives 2. The value is stored only on bien.
    Lectura entero(long long *valor)
    {
        leido = true;
        salta_blancos();
        bool negativo = false;
        if (!agotada() && (datos[pos] == '+' || datos[pos] == '-'))
            negativo = datos[pos++] == '-';
        if (agotada())
            return Lectura::fin;
        if (!cifra(datos[pos]))
            return Lectura::mala;
        long long n = 0;
        bool cabe = true;
        for (; !agotada() && cifra(datos[pos]); pos++) {
            n = n * 10 + (datos[pos] - '0');
            // Going back to 0 keeps a run of digits of any length from overflowing while the loop
            // still consumes it. 2147483648 itself passes here because it is in range with a minus
            // sign; without one, the test after the loop refuses it.
            if (n > 2147483648LL) {
                cabe = false;
                n = 0;
            }
        }
        if (negativo)
            n = -n;
        if (!cabe || n > 2147483647LL)
            return Lectura::mala;
        *valor = n;
        return Lectura::bien;
    }

    Lectura palabra(std::string *destino)
    {
        leido = true;
        salta_blancos();
        if (agotada())
            return Lectura::fin;
        size_t inicio = pos;
        while (!agotada() && !blanco(datos[pos]))
            pos++;
        destino->assign(reinterpret_cast<const char *>(datos + inicio), pos - inicio);
        // The whole word has been consumed by now, even one too long, so what is left over never
        // passes for another word.
        if (destino->size() > LARGO_MAXIMO_PALABRA || destino->find('\0') != std::string::npos)
            return Lectura::mala;
        return Lectura::bien;
    }
};

bool cifras_validas(const std::string &palabra)
{
    if (palabra.empty() || palabra.size() > MAX_CIFRAS)
        return false;
    for (unsigned char c : palabra)
        if (!cifra(c))
            return false;
    return true;
}

// Judges the shape alone: 11111 between the delimiters passes, though no digit has that pattern.
// The minimum of 10 keeps the delimiters from overlapping and n - 5 from wrapping.
bool barras_validas(const std::string &barras)
{
    size_t n = barras.size();
    if (n < 10 || n > MAX_BARRAS || n % 5 != 0)
        return false;
    if (barras.compare(0, 5, DELIMITADOR) != 0 || barras.compare(n - 5, 5, DELIMITADOR) != 0)
        return false;
    for (size_t k = 5; k < n - 5; k++)
        if (barras[k] != '0' && barras[k] != '1')
            return false;
    return true;
}

std::string codigo(const std::string &cifras)
{
    int suma = 0;
    std::string texto = std::string(DELIMITADOR) + " ";
    for (size_t p = 0; p < cifras.size(); p++) {
        int digito = cifras[p] - '0';
        suma += digito * (p % 2 == 0 ? 1 : 3); // positions counted from 1: odd weigh 1
        texto += std::string(PATRONES[digito]) + " ";
    }
    // The outer remainder turns 10 into 0. For 12 the sum is 1 + 2 * 3 = 7 and the control 3; for
    // 123 the sum is 10 and the control 0.
    int control = (10 - suma % 10) % 10;
    texto += std::string(PATRONES[control]) + " " + DELIMITADOR + " ";
    return std::string(CABECERA_CODIGO) + texto + LINEA_RESULTADO + cifras + " - " +
           std::to_string(control);
}

std::string cifras_de(const std::string &barras)
{
    std::string texto = CABECERA_CIFRAS;
    // Leaves out both delimiters: with 20 characters k takes 5 and 10. A group without a digit's
    // pattern adds nothing.
    for (size_t k = 5; k + 5 < barras.size(); k += 5)
        for (int digito = 0; digito < 10; digito++)
            if (barras.compare(k, 5, PATRONES[digito]) == 0)
                texto += std::to_string(digito) + " ";
    return texto;
}

} // namespace

ResultadoDialogo modela_dialogo(const uint8_t *datos, size_t largo)
{
    Entrada entrada{datos, largo};
    // Starts as an input that ends at the option; the later exits change como, and the accepted
    // ones final too.
    ResultadoDialogo r{FIN_POR_SALIDA, MENU, FIN_EN_LA_OPCION};
    long long opcion = 0;
    for (;;) {
        r.salida += PIDE_OPCION;
        entrada.descarta();
        Lectura l = entrada.entero(&opcion);
        if (l == Lectura::fin) {
            r.salida += "\n";
            return r;
        }
        if (l == Lectura::bien && (opcion == 1 || opcion == 2))
            break;
    }
    std::string palabra;
    if (opcion == 1) {
        for (;;) {
            r.salida += PIDE_CIFRAS;
            entrada.descarta();
            Lectura l = entrada.palabra(&palabra);
            if (l == Lectura::fin) {
                r.salida += "\n";
                r.como = FIN_EN_LAS_CIFRAS;
                return r;
            }
            if (l == Lectura::bien && cifras_validas(palabra))
                break;
        }
        r.salida += codigo(palabra);
        r.final = FIN_EN_LA_VENTANA;
        r.como = CIFRAS_ACEPTADAS;
        return r;
    }
    // The bars get a single attempt, while the digits are asked for again until they are valid or
    // the input ends.
    r.salida += PIDE_BARRAS;
    entrada.descarta();
    Lectura l = entrada.palabra(&palabra);
    if (l == Lectura::fin) {
        r.salida += "\n";
        r.como = FIN_EN_LAS_BARRAS;
        return r;
    }
    if (l == Lectura::mala || !barras_validas(palabra)) {
        r.salida += RECHAZO;
        r.como = BARRAS_RECHAZADAS;
        return r;
    }
    r.salida += cifras_de(palabra);
    r.final = FIN_EN_LA_VENTANA;
    r.como = BARRAS_ACEPTADAS;
    return r;
}
