// The checker's implementation of the platform: no terminal, no keys, no
// clock worth the name; files come from the checked folder (check_run.cpp
// turns plat_exit into a return).
#include "tools/check_platform.h"
#include "platform/platform.h"
#include "platform/filestamp.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string folder = ".";
std::string output;
}  // namespace

void checkplat_dir(const std::string &dir) { folder = dir; }
std::string &checkplat_output() { return output; }

void plat_write(const char *s, size_t n) { output.append(s, n); }
void plat_write_err(const char *s, size_t n) { output.append(s, n); }
void plat_note(const char *) {}
void plat_flush() {}

// Read-only, as the game reads its data files: only a plain file opens. The
// open does not wait for a FIFO's writer, and a device is never read.
FILE *plat_fopen(const char *name, const char *mode)
{
    // The checker never writes.
    if (mode[0] != 'r') {
        errno = EROFS;
        return nullptr;
    }
    std::string p = folder + "/" + name;
    int fd = open_plain(p.c_str(), O_RDONLY);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, "rb");
    if (!f)
        close(fd);
    return f;
}

bool plat_stamp(FILE *f, filestamp *s) { return stat_stamp(f, s); }

// The checker never writes: the player file stays as it is.
FILE *plat_create(const char *) { return nullptr; }
int plat_commit(FILE *f, const char *)
{
    fclose(f);
    return -1;
}

// Nobody types: any question is answered by the end of input.
bool plat_kbhit(uint32_t) { return true; }
int plat_getch() { return KEY_EOF; }
bool plat_interactive() { return false; }
bool plat_hungup() { return true; }
bool plat_ended() { return true; }

uint32_t plat_time() { return 0; }
void plat_cls() {}
void plat_locate(int, int) {}
void plat_move(int, int) {}
int plat_columns() { return 0; }
bool plat_get_rc(int *, int *) { return false; }
void plat_set_ansi(bool) {}
bool plat_no_color() { return true; }
bool plat_reader() { return false; }
bool plat_heard() { return false; }
void plat_sound(int) {}
void plat_delay(int) {}
void plat_nosound() {}
int plat_shell() { return -1; }

void plat_sysfacts(sysfacts *f)
{
    memset(f, 0, sizeof *f);
    f->dos_major = -1;
}
