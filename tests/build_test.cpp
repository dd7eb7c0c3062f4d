// The world editor, run as the program it is on worlds in scratch folders;
// what it saved is read back with the game's own readers.
#include "fixture.h"
#include "editor/editor.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {


// A file that is absent gets no key, so comparing two loads with == tells a missing file from an
// empty one and checks the bytes of the rest in the same step.
files load(const std::string &dir)
{
    files f;
    for (const char *n : {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat"})
        if (fs::exists(dir + "/" + n))
            f[n] = read_file(dir + "/" + n);
    return f;
}

files bundled() { return load(ORLESK_DATA); }

// Expects plain LF text. A line that already ended in CR LF would come out as CR CR LF, so it must
// not be run twice over the same text.
std::string crlf(const std::string &s)
{
    std::string o;
    for (char c : s)
        o += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return o;
}

// status is the exit code, or 128 plus the signal's number when the process died of one, so a
// crash cannot pass for an ordinary refusal, which gives 1.
struct result {
    int status;
    std::string out, err;
};

// Runs orlesk-build on dir with `script` on standard input (a file, so a script).
result build(const std::string &dir, const std::string &script, std::vector<std::string> args = {})
{
    // Without a folder the scratch names come from the process id and this counter, so no two runs
    // share them. With a folder they are put beside it (dir + ".in") and not in it, so load,
    // strays and the comparisons of the folder don't see them.
    static int runs;
    std::string base = dir.empty() ? "/tmp/orlesk_build_run" + std::to_string(getpid()) + "_" + std::to_string(runs++) : dir;
    std::string in = base + ".in", out = base + ".out", err = base + ".err";
    std::ofstream(in, std::ios::binary) << script;
    // The command goes through the shell with every word in single quotes, so neither an argument
    // nor a folder's name may hold a single quote itself. Options come before the folder.
    std::string cmd = std::string("'") + ORLESK_BUILD + "'";
    for (const std::string &a : args)
        cmd += " '" + a + "'";
    if (!dir.empty())
        cmd += " '" + dir + "'";
    cmd += " <'" + in + "' >'" + out + "' 2>'" + err + "'";
    int st = system(cmd.c_str());
    // Both outputs are read here, before the scratch files are removed below.
    result r{WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), read_file(out), read_file(err)};
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return r;
}

// What the game's readers find in a folder.
meaning readback(const std::string &dir)
{
    // ed is the session of the editor code linked into this test, apart from the one in the
    // process that build starts. It is reset so that nothing an earlier test left in it reaches
    // this reading.
    ed = session{};
    return readfolder(dir, {});
}

// Any diagnostic counts, a warning as much as an error, so a test that asks for this must also
// note its one-way exits.
bool clean(const meaning &m)
{
    return m.w.diags.empty();
}

std::string report(const meaning &m)
{
    std::string s;
    for (const diagnostic &d : m.w.diags)
        s += diagline(d) + "\n";
    return s;
}

// A world of n rooms in a row, each linked east and west to its neighbours,
// with every help topic, and what its objects and NPC types are given.
files row_world(int n, const std::string &objs = "TYPES OF OBJ'S: -1\n",
                const std::string &npcs = "TYPES OF NPC'S: 0\n")
{
    std::string rooms = "~\n", ways;
    for (int r = 1; r <= n; r++) {
        rooms += "Room " + std::to_string(r) + ".\nIts text.\n~\n";
        // The columns are north, south, west, east, up, down, and 0 is no exit. Room 2 of 3 gets
        // "0,0,1,3,0,0,"; the first room has no west exit and the last no east one.
        ways += "0,0," + std::to_string(r > 1 ? r - 1 : 0) + "," + std::to_string(r < n ? r + 1 : 0) + ",0,0,\n";
    }
    return {{"room.dat", rooms + "_\n"}, {"ways.dat", ways}, {"obj.dat", objs}, {"npc.dat", npcs},
            {"help.dat", bundled()["help.dat"]}};
}

// The first number is the room the object starts in, 0 for a random one. The header above the
// records holds the highest index and not the count: four records go under "TYPES OF OBJ'S: 3",
// and -1 means none.
std::string obj_record(int room, const std::string &name)
{
    return std::to_string(room) + ",0,0,0,0,0,0,0\nA " + name + " lies here.\na " + name + "\n" + name +
           "\nnull\nnull\nnull\n";
}

// The count has a line of its own, and the room leads the row after it. Unlike the objects'
// header, the one for NPCs holds the plain number of records, so three records go under 3.
std::string npc_record(int count, int room, const std::string &name)
{
    return std::to_string(count) + "\n" + std::to_string(room) + ",0,10,0,10,90,0,10,0,1,0,1,1,0\nA " + name +
           " stands here.\na " + name + "\n" + name + "\nnull\nnull\nnull\n";
}

// Two marks, because a file can be rewritten in two ways: a scratch file renamed over it changes
// the inode, and a write in place changes the time. Equal bytes alone would not show that a file
// was left alone.
struct stamp {
    ino_t ino;
    timespec mtime;
};
std::map<std::string, stamp> stamps(const std::string &dir)
{
    // A file that stat cannot find is left out of the map, and same looks names up with at, which
    // throws for a name missing on either side. Ask it only about names known to be in both.
    std::map<std::string, stamp> m;
    for (const char *n : {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat"}) {
        struct stat st;
        if (stat((dir + "/" + n).c_str(), &st) == 0)
            m[n] = {st.st_ino, st.st_mtim};
    }
    return m;
}
bool same(const std::map<std::string, stamp> &a, const std::map<std::string, stamp> &b, const std::string &n)
{
    return a.at(n).ino == b.at(n).ino && a.at(n).mtime.tv_sec == b.at(n).mtime.tv_sec &&
           a.at(n).mtime.tv_nsec == b.at(n).mtime.tv_nsec;
}

// Scratch files of a save left in the world's folder.
int strays(const std::string &dir)
{
    // Scratch names look like ".ways.dat.build-AbC123". The editor's own folder ".orlesk-build"
    // doesn't hold the text ".build-", so it is not counted, and folders below this one are not
    // searched.
    int n = 0;
    for (const auto &e : fs::directory_iterator(dir))
        n += e.path().filename().string().find(".build-") != std::string::npos;
    return n;
}

// ---- round trips ----

struct fixture {
    // The name becomes the end of the test's name, where gtest takes only letters, digits and
    // underscores, and each must differ from the others.
    const char *name;
    files f;
};

std::vector<fixture> fixtures()
{
    files b = bundled();
    files bc;
    for (auto &[n, t] : b)
        bc[n] = crlf(t);
    files odd = row_world(3);
    // Lines before the first separator, notes, blank lines, rows spread out
    // and without their last comma, no line end at the end of a file.
    odd["room.dat"] = "A world for the tests.\n\n~ 1 the first\nRoom 1.\n\nAfter a blank line.\n~\nRoom 2.\n~ 3 has a note\nRoom 3.\n~\n_\n";
    // The third row is spread over three lines, "0,", "0," and "2,0,0,0,", which together make
    // 0,0,2,0,0,0: west to room 2. The first row lacks its last comma, and the file stops without
    // a line end.
    odd["ways.dat"] = "0,0,0,2,0,0\n1, 0, 0, 3, 0, 0,\n0,\n0,\n2,0,0,0,";
    files bcr;  // the old Macintosh's line ends, which the readers take too
    for (auto &[n, t] : b) {
        std::string c = t;
        std::replace(c.begin(), c.end(), '\n', '\r');
        bcr[n] = c;
    }
    // The row world adds one object, under a header of 0 as the highest index, and one NPC type
    // with a count of 2 and a random start, so that edits are also tried beside records in obj.dat
    // and npc.dat.
    return {{"bundled", b}, {"bundled_crlf", bc}, {"bundled_cr", bcr}, {"odd", odd}, {"row", row_world(5, "TYPES OF OBJ'S: 0\n" + obj_record(2, "cup"), "TYPES OF NPC'S: 1\n" + npc_record(2, 0, "dog"))}};
}

class RoundTrip : public ::testing::TestWithParam<fixture> {};

// Looks at the same promise from three sides: what the editor says, the bytes of the files, and
// their stamps, which would show a file rewritten with the bytes it had.
TEST_P(RoundTrip, OpenAndSaveWritesNothing)
{
    std::string d = make_dir(GetParam().f);
    auto before = stamps(d);
    result r = build(d, "save\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Nothing to save."), std::string::npos) << r.out;
    EXPECT_EQ(load(d), GetParam().f);
    auto after = stamps(d);
    for (const auto &[n, s] : before)
        EXPECT_TRUE(same(before, after, n)) << n << " was rewritten";
    EXPECT_FALSE(fs::exists(d + "/.orlesk-build")) << "a world only looked at is left as it was";
    fs::remove_all(d);
}

TEST_P(RoundTrip, AnEditKeepsEveryUntouchedByte)
{
    files f = GetParam().f;
    std::string d = make_dir(f);
    auto before = stamps(d);
    result r = build(d, "goto 2\nname A renamed room.\nsave\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // The one line changed, with the line end the file has.
    std::string room = f["room.dat"];
    // The line to change is found in a second copy of the world, so that this reading touches
    // neither the files nor the stamps of the folder under test.
    meaning m0 = readback(make_dir(f));
    std::vector<size_t> ls = linestarts(room);
    // sepline counts lines from 1 and the brief line follows the separator, while ls is indexed
    // from 0, so line at begins at ls[at - 1]. In the row world sepline[2] is 4, at is 5 and the
    // line begins at ls[4].
    int at = m0.w.sepline[2] + 1;
    std::string old = line_at(room, ls, at);
    // The tail begins where the old words end, so the line end between them comes from the file
    // itself, be it LF, CR LF or CR. This relies on line_at giving the line without its end.
    std::string want = room.substr(0, ls[at - 1]) + "A renamed room." + room.substr(ls[at - 1] + old.size());
    files now = load(d);
    EXPECT_EQ(now["room.dat"], want);
    for (const char *n : {"ways.dat", "obj.dat", "npc.dat", "help.dat"})
        if (f.count(n)) {
            EXPECT_EQ(now[n], f[n]) << n;
            EXPECT_TRUE(same(before, stamps(d), n)) << n << " was rewritten";
        }
    EXPECT_EQ(readback(d).w.brief[2], "A renamed room.");
    fs::remove_all(d);
}

TEST_P(RoundTrip, DigKeepsTheOtherRooms)
{
    files f = GetParam().f;
    std::string d = make_dir(f);
    meaning before = readback(d);
    int n = before.w.nrooms;
    // Finds the first exit of room 1 that leads nowhere, as dig refuses one that is taken. The
    // search has no upper bound, so room 1 of each fixture must have one of its six exits free.
    int free = 1;
    while (before.w.exits[1][free] != 0)
        free++;
    // In the order of the exits' indexes, from 1 to 6, with west before east as in the columns of
    // ways.dat. Index 0 is not a direction.
    const char *dirs[] = {"", "north", "south", "west", "east", "up", "down"};
    result r = build(d, std::string("dig ") + dirs[free] + " A dug room.\nsave\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    meaning m = readback(d);
    ASSERT_EQ(m.w.nrooms, n + 1);
    for (int q = 1; q <= n; q++) {
        EXPECT_EQ(bodytext(m.body[q]), bodytext(before.body[q])) << q;
        // Of all the old exits, just the one dug through may differ; it now leads to the new room,
        // numbered n + 1.
        for (int k = 1; k <= 6; k++)
            EXPECT_EQ(m.w.exits[q][k], q == 1 && k == free ? n + 1 : before.w.exits[q][k]) << q << " " << k;
    }
    EXPECT_EQ(bodytext(m.body[n + 1]), "A dug room.\n");
    // The new lines end as the file's lines do; everything before them is kept.
    std::string room = read_file(d + "/room.dat");
    std::string nl = eol_of(f["room.dat"]);
    // The new room goes after the last separator and brings its own closing one, so the end marker
    // still follows a separator.
    size_t at = room.find("A dug room." + nl + "~" + nl);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(room.substr(0, at), f["room.dat"].substr(0, at));
    // What was put in is "A dug room." of 11 characters, a "~" and two line ends: 14 bytes with
    // LF, 16 with CR LF. After them the old file must go on from the place where it was parted.
    EXPECT_EQ(room.substr(at + 12 + 2 * nl.size()), f["room.dat"].substr(at));
    fs::remove_all(d);
}

INSTANTIATE_TEST_SUITE_P(Worlds, RoundTrip, ::testing::ValuesIn(fixtures()),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- every command, read back ----

struct effect {
    // check gets the world as the game's readers find it and the raw files too, for the cases
    // where the exact bytes of a line matter.
    const char *name;
    const char *script;
    std::function<void(const meaning &m, const files &f)> check;
};

// gtest finds these by the type of their argument when it prints a parameter. Without them it
// would fall back on a dump of the object's bytes.
void PrintTo(const effect &e, std::ostream *os) { *os << e.name; }
void PrintTo(const fixture &f, std::ostream *os) { *os << f.name; }

class Commands : public ::testing::TestWithParam<effect> {};

TEST_P(Commands, ReadBackAsMeant)
{
    std::string d = make_dir(row_world(4));
    // save is added here, so a script must end with some change standing: one that cancels itself
    // out would fail the check for "Saved" below.
    result r = build(d, std::string(GetParam().script) + "\nsave\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    ASSERT_NE(r.out.find("Saved"), std::string::npos) << r.out;
    meaning m = readback(d);
    GetParam().check(m, load(d));
    // Asked of each script, so one that leaves an exit without a way back must note it as one-way
    // or link it back before it ends.
    EXPECT_TRUE(clean(m)) << report(m);
    fs::remove_all(d);
}

const effect effects[] = {
    {"dig", "goto 4\ndig north The tower.", [](const meaning &m, const files &) {
         ASSERT_EQ(m.w.nrooms, 5);
         EXPECT_EQ(m.w.exits[4][1], 5);
         // dig makes the way back as well: north from room 4, so south from the new room.
         EXPECT_EQ(m.w.exits[5][2], 4);
         EXPECT_EQ(bodytext(m.body[5]), "The tower.\n");
     }},
    {"dig_walks_there", "dig up Loft.\ndig east Attic.", [](const meaning &m, const files &) {
         // dig leaves the builder standing in the new room, so the second one starts from room 5
         // and not from room 1.
         ASSERT_EQ(m.w.nrooms, 6);
         EXPECT_EQ(m.w.exits[1][5], 5);
         EXPECT_EQ(m.w.exits[5][4], 6);
         EXPECT_EQ(m.w.exits[6][3], 5);
     }},
    {"dig_one_way", "goto 4\ndig down one-way A slide.\nlink up 1 one-way", [](const meaning &m, const files &f) {
         ASSERT_EQ(m.w.nrooms, 5);
         EXPECT_EQ(m.w.exits[4][6], 5);
         // Index 5 is up, to room 1, and is the sole exit of the new room: one-way made no way up
         // to room 4.
         EXPECT_EQ(m.w.exits[5], std::vector<int>({0, 0, 0, 0, 0, 1, 0}));
         EXPECT_EQ(m.w.note[4], " one-way: down to 5");
         EXPECT_EQ(bodytext(m.body[5]), "A slide.\n");
         EXPECT_NE(f.at("room.dat").find("~ one-way: down to 5\n"), std::string::npos);
     }},
    {"dig_one_way_unnamed", "goto 4\ndig north one-way\nlink south 4", [](const meaning &m, const files &) {
         EXPECT_EQ(bodytext(m.body[5]), "A new room.\n");
         // The dig wrote a one-way note on room 4. The link back makes the pair two-way, so that
         // note has to go, as it would no longer be true.
         EXPECT_EQ(m.w.note[4], "");
     }},
    {"name", "goto 3\nname The third room.", [](const meaning &m, const files &) {
         EXPECT_EQ(bodytext(m.body[3]), "The third room.\nIts text.\n");
     }},
    {"desc", "goto 2\ndesc\nFirst line of text.\n\n..dotted\n.", [](const meaning &m, const files &) {
         // desc replaces the text under the brief line and leaves the brief line alone. A line
         // holding a single dot ends the input, so a text line that begins with a dot is typed
         // with one more, and "..dotted" is stored as ".dotted".
         EXPECT_EQ(bodytext(m.body[2]), "Room 2.\nFirst line of text.\n\n.dotted\n");
     }},
    {"note", "goto 2\nnote the second room", [](const meaning &m, const files &f) {
         // The note is all that follows the "~", with the space that parts them, hence the leading
         // space here.
         EXPECT_EQ(m.w.note[2], " the second room");
         EXPECT_NE(f.at("room.dat").find("~ the second room\n"), std::string::npos);
     }},
    {"link", "goto 1\nlink north 3", [](const meaning &m, const files &) {
         EXPECT_EQ(m.w.exits[1][1], 3);
         EXPECT_EQ(m.w.exits[3][2], 1);
     }},
    {"link_one_way", "goto 1\nlink down 4 one-way", [](const meaning &m, const files &) {
         EXPECT_EQ(m.w.exits[1][6], 4);
         EXPECT_EQ(m.w.exits[4][5], 0);
         EXPECT_EQ(m.w.note[1], " one-way: down to 4");
     }},
    {"link_makes_one_way_two_way", "goto 1\nlink down 4 one-way\ngoto 4\nlink up 1",
     [](const meaning &m, const files &) {
         // Linking back from the far side uses the exit that is there already, and takes away the
         // one-way note it had in room 1.
         EXPECT_EQ(m.w.exits[4][5], 1);
         EXPECT_EQ(m.w.note[1], "");
     }},
    {"unlink_both", "goto 1\nlink north 3\nlink up 4\ngoto 3\nunlink south", [](const meaning &m, const files &) {
         // The unlink is typed in room 3, and the exit of room 1 that leads there goes with it.
         // The up exit of room 1 and the west exit of room 3 belong to other pairs and must stay.
         EXPECT_EQ(m.w.exits[1][1], 0);
         EXPECT_EQ(m.w.exits[1][5], 4);
         EXPECT_EQ(m.w.exits[3][2], 0);
         EXPECT_EQ(m.w.exits[3][3], 2);
     }},
    {"unlink_one_way", "goto 1\nlink north 3\nunlink north one-way\ngoto 3\nnote one-way: south to 1",
     [](const meaning &m, const files &) {
         // one-way removes the exit on this side and leaves the one in room 3. The script then
         // notes that one by hand, as the checker would otherwise warn of it.
         EXPECT_EQ(m.w.exits[1][1], 0);
         EXPECT_EQ(m.w.exits[3][2], 1);
     }},
    {"void", "goto 1\nvoid north\nnote one-way, the north exit is the void", [](const meaning &m, const files &) {
         // 200 is the exit value that means the void, which is why a world stops at 199 rooms.
         EXPECT_EQ(m.w.exits[1][1], 200);
     }},
    {"delroom", "goto 1\nlink north 4\ngoto 3\ndelroom\ngoto 2\nlink east 3", [](const meaning &m, const files &) {
         // Old room 4 becomes room 3, so the north exit of room 1 follows it from 4 to 3. The
         // exits into the deleted room are cut and not joined up, so the script links room 2 east
         // to the new room 3 itself.
         ASSERT_EQ(m.w.nrooms, 3);
         EXPECT_EQ(bodytext(m.body[3]), "Room 4.\nIts text.\n");
         EXPECT_EQ(m.w.exits[1][1], 3);
         EXPECT_EQ(m.w.exits[2][4], 3);
         EXPECT_EQ(m.w.exits[3][3], 2);
     }},
    {"undo_redo", "dig up A.\nname B.\nundo\nundo\nredo", [](const meaning &m, const files &) {
         // Two undos take back the name and then the dig. The one redo brings back the dig alone,
         // so the room still has the name it was dug with.
         ASSERT_EQ(m.w.nrooms, 5);
         EXPECT_EQ(bodytext(m.body[5]), "A.\n");
     }},
};

INSTANTIATE_TEST_SUITE_P(Each, Commands, ::testing::ValuesIn(effects),
                         [](const auto &i) { return std::string(i.param.name); });

// A 50-room world with objects and NPCs before and after the room deleted:
// every reference after it moves down by one, the rest stay.
TEST(Delroom, RenumbersEveryFileOfAFiftyRoomWorld)
{
    std::string objs = "TYPES OF OBJ'S: 3\n" + obj_record(10, "cup") + obj_record(25, "bell") +
                       obj_record(40, "rope") + obj_record(0, "coin");
    std::string npcs = "TYPES OF NPC'S: 3\n" + npc_record(1, 24, "cat") + npc_record(2, 26, "dog") +
                       npc_record(3, 0, "rat");
    files f = row_world(50, objs, npcs);
    // Room 10 has a one-way chute down to 30, noted.
    std::string &w = f["ways.dat"];
    // Row 10 runs from ls[9] up to ls[10], as the starts are counted from 0. The new row leads
    // west to 9, east to 11 and down to 30.
    std::vector<size_t> ls = linestarts(w);
    w = w.substr(0, ls[9]) + "0,0,9,11,0,30,\n" + w.substr(ls[10]);
    std::string &r = f["room.dat"];
    // The full stop in the search keeps it to this one room. Only the "~" is replaced, so its line
    // end stays and the note ends up on the separator line.
    size_t at = r.find("~\nRoom 10.");
    r.replace(at, 1, "~ 10 one-way: the chute down to 30");
    std::string d = make_dir(f);
    meaning before = readback(d);
    result res = build(d, "goto 25\ndelroom\nsave\n");
    ASSERT_EQ(res.status, 0) << res.err << res.out;
    meaning m = readback(d);
    ASSERT_EQ(m.w.nrooms, 49);
    // Up to 24 the numbers stay as they were; from 25 on, room q is what was room q + 1, so new
    // room 25 is compared with old room 26.
    for (int q = 1; q <= 49; q++)
        EXPECT_EQ(bodytext(m.body[q]), bodytext(before.body[q < 25 ? q : q + 1])) << q;
    EXPECT_EQ(m.w.exits[24][4], 0);  // into the deleted room
    EXPECT_EQ(m.w.exits[25][3], 0);
    EXPECT_EQ(m.w.exits[25][4], 26);  // old 26 east to 27
    // Room 10 itself keeps its number, but its chute led to 30, past the deleted room, so it now
    // leads to 29.
    EXPECT_EQ(m.w.exits[10][6], 29);
    // Room numbers in a note are moved like the exits are: 30 becomes 29, while the 10 comes
    // before the deleted room and stays.
    EXPECT_EQ(m.w.note[10], " 10 one-way: the chute down to 29");
    ASSERT_EQ(m.objs.size(), 4u);
    EXPECT_EQ(m.objs[0].room, 10);
    EXPECT_EQ(m.objs[1].room, 0);  // started in the deleted room: now random
    EXPECT_EQ(m.objs[2].room, 39);
    EXPECT_EQ(m.objs[3].room, 0);
    ASSERT_EQ(m.npcs.size(), 3u);
    EXPECT_EQ(m.npcs[0].room, 24);
    // The dog started in room 26, one past the deleted room. The cat in 24 stays, and the rat's 0
    // means a random room and must not be moved.
    EXPECT_EQ(m.npcs[1].room, 25);
    EXPECT_EQ(m.npcs[2].room, 0);
    // The answer to delroom names what lost its room. Objects are counted from 0, so the bell,
    // second in the file, is object 1.
    EXPECT_NE(res.out.find("the east exit of room 24 (becomes 0)"), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("object 1, A bell lies here."), std::string::npos) << res.out;
    fs::remove_all(d);
}

TEST(Delroom, IsOneStepThatUndoTakesBack)
{
    files f = row_world(6);
    std::string d = make_dir(f);
    // A delroom edits several files, yet a single undo must bring all of them back byte for byte,
    // or the save would find something to write.
    result r = build(d, "goto 3\ndelroom\nundo\nsave\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Nothing to save."), std::string::npos) << r.out;
    EXPECT_EQ(load(d), f);
    fs::remove_all(d);
}

// ---- scripts: bad arguments and limits ----

struct refusal {
    std::string name;
    std::string script;  // the failing command is the last
    std::string message;
    void (*mend)(files &) = nullptr;  // changes the four rooms' world first
};
void PrintTo(const refusal &r, std::ostream *os) { *os << r.name; }

// Rooms 3 and 4 with their rows on line 3 of ways.dat, as the game reads them.
void join_rows_3_4(files &f)
{
    std::string &w = f["ways.dat"];
    // The nested searches reach the third line end, and taking it out joins the rows into
    // "0,0,2,4,0,0,0,0,3,0,0,0,". The readers still get the same numbers, but neither row can be
    // removed as a line of its own.
    w.erase(w.find('\n', w.find('\n', w.find('\n') + 1) + 1), 1);
}

class Refused : public ::testing::TestWithParam<refusal> {};

// The longest line a room may hold and the shortest that is too long, so that the tests stand on
// both sides of the limit.
const std::string l78(78, 'x'), l79(79, 'x');

TEST_P(Refused, SaysWhyWritesNothing)
{
    files f = row_world(4);
    if (GetParam().mend)
        GetParam().mend(f);
    std::string d = make_dir(f);
    std::string script = GetParam().script;
    int line = 1 + (int)std::count(script.begin(), script.end(), '\n');
    // This goes by the case's name, so a name may begin with "desc" only if desc is the first line
    // of its script.
    if (GetParam().name.rfind("desc", 0) == 0)
        line = 1;  // a text's lines belong to its command
    // A script stops at its first refused command, so the save after it must not run; the checks
    // below look for that in the output, the files and the journal.
    result r = build(d, script + "\nsave\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("orlesk-build: line " + std::to_string(line) + ": " + GetParam().message),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Saved"), std::string::npos);
    EXPECT_TRUE(load(d) == f);
    EXPECT_FALSE(fs::exists(d + "/.orlesk-build/journal"));
    fs::remove_all(d);
}

// Each message is matched from its first word but need not be given to its end. A note may have 76
// characters where other lines have 78, because the "~ " before it takes two. Rooms 1 and 2 are
// refused to delroom whatever the world holds.
const std::vector<refusal> refusals = {
    {"unknown", "frobnicate", "Unknown command frobnicate"},
    {"no_exit", "north", "Room 1 has no north exit"},
    {"goto_nothing", "goto", "Usage: goto N"},
    {"goto_word", "goto here", "here is not a room number."},
    {"goto_far", "goto 9", "There is no room 9: the rooms are 1 to 4."},
    {"goto_void", "goto 200", "200 is no room"},
    {"dig_nowhere", "dig", "Usage: dig DIR"},
    {"dig_taken", "dig east", "The east exit of room 1 already leads to 2"},
    {"dig_bad_dir", "dig northeast", "Usage: dig DIR"},
    {"dig_tilde", "dig up ~ring", "the brief line: it begins with \"~\""},
    {"dig_long", "dig up " + std::string(79, 'x'), "the brief line: 79 characters, more than the 78"},
    {"name_empty", "name", "Usage: name TEXT"},
    {"name_underscore", "name _end", "the brief line: it begins with \"_\", which the game reads as the end"},
    {"desc_long", "desc\nfine\n" + std::string(79, 'x') + "\n.", "line 2 of the text: 79 characters"},
    {"desc_unended", "desc\nno dot", "The input ended before the line holding only"},
    {"note_long", "note " + std::string(77, 'x'), "the note: 77 characters, more than the 76"},
    {"link_taken", "link east 3", "The east exit of room 1 already leads to 2"},
    {"link_nowhere", "link north 7", "There is no room 7"},
    {"link_word", "link north 2 sideways", "link: sideways is neither one-way nor replace."},
    {"unlink_none", "unlink up", "Room 1 has no up exit."},
    {"void_taken", "void east", "The east exit of room 1 already leads to 2"},
    {"delroom_first", "delroom", "Room 1 cannot be deleted"},
    {"delroom_second", "goto 2\ndelroom", "Room 2 cannot be deleted"},
    {"delroom_row_shares_line_before", "goto 4\ndelroom", "Not done: the rows of rooms 3 and 4 share line 3 of ways.dat", join_rows_3_4},
    {"delroom_row_shares_line_after", "goto 3\ndelroom", "Not done: the rows of rooms 3 and 4 share line 3 of ways.dat", join_rows_3_4},
    {"undo_nothing", "undo", "Nothing to undo."},
    {"redo_nothing", "dig up A.\nredo", "Nothing to redo."},
    {"help_unknown", "help frob", "No command frob"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, Refused, ::testing::ValuesIn(refusals),
                         [](const auto &i) { return i.param.name; });

TEST(Limits, ARoomLineHolds78Characters)
{
    std::string d = make_dir(row_world(3));
    result r = build(d, "goto 2\nname " + l78 + "\ndesc\n" + l78 + "\n.\nsave\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bodytext(readback(d).body[2]), l78 + "\n" + l78 + "\n");
    // One character more than the run above, which saved its lines; this refusal comes from desc
    // itself, so no save is needed to see it.
    r = build(d, "goto 2\ndesc\n" + l79 + "\n.\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("79 characters, more than the 78 a line holds: break it in two"), std::string::npos);
    // A brief line or a note stays one line: the advice is to shorten it.
    for (const std::string &c : {"name " + l79, "dig up " + l79, "note " + l79})
        EXPECT_NE(build(d, "goto 2\n" + c + "\n").err.find("a line holds: shorten it"), std::string::npos) << c;
    fs::remove_all(d);
}

TEST(Limits, The199thRoomIsTheLast)
{
    std::string d = make_dir(row_world(197));
    // Each dig walks into its new room, so the second goes north from 198. Room 199 then still has
    // a free north exit, and the refusal below can come only from the number of rooms.
    result r = build(d, "goto 197\ndig north Room 198.\ndig north Room 199.\nsave\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readback(d).w.nrooms, 199);
    r = build(d, "goto 199\ndig north Room 200.\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The world holds 199 rooms, the most there can be: the exit value 200 means the void"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readback(d).w.nrooms, 199);
    fs::remove_all(d);
}

// The builder on a pipe: lines go in one by one while the test looks at
// what came out.
struct piped {
    pid_t pid = -1;
    // The end the test writes to; -1 once it is closed, which is how finish and the destructor
    // know that it is done.
    int in = -1;
    std::string out;
    piped(const std::string &dir, std::vector<std::string> args = {})
    {
        // Standard output goes to this file and standard error to the same name with a 2 after it.
        // Both lie beside the world's folder, so they don't show up in comparisons of it.
        out = dir + ".pipe-out";
        int fds[2];
        if (pipe(fds) != 0)
            abort();
        pid = fork();
        if (pid == 0) {
            // The child keeps just the reading end. If it held on to the writing end too, it would
            // never see its own input end, and finish would wait for ever.
            dup2(fds[0], 0);
            close(fds[1]);
            if (!freopen(out.c_str(), "w", stdout) || !freopen((out + "2").c_str(), "w", stderr))
                _exit(126);
            std::vector<const char *> argv = {ORLESK_BUILD};
            for (const std::string &a : args)
                argv.push_back(a.c_str());
            argv.push_back(dir.c_str());
            argv.push_back(nullptr);
            // The list must end in a null pointer. The strings it points to belong to args and
            // dir, which live until the exec takes over; the line after it runs only if the exec
            // failed.
            execv(ORLESK_BUILD, (char **)argv.data());
            _exit(127);
        }
        close(fds[0]);
        in = fds[1];
    }
    void send(const std::string &s)
    {
        // A short write is treated as a broken test, so what is sent must fit into the pipe at
        // once; the scripts here are far smaller than that.
        if (write(in, s.data(), s.size()) != (ssize_t)s.size())
            abort();
    }
    // Waits until the output (standard output and error) holds `what`.
    bool wait_for(const std::string &what)
    {
        // Looks up to 1000 times, 10 ms apart, so it gives up after about ten seconds. It searches
        // all the output since the start, so wait for words that nothing earlier has printed, or
        // it returns before the awaited step is done.
        for (int t = 0; t < 1000; t++) {
            if ((read_file(out) + read_file(out + "2")).find(what) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Closing the pipe is the end of input to the builder, which then ends by itself, and waitpid
    // collects its status. To be called once: a second call has no child left to wait for and
    // would return 0.
    int finish()
    {
        if (in >= 0)
            close(in);
        in = -1;
        int st = 0;
        waitpid(pid, &st, 0);
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    std::string all() { return read_file(out) + read_file(out + "2"); }
    // Ends and collects the child if a failed ASSERT left the test before finish was called. The
    // output files go with the object, so all must be read while it lives.
    ~piped()
    {
        if (in >= 0)
            finish();
        fs::remove(out);
        fs::remove(out + "2");
    }
};

// ---- opening ----

TEST(Opening, NewWorldPlaysAndChecksClean)
{
    // mkdtemp makes the folder above; the world's own folder is not there yet, and --new has to
    // make it.
    char tmpl[] = "/tmp/orlesk_build_new_XXXXXX";
    std::string d = std::string(mkdtemp(tmpl)) + "/world";
    // The first argument stays empty so that build adds no folder after the options; the new one
    // is already among them. The input is empty too, and reaching its end at once is no failure.
    result r = build("", "", {"--new", d});
    ASSERT_EQ(r.status, 0) << r.err;
    meaning m = readback(d);
    EXPECT_TRUE(clean(m)) << report(m);
    ASSERT_EQ(m.w.nrooms, 2);
    EXPECT_EQ(m.w.exits[1][1], 2);
    EXPECT_EQ(m.w.exits[2][2], 1);
    EXPECT_TRUE(m.objs.empty());
    EXPECT_TRUE(m.npcs.empty());
    // Not over a world that is there.
    r = build("", "", {"--new", d});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already holds room.dat"), std::string::npos);
    fs::remove_all(fs::path(d).parent_path());
}

TEST(Opening, AWorldTheGameCannotLoadIsRefusedWithTheReport)
{
    files f = row_world(3);
    f.erase("room.dat");
    std::string d = make_dir(f);
    result r = build(d, "quit\n");
    EXPECT_EQ(r.status, 1);
    // The line is 0 because there is no line to point to in a file that was not opened.
    EXPECT_NE(r.err.find("room.dat:0: error: cannot open the file"), std::string::npos) << r.err;
    fs::remove_all(d);
}

TEST(Opening, AFifoForAFileIsNoFileAndDoesNotHang)
{
    files f = row_world(3);
    f.erase("room.dat");
    std::string d = make_dir(f);
    // A plain open of a FIFO for reading waits until someone writes to it, and nobody does here.
    // If the editor tried that, build would not return and the test would hang.
    ASSERT_EQ(mkfifo((d + "/room.dat").c_str(), 0600), 0);
    result r = build(d, "quit\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("room.dat:0: error:"), std::string::npos) << r.err;
    // A help file that is a FIFO is a missing one, and a save passes it by.
    fs::remove(d + "/room.dat");
    std::ofstream(d + "/room.dat", std::ios::binary) << row_world(3)["room.dat"];
    fs::remove(d + "/help.dat");
    // Unlike room.dat, the help file is one the world can be loaded without, so here the edit and
    // the save must go through.
    ASSERT_EQ(mkfifo((d + "/help.dat").c_str(), 0600), 0);
    r = build(d, "goto 2\nname Hall.\nsave\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Saved room.dat."), std::string::npos) << r.out;
    fs::remove_all(d);
}

TEST(Opening, TheCheckersReportComesFirst)
{
    files f = row_world(3);
    // Room 2 has no east exit and room 3 has none at all, so nothing leads to room 3 and the
    // checker has something to report.
    f["ways.dat"] = "0,0,0,2,0,0,\n0,0,1,0,0,0,\n0,0,0,0,0,0,\n";
    std::string d = make_dir(f);
    result r = build(d, "check\n");
    EXPECT_EQ(r.status, 0);
    // Position 0 means that the output begins with the report, ahead of any look at a room or
    // prompt.
    EXPECT_EQ(r.out.find("room.dat:"), 0u) << r.out;
    fs::remove_all(d);
}

TEST(Opening, OptionsAsTheCheckerTreatsThem)
{
    result r = build("", "", {"--bogus"});
    // A wrong option gives 2, set apart from the 1 of a refused command or of a world that cannot
    // be opened.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("orlesk-build: unknown option '--bogus'"), std::string::npos);
    EXPECT_NE(r.err.find("Usage: orlesk-build"), std::string::npos);
    r = build("", "", {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("orlesk-build ", 0), 0u);
}

TEST(Opening, OneEditorAtATime)
{
    std::string d = make_dir(row_world(3));
    piped first(d);
    first.send("goto 2\n");
    // The prompt shows that the first editor has the world open. Without this wait the second
    // could start sooner and be the one let in.
    ASSERT_TRUE(first.wait_for("[room 2]"));
    result r = build(d, "dig up Loft.\nsave\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is being edited by another orlesk-build; one at a time"), std::string::npos) << r.err;
    EXPECT_EQ(first.finish(), 0);
    // Neither editor may have changed the files: the first only walked, and the second was turned
    // away before its dig.
    EXPECT_EQ(load(d), row_world(3));
    fs::remove_all(d);
}

TEST(Help, EveryCommandHasItsHelpAndEveryLineFitsTheScreen)
{
    std::string d = make_dir(row_world(2));
    // The script is made from the editor's own tables of commands, so a command added to one of
    // them is tested without a change here.
    std::string script = "help\n";
    for (const auto *t : {&room_commands, &thing_commands, &core_commands})
        for (const command &c : *t)
            script += std::string("help ") + c.word + "\n";
    result r = build(d, script);
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
        EXPECT_LE(line.size(), 79u) << line;
    for (const auto *t : {&room_commands, &thing_commands, &core_commands})
        for (const command &c : *t)
            EXPECT_NE(r.out.find(std::string(c.usage) + "\n  " + c.help), std::string::npos) << c.word;
    fs::remove_all(d);
}

TEST(Unsaved, ChangesStatusAndDiffSayWhatIsNotSaved)
{
    std::string d = make_dir(row_world(3));
    // goto is no edit and so is not listed among the changes. The undo after the save takes back
    // an edit that is already on disk, so the last changes speaks of it as undone.
    result r = build(d, "goto 2\nname The hall.\nnote hall\nchanges\nstatus\ndiff\nsave\nundo\nchanges\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Unsaved edits:\n  name The hall.\n  note hall\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Unsaved: room.dat.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--- room.dat (saved)\n+++ room.dat (now)\n@@ -2,6 +2,6 @@\n"
                         " Room 1.\n Its text.\n-~\n-Room 2.\n+~ hall\n+The hall.\n Its text.\n ~\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Undone since the save:\n  note hall\n"), std::string::npos) << r.out;
    fs::remove_all(d);
}

// ---- checks after edits ----

TEST(Check, AnEditShowsTheWarningItCausesAtOnce)
{
    std::string d = make_dir(row_world(3));
    // one-way cuts only the east exit of room 2, so the west exit of room 3 is left with no way
    // back. The note that follows has nothing to do with it and must not bring the warning up
    // again.
    result r = build(d, "goto 2\nunlink east one-way\nnote the hall\ncheck\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The warning is 83 characters long, wider than the 79 a line of output may have, so the lines
    // are joined again before it is searched for.
    r.out = unwrapped(r.out);
    std::string warn = "ways.dat:3: warning: the west exit of room 3 leads to room 2, which has no way back";
    // Once after the edit that causes it, once in the whole report; not after the note.
    size_t first = r.out.find(warn);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_LT(first, r.out.find("Note of room 2"));
    EXPECT_GT(r.out.find(warn, first + 1), r.out.find("Note of room 2")) << r.out;
    fs::remove_all(d);
}

// ---- saving against the world on disk ----

TEST(Save, AFileChangedOnDiskIsNotOverwritten)
{
    files f = row_world(3);
    std::string d = make_dir(f);
    // The added line stands after the end marker, where it changes no room. The save must still
    // refuse, because it goes by the file and not by what the game reads in it.
    std::string hand = f["room.dat"] + "a hand edit after the end marker\n";
    {
        piped b(d);
        b.send("goto 2\nname Renamed.\n");
        ASSERT_TRUE(b.wait_for("Room 2 is now: Renamed."));
        std::ofstream(d + "/room.dat", std::ios::binary) << hand;
        b.send("save\n");
        EXPECT_EQ(b.finish(), 1);
        EXPECT_NE(b.all().find("Not saved: room.dat changed on disk since it was loaded"), std::string::npos)
            << b.all();
        EXPECT_EQ(read_file(d + "/room.dat"), hand);
    }
    {
        // reload: the files anew, the unsaved edits replayed onto them.
        piped b(d);
        // The refused script above left no journal, so this start has nothing waiting and needs no
        // option.
        b.send("goto 2\nname Renamed.\n");
        ASSERT_TRUE(b.wait_for("Room 2 is now: Renamed."));
        hand += "and another\n";
        std::ofstream(d + "/room.dat", std::ios::binary) << hand;
        b.send("reload\nsave\n");
        EXPECT_EQ(b.finish(), 0) << b.all();
        size_t at = hand.find("Room 2.");
        // "Room 2." is 7 characters. All the rest must be the file as last changed by hand, with
        // both added lines, and not the text that was loaded at the start.
        EXPECT_EQ(read_file(d + "/room.dat"), hand.substr(0, at) + "Renamed." + hand.substr(at + 7));
    }
    {
        piped b(d);
        b.send("goto 3\nname Third.\n");
        ASSERT_TRUE(b.wait_for("Room 3 is now: Third."));
        // The file on disk now has a single room. save! writes the editor's world over it, so room
        // 3 must be there again.
        std::ofstream(d + "/room.dat", std::ios::binary) << "~\nOverwritten.\n~\n_\n";
        b.send("save!\n");
        EXPECT_EQ(b.finish(), 0) << b.all();
        EXPECT_EQ(bodytext(readback(d).body[3]), "Third.\nIts text.\n");
    }
    fs::remove_all(d);
}

// ---- the journal ----

// Twenty edits piped in, the builder killed once the journal holds them,
// then a new start replays them.
void killed_after_twenty(int sig)
{
    std::string d = make_dir(row_world(3));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        // Only the parent may hold the writing end. It stays open until after the kill, so the
        // editor cannot end early by running out of input.
        close(fds[1]);
        freopen("/dev/null", "w", stdout);
        execl(ORLESK_BUILD, ORLESK_BUILD, d.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(fds[0]);
    std::string script;
    // Odd steps dig and even ones rename the room just dug: ten new rooms on top of three make 13,
    // and step 20 names the last.
    for (int i = 1; i <= 20; i++)
        script += i % 2 ? "dig up Floor " + std::to_string(i) + ".\n" : "name Floor " + std::to_string(i) + " renamed.\n";
    ASSERT_EQ(write(fds[1], script.data(), script.size()), (ssize_t)script.size());
    // Wait until the journal holds the twenty, then kill without closing the input.
    for (int t = 0; t < 500; t++) {
        std::string j = read_file(d + "/.orlesk-build/journal");
        if (std::count(j.begin(), j.end(), '\n') >= 22)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, sig);
    int st;
    waitpid(pid, &st, 0);
    close(fds[1]);
    // The process must have died of the signal itself. If it had ended in the ordinary way, its
    // own clean-up could have kept the edits, and the test would show nothing about a kill.
    EXPECT_TRUE(WIFSIGNALED(st)) << st;
    EXPECT_EQ(load(d), row_world(3));
    // Without an option the script is refused and the journal left as it is, so the next run can
    // still replay the twenty edits.
    result r = build(d, "save\n");
    EXPECT_EQ(r.status, 1) << "a script must not start over a journal without being told";
    EXPECT_NE(r.err.find("20 unsaved edits"), std::string::npos) << r.err;
    r = build(d, "save\n", {"--replay"});
    ASSERT_EQ(r.status, 0) << r.err;
    meaning m = readback(d);
    ASSERT_EQ(m.w.nrooms, 13);
    EXPECT_EQ(bodytext(m.body[13]), "Floor 20 renamed.\n");
    // Each dig went up from the room before it, so the last two rooms must still be joined that
    // way after the replay.
    EXPECT_EQ(m.w.exits[12][5], 13);
    fs::remove_all(d);
}

TEST(Journal, SigkillAfterTwentyEditsLosesNothing) { killed_after_twenty(SIGKILL); }
TEST(Journal, SigtermAfterTwentyEditsLosesNothing) { killed_after_twenty(SIGTERM); }
TEST(Journal, HangupAfterTwentyEditsLosesNothing) { killed_after_twenty(SIGHUP); }

TEST(Journal, AFailingScriptAfterAReplayKeepsTheReplayedEdits)
{
    std::string d = make_dir(row_world(3));
    result r = build(d, "dig up Loft.\n");
    ASSERT_EQ(r.status, 0);
    // The name is accepted and then the unknown command fails the script. Only what this script
    // added may be dropped; the dig came from the run before and has to stay in the journal.
    r = build(d, "name Attic.\nfrobnicate\n", {"--replay"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the replayed edits stay in"), std::string::npos) << r.err;
    r = build(d, "save\n", {"--replay"});
    ASSERT_EQ(r.status, 0) << r.err;
    meaning m = readback(d);
    ASSERT_EQ(m.w.nrooms, 4);
    EXPECT_EQ(bodytext(m.body[4]), "Loft.\n");  // not the failed script's Attic
    fs::remove_all(d);
}

TEST(Journal, TheEndOfInputKeepsTheEditsAndDiscardForgetsThem)
{
    std::string d = make_dir(row_world(3));
    result r = build(d, "dig up Loft.\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("kept in"), std::string::npos) << r.err;
    // A script started on them is told, in words that agree with the count.
    r = build(d, "save\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("1 unsaved edit of an earlier session waits in"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("to replay it or --discard to forget it"), std::string::npos) << r.err;
    // With the journal forgotten the save finds no edits, so the files must be as they were made.
    r = build(d, "save\n", {"--discard"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(load(d), row_world(3));
    fs::remove_all(d);
}

// ---- the save against the file system ----

void fill(const std::string &path)
{
    // Writes until the file system takes no more. Each block is flushed at once, since a write
    // that stays in the stream's buffer would not fail. Use it only on a small mount, as it would
    // fill a real disk.
    std::ofstream f(path, std::ios::binary);
    std::string block(512, 'x');
    while (f.write(block.data(), block.size()) && f.flush())
        ;
}

TEST(Save, AFullFilesystemSavesNothingAndSaysSo)
{
    char tmpl[] = "/tmp/orlesk_build_full_XXXXXX";
    std::string d = mkdtemp(tmpl);
    // A mount needs rights that an ordinary user does not have, so the test is skipped where it is
    // refused.
    if (mount("tmpfs", d.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    files f = row_world(40);
    for (const auto &[n, t] : f)
        std::ofstream(d + "/" + n, std::ios::binary) << t;
    std::string text = "desc\n" + std::string(60, 'y') + "\n.\n";
    {
        // The disk fills before the first save: the backup cannot be made.
        piped b(d);
        b.send("goto 40\n" + text);
        ASSERT_TRUE(b.wait_for("is stored"));
        // Filled only after the edit is known to be stored, so that it is the save that meets the
        // full disk and not the edit. The builder's output lies outside this mount and can still
        // be written.
        fill(d + "/filler");
        b.send("save\n");
        EXPECT_EQ(b.finish(), 1);
        EXPECT_NE(b.all().find("Not saved: the backup of the files as loaded failed"), std::string::npos) << b.all();
        EXPECT_EQ(b.all().find("Saved"), std::string::npos);
        fs::remove(d + "/filler");
        EXPECT_EQ(load(d), f);
        EXPECT_EQ(strays(d), 0);
    }
    files saved;
    {
        // A save, then the disk fills: the scratch file cannot be written.
        piped b(d, {"--discard"});
        b.send("goto 40\n" + text + "save\n");
        ASSERT_TRUE(b.wait_for("Saved room.dat."));
        // This is what the failed save must leave: the first save's result, not the world as it
        // was made.
        saved = load(d);
        b.send("goto 39\n" + text);
        // Names the room, because "is stored" alone is already in the output from room 40 and
        // would end the wait too soon.
        ASSERT_TRUE(b.wait_for("room 39 is stored"));
        fill(d + "/filler");
        b.send("save\n");
        EXPECT_EQ(b.finish(), 1);
        EXPECT_NE(b.all().find("Not saved: cannot write"), std::string::npos) << b.all();
        fs::remove(d + "/filler");
        EXPECT_EQ(load(d), saved);
        EXPECT_EQ(strays(d), 0);
    }
    // The mount must go first: a folder that is a mount point cannot be removed.
    umount(d.c_str());
    fs::remove_all(d);
}

TEST(Save, ARenameTheFolderRefusesPutsTheOldFilesBack)
{
    files f = row_world(4);
    std::string d = make_dir(f);
    // A file mounted over ways.dat cannot be renamed over: room.dat is
    // replaced first, then ways.dat is refused.
    std::string other = d + ".ways";
    std::ofstream(other, std::ios::binary) << f["ways.dat"];
    if (mount(other.c_str(), (d + "/ways.dat").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    // A dig changes both room.dat and ways.dat, so the refusal comes when one file is already
    // replaced, and that one has to be put back.
    result r = build(d, "goto 4\ndig north Tower.\nsave\n");
    // Taken off before the files are read, so that load sees the folder's own ways.dat and not the
    // copy mounted over it.
    umount((d + "/ways.dat").c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Not saved: cannot rename the scratch file over"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the files on disk are as they were"), std::string::npos) << r.err;
    EXPECT_EQ(load(d), f);
    EXPECT_EQ(strays(d), 0);
    // An intent left behind would make the next start finish a save that was reported as not done.
    EXPECT_FALSE(fs::exists(d + "/.orlesk-build/intent"));
    fs::remove(other);
    fs::remove_all(d);
}

// What a kill in the middle of a save leaves, and what the next start does.
TEST(Save, NextStartFinishesOrRollsBack)
{
    files f = row_world(3);
    std::string d = make_dir(f);
    std::string renamed = f["room.dat"];
    renamed.replace(renamed.find("Room 2."), 7, "Room B.");
    // Differs from the old rows in the last number, a down exit from room 3 to room 1, so it can
    // be seen which version ways.dat holds.
    std::string rows = "0,0,0,2,0,0,\n0,0,1,3,0,0,\n0,0,2,0,0,1,\n";
    // Decided: the intent is on disk, room.dat already renamed, ways.dat not yet.
    fs::create_directory(d + "/.orlesk-build");
    std::ofstream(d + "/room.dat", std::ios::binary) << renamed;
    std::ofstream(d + "/.ways.dat.build-AbC123", std::ios::binary) << rows;
    // The intent names both scratch files, but that of room.dat no longer exists, because its
    // rename was done. The next start must take this as finished and go on to ways.dat. Each
    // stream here closes at the end of its statement, so the files are complete before the editor
    // runs.
    std::ofstream(d + "/.orlesk-build/intent") << ".room.dat.build-XyZ789\n.ways.dat.build-AbC123\n";
    result r = build(d, "quit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("finished a save that was interrupted: room.dat, ways.dat now hold the saved world"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(d + "/room.dat"), renamed);
    EXPECT_EQ(read_file(d + "/ways.dat"), rows);
    EXPECT_FALSE(fs::exists(d + "/.orlesk-build/intent"));
    EXPECT_EQ(strays(d), 0);
    // Undecided: scratch files without an intent are removed.
    std::ofstream(d + "/.obj.dat.build-Q1w2e3", std::ios::binary) << "TYPES OF OBJ'S: -1\n";
    r = build(d, "quit\n");
    EXPECT_NE(r.err.find("rolled back a save that was interrupted before any file was replaced"), std::string::npos)
        << r.err;
    EXPECT_EQ(strays(d), 0);
    EXPECT_EQ(read_file(d + "/obj.dat"), f["obj.dat"]);
    fs::remove_all(d);
}

// In-process: the editor's own commands cannot make a checker error, so
// the edit is made directly.
TEST(Save, NewErrorsNeedBangMisreadsNever)
{
    files f = row_world(3);
    std::string d = make_dir(f);
    ed = session{};
    ed.dir = d;
    ed.script = true;
    ASSERT_TRUE(load_world());
    texts t = ed_world();
    // A header of 0 promises one record, as it holds the highest index, and none follows.
    t.f[F_OBJ] = maketext("TYPES OF OBJ'S: 0\n");  // announces a record that is not there
    ASSERT_TRUE(apply_edit(t, "test", [](const meaning &, const meaning &) { return std::string(); }));
    // false is a plain save, which a new error stops; true is save!, which accepts the error
    // further down.
    EXPECT_FALSE(save_world(false));
    EXPECT_EQ(load(d), f);
    // The world in the editor no longer what the files would read as.
    meaning shown = ed.m;
    // Changes the world held in memory but not its texts, so that the two disagree. Even save!
    // must refuse this, since the files would not read as what the editor shows.
    ed.m.body[2] = bodyof("Something else.\n");
    EXPECT_FALSE(save_world(true));
    EXPECT_EQ(load(d), f);
    EXPECT_EQ(strays(d), 0);
    // Once the held world agrees with its texts again, the checker's error is all that is left,
    // and save! may pass over that.
    ed.m = shown;
    EXPECT_TRUE(save_world(true));
    EXPECT_EQ(read_file(d + "/obj.dat"), "TYPES OF OBJ'S: 0\n");
    // The journal and the session outlive a test in this process, so both are cleared for the next
    // one.
    journal_drop();
    ed = session{};
    fs::remove_all(d);
}

TEST(Save, ALinkedFileKeepsItsLinkAndItsFileGetsTheText)
{
    files f = row_world(3);
    std::string d = make_dir(f);
    std::string shared = d + ".shared";
    fs::create_directory(shared);
    fs::rename(d + "/room.dat", shared + "/rooms.txt");
    fs::create_symlink(shared + "/rooms.txt", d + "/room.dat");
    // Owner read and write with group read, 0640, so that a file made anew with other default
    // rights would be noticed.
    fs::permissions(shared + "/rooms.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    result r = build(d, "goto 2\nname Linked.\nsave\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(d + "/room.dat"));
    EXPECT_EQ(bodytext(readback(d).body[2]), "Linked.\nIts text.\n");
    EXPECT_EQ(fs::status(shared + "/rooms.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The link points into another folder, and that is the place to look for scratch files left
    // over, since a rename onto room.dat itself would have replaced the link.
    EXPECT_EQ(strays(shared), 0);
    fs::remove_all(shared);
    fs::remove_all(d);
}

TEST(Save, BackupsKeepSeveralGenerations)
{
    std::string d = make_dir(row_world(3));
    for (int i = 0; i < 7; i++) {
        result r = build(d, "goto 2\nname Name " + std::to_string(i) + ".\nsave\n");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    int gens = 0;
    for (const auto &e : fs::directory_iterator(d + "/.orlesk-build/backup"))
        gens += e.is_directory();
    EXPECT_EQ(gens, 5);
    // Each save backs up the files as they were before it. The seventh found what the sixth had
    // written, and as the names count from 0 that is "Name 5.".
    EXPECT_EQ(bodytext(readback(d + "/.orlesk-build/backup/7").body[2]), "Name 5.\nIts text.\n");
    fs::remove_all(d);
}


// ---- texts as paragraphs ----

std::vector<std::string> words_of(const std::string &s)
{
    std::vector<std::string> w;
    std::istringstream in(s);
    for (std::string x; in >> x;)
        w.push_back(x);
    return w;
}

// A paragraph pasted as one long line is stored in lines of at most 78,
// which the game shows as typed, word for word; a blank line parts two.
TEST(Paragraphs, DescFillStoresWhatTheGameShows)
{
    std::string para;
    // Each word carries its own number ("moss,0 lantern1 lantern2 moss,3"), so a word that is
    // lost, doubled or moved shows in the comparison.
    for (int i = 0; para.size() < 400; i++)
        para += (para.empty() ? "" : " ") + std::string(i % 3 ? "lantern" : "moss,") + std::to_string(i);
    std::string d = make_dir(row_world(2));
    result r = build(d, "desc fill\n" + para + "\n\nA second   one.\n.\nlook\nsave\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string room = read_file(d + "/room.dat");
    // Skips the 8 characters of "Room 1.\n"; the text then runs up to the next separator.
    std::string text = room.substr(room.find("Room 1.\n") + 8);
    text = text.substr(0, text.find("\n~"));
    std::istringstream lines(text);
    int blank = 0, n = 0;
    for (std::string l; std::getline(lines, l); n++) {
        EXPECT_LE(l.size(), 78u) << l;
        blank += l.empty();
    }
    // 400 characters and more need at least six lines of 78, and the blank line and the second
    // paragraph add two, so a sound result lies above this bound.
    EXPECT_GE(n, 7);
    EXPECT_EQ(blank, 1);
    // The game's own look, between the brief line and the builder's lines.
    std::string look = r.out.substr(r.out.find("is stored.\n") + 11);
    look = look.substr(look.find("Room 1.\n") + 8);
    look = look.substr(0, look.find("[room 1]"));
    EXPECT_EQ(words_of(look), words_of(para + " A second one."));
    fs::remove_all(d);
}

TEST(Paragraphs, FillMendsTheTextAsItStands)
{
    std::string d = make_dir(row_world(2));
    std::string line(70, 'a');
    // The first line has 72 characters, so " y" fits on it and makes 74. The undo takes back the
    // first fill, and the second has to give the same result from the text as typed.
    result r = build(d, "desc\n" + line + " x\ny\n.\nfill\nundo\nfill\nsave\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(d + "/room.dat").find("Room 1.\n" + line + " x y\n~"), std::string::npos)
        << read_file(d + "/room.dat");
    fs::remove_all(d);
}


// ---- advice that is a command ----

struct advice_case {
    // One command's answer and the command it advises. An empty ways or rooms keeps the file of
    // the three-room row world.
    const char *name;
    std::string ways;     // of three rooms
    std::string first;    // the command whose answer advises
    // The parentheses round the command are the pattern's group and match no character; where the
    // message has real ones, they are written with a backslash.
    std::string advice;   // where the advised command stands: a pattern with one group
    std::string after;    // what the output holds once it is typed next
    bool refused = false; // the first command was refused: it is not run again
    std::string rooms = "";
};

class Advice : public ::testing::TestWithParam<advice_case> {};

TEST_P(Advice, TheCommandNamedMendsIt)
{
    const advice_case &c = GetParam();
    files f = row_world(3);
    if (!c.ways.empty())
        f["ways.dat"] = c.ways;
    if (!c.rooms.empty())
        f["room.dat"] = c.rooms;
    std::string d = make_dir(f);
    result r = build(d, c.first + "\n");
    std::smatch m;
    // Both outputs are searched, as a refusal goes to standard error and a report to standard
    // output, and wrapped lines are joined so that a command broken across two is still found.
    std::string out = unwrapped(r.out + r.err);
    ASSERT_TRUE(std::regex_search(out, m, std::regex(c.advice))) << out;
    std::string named = m[1];
    // The first run may have left its edit in the journal, so this one starts with --discard and
    // makes the edit again before the advised command. A refused first command is left out,
    // because it would stop the script.
    result again = build(d, (c.refused ? "" : c.first + "\n") + named + "\ncheck\n", {"--discard"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(unwrapped(again.out).find(c.after), std::string::npos) << named << "\n" << again.out;
    fs::remove_all(d);
}

// Room 2's east exit leads to room 3, whose only exit leads to itself.
const std::string noway = "0,0,0,2,0,0,\n0,0,1,3,0,0,\n0,0,0,0,3,0,\n";

// The patterns pin down the advised command word for word. In after_an_edit room 3 first gets an
// exit to itself, so that it still has one when its west exit is cut. The wide line has 40 + 1 +
// 40 = 81 characters, over the limit of 78, with a space where fill can break it.
INSTANTIATE_TEST_SUITE_P(
    Messages, Advice,
    ::testing::Values(
        advice_case{"way_back_one_way", noway, "check", "type (@2 link east 3 one-way) if that is meant",
                    "The checker finds nothing wrong."},
        advice_case{"way_back_made", noway, "check", "or (@3 link west 2) for a way back",
                    "The checker finds nothing wrong."},
        advice_case{"after_an_edit", "", "goto 3\nlink up 3\nunlink west one-way", "type (@2 link east 3 one-way) if",
                    "The checker finds nothing wrong."},
        advice_case{"wide_line", "", "check", "type (@2 fill) to break", "The checker finds nothing wrong.", false,
                    "~\nRoom 1.\nIts text.\n~\nRoom 2.\n" + std::string(40, 'a') + " " + std::string(40, 'b') +
                        "\n~\nRoom 3.\nIts text.\n~\n_\n"},
        advice_case{"exit_taken_replace", "", "link east 3", "to replace it type: (link east 3 replace)",
                    "Linked east from room 1 to 3 (Room 3.), and west back.", true},
        advice_case{"exit_taken_unlink", "", "link east 3", "\\(or (unlink east) to remove it first\\)",
                    "Removed the east exit of room 1 to 2 (Room 2.), and its way back west.", true}),
    [](const auto &i) { return std::string(i.param.name); });

}  // namespace
