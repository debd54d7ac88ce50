// The command line: the conversions and the pictures without the dialogue.
#pragma once

// Exit statuses of a run from the command line.
constexpr int SALIDA_BIEN = 0;
constexpr int SALIDA_FALLO = 1; // a bad value, or a picture or text that could not be written
constexpr int SALIDA_USO = 2; // an unknown option, a missing value, options that do not go together

// Whether argv holds an option of the program's own, one that starts with "--"; without
// one the arguments are the toolkit's and the program runs its dialogue.
bool hay_ordenes(int argc, char **argv);

// Runs the command line and returns the exit status; with --ventana, opens the window
// after the text and does not return.
int ejecuta_ordenes(int argc, char **argv);
