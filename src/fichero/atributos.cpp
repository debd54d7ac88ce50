// What a replaced picture file keeps of the old one besides its bytes, through libacl and
// libattr, loaded by their sonames on first use.
#include "atributos.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

// File capabilities are not kept: a picture is no program.
constexpr const char *ATRIBUTO_CAPACIDADES = "security.capability";
constexpr const char *BIBLIOTECA_ACL = "libacl.so.1";
constexpr const char *BIBLIOTECA_ATRIBUTOS = "libattr.so.1";

struct copiadores {
    decltype(&perm_copy_fd) copia_permisos;
    decltype(&attr_copy_fd) copia_atributos;
    decltype(&attr_copy_check_permissions) se_copia;
};

// Loaded once for the process and never unloaded: the libraries keep no state of ours.
static copiadores copiadores_cargados;
static std::once_flag carga_copiadores;

static void carga()
{
    void *acl = dlopen(BIBLIOTECA_ACL, RTLD_NOW | RTLD_LOCAL);
    void *attr = dlopen(BIBLIOTECA_ATRIBUTOS, RTLD_NOW | RTLD_LOCAL);
    if (acl == nullptr || attr == nullptr)
        return;
    copiadores c;
    c.copia_permisos = reinterpret_cast<decltype(c.copia_permisos)>(dlsym(acl, "perm_copy_fd"));
    c.copia_atributos = reinterpret_cast<decltype(c.copia_atributos)>(dlsym(attr, "attr_copy_fd"));
    c.se_copia = reinterpret_cast<decltype(c.se_copia)>(dlsym(attr, "attr_copy_check_permissions"));
    if (c.copia_permisos != nullptr && c.copia_atributos != nullptr && c.se_copia != nullptr)
        copiadores_cargados = c;
}

// The attributes that the system's list (/etc/xattr.conf) says to copy with a file's
// content, less file capabilities; ACLs go with the permissions.
static int se_copia_atributo(const char *nombre, struct error_context *contexto)
{
    return strcmp(nombre, ATRIBUTO_CAPACIDADES) != 0 &&
           copiadores_cargados.se_copia(nombre, contexto);
}

bool copia_acl_y_atributos(int viejo, int nuevo, const char *nombre)
{
    std::call_once(carga_copiadores, carga);
    const copiadores &c = copiadores_cargados;
    return c.copia_permisos != nullptr &&
           c.copia_permisos(nombre, viejo, nombre, nuevo, nullptr) == 0 &&
           c.copia_atributos(nombre, viejo, nombre, nuevo, se_copia_atributo, nullptr) == 0;
}
