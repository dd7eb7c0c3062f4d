// The checker's implementation of the platform: no terminal, no keys, no
// clock worth the name; files come from the checked folder (check_run.cpp
// turns plat_exit into a return). The editor's machine is this one, with
// its own source of files and output shown when a room is.
#include "tools/check_platform.h"
#include "platform/filestamp.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#endif
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string folder = ".";
std::string output;
bool show = false;
const checkplat_source *source;
}  // namespace

void checkplat_dir(const std::string &dir) { folder = dir; }
std::string &checkplat_output() { return output; }
void checkplat_from(const checkplat_source *src) { source = src; }
void checkplat_show(bool on) { show = on; }

FILE *checkplat_open(const std::string &path)
{
    int fd = open_plain(path.c_str(), O_RDONLY);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, "rb");
    if (!f)
        close(fd);
    return f;
}

void plat_write(const char *s, size_t n)
{
    if (show)
        fwrite(s, 1, n, stdout);
    else
        output.append(s, n);
}
void plat_write_err(const char *s, size_t n) { plat_write(s, n); }
void plat_note(const char *) {}
void plat_flush() { fflush(stdout); }

// Read-only, as the game reads its data files.
FILE *plat_fopen(const char *name, const char *mode)
{
    // The tools never write through the game.
    if (mode[0] != 'r') {
        errno = EROFS;
        return nullptr;
    }
    FILE *f = source && source->open ? source->open(name) : checkplat_open(folder + "/" + name);
#if __has_include(<stdio_ext.h>)
    // One thread reads: the readers' character at a time needs no lock.
    if (f)
        __fsetlocking(f, FSETLOCKING_BYCALLER);
#endif
    return f;
}

bool plat_stamp(FILE *f, filestamp *s)
{
    if (source && source->stamp && source->stamp(f, s))
        return true;
    return stat_stamp(f, s);
}

// The player file stays as it is.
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

// Escapes only where they reach a terminal: captured output is the text.
void plat_cls()
{
    if (show)
        plat_write("\033[H\033[2J", 7);
}
void plat_locate(int, int) {}

void plat_move(int rows, int cols)
{
    if (!show)
        return;
    char b[16];
    if (rows)
        plat_write(b, (size_t)snprintf(b, sizeof b, "\033[%d%c", rows < 0 ? -rows : rows, rows < 0 ? 'A' : 'B'));
    if (cols)
        plat_write(b, (size_t)snprintf(b, sizeof b, "\033[%d%c", cols < 0 ? -cols : cols, cols < 0 ? 'D' : 'C'));
}

int plat_columns()
{
    winsize w;
    return show && ioctl(1, TIOCGWINSZ, &w) == 0 ? w.ws_col : 0;
}
bool plat_get_rc(int *, int *) { return false; }
void plat_set_ansi(bool) {}
bool plat_no_color() { return !show || getenv("NO_COLOR") != nullptr; }
void plat_sound(int) {}
void plat_delay(int) {}
void plat_nosound() {}
int plat_shell() { return -1; }

void plat_sysfacts(sysfacts *f)
{
    memset(f, 0, sizeof *f);
    f->dos_major = -1;
}
