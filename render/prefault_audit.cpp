// ovix-prefault.so: a dynamic-linker audit module (rtld-audit(7)) that ovix-cli names in
// ovix-render's LD_AUDIT. The dynamic linker calls la_objopen() for each library once it is
// mapped and before it is relocated; there the pages that the relocations are about to write
// (the library's PT_GNU_RELRO part) are faulted in with one madvise(MADV_POPULATE_WRITE)
// instead of one page fault per 4 KiB. Mesa's LLVM has 8.5 MB of them: a tenth of the run
// on a virtual machine, where page faults are dear. The pages' contents are not changed.
//
// The module uses no C library (the dynamic linker would load a second copy of it for an
// audit module): only raw system calls, and nothing that could fail loudly.
#include <elf.h>
#include <link.h>
#include <sys/syscall.h>

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr int kMadvPopulateWrite = 23;  // Linux 5.14; older kernels answer EINVAL, harmlessly

long Syscall3(long number, long a, long b, long c) {
#if defined(__x86_64__)
    long result;
    asm volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return result;
#else
    (void)number, (void)a, (void)b, (void)c;
    return -1;  // on other machines the module does nothing
#endif
}

bool IsMapped(std::uintptr_t page) {
    unsigned char resident = 0;
    return Syscall3(SYS_mincore, static_cast<long>(page), static_cast<long>(kPage),
                    reinterpret_cast<long>(&resident)) == 0;
}

}  // namespace

extern "C" {

unsigned int la_version(unsigned int version) { return version < LAV_CURRENT ? version : LAV_CURRENT; }

unsigned int la_objopen(struct link_map* map, Lmid_t, std::uintptr_t*) {
    // A library's ELF header is where it was loaded (its first segment maps the file's start);
    // anything else (the main program of no fixed address, say) is left alone.
    const std::uintptr_t base = map->l_addr;
    if (base == 0 || base % kPage != 0 || !IsMapped(base)) return 0;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(base);
    const unsigned char* ident = header->e_ident;
    if (ident[EI_MAG0] != ELFMAG0 || ident[EI_MAG1] != ELFMAG1 || ident[EI_MAG2] != ELFMAG2 ||
        ident[EI_MAG3] != ELFMAG3 || ident[EI_CLASS] != ELFCLASS64 || header->e_phentsize != sizeof(ElfW(Phdr)) ||
        header->e_phoff + std::size_t{header->e_phnum} * sizeof(ElfW(Phdr)) > kPage) {
        return 0;
    }
    const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff);
    for (unsigned i = 0; i < header->e_phnum; ++i) {
        if (segments[i].p_type != PT_GNU_RELRO) continue;
        const std::uintptr_t start = (base + segments[i].p_vaddr) & ~(kPage - 1);
        const std::uintptr_t end = (base + segments[i].p_vaddr + segments[i].p_memsz + kPage - 1) & ~(kPage - 1);
        Syscall3(SYS_madvise, static_cast<long>(start), static_cast<long>(end - start), kMadvPopulateWrite);
    }
    return 0;  // no symbol bindings to audit
}

}  // extern "C"
