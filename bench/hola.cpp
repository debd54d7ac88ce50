// The reference for start-up: a C++ program that prints one line and ends, built with the
// program's own options (hardening included, which binds every symbol at start).
#include <iostream>

int main()
{
    std::cout << "codigo_barras 1.0.0\n";
    return 0;
}
