// The model of the dialogue as a program, for the tests written in Python. Standard input
// holds any number of dialogues, each its length in bytes as a decimal line and then its
// bytes; for each, standard output gets a line "END WAY" (END is "ventana" when the window
// phase is reached, "salida" when the process ends in the console; WAY is how it ended),
// then the length of what the program prints, as a decimal line, and those bytes.
#include "modelo_dialogo.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main()
{
    std::ios::sync_with_stdio(false);
    size_t largo;
    while (std::cin >> largo) {
        std::cin.get(); // the line break after the length
        std::vector<char> datos(largo);
        if (!std::cin.read(datos.data(), static_cast<std::streamsize>(largo))) {
            std::cerr << "modelo_dialogo: a dialogue shorter than its length\n";
            return 1;
        }
        ResultadoDialogo r =
            modela_dialogo(reinterpret_cast<const uint8_t *>(datos.data()), datos.size());
        std::cout << (r.final == FIN_EN_LA_VENTANA ? "ventana" : "salida") << ' ' << r.como << '\n'
                  << r.salida.size() << '\n'
                  << r.salida;
    }
    return std::cin.eof() ? 0 : 1;
}
