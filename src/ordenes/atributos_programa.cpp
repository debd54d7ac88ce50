// What a replaced picture file of the program's keeps of the old one besides its bytes: its
// ACL and extended attributes, copied by the pictures' module, which brings libacl and
// libattr with it, so that a run that writes no file loads neither.
#include "modulo_imagen.h"
#include "modulos.h"
#include "ordenes.h"

#include <pthread.h>
#include <string>

static pthread_once_t una_vez = PTHREAD_ONCE_INIT;
static const tabla_imagen *tabla;

static void carga()
{
    std::string fallo;
    tabla = static_cast<const tabla_imagen *>(
        simbolo_del_modulo(MODULO_IMAGEN, NOMBRE_TABLA_IMAGEN, &fallo));
}

bool copia_atributos_del_programa(int viejo, int nuevo, const char *nombre)
{
    pthread_once(&una_vez, carga);
    return tabla != nullptr && tabla->copia_acl_y_atributos(viejo, nuevo, nombre);
}
