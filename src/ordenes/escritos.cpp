/*
 * Keeps the first line that wrote each name and each file, and looks a new sitio up in both maps,
 * the name before the inodes.
 */
#include "escritos.h"

long linea_que_lo_escribio(const registro_escritos &r, const sitio_destino &sitio)
{
    auto nombre =
        r.por_nombre.find({sitio.dispositivo_directorio, sitio.inodo_directorio, sitio.nombre});
    if (nombre != r.por_nombre.end())
        return nombre->second;
    // Only an occupied name has a file of its own to look up.
    if (sitio.ocupado) {
        auto actual = r.por_fichero.find({sitio.dispositivo_actual, sitio.inodo_actual});
        if (actual != r.por_fichero.end())
            return actual->second;
    }
    auto escrito = r.por_fichero.find({sitio.dispositivo_escrito, sitio.inodo_escrito});
    return escrito != r.por_fichero.end() ? escrito->second : -1;
}

void anota_escrito(registro_escritos *r, const sitio_destino &sitio, long linea)
{
    // emplace leaves a key already present alone, so the earlier line stays.
    r->por_nombre.emplace(
        std::make_tuple(sitio.dispositivo_directorio, sitio.inodo_directorio, sitio.nombre), linea);
    r->por_fichero.emplace(std::make_pair(sitio.dispositivo_escrito, sitio.inodo_escrito), linea);
}
