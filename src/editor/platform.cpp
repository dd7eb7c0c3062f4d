// The editor's machine for the game's readers: the checker's, with files
// from the texts being edited (or, for the save's read-back, from a folder
// where some names stand for scratch files) and output shown when a room is.
#include "editor/editor.h"
#include "tools/check_platform.h"
#include <cerrno>
#include <cstring>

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
};
memopen opened[8];
int nextslot;
uint64_t serial[NFILES];  // changes whenever a file's text does

void remember(FILE *f, const std::string *t, uint64_t s)
{
    for (memopen &o : opened)
        if (o.f == f)
            o.f = nullptr;
    if (!f || !t)
        return;
    opened[nextslot] = {f, t, s};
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
        FILE *f = checkplat_open(i >= 0 && !paths[i].empty() ? paths[i] : folder + "/" + name);
        remember(f, nullptr, 0);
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

void edplat_show(bool on) { checkplat_show(on); }
