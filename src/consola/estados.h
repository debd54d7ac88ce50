// The program's exit statuses, for the dialogue, the window and the command line alike.
#pragma once

enum estado_salida : int {
    SALIDA_BIEN = 0,
    // A bad value, a picture or output that could not be written, lost console output, no
    // window, no memory.
    SALIDA_FALLO = 1,
    // Options misused: unknown, missing a value, or not going together.
    SALIDA_USO = 2,
    // The dialogue rejected a bar string, or input ended at a prompt; a shell sees 255.
    SALIDA_RECHAZO = -1,
};
