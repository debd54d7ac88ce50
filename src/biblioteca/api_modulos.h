// The pictures' and the reader's modules, loaded the first time they are needed, from the
// library's own directory: so that a program that only converts codes does not load cairo,
// libpng or libjpeg.
#pragma once

#include "modulo_imagen.h"
#include "modulo_lectura.h"

// nullptr when the module cannot be loaded.
const tabla_imagen *modulo_imagen();
const tabla_lectura *modulo_lectura();

// For the file layer: the old file's ACL and extended attributes copied by the pictures'
// module (libacl and libattr are loaded with it); false without it.
bool copia_con_modulo(int viejo, int nuevo, const char *nombre);
