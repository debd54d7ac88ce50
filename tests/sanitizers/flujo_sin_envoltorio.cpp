// Built into the program only with the sanitizers. The runtime's stand-in for fopencookie
// wraps the stream's functions in its own, which only another sanitizer uses (to mark the
// bytes they read as written); this one checks nothing there. Its one allocation for the
// wrapper is the first of the runtime's internal allocator, which then zeroes its tables
// and writes through a megabyte: a third of a short run's page faults. The runtime's
// definition is weak, so the program's call comes here, and goes on to the C library's.
#include <dlfcn.h>

#include <cstdio>

extern "C" FILE *fopencookie(void *cookie, const char *modo,
                             cookie_io_functions_t funciones) noexcept
{
    using abre = FILE *(*)(void *, const char *, cookie_io_functions_t);
    static const abre de_la_biblioteca = reinterpret_cast<abre>(dlsym(RTLD_NEXT, "fopencookie"));
    return de_la_biblioteca != nullptr ? de_la_biblioteca(cookie, modo, funciones) : nullptr;
}
