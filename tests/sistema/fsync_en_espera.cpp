// A stand-in for fsync, preloaded into the program by the file tests: the first fsync of a
// regular file makes the file named by CODIGO_BARRAS_ESPERA_FSYNC and then waits there, so
// that a test can send a signal while a picture's temporary file is complete and not yet
// renamed. The wait is bounded; after it the real fsync runs.
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr int ESPERA_MAXIMA_S = 30;

extern "C" int fsync(int descriptor)
{
    static bool esperado = false;
    const char *marca = getenv("CODIGO_BARRAS_ESPERA_FSYNC");
    struct stat st;
    if (!esperado && marca != nullptr && fstat(descriptor, &st) == 0 && S_ISREG(st.st_mode)) {
        esperado = true;
        int aviso = open(marca, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (aviso >= 0)
            close(aviso);
        for (int k = 0; k < ESPERA_MAXIMA_S; k++)
            sleep(1);
    }
    auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return real(descriptor);
}
