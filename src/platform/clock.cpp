// The clocks of the real game, read without the C library's clock_gettime:
// that lies in a corner of the library nothing else of the game touches,
// and mapping it costs about 100 kB, a sixth of the game's memory. The
// kernel's own clock_gettime, in the vDSO it maps into every process, is
// called instead; where it cannot be found, the system call. The link sends
// every clock_gettime of the game here (CMakeLists.txt: 64-bit Linux).
#include <cerrno>
#include <ctime>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
using gettime = int (*)(clockid_t, struct timespec *);

// The vDSO's clock_gettime, looked up in its symbol table.
gettime vdso_gettime()
{
    const char *image = (const char *)getauxval(AT_SYSINFO_EHDR);
    if (!image)
        return nullptr;
    const ElfW(Ehdr) *eh = (const ElfW(Ehdr) *)image;
    const ElfW(Phdr) *ph = (const ElfW(Phdr) *)(image + eh->e_phoff);
    const ElfW(Dyn) *dyn = nullptr;
    ElfW(Addr) bias = 0;
    bool loaded = false;
    for (int i = 0; i < eh->e_phnum; i++) {
        if (ph[i].p_type == PT_LOAD && !loaded) {
            bias = (ElfW(Addr))image + ph[i].p_offset - ph[i].p_vaddr;
            loaded = true;
        } else if (ph[i].p_type == PT_DYNAMIC) {
            dyn = (const ElfW(Dyn) *)(image + ph[i].p_offset);
        }
    }
    if (!dyn || !loaded)
        return nullptr;
    const ElfW(Sym) *sym = nullptr;
    const char *names = nullptr;
    const uint32_t *hash = nullptr;
    for (const ElfW(Dyn) *d = dyn; d->d_tag != DT_NULL; d++) {
        if (d->d_tag == DT_SYMTAB)
            sym = (const ElfW(Sym) *)(bias + d->d_un.d_ptr);
        else if (d->d_tag == DT_STRTAB)
            names = (const char *)(bias + d->d_un.d_ptr);
        else if (d->d_tag == DT_HASH)
            hash = (const uint32_t *)(bias + d->d_un.d_ptr);
    }
    if (!sym || !names || !hash)
        return nullptr;
    for (uint32_t i = 0; i < hash[1]; i++) {  // hash[1]: the symbols' count
        const char *n = names + sym[i].st_name;
        if (ELF64_ST_TYPE(sym[i].st_info) == STT_FUNC && sym[i].st_shndx != SHN_UNDEF &&
            (strcmp(n, "__vdso_clock_gettime") == 0 || strcmp(n, "__kernel_clock_gettime") == 0))
            return (gettime)(bias + sym[i].st_value);
    }
    return nullptr;
}

int bysyscall(clockid_t clock, struct timespec *t)
{
    return (int)syscall(SYS_clock_gettime, clock, t);
}

gettime reader;
}  // namespace

extern "C" int __wrap_clock_gettime(clockid_t clock, struct timespec *t)
{
    if (!reader) {
        reader = vdso_gettime();
        if (!reader)
            reader = bysyscall;
    }
    // The vDSO answers a clock it does not know as the system call does: -errno.
    int r = reader(clock, t);
    if (r < 0 && reader != bysyscall) {
        errno = -r;
        return -1;
    }
    return r;
}
