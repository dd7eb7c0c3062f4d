// The editor at the scale of its files, in-process: what an edit reads
// again by parts must be what a whole re-read and whole check of the same
// texts find, and a delroom's history must hold what changed, not the rest
// of the file.
#include "fixture.h"
#include "editor/editor.h"
#include "tools/check_platform.h"
#include "world/world.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

// Runs one command with its output kept out of the test's, and returns it.
std::string quietly(const std::string &line)
{
    fflush(stdout);
    FILE *tmp = tmpfile();
    fflush(stderr);
    int saved = dup(1), err = dup(2);
    dup2(fileno(tmp), 1);
    dup2(fileno(tmp), 2);
    run_line(line);
    fflush(stdout);
    fflush(stderr);
    dup2(saved, 1);
    dup2(err, 2);
    close(saved);
    close(err);
    std::string out;
    rewind(tmp);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, tmp)) > 0;)
        out.append(buf, n);
    fclose(tmp);
    ed.failed = false;
    return out;
}

// The same five files as plain strings, so that a kept state shares nothing.
struct plain {
    std::string f[NFILES];
    bool had[NFILES] = {};
};
plain copyof(const texts &t)
{
    plain p;
    for (int i = 0; i < NFILES; i++)
        if ((p.had[i] = (bool)t.f[i]))
            p.f[i] = *t.f[i];
    return p;
}
texts textsof(const plain &p)
{
    texts t;
    for (int i = 0; i < NFILES; i++)
        if (p.had[i])
            t.f[i] = maketext(p.f[i]);
    return t;
}

// Every room's text as a look prints it, each read from the whole file.
int wanted;
std::vector<std::string> printed(const texts &t, int n)
{
    edplat_texts(t);
    std::vector<std::string> out(n + 1);
    for (wanted = 1; wanted <= n; wanted++) {
        checkplat_output().clear();
        checkplat_run([] { roomdesc(wanted, 0); });
        out[wanted] = checkplat_output();
    }
    return out;
}

void same_meaning(const meaning &got, const meaning &want, const std::vector<std::string> &bodies,
                  const std::string &step)
{
    SCOPED_TRACE(step);
    const worldview &a = got.w, &b = want.w;
    EXPECT_EQ(got.fatal, want.fatal);
    ASSERT_EQ(a.rooms, b.rooms);
    ASSERT_EQ(a.nrooms, b.nrooms);
    EXPECT_EQ(a.exits, b.exits);
    EXPECT_EQ(a.note, b.note);
    EXPECT_EQ(a.sepline, b.sepline);
    EXPECT_EQ(a.rowline, b.rowline);
    EXPECT_EQ(a.brief, b.brief);
    EXPECT_EQ(a.reached, b.reached);
    std::vector<std::string> da, db;
    for (const diagnostic &d : a.diags)
        da.push_back(diagline(d));
    for (const diagnostic &d : b.diags)
        db.push_back(diagline(d));
    EXPECT_EQ(da, db);
    ASSERT_EQ(got.body.size(), (size_t)a.nrooms + 1);
    for (int r = 1; r <= a.nrooms; r++)
        EXPECT_EQ(bodytext(got.body[r]), bodies[r]) << "room " << r;
    ASSERT_EQ(got.objs.size(), want.objs.size());
    for (size_t i = 0; i < got.objs.size(); i++)
        EXPECT_TRUE(got.objs[i].line == want.objs[i].line && got.objs[i].room == want.objs[i].room &&
                    got.objs[i].title == want.objs[i].title)
            << "object " << i;
    ASSERT_EQ(got.npcs.size(), want.npcs.size());
    for (size_t i = 0; i < got.npcs.size(); i++)
        EXPECT_TRUE(got.npcs[i].line == want.npcs[i].line && got.npcs[i].room == want.npcs[i].room &&
                    got.npcs[i].count == want.npcs[i].count && got.npcs[i].mobile == want.npcs[i].mobile &&
                    got.npcs[i].title == want.npcs[i].title)
            << "NPC type " << i;
}

std::string crlf(const std::string &s)
{
    std::string o;
    for (char c : s)
        o += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return o;
}

