// A directory of the test's own under /tmp, removed with all it holds at the end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

struct directorio_temporal {
    std::string ruta;
    directorio_temporal()
    {
        char plantilla[] = "/tmp/prueba-unidad-XXXXXX";
        ruta = mkdtemp(plantilla);
    }
    ~directorio_temporal()
    {
        std::string orden = "rm -rf '" + ruta + "'";
        EXPECT_EQ(system(orden.c_str()), 0);
    }
    // The names in the directory, sorted.
    std::vector<std::string> nombres() const
    {
        std::vector<std::string> todos;
        DIR *d = opendir(ruta.c_str());
        for (dirent *e = d != nullptr ? readdir(d) : nullptr; e != nullptr; e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                todos.push_back(e->d_name);
        if (d != nullptr)
            closedir(d);
        std::sort(todos.begin(), todos.end());
        return todos;
    }
};
