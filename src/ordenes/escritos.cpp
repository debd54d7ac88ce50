#include "escritos.h"

static std::pair<unsigned long long, unsigned long long> fichero(const unsigned long long (&id)[2])
{
    return {id[0], id[1]};
}

static bool hay_fichero(const unsigned long long (&id)[2])
{
    return id[0] != 0 || id[1] != 0;
}

long linea_que_lo_escribio(const registro_escritos &r, const cb_sitio_fichero &sitio)
{
    auto nombre = r.por_nombre.find({sitio.directorio[0], sitio.directorio[1], sitio.nombre});
    if (nombre != r.por_nombre.end())
        return nombre->second;
    if (hay_fichero(sitio.actual)) {
        auto actual = r.por_fichero.find(fichero(sitio.actual));
        if (actual != r.por_fichero.end())
            return actual->second;
    }
    auto escrito = r.por_fichero.find(fichero(sitio.escrito));
    return escrito != r.por_fichero.end() ? escrito->second : -1;
}

void anota_escrito(registro_escritos *r, const cb_sitio_fichero &sitio, long linea)
{
    r->por_nombre.emplace(std::make_tuple(sitio.directorio[0], sitio.directorio[1], sitio.nombre),
                          linea);
    r->por_fichero.emplace(fichero(sitio.escrito), linea);
}
