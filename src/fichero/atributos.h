// What a replaced file keeps of the old one besides its bytes: its ACL and extended
// attributes, copied by the libraries careful tools use, libacl and libattr. They are
// loaded the first time a file is replaced, so that a run that replaces none does not load
// them.
#pragma once

// Copies the ACL and the extended attributes of the old file, open at viejo, to nuevo
// (not file capabilities: a picture is no program); nombre is the file's, for their
// messages. False when any could not be set on nuevo, or the libraries cannot be loaded.
bool copia_acl_y_atributos(int viejo, int nuevo, const char *nombre);
