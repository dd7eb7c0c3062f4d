// The editor's machine for the game's readers: a superset of the checker's.
// Files come from the texts being edited (or, for the save's read-back, from
// a folder where some names stand for scratch files); output is captured,
// or shown when a room is or a line typed, on the game's terminal when a
// person types (term.h), else on standard output; check_run.cpp turns
// leaving into a return.
#include "editor/editor.h"
#include "editor/term.h"
#include "tools/check_platform.h"
#include "platform/platform.h"
#include "platform/filestamp.h"
#include <cerrno>
#include <cstring>
#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#endif
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One thread reads: the readers' character at a time needs no lock, where
// the C library lets a stream go without one (glibc, musl, Solaris).
void unlocked(FILE *f)
{
#if __has_include(<stdio_ext.h>)
    __fsetlocking(f, FSETLOCKING_BYCALLER);
#else
    (void)f;
#endif
}

texts mem;
bool frommem = false;
std::string folder = ".";
std::array<std::string, NFILES> paths;
std::string output;
bool show = false;

// The memory files opened lately, each with the text it reads. A closed
// FILE's pointer may come back for another file, so each open forgets it.
struct memopen {
    FILE *f;
    const std::string *text;
    uint64_t serial;
    bool scratch = false;  // a scratch file of the save, written and compared by the editor
};
memopen opened[8];
int nextslot;
uint64_t serial[NFILES];  // changes whenever a file's text does

void remember(FILE *f, const std::string *t, uint64_t s, bool scratch = false)
{
    for (memopen &o : opened)
        if (o.f == f)
            o.f = nullptr;
    if (!f || (!t && !scratch))
        return;
    opened[nextslot] = {f, t, s, scratch};
    nextslot = (nextslot + 1) % 8;
}

int fileindex(const char *name)
{
    for (int i = 0; i < NFILES; i++)
        if (strcmp(name, filenames[i]) == 0)
            return i;
    return -1;
}
}  // namespace

void edplat_texts(const texts &t)
{
    static uint64_t serials;
    for (int i = 0; i < NFILES; i++)
        if (!same_text(mem.f[i], t.f[i]) || serial[i] == 0)
            serial[i] = ++serials;
    mem = t;
    frommem = true;
}

void edplat_folder(const std::string &dir, const std::array<std::string, NFILES> &p)
{
    folder = dir;
    paths = p;
    frommem = false;
}

ftext edplat_text(int f) { return frommem ? mem.f[f] : nullptr; }

namespace {
struct source {
    texts mem;
    bool frommem;
    std::string folder;
    std::array<std::string, NFILES> paths;
} pushed;
}  // namespace

void edplat_push(const texts &t)
{
    pushed = {mem, frommem, folder, paths};
    edplat_texts(t);
}

void edplat_pop()
{
    if (pushed.frommem) {
        edplat_texts(pushed.mem);
    } else {
        edplat_folder(pushed.folder, pushed.paths);
        mem = pushed.mem;
    }
    pushed = {};
}

void edplat_show(bool on)
{
    // What was printed through stdio comes first, and all of it is out
    // before stdio prints again.
    if (on) {
        page_release();
        fflush(stdout);
    }
    else
        plat_flush();
    show = on;
}

// Shown output goes to the game's terminal when a person types.
static bool onterm()
{
    return show && ed.keys;
}

void checkplat_dir(const std::string &) {}
std::string &checkplat_output() { return output; }

void plat_write(const char *s, size_t n)
{
    if (onterm())
        term_write(s, n);
    else if (show)
        fwrite(s, 1, n, stdout);
    else
        output.append(s, n);
}
void plat_write_err(const char *s, size_t n)
{
    if (onterm())
        term_write_err(s, n);
    else
        plat_write(s, n);
}
void plat_note(const char *) {}
void plat_flush()
{
    if (ed.keys)
        term_flush();
    fflush(stdout);
}

FILE *plat_fopen(const char *name, const char *mode)
{
    int i = fileindex(name);
    if (frommem) {
        if (i < 0 || !mem.f[i]) {
            errno = ENOENT;
            return nullptr;
        }
        const std::string *t = mem.f[i].get();
        // An empty buffer is no stream to fmemopen everywhere.
        FILE *f = t->empty() ? fopen("/dev/null", "rb") : fmemopen((void *)t->data(), t->size(), "rb");
        if (f) {
            unlocked(f);
            setvbuf(f, nullptr, _IOFBF, 1 << 16);
        }
        remember(f, t, serial[i]);
        (void)mode;
        return f;
    }
    std::string p = i >= 0 && !paths[i].empty() ? paths[i] : folder + "/" + name;
    // Only plain files: a FIFO would hang the reader.
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    FILE *f = fopen(p.c_str(), mode);
    if (f)
        unlocked(f);
    remember(f, nullptr, 0, i >= 0 && !paths[i].empty());
    return f;
}

bool plat_stamp(FILE *f, filestamp *s)
{
    for (memopen &o : opened) {
        if (o.f != f)
            continue;
        // The save's own scratch file, just written and compared: the room
        // index may trust it at once, else the read-back reads the file
        // from its start for every room. Any change to it still shows.
        if (o.scratch) {
            bool ok = stat_stamp(f, s);
            s->settled = true;
            return ok;
        }
        // A text never changes once made, so where it lives says it all.
        memset(s, 0, sizeof *s);
        s->dev = 0xed;
        s->ino = o.serial;
        s->size = (int64_t)o.text->size();
        s->settled = true;
        return true;
    }
    return stat_stamp(f, s);
}

FILE *plat_create(const char *) { return nullptr; }
int plat_commit(FILE *f, const char *)
{
    fclose(f);
    return -1;
}

bool plat_kbhit(uint32_t) { return true; }
int plat_getch() { return KEY_EOF; }
bool plat_interactive() { return false; }
bool plat_hungup() { return false; }
bool plat_ended() { return true; }

uint32_t plat_time() { return 0; }
uint32_t plat_uptime() { return 0; }
void plat_cls()
{
    if (onterm())
        term_cls();
    else
        plat_write("\033[H\033[2J", 7);
}

void plat_locate(int row, int col)
{
    if (onterm())
        term_locate(row, col);
}

void plat_move(int rows, int cols)
{
    if (onterm()) {
        term_move(rows, cols);
        return;
    }
    char b[16];
    if (rows)
        plat_write(b, (size_t)snprintf(b, sizeof b, "\033[%d%c", rows < 0 ? -rows : rows, rows < 0 ? 'A' : 'B'));
    if (cols)
        plat_write(b, (size_t)snprintf(b, sizeof b, "\033[%d%c", cols < 0 ? -cols : cols, cols < 0 ? 'D' : 'C'));
}

int plat_columns()
{
    if (onterm())
        return term_columns();
    winsize w;
    return ioctl(1, TIOCGWINSZ, &w) == 0 ? w.ws_col : 0;
}
bool plat_get_rc(int *row, int *col) { return onterm() && term_get_rc(row, col); }
void plat_set_ansi(bool on)
{
    if (onterm())
        term_set_ansi(on);
}
bool plat_no_color() { return getenv("NO_COLOR") != nullptr; }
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
