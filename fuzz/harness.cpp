// The fuzz targets' world and session helpers.
#include "harness.h"
#include "fixture.h"
#include "platform/fake.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
// The tiny world with a cellar below the tower and a pit without exits below
// it, a sword, a ring and a recall scroll, a guard and two wandering rats.
files base_world()
{
    files w = tiny_world();
    std::string &rooms = w["room.dat"];
    // Goes in ahead of the last two characters, so whatever ends the file still ends it; a body
    // shorter than two characters would make the position wrap and insert() throw.
    rooms.insert(rooms.size() - 2, "The cellar.\n~\nThe pit.\n~\n");
    // One row per room, a 0 for no exit: row 3 leads to rooms 1 and 4, row 4 to 3 and 5, and row 5
    // nowhere, which gives flee() its case without exits.
    w["ways.dat"] = "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,4,\n0,0,0,0,3,5,\n0,0,0,0,0,0,\n";
    w["obj.dat"] = objfile({
        {.hitroll = 2, .damroll = 4, .worn = 16, .title = "A short sword lies here.",
         .small = "a short sword", .syn = {"sword", "short", "null", "null"}},
        {.ac = 2, .damroll = 1, .worn = 1, .title = "A ring glitters.", .small = "a ring",
         .syn = {"ring", "null", "null", "null"}},
        {.room = 3, .magic = 1, .title = "A scroll lies here.", .small = "a recall scroll",
         .syn = {"scroll", "recall", "null", "null"}},
    });
    w["npc.dat"] = npcfile({
        {.title = "A guard stands here.", .small = "a guard", .syn = {"guard", "null", "null", "null"},
         .stats = "20,0,0,100,0,50,10,1,0,1,4,0"},
        {.count = 2, .room = 0, .mobility = 1, .title = "A rat scurries.", .small = "a rat",
         .syn = {"rat", "null", "null", "rodent"}, .stats = "5,0,0,100,0,10,0,1,0,1,2,0"},
    });
    w["help.dat"] = "DROP\n drop things\n~\nGET\n get things\n~\nWARP\n jump\n~\n_\n";
    return w;
}

const files base = base_world();

std::string dir;

void cleanup()
{
    // rmdir() removes only an empty folder, so each file a session can leave behind has to be
    // unlinked first.
    for (auto &[name, body] : base)
        unlink((dir + "/" + name).c_str());
    unlink((dir + "/player.dat.new").c_str());
    rmdir(dir.c_str());
}

void put(const char *name, const void *data, size_t size)
{
    std::string p = fuzz_dir() + "/" + name;
    FILE *f = fopen(p.c_str(), "wb");
    if (!f)
        abort();
    // An empty input skips fwrite(), whose data may then be null, and still leaves an empty file,
    // since "wb" truncates.
    if (size > 0 && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);
}
}  // namespace

const std::string &fuzz_dir()
{
    if (dir.empty()) {
        // Memory-backed when the machine has it: the files are rewritten every run.
        char tmpl[] = "/dev/shm/orlesk-fuzz-XXXXXX";
        // mkdtemp() writes into its argument, so each attempt has a template of its own.
        char tmpl2[] = "/tmp/orlesk-fuzz-XXXXXX";
        const char *made = mkdtemp(tmpl);
        if (!made)
            made = mkdtemp(tmpl2);
        if (!made)
            abort();
        dir = made;
        atexit(cleanup);
    }
    return dir;
}

void fuzz_world(const char *name, const uint8_t *data, size_t size)
{
    // Sessions change only the player file; the others are written once.
    static bool written;
    // The named file's base text is never written, so a process must keep to one name: a later
    // call with another would leave the earlier input in place.
    for (auto &[file, body] : base)
        if ((!written || file == "player.dat") && (name == nullptr || file != name))
            put(file.c_str(), body.data(), body.size());
    written = true;
    if (name)
        put(name, data, size);
}

void fuzz_start()
{
    // The files stay as they are, so a second start without fuzz_world() loads what the first
    // session saved.
    fake_reset(1000000, fuzz_dir());
}

int fuzz_session()
{
    return fake_run();
}

std::string fuzz_line(const uint8_t *data, size_t size, int index, size_t limit)
{
    size_t i = 0;
    // Steps past the newline it counts: in "ab\ncd", index 1 stops at i = 3, the "c".
    for (int line = 0; line < index && i < size; i++)
        if (data[i] == '\n')
            line++;
    std::string s;
    for (; i < size && data[i] != '\n' && data[i] != '\r' && s.size() < limit; i++)
        s += (char)data[i];
    return s;
}

std::string fuzz_read(const char *name)
{
    return read_file(fuzz_dir() + "/" + name);
}
