// The reader's corpus: a few hundred pictures made here (tests/unidad/escenas.cpp), each
// read as a still and as a video frame. No picture may give a code other than the one it
// holds, and every picture the table says reads must still read. A picture that reads and
// the table does not yet say so is named in the closing note, for the table.
#include "escenas.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>

namespace
{

// For each family, case by case: 1 must read, 0 may be refused; a still, then a frame.
struct esperado {
    const char *foto;
    const char *fotograma;
};
const std::map<std::string, esperado> TABLA = {
#include "corpus_esperado.inc"
};

// '1' read right, '0' refused, 'X' another code.
char resultado(const caso_corpus &caso, const imagen_gris &imagen, modo_lectura modo)
{
    codigo_leido leido;
    if (!lee_codigo(imagen, &leido, modo))
        return '0';
    std::vector<int> cifras(leido.cifras, leido.cifras + leido.cuantas);
    return cifras == caso.verdad ? '1' : 'X';
}

std::string familia_de(const std::string &nombre)
{
    return nombre.substr(0, nombre.rfind('_'));
}

TEST(Corpus, NingunaLecturaEquivocadaYNadaPerdido)
{
    std::vector<caso_corpus> casos = corpus_lectura(true);
    std::vector<char> fotos(casos.size()), fotogramas(casos.size());
    // Read for every code too, as a still: the codes it gives that the picture does not hold.
    std::vector<std::string> otros(casos.size());
    std::atomic<size_t> siguiente{0};
    auto trabaja = [&]() {
        for (size_t k; (k = siguiente++) < casos.size();) {
            imagen_gris imagen = dibuja_escena(casos[k].e);
            fotos[k] = resultado(casos[k], imagen, MODO_FOTO);
            fotogramas[k] = resultado(casos[k], imagen, MODO_FOTOGRAMA);
            std::vector<codigo_en_imagen> codigos;
            lee_codigos(imagen, &codigos, MODO_FOTO);
            for (const codigo_en_imagen &c : codigos)
                if (std::vector<int>(c.leido.cifras, c.leido.cifras + c.leido.cuantas) !=
                    casos[k].verdad)
                    for (int j = 0; j < c.leido.cuantas; j++)
                        otros[k] += static_cast<char>('0' + c.leido.cifras[j]);
        }
    };
    std::vector<std::thread> hilos;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); t++)
        hilos.emplace_back(trabaja);
    for (std::thread &h : hilos)
        h.join();

    std::map<std::string, std::pair<std::string, std::string>> hallado;
    int cuenta[2][3] = {}; // by mode: read, refused, wrong
    for (size_t k = 0; k < casos.size(); k++) {
        std::string familia = familia_de(casos[k].nombre);
        hallado[familia].first += fotos[k];
        hallado[familia].second += fotogramas[k];
        for (int modo = 0; modo < 2; modo++) {
            char r = modo == 0 ? fotos[k] : fotogramas[k];
            cuenta[modo][r == '1' ? 0 : r == '0' ? 1 : 2]++;
            EXPECT_NE(r, 'X') << casos[k].nombre << (modo == 0 ? " as a still" : " as a frame")
                              << " gives a code it does not hold";
        }
        EXPECT_EQ(otros[k], "") << casos[k].nombre
                                << " read for every code gives a code it does not hold";
    }
    std::string ganadas;
    for (const auto &[familia, dado] : hallado) {
        auto t = TABLA.find(familia);
        if (t == TABLA.end()) {
            ADD_FAILURE() << "family " << familia << " is not in the table: {\"" << familia
                          << "\", {\"" << dado.first << "\", \"" << dado.second << "\"}},";
            continue;
        }
        const std::string debe[2] = {t->second.foto, t->second.fotograma};
        const std::string es[2] = {dado.first, dado.second};
        for (int modo = 0; modo < 2; modo++) {
            ASSERT_EQ(debe[modo].size(), es[modo].size()) << familia;
            for (size_t k = 0; k < es[modo].size(); k++) {
                EXPECT_FALSE(debe[modo][k] == '1' && es[modo][k] != '1')
                    << familia << "_" << k << (modo == 0 ? " as a still" : " as a frame")
                    << " read before and no longer does";
                if (debe[modo][k] == '0' && es[modo][k] == '1')
                    ganadas += " " + familia + "_" + std::to_string(k) +
                               (modo == 0 ? "(still)" : "(frame)");
            }
        }
    }
    printf("corpus: %zu pictures; as stills %d read, %d refused, %d wrong; as frames %d read, "
           "%d refused, %d wrong\n",
           casos.size(), cuenta[0][0], cuenta[0][1], cuenta[0][2], cuenta[1][0], cuenta[1][1],
           cuenta[1][2]);
    if (!ganadas.empty())
        printf("corpus: read now, for the table:%s\n", ganadas.c_str());
}

} // namespace
