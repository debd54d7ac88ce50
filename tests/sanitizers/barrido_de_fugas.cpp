// Built into the program only with the sanitizers. At exit the leak checker reads every
// page of writable data of every loaded object, most of it the sanitizer runtime's own
// zero-initialised tables (about 6 MB) that the run never touched: one page fault for each
// 4 KiB page, a third of the cost of a short run. Just before it starts, the 2 MiB blocks
// of the program's own zero-initialised data are put in huge pages, and the rest of that
// data, in every object, is mapped in one call for each piece instead of a fault for each
// page. The leak checker calls this hook only when it is about to run; what it reads, and
// what it finds, stay the same.
#include <link.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22 // Linux 5.14
#endif
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // Linux 6.1; older kernels refuse these, and nothing changes
#endif

extern "C" char __bss_start[], _end[];

static void en_paginas_enormes(uintptr_t desde, uintptr_t hasta)
{
    const uintptr_t bloque = uintptr_t(2) << 20;
    desde = (desde + bloque - 1) & ~(bloque - 1);
    hasta &= ~(bloque - 1);
    if (hasta > desde)
        madvise(reinterpret_cast<void *>(desde), hasta - desde, MADV_COLLAPSE);
}

// Each writable segment of a loaded object, as the leak checker reads it.
static int mapea_segmentos(dl_phdr_info *objeto, size_t, void *tamano_pagina)
{
    const uintptr_t pagina = *static_cast<const uintptr_t *>(tamano_pagina);
    for (int k = 0; k < objeto->dlpi_phnum; k++) {
        const ElfW(Phdr) &segmento = objeto->dlpi_phdr[k];
        if (segmento.p_type != PT_LOAD || !(segmento.p_flags & PF_W))
            continue;
        const uintptr_t inicio = objeto->dlpi_addr + segmento.p_vaddr;
        const uintptr_t desde = inicio & ~(pagina - 1);
        const uintptr_t hasta = (inicio + segmento.p_memsz + pagina - 1) & ~(pagina - 1);
        madvise(reinterpret_cast<void *>(desde), hasta - desde, MADV_POPULATE_READ);
    }
    return 0;
}

extern "C" int __lsan_is_turned_off()
{
    en_paginas_enormes(reinterpret_cast<uintptr_t>(__bss_start), reinterpret_cast<uintptr_t>(_end));
    uintptr_t pagina = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    dl_iterate_phdr(mapea_segmentos, &pagina);
    return 0; // the check goes ahead
}
