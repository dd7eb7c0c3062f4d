// The editor's machine for the game's readers: the checker's, with files
// from the texts being edited (or, for the save's read-back, from a folder
// where some names stand for scratch files), and output shown while a room
// is or a line typed: on the game's terminal when a person types (term.h),
// else on standard output.
#include "editor/editor.h"
#include "editor/term.h"
#include "tools/check_platform.h"
#include "platform/filestamp.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>

namespace {
texts mem;
bool frommem = false;
std::string folder = ".";
std::array<std::string, NFILES> paths;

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

FILE *openfile(const char *name)
{
    int i = fileindex(name);
    if (!frommem) {
        bool scratch = i >= 0 && !paths[i].empty();
        FILE *f = checkplat_open(scratch ? paths[i] : folder + "/" + name);
        remember(f, nullptr, 0, scratch);
        return f;
    }
    if (i < 0 || !mem.f[i]) {
        errno = ENOENT;
        return nullptr;
    }
    const std::string *t = mem.f[i].get();
    // An empty buffer is no stream to fmemopen everywhere.
    FILE *f = t->empty() ? fopen("/dev/null", "rb") : fmemopen((void *)t->data(), t->size(), "rb");
    if (f)
        setvbuf(f, nullptr, _IOFBF, 1 << 16);
    remember(f, t, serial[i]);
    return f;
}

bool stampof(FILE *f, filestamp *s)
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
    return false;
}

const checkplat_source source = {openfile, stampof};

// ---- the screen while output is shown ----
// The game's terminal when a person types, else standard output.

void write(const char *s, size_t n)
{
    if (ed.keys)
        term_write(s, n);
    else
        fwrite(s, 1, n, stdout);
}

void write_err(const char *s, size_t n)
{
    if (ed.keys)
        term_write_err(s, n);
    else
        write(s, n);
}

void flush()
{
    if (ed.keys)
        term_flush();
    fflush(stdout);
}

void cls()
{
    if (ed.keys)
        term_cls();
    else
        write("\033[H\033[2J", 7);
}

void locate(int row, int col)
{
    if (ed.keys)
        term_locate(row, col);
}

void move(int rows, int cols)
{
    if (ed.keys) {
        term_move(rows, cols);
        return;
    }
    char b[16];
    if (rows)
        write(b, (size_t)snprintf(b, sizeof b, "\033[%d%c", rows < 0 ? -rows : rows, rows < 0 ? 'A' : 'B'));
    if (cols)
        write(b, (size_t)snprintf(b, sizeof b, "\033[%d%c", cols < 0 ? -cols : cols, cols < 0 ? 'D' : 'C'));
}

int columns()
{
    if (ed.keys)
        return term_columns();
    winsize w;
    return ioctl(1, TIOCGWINSZ, &w) == 0 ? w.ws_col : 0;
}

bool get_rc(int *row, int *col) { return ed.keys && term_get_rc(row, col); }

void set_ansi(bool on)
{
    if (ed.keys)
        term_set_ansi(on);
}

bool no_color() { return getenv("NO_COLOR") != nullptr; }

const checkplat_screen screen = {write, write_err, flush, cls, locate, move,
                                 columns, get_rc, set_ansi, no_color};
}  // namespace

void edplat_texts(const texts &t)
{
    static uint64_t serials;
    for (int i = 0; i < NFILES; i++)
        if (!same_text(mem.f[i], t.f[i]) || serial[i] == 0)
            serial[i] = ++serials;
    mem = t;
    frommem = true;
    checkplat_from(&source);
}

void edplat_folder(const std::string &dir, const std::array<std::string, NFILES> &p)
{
    folder = dir;
    paths = p;
    frommem = false;
    checkplat_from(&source);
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
        checkplat_show(&screen);
    } else {
        plat_flush();
        checkplat_show(nullptr);
    }
}
