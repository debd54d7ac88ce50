// Fixture shared by the unit tests: a fresh final full of a value no writer stores,
// and the decoder's flags lowered.
#pragma once

#include "dialogo.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

constexpr int SIN_ESCRIBIR = -7;

class CodigoPrueba : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        memoria.assign(MAX_ELEMENTOS, SIN_ESCRIBIR);
        final = memoria.data();
        fin = nullptr;
        final_codigo = 0;
        error = 0;
        contador_de_doses = 0;
    }

    // The first n entries of final as the characters of their values.
    static std::string elementos(int desde, int n)
    {
        std::string texto;
        for (int k = desde; k < desde + n; k++)
            texto += final[k] == SIN_ESCRIBIR ? '?' : static_cast<char>('0' + final[k]);
        return texto;
    }

    std::vector<int> memoria;
};

// Runs f and returns what it printed.
template <typename F> std::string impreso(F f)
{
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}