files bundled()
{
    files f;
    for (const char *n : {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat"})
        f[n] = read_file(std::string(ORLESK_DATA) + "/" + n);
    return f;
}

// The bundled world, as it is, with CR LF line ends, and with rooms whose
// lines run past what one read takes (the readers see them in pieces).
files world(int which)
{
    files f = bundled();
    if (which == 1)
        for (auto &[name, text] : f)
            text = crlf(text);
    if (which == 2) {
        std::string &r = f["room.dat"];
        size_t at = r.find("\n~", r.find("\n~") + 1);
        r.insert(at + 1, std::string(200, 'w') + "\n" + std::string(79, 'z') + "~ a piece\n");
        f["ways.dat"] += "0,0,0,0,0,0,\n";  // the room the piece begins
    }
    return f;
}

struct walk {
    int world;
    unsigned seed;
};

class Equivalence : public testing::TestWithParam<walk> {};

// A random walk of edits, undos and redos: after each step the texts are
// the state's own, and what the editor holds is what the whole re-read finds.
TEST_P(Equivalence, EditsUndosAndRedosReadAsAWholeReRead)
{
    std::string d = make_dir(world(GetParam().world));
    ed = session{};
    ed.dir = d;
    ed.script = true;
    ASSERT_TRUE(load_world());
    std::mt19937 rng(GetParam().seed);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    static const char *const dirs6[] = {"north", "south", "east", "west", "up", "down"};
    std::vector<plain> states = {copyof(ed_world())};
    int made = 0;
    for (int step = 0; step < 60; step++) {
        int n = ed.m.w.nrooms, room = 1 + pick(n), k = pick(6);
        std::string cmd;
        switch (pick(11)) {
        case 0: cmd = "name Step " + std::to_string(step); break;
        case 1: cmd = "note " + std::string(pick(2) ? "one-way" : "a note " + std::to_string(step)); break;
        case 2: cmd = "link " + std::string(dirs6[k]) + " " + std::to_string(room) + " replace"; break;
        case 3: cmd = "unlink " + std::string(dirs6[k]); break;
        case 4: cmd = "dig " + std::string(dirs6[k]) + " Dug at step " + std::to_string(step); break;
        case 5: cmd = ed.here > 2 ? "delroom" : "name Kept " + std::to_string(step); break;
        case 6: cmd = "oplace " + std::to_string(pick(4)); break;
        case 7: cmd = "void " + std::string(dirs6[k]) + " replace"; break;
        case 8: cmd = "undo"; break;
        case 9: cmd = "redo"; break;
        default: cmd = "goto " + std::to_string(room); break;
        }
        int was = ed.cur;
        std::string out = quietly(cmd);
        std::string trace = "step " + std::to_string(step) + ": " + cmd + "\n" + out;
        if (ed.cur > was && cmd != "redo") {
            made++;
            states.resize((size_t)ed.cur);
            states.push_back(copyof(ed_world()));
        }
        ASSERT_LT((size_t)ed.cur, states.size()) << trace;
        const plain &want = states[(size_t)ed.cur];
        plain now = copyof(ed_world());
        for (int f = 0; f < NFILES; f++) {
            ASSERT_EQ(now.had[f], want.had[f]) << trace;
            ASSERT_EQ(now.f[f], want.f[f]) << filenames[f] << " at " << trace;
        }
        meaning held = ed.m;
        texts fresh = textsof(now);
        meaning whole = readworld(fresh);
        std::vector<std::string> bodies = printed(fresh, whole.w.nrooms);
        edplat_texts(ed_world());
        same_meaning(held, whole, bodies, trace);
        // diff on the texts held and on fresh copies of them
        std::string shown = quietly("diff");
        texts kept = ed.now;
        ed.now = textsof(now);
        std::string again = quietly("diff");
        ed.now = kept;
        ASSERT_EQ(shown, again) << trace;
        if (HasFatalFailure() || HasFailure())
            break;
    }
    EXPECT_GT(made, 15);
    journal_drop();
    ed = session{};
}

INSTANTIATE_TEST_SUITE_P(Walks, Equivalence,
                         testing::Values(walk{0, 1}, walk{0, 2}, walk{0, 3}, walk{1, 4}, walk{2, 5},
                                         walk{2, 6}));

// A large generated world: `rooms` rooms of about `bytes` bytes, each
// separator noting its room's number.
files big(int rooms, size_t bytes)
{
    std::string r, w;
    std::string filler = std::string(77, 'x') + "\n";
    for (int k = 1; k <= rooms; k++) {
        std::string room = "~ " + std::to_string(k) + "\nRoom " + std::to_string(k) + ", its brief line.\n";
        while (room.size() < bytes)
            room += filler;
        r += room;
        w += std::to_string(k < rooms ? k + 1 : 0) + "," + std::to_string(k > 1 ? k - 1 : 0) + ",0,0,0,0,\n";
    }
    return {{"room.dat", r + "~\n_\n"}, {"ways.dat", w}, {"obj.dat", "TYPES OF OBJ'S: -1\n"},
            {"npc.dat", "TYPES OF NPC'S: 0\n"}, {"help.dat", "LOOK\n look about\n~\n_\n"}};
}

size_t historybytes(const state &s)
{
    size_t n = 0;
    for (const delta &d : s.d)
        n += d.was.size() + d.now.size();
    return n;
}

// Every later separator is renumbered, so the history of a delroom holds
// the room and those lines, however big the rest of the file.
TEST(DelroomHistory, GrowsWithTheRenumberedLinesNotTheFile)
{
    const int rooms = 200;
    const size_t bytes = 20000;
    files f = big(rooms, bytes);
    std::string d = make_dir(f);
    ed = session{};
    ed.dir = d;
    ed.script = true;
    ASSERT_TRUE(load_world());
    for (int i = 0; i < 10; i++) {
        int r = 100 - i * 9;
        quietly("@" + std::to_string(r) + " delroom");
        ASSERT_EQ(ed.cur, i + 1) << "delroom " << r;
        ASSERT_EQ(ed.m.w.nrooms, rooms - 1 - i);
        // The room and a few bytes for each separator and row renumbered.
        size_t later = (size_t)(rooms - r);
        EXPECT_LT(historybytes(ed.hist[ed.cur]), bytes + 64 + later * 40) << "delroom " << r;
    }
    for (int i = 0; i < 10; i++)
        quietly("undo");
    EXPECT_EQ(*ed_world().f[F_ROOM], f["room.dat"]);
    EXPECT_EQ(*ed_world().f[F_WAYS], f["ways.dat"]);
    for (int i = 0; i < 10; i++)
        quietly("redo");
    EXPECT_EQ(ed.m.w.nrooms, rooms - 10);
    journal_drop();
    ed = session{};
}

}  // namespace
