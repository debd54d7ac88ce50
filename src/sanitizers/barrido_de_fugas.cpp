// Built into the program only with the sanitizers. At exit the leak checker reads every
// page of the program's zero-initialised data, most of it the sanitizer runtime's own
// tables (about 6 MB) that the run never touched: one page fault for each 4 KiB page, a
// third of the cost of a short run. Just before it starts, the 2 MiB blocks of that data
// are put in huge pages, so it reads them with a fault each. The leak checker calls this
// hook only when it is about to run; what it reads, and what it finds, stay the same.
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>

#include <cstdint>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // Linux 6.1; older kernels refuse it, and nothing changes
#endif

extern "C" char __bss_start[], _end[];

extern "C" int __lsan_is_turned_off()
{
    const uintptr_t bloque = uintptr_t(2) << 20;
    const uintptr_t desde = (reinterpret_cast<uintptr_t>(__bss_start) + bloque - 1) & ~(bloque - 1);
    const uintptr_t hasta = reinterpret_cast<uintptr_t>(_end) & ~(bloque - 1);
    if (hasta > desde)
        madvise(reinterpret_cast<void *>(desde), hasta - desde, MADV_COLLAPSE);
    return 0; // the check goes ahead
}
