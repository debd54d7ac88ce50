// What a replaced picture file keeps of the old one besides its bytes, through the
// libraries careful tools use: libacl and libattr.
#include "imagen.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <cstring>

// File capabilities are not kept: a picture is no program.
constexpr const char *ATRIBUTO_CAPACIDADES = "security.capability";

// The attributes that the system's list (/etc/xattr.conf) says to copy with a file's
// content, less file capabilities; ACLs go with the permissions.
static int se_copia_atributo(const char *nombre, struct error_context *contexto)
{
    return strcmp(nombre, ATRIBUTO_CAPACIDADES) != 0 &&
           attr_copy_check_permissions(nombre, contexto);
}

bool copia_acl_y_atributos(int viejo, int nuevo, const char *nombre)
{
    return perm_copy_fd(nombre, viejo, nombre, nuevo, nullptr) == 0 &&
           attr_copy_fd(nombre, viejo, nombre, nuevo, se_copia_atributo, nullptr) == 0;
}
