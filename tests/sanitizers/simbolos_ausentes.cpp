// Built only with the sanitizers, as a library the program links before the C library. At
// start the runtime looks up, for each function it intercepts, the function it stands in
// front of, and its symbolizer looks up Swift's demangler. This system lacks the ones named
// here (C99 names that only scanf has, old thread entry points, Sun RPC, crypt, Swift).
// Each lookup that fails builds an error message, in the runtime's internal allocator while
// it starts, whose first block of each size writes through a whole megabyte: about a tenth
// of a short run. Found here, they cost nothing. Nothing in the program calls the
// functions' stand-ins; if anything did, it would stop there at once. Swift's demangler
// answers as the runtime does without it (at the end).
#define AUSENTE(nombre)                                                                            \
    extern "C" void nombre()                                                                       \
    {                                                                                              \
        __builtin_trap();                                                                          \
    }

AUSENTE(__isoc99_printf)
AUSENTE(__isoc99_sprintf)
AUSENTE(__isoc99_snprintf)
AUSENTE(__isoc99_fprintf)
AUSENTE(__isoc99_vprintf)
AUSENTE(__isoc99_vsprintf)
AUSENTE(__isoc99_vsnprintf)
AUSENTE(__isoc99_vfprintf)
AUSENTE(__pthread_mutex_lock)
AUSENTE(__pthread_mutex_unlock)
AUSENTE(pthread_mutexattr_getrobust_np)
AUSENTE(xdrmem_create)
AUSENTE(xdrstdio_create)
AUSENTE(xdrrec_create)
AUSENTE(xdr_destroy)
AUSENTE(xdr_short)
AUSENTE(xdr_u_short)
AUSENTE(xdr_int)
AUSENTE(xdr_u_int)
AUSENTE(xdr_long)
AUSENTE(xdr_u_long)
AUSENTE(xdr_hyper)
AUSENTE(xdr_u_hyper)
AUSENTE(xdr_longlong_t)
AUSENTE(xdr_u_longlong_t)
AUSENTE(xdr_int8_t)
AUSENTE(xdr_uint8_t)
AUSENTE(xdr_int16_t)
AUSENTE(xdr_uint16_t)
AUSENTE(xdr_int32_t)
AUSENTE(xdr_uint32_t)
AUSENTE(xdr_int64_t)
AUSENTE(xdr_uint64_t)
AUSENTE(xdr_quad_t)
AUSENTE(xdr_u_quad_t)
AUSENTE(xdr_bool)
AUSENTE(xdr_enum)
AUSENTE(xdr_char)
AUSENTE(xdr_u_char)
AUSENTE(xdr_float)
AUSENTE(xdr_double)
AUSENTE(xdr_bytes)
AUSENTE(xdr_string)
AUSENTE(crypt)
AUSENTE(crypt_r)

// The runtime's reports ask this one for a Swift name's readable form, and take none for
// an answer, as when it is missing.
extern "C" char *swift_demangle(const char *, unsigned long, char *, unsigned long *, unsigned)
{
    return nullptr;
}
