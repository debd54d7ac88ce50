/*
 * Splits a row into fields in one pass, and checks the lead and continuation bytes of UTF-8 text.
 * An error comes back as a message, with the fields read so far left in the list.
 */
#include "csv.h"

#include <cstring>

std::string campos_de_fila(const char *fila, std::vector<std::string> *campos)
{
    campos->assign(1, std::string());
    const char *c = fila;
    for (;;) {
        std::string &campo = campos->back();
        if (*c == '"') {
            size_t columna = campos->size();
            for (c++;; c++) {
                if (*c == '\0')
                    return "las comillas del campo " + std::to_string(columna) +
                           " no se cierran en la linea";
                // Skips the first quote of a doubled pair and lets the second be appended: "a""b"
                // gives a"b.
                if (*c == '"' && c[1] == '"')
                    c++;
                else if (*c == '"')
                    break;
                campo += *c;
            }
            c++;
            if (*c != ',' && *c != '\0')
                return "tras las comillas del campo " + std::to_string(columna) +
                       " hace falta una coma";
        } else {
            for (; *c != ',' && *c != '\0'; c++) {
                if (*c == '"')
                    return "comillas dentro del campo " + std::to_string(campos->size()) +
                           ", que no empieza por ellas";
                campo += *c;
            }
        }
        if (*c == '\0')
            return std::string();
        // A comma always opens another field, so "a," gives two, the last empty, and an empty row
        // gives one.
        c++;
        campos->emplace_back();
    }
}

bool es_utf8(const std::string &texto)
{
    const auto *c = reinterpret_cast<const unsigned char *>(texto.c_str());
    const auto *fin = c + texto.size();
    while (c < fin) {
        int siguen = *c < 0x80             ? 0
                     : (*c & 0xe0) == 0xc0 ? 1
                     : (*c & 0xf0) == 0xe0 ? 2
                     : (*c & 0xf8) == 0xf0 ? 3
                                           : -1;
        // The last test keeps the loop below inside the text: a final 0xe2 needs 2 more bytes but
        // only 1 is left, itself, and 1 <= 2 rejects it.
        if (siguen < 0 || (*c < 0x20 || *c == 0x7f) || (*c == 0xc0 || *c == 0xc1) ||
            fin - c <= siguen)
            return false;
        for (int k = 1; k <= siguen; k++)
            if ((c[k] & 0xc0) != 0x80)
                return false;
        c += siguen + 1;
    }
    return true;
}
