// Refusals of the file layer's own, returned as errno values are and beyond their range: in
// a sticky directory that everyone may write, a link, a FIFO or an old regular file of a
// user who is neither the one writing nor the directory's owner; and for a caller's use, a
// picture whose file another picture of the same run writes. The program words them
// (consola/mensajes.cpp), the library turns them into its error codes.
#pragma once

constexpr int FALLO_ENLACE_AJENO = 1001;
constexpr int FALLO_FIFO_AJENA = 1002;
constexpr int FALLO_FICHERO_AJENO = 1003;
constexpr int FALLO_MISMO_FICHERO = 1004;
