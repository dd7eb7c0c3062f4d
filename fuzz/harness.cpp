// The fuzz targets' world and session helpers.
#include "harness.h"
#include "platform/fake.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {
const char *const names[] = {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat", "player.dat"};

const char *const base[] = {
    "~\nThe square.\nA wide square.\n~\nThe chapel.\n~\nThe tower.\nStairs go down.\n~\n"
    "The cellar.\n~\nThe pit.\n~\n_\n",
    "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,4,\n0,0,0,0,3,5,\n0,0,0,0,0,0,\n",
    "TYPES OF OBJ'S: 2\n"
    "1,0,2,4,0,0,0,16\nA short sword lies here.\na short sword\nsword\nshort\nnull\nnull\n"
    "1,2,0,1,0,0,0,1\nA ring glitters.\na ring\nring\nnull\nnull\nnull\n"
    "3,0,0,0,0,0,1,0\nA scroll lies here.\na recall scroll\nscroll\nrecall\nnull\nnull\n",
    "TYPES OF NPC'S: 2\n"
    "1\n1,0,20,0,0,100,0,50,10,1,0,1,4,0\nA guard stands here.\na guard\nguard\nnull\nnull\nnull\n"
    "2\n0,1,5,0,0,100,0,10,0,1,0,1,2,0\nA rat scurries.\na rat\nrat\nnull\nnull\nrodent\n",
    "DROP\n drop things\n~\nGET\n get things\n~\nWARP\n jump\n~\n_\n",
    "Fuzz\nthe Swordpupil\n27,90,80,0,0,20000,1\n",
};

std::string dir;

void cleanup()
{
    for (const char *n : names)
        unlink((dir + "/" + n).c_str());
    unlink((dir + "/player.dat.new").c_str());
    rmdir(dir.c_str());
}

void put(const char *name, const void *data, size_t size)
{
    std::string p = fuzz_dir() + "/" + name;
    FILE *f = fopen(p.c_str(), "wb");
    if (!f)
        abort();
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
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++)
        if ((!written || strcmp(names[i], "player.dat") == 0) && (name == nullptr || strcmp(name, names[i]) != 0))
            put(names[i], base[i], strlen(base[i]));
    written = true;
    if (name)
        put(name, data, size);
}

void fuzz_start()
{
    fake_reset(1000000, fuzz_dir());
}

int fuzz_session()
{
    return fake_run();
}

std::string fuzz_line(const uint8_t *data, size_t size, int index, size_t limit)
{
    size_t i = 0;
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
    std::ifstream in(fuzz_dir() + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
