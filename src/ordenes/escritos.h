// The files a batch has written, so that a run never writes one file twice: by the device
// and inode of the file, and by its directory's with its name there, which catch names
// spelled differently that meet, and a name whose file a line in flight has not yet put in
// place.
#pragma once

#include "fichero.h"

#include <map>
#include <string>
#include <tuple>

// The sheet's "line": it is reserved before any line is read.
constexpr long LINEA_DE_LA_HOJA = 0;

struct registro_escritos {
    std::map<std::tuple<dev_t, ino_t, std::string>, long> por_nombre;
    std::map<std::pair<dev_t, ino_t>, long> por_fichero;
};

// The line that wrote (or, for the sheet, will write) the file the sitio names or holds,
// or -1 for none.
long linea_que_lo_escribio(const registro_escritos &r, const sitio_destino &sitio);

// Keeps the sitio's name and the file written as the line's. Not the file the name held
// before: a file replaced is gone, and its inode may come back as another's.
void anota_escrito(registro_escritos *r, const sitio_destino &sitio, long linea);
