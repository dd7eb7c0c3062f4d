// orlesk-build's objects, NPC types and help entries: every field entry
// good and bad, records made, edited and deleted and read back with the
// game's own readers, untouched bytes kept.
#include "fixture.h"
#include "editor/editor.h"
#include "editor/outside.h"
#include "editor/records.h"
#include "tools/check.h"
#include "game/state.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <map>
#include <sstream>

namespace {


std::string help_for_all()
{
    std::string h;
    for (const std::string &t : screentopics())
        h += t + "\n  about " + t + "\n~\n";
    return h + "_\n";
}

files fixture()
{
    // The two headers count differently. obj.dat gives the number of its last object, so 1 here
    // means objects 0 and 1; npc.dat gives the number of types, so 1 means one type. Each type
    // begins with a line holding its copies, here 2 dogs. A row of ways.dat lists the exits of one
    // room in the order north, south, west, east, up, down, with 0 for none: room 1 leads north to
    // 2 and east to 3.
    return {
        {"room.dat", "~\nThe square.\n~\nThe chapel.\n~\nThe tower top.\n~\n_\n"},
        {"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n"},
        {"obj.dat", "TYPES OF OBJ'S: 1\n1,5,0,1,0,0,0,6\nA dented helmet lies here.\n"
                    "a dented helmet\nhelmet\ndented\nnull\ncap\n"
                    "\n2,0,0,2,0,0,0,13\nA leather belt lies here.\na leather belt\nbelt\n"
                    "buckle\nnull\nstrap\n"},
        {"npc.dat", "TYPES OF NPC'S: 1\n2\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\n"
                    "A stray dog sniffs about.\na stray dog\ndog\nstray\nnull\nhound\n"},
        {"help.dat", help_for_all()},
    };
}

// What the game's readers make of the world, from memory: its report, and
// the objects and NPCs they loaded, kept before the next load overwrites them.
struct loaded {
    worldview w;
    std::vector<o> objs;
    std::vector<n> npcs;
    int filenpc;
};
// Passes the texts through readworld, which fills the globals obj, npc, maxobj, maxnpc and
// filenpc, then copies them out. A file absent from the map is skipped, so its text stays as the
// texts object began.
loaded load(const files &f)
{
    texts t;
    for (int i = 0; i < NFILES; i++)
        if (f.count(filenames[i]))
            t.f[i] = maketext(f.at(filenames[i]));
    loaded l;
    l.w = readworld(t).w;
    // maxobj and maxnpc are last indexes, so both loops include them, and a world without objects
    // gives an empty vector. The NPC vector holds one element per copy, not per type: the fixture
    // gives two dogs but a filenpc of 1.
    for (int i = 0; i <= maxobj; i++)
        l.objs.push_back(obj[i]);
    for (int i = 0; i <= maxnpc; i++)
        l.npcs.push_back(npc[i]);
    l.filenpc = filenpc;
    return l;
}

// One line per diagnostic in the order the reader gave them; a world without complaints gives the
// empty string, which is what most callers compare with.
std::string report(const worldview &w)
{
    std::string s;
    for (const diagnostic &d : w.diags)
        s += diagline(d) + "\n";
    return s;
}

// Sets the builder in room 2 of a three-room world, so "start here" means room 2. The record file
// is kept as a pointer: the recfile must outlive the call that uses the context. Without a file or
// a self, the null and the -1 stand.
fieldctx ctx(const recfile *f = nullptr, int self = -1)
{
    fieldctx c;
    c.nrooms = 3;
    c.here = 2;
    c.file = f;
    c.self = self;
    return c;
}

struct entry {
    const char *field;
    const char *value;
    const char *message;  // a part of the refusal, or null for a good entry
};

// Tries each entry on a fresh copy of the fixture's text, so no entry sees what an earlier one
// stored; rules that need several steps belong in a test of their own. The index counts records
// from 0 for NPC types too, unlike the scripts, which number types from 1.
void run_entries(bool npcs, int index, const std::vector<entry> &table)
{
    std::string text = fixture()[npcs ? "npc.dat" : "obj.dat"];
    for (const entry &e : table) {
        std::string t = text, msg;
        // Split again for each entry, because the context points at this recfile and it has to
        // describe the same text that thing_set is about to change.
        recfile f;
        ASSERT_TRUE(recsplit(t, npcs, &f, &msg)) << msg;
        std::vector<std::string> warn;
        bool ok = thing_set(t, npcs, index, e.field, e.value, ctx(&f, index), &msg, &warn);
        SCOPED_TRACE(std::string(e.field) + " " + e.value);
        if (e.message) {
            // A refusal is checked three ways: the return value, a part of the message, and the
            // text, which must equal the fixture byte for byte.
            EXPECT_FALSE(ok);
            EXPECT_NE(msg.find(e.message), std::string::npos) << msg;
            EXPECT_EQ(t, text) << "a refused value must store nothing";
        } else {
            EXPECT_TRUE(ok) << msg;
        }
    }
}

TEST(BuildFields, ObjectEntries)
{
    // The c_str() pointers in this table belong to temporary strings that live until the whole
    // call ends. Moving the table into a named variable first would leave them dangling. Limits
    // are tried in pairs, the longest value taken and one more refused: 78 and 79 for a title, 38
    // and 39 for a short name, 19 and 20 for a synonym. The helmet is worn on the head and gives
    // armour, hence the refusals of wielded, held, dice and scroll.
    run_entries(false, 0, {
        {"title", "A bright helmet lies here.", nullptr},
        {"title", "", "must not be empty"},
        {"title", " A helmet.", "must not begin with a blank"},
        {"title", std::string(78, 'x').c_str(), nullptr},
        {"title", std::string(79, 'x').c_str(), "shorten it by 1"},
        {"title", "tab\there", "control character"},
        {"short", std::string(38, 's').c_str(), nullptr},
        {"short", std::string(39, 's').c_str(), "at most 38"},
        {"short", "", "must not be empty"},
        {"synonyms", "helm cap", nullptr},
        {"synonyms", "Helm", "in lower case: helm"},
        {"synonyms", std::string(19, 'h').c_str(), nullptr},
        {"synonyms", std::string(20, 'h').c_str(), "at most 19"},
        {"synonyms", "null null", "at least one synonym"},
        {"synonyms", "a b c d e", "at most four"},
        {"synonyms", "nullity", "begins with null"},
        {"synonyms", "caf\xc3\xa9", "plain ASCII"},
        {"syn", "helm", nullptr},
        {"start", "here", nullptr},
        {"start", "3", nullptr},
        {"start", "random", nullptr},
        {"start", "4", "here, random, or a room from 1 to 3; not \"4\""},
        {"start", "-1", "a room from 1 to 3"},
        {"start", "north", "a room from 1 to 3; not \"north\""},
        {"slot", "head", nullptr},
        {"slot", "2", "give it slot finger"},
        {"slot", "4", "give it slot neck"},
        {"slot", "15", "give it slot wrist"},
        {"slot", "18", "from 0 to 17"},
        {"slot", "hat", "one of none, finger"},
        {"slot", "wielded", "set armour 0 first"},
        {"slot", "held", "set armour 0 first"},
        {"armour", "7", nullptr},
        {"armour", "many", "whole number"},
        {"armor", "101", "from -100 to 100"},
        {"dice", "2d6", "set slot wielded first"},
        {"bonus", "3", nullptr},
        {"bonus", "x", "whole number"},
        {"scroll", "recall", "set slot none first"},
        {"scroll", "sometimes", "none, recall"},
        {"take", "no", nullptr},
        {"take", "maybe", "yes or no"},
        {"food", "3", nullptr},
        {"water", "1.5", "whole number"},
        {"colour", "red", "no field \"colour\""},
    });
}

TEST(BuildFields, ObjectRulesAcrossFields)
{
    // A weapon: armour 0, then wielded, then its dice; a scroll: slot none.
    std::string t = fixture()["obj.dat"], msg;
    fieldctx c = ctx();
    // Applies one field to the same text t, so steps build on each other here, unlike in
    // run_entries. The split is made afresh inside each call, since the call before may have
    // changed t. The context points at the local rf only while thing_set runs, and the next call
    // sets it again.
    auto set = [&](const char *f, const char *v) {
        std::vector<std::string> w;
        recfile rf;
        recsplit(t, false, &rf, &msg);
        c.file = &rf;
        c.self = 0;
        return thing_set(t, false, 0, f, v, c, &msg, &w);
    };
    // The order matters: the helmet starts with armour, and slot wielded is refused until armour
    // is 0. Once it is wielded, armour 2 and bonus 2 are both refused, and the blows are set
    // through dice instead.
    EXPECT_TRUE(set("armour", "0"));
    EXPECT_TRUE(set("bonus", "0"));
    EXPECT_TRUE(set("slot", "wielded")) << msg;
    EXPECT_FALSE(set("armour", "2"));
    EXPECT_NE(msg.find("keeps armour 0"), std::string::npos) << msg;
    EXPECT_FALSE(set("bonus", "2"));
    EXPECT_NE(msg.find("set them with dice"), std::string::npos);
    EXPECT_TRUE(set("dice", "2d6")) << msg;
    EXPECT_FALSE(set("dice", "2d"));
    EXPECT_FALSE(set("dice", "0d6"));
    // A weapon with dice 2d6 cannot go straight to a finger, yet it may go to slot none with its
    // dice kept. That opens the way to scroll recall, which in turn bars the head slot until the
    // scroll is set to none.
    EXPECT_FALSE(set("slot", "finger"));
    EXPECT_NE(msg.find("set dice 0d0 first"), std::string::npos) << msg;
    EXPECT_TRUE(set("slot", "none"));
    EXPECT_TRUE(set("scroll", "recall"));
    EXPECT_FALSE(set("slot", "head"));
    EXPECT_NE(msg.find("set scroll none first"), std::string::npos);
    recfile rf;
    ASSERT_TRUE(recsplit(t, false, &rf, &msg));
    record th = recordof(rf, 0);
    // The record at the end shows what each step left: slot none stored as 0, recall as 1, and the
    // dice 2d6 split over two numbers, 2 in O_HITROLL and 6 in O_DAMROLL. The refused 2d and 0d6
    // have left no trace.
    EXPECT_EQ(th.num[O_WORN], 0);
    EXPECT_EQ(th.num[O_MAGIC], 1);
    EXPECT_EQ(th.num[O_HITROLL], 2);
    EXPECT_EQ(th.num[O_DAMROLL], 6);
}

TEST(BuildFields, NpcEntries)
{
    // With a single type in the file, copies may run from 0 to the full 100. Start 200 is refused
    // although an exit in ways.dat may hold that number for the void. The exp of 4000000000 is
    // above 2147483647, the largest signed 32-bit value, so it must not pass through such an int;
    // gold stops at the 16-bit range.
    run_entries(true, 0, {
        {"copies", "3", nullptr},
        {"copies", "100", nullptr},
        {"copies", "101", "from 0 to 100"},
        {"copies", "-1", "from 0 to 100"},
        {"title", "", "must not be empty"},
        {"title", "A dog.", nullptr},
        {"synonyms", "null dog", "must not be null"},
        {"synonyms", "mutt", nullptr},
        {"attack", "no", nullptr},
        {"start", "200", "a room from 1 to 3"},
        {"start", "here", nullptr},
        {"wander", "no", nullptr},
        {"wander", "sometimes", "yes or no"},
        {"exp", "4000000000", nullptr},
        {"exp", "-1", "from 0 to"},
        {"gold", "40000", "from -32768 to 32767"},
        {"position", "sitting", nullptr},
        {"position", "5", "never wanders"},
        {"level", "12", nullptr},
        {"slot", "head", "no field \"slot\""},
    });
}

TEST(BuildFields, CopiesAcrossTypesAtMostOneHundred)
{
    std::string t = fixture()["npc.dat"], msg;
    fieldctx c = ctx();
    int idx;
    // The fixture already holds 2 dogs, so the new type gets index 1 and may have at most 100 - 2
    // = 98 copies.
    ASSERT_TRUE(thing_new(t, true, "rat", c, &idx, &msg)) << msg;
    EXPECT_EQ(idx, 1);
    recfile f;
    ASSERT_TRUE(recsplit(t, true, &f, &msg));
    c.file = &f;
    c.self = 1;
    EXPECT_TRUE(thing_set(t, true, 1, "copies", "98", c, &msg, nullptr)) << msg;
    // The context still points at f, so splitting the new text into the same object brings the
    // context up to date. The type's own 98 copies are not counted against its new value: 99 is
    // refused because 2 + 99 is 101, and the message still offers 98.
    ASSERT_TRUE(recsplit(t, true, &f, &msg));
    EXPECT_FALSE(thing_set(t, true, 1, "copies", "99", c, &msg, nullptr));
    EXPECT_NE(msg.find("give at most 98 copies"), std::string::npos) << msg;
    // With 2 dogs and 98 rats the world is full, so a further type is refused even though the file
    // has only two types.
    EXPECT_FALSE(thing_new(t, true, "bat", c, &idx, &msg));
    EXPECT_NE(msg.find("100 NPCs"), std::string::npos) << msg;
}

// Whether an object can be taken shows in its fourth synonym place. For one that can, the last
// real word stands there, and "null" stands there for one that cannot. Both setting the synonyms
// and changing "take" therefore have to move words between places.
TEST(BuildFields, SynonymsFollowTheFourthSynonymRule)
{
    std::string t = fixture()["obj.dat"], msg;
    fieldctx c = ctx();
    ASSERT_TRUE(thing_set(t, false, 0, "synonyms", "ring band null null", c, &msg, nullptr));
    recfile f;
    recsplit(t, false, &f, &msg);
    record th = recordof(f, 0);
    // Taken: a real word stands in place 4.
    EXPECT_EQ(th.text[T_SYN1], "ring");
    EXPECT_EQ(th.text[T_SYN4], "band");
    // Taking the right to be carried away moves band from place 4 to place 2 and puts null in
    // place 4; neither word is lost. With that place spoken for, such an object has room for three
    // words, so four are refused.
    ASSERT_TRUE(thing_set(t, false, 0, "take", "no", c, &msg, nullptr));
    recsplit(t, false, &f, &msg);
    th = recordof(f, 0);
    EXPECT_EQ(th.text[T_SYN1], "ring");
    EXPECT_EQ(th.text[T_SYN2], "band");
    EXPECT_EQ(th.text[T_SYN4], "null");
    EXPECT_FALSE(thing_set(t, false, 0, "synonyms", "a b c d", c, &msg, nullptr));
    EXPECT_NE(msg.find("room for three"), std::string::npos);
}

// The warning covers both directions in which one synonym begins another, because a typed word can
// then answer to two objects. It is only a warning: both calls succeed and store the words.
TEST(BuildFields, BucklerTrapIsWarned)
{
    std::string t = fixture()["obj.dat"], msg;
    recfile f;
    ASSERT_TRUE(recsplit(t, false, &f, &msg));
    std::vector<std::string> warn;
    // The belt, object 1, already has the synonym buckle. That is a beginning of buckler, so
    // typing buckler would reach the belt as well as the helmet.
    ASSERT_TRUE(thing_set(t, false, 0, "synonyms", "buckler shield", ctx(&f, 0), &msg, &warn));
    ASSERT_EQ(warn.size(), 1u);
    EXPECT_NE(warn[0].find("typing buckler names that one too"), std::string::npos) << warn[0];
    warn.clear();
    ASSERT_TRUE(recsplit(t, false, &f, &msg));
    // Now the other way round: the helmet holds buckler from the call above, and the belt's new
    // word buck begins it. The new synonyms replace the belt's old ones, so buckle is gone and one
    // warning remains.
    ASSERT_TRUE(thing_set(t, false, 1, "synonyms", "belt buck", ctx(&f, 1), &msg, &warn));
    ASSERT_EQ(warn.size(), 1u);
    EXPECT_NE(warn[0].find("\"buck\" begins object 0"), std::string::npos) << warn[0];
}

TEST(BuildRecords, FilesCutAndJoinedByteForByte)
{
    // Uses the game's real data files, so odd spacing and notes in them are tried as well. Each is
    // tried with plain line ends and with CR LF, and cutting then joining must give back the same
    // bytes, or an edit to one record would disturb others.
    for (const char *name : {"obj.dat", "npc.dat"}) {
        std::string text = read_file(std::string(ORLESK_DATA) + "/" + name);
        for (bool crlf : {false, true}) {
            std::string s = text;
            if (crlf) {
                s.clear();
                for (char c : text)
                    s += c == '\n' ? std::string("\r\n") : std::string(1, c);
            }
            recfile f;
            std::string msg;
            ASSERT_TRUE(recsplit(s, name[0] == 'n', &f, &msg)) << msg;
            EXPECT_EQ(recjoin(f), s);
        }
    }
}

TEST(BuildRecords, FilesTheGameReadsShiftedAreRefused)
{
    struct bad {
        const char *text;
        const char *message;
    } table[] = {
        {"TYPES OF OBJ'S 0\n", "header"},
        {"TYPES OF OBJ'S: 1\n1,0,0,0,0,0,0,0\nA.\na\nb\nc\nd\ne\n", "file holds 1"},
        {"TYPES OF OBJ'S: 0\n1,0,0,0,0,0,0\nA.\na\nb\nc\nd\ne\n", "8 numbers"},
        {"TYPES OF OBJ'S: 0\n1,0,0,0,0,0,0,0\nA.\na\nb\nc\nd\n", "ends inside object 0"},
        {"TYPES OF OBJ'S: 0\n1,0,0,0,0,0,0,0\nA.\na\nbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\nc\nd\ne\n",
         "obj.dat:5: this line of object 0 is longer than 28"},
        {"TYPES OF OBJ'S: 0\n1,0,0,0,0,0,0,0\nA.\na\nb\nc\nd\ne\nf\n", "more records follow"},
        {"TYPES OF OBJ'S: 0\n1,0,0,0,0,0,0,0\nA.\na\nb\nc\nd\ne", "no line end"},
    };
    for (const bad &b : table) {
        recfile f;
        std::string msg;
        EXPECT_FALSE(recsplit(b.text, false, &f, &msg)) << b.text;
        EXPECT_NE(msg.find(b.message), std::string::npos) << msg;
    }
}

// Made, edited, placed and deleted, step by step: after each step the
// game's readers load what was meant, the header counts right, and every
// other record keeps its bytes.
TEST(BuildRecords, StepsReadBackWithTheGamesReaders)
{
    files f = fixture();
    std::string msg;
    fieldctx c = ctx();
    int idx;
    // Loads the world as it now stands in f, which is captured by reference, and expects an empty
    // report. It hands the load back so the caller can look closer. The second count is NPC types,
    // not NPCs.
    auto check = [&](int objs, int types) {
        loaded l = load(f);
        EXPECT_EQ(report(l.w), "");
        EXPECT_EQ((int)l.objs.size(), objs);
        EXPECT_EQ(l.filenpc, types);
        return l;
    };
    std::string helmet = "1,5,0,1,0,0,0,6\nA dented helmet lies here.\na dented helmet\nhelmet\n"
                         "dented\nnull\ncap\n";
    // The new object goes to the end as number 2, and the header, which names the last object,
    // rises from 1 to 2. It starts in room 2 because the context says the builder stands there.
    // The 18 characters compared are the whole header line with its line end.
    ASSERT_TRUE(thing_new(f["obj.dat"], false, "lantern", c, &idx, &msg)) << msg;
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(f["obj.dat"].substr(0, 18), "TYPES OF OBJ'S: 2\n");
    loaded l = check(3, 1);
    EXPECT_STREQ(l.objs[2].small, "a lantern");
    EXPECT_EQ(l.objs[2].curloc, 2);
    EXPECT_STREQ(l.objs[2].syn[4], "lantern");
    recfile rf;
    ASSERT_TRUE(recsplit(f["obj.dat"], false, &rf, &msg));
    // The context now needs the split and self, 2, so that the lantern is not compared with itself
    // as if it were another object.
    c.file = &rf;
    c.self = 2;
    ASSERT_TRUE(thing_set(f["obj.dat"], false, 2, "slot", "held", c, &msg, nullptr)) << msg;
    ASSERT_TRUE(thing_set(f["obj.dat"], false, 2, "start", "3", c, &msg, nullptr)) << msg;
    ASSERT_TRUE(thing_set(f["obj.dat"], false, 2, "title", "A brass lantern hangs here.", c, &msg,
                          nullptr));
    l = check(3, 1);
    EXPECT_EQ(l.objs[2].worn, 17);
    EXPECT_EQ(l.objs[2].curloc, 3);
    EXPECT_STREQ(l.objs[2].title, "A brass lantern hangs here.");
    EXPECT_NE(f["obj.dat"].find(helmet), std::string::npos);

    // Deleting the belt moves the lantern down from 2 to 1. Whoever holds an object number across
    // a deletion must allow for this shift.
    ASSERT_TRUE(thing_delete(f["obj.dat"], false, 1, &msg)) << msg;
    EXPECT_EQ(f["obj.dat"].substr(0, 18), "TYPES OF OBJ'S: 1\n");
    l = check(2, 1);
    EXPECT_STREQ(l.objs[1].small, "a lantern");
    // Found at position 0, the helmet's record must follow the header directly, with its bytes
    // unchanged by the work on its neighbours.
    EXPECT_EQ(f["obj.dat"].find("TYPES OF OBJ'S: 1\n" + helmet), 0u);

    // Object 0 is deleted twice: the second call removes the lantern, which the first moved down
    // from 1. An empty obj.dat then has the header -1, since the header names the last object
    // rather than a count.
    ASSERT_TRUE(thing_delete(f["obj.dat"], false, 0, &msg));
    ASSERT_TRUE(thing_delete(f["obj.dat"], false, 0, &msg));
    EXPECT_EQ(f["obj.dat"], "TYPES OF OBJ'S: -1\n");
    check(0, 1);

    // Everything after the header line, so the dog's line of copies is included. After a second
    // type is added it must still begin at position 18, right behind a header of unchanged length.
    std::string dog = f["npc.dat"].substr(f["npc.dat"].find('\n') + 1);
    // The split in the context came from obj.dat, so it is dropped before the work turns to NPC
    // types; a null file is accepted.
    c.file = nullptr;
    ASSERT_TRUE(thing_new(f["npc.dat"], true, "rat", c, &idx, &msg)) << msg;
    EXPECT_EQ(f["npc.dat"].substr(0, 18), "TYPES OF NPC'S: 2\n");
    EXPECT_EQ(f["npc.dat"].find(dog), 18u);
    l = check(0, 2);
    // Loaded NPCs count copies in file order: two dogs, then one rat, at index 2. With four rats
    // the size is 2 + 4 = 6 and the last rat is at 5. Deleting the dog type takes both dogs and
    // leaves 4.
    ASSERT_EQ(l.npcs.size(), 3u);
    EXPECT_STREQ(l.npcs[2].syn[1], "rat");
    EXPECT_EQ(l.npcs[2].curloc, 2);
    ASSERT_TRUE(thing_set(f["npc.dat"], true, 1, "wander", "yes", c, &msg, nullptr));
    ASSERT_TRUE(thing_set(f["npc.dat"], true, 1, "copies", "4", c, &msg, nullptr));
    l = check(0, 2);
    ASSERT_EQ(l.npcs.size(), 6u);
    EXPECT_EQ(l.npcs[5].mobility, 1);
    ASSERT_TRUE(thing_delete(f["npc.dat"], true, 0, &msg));
    l = check(0, 1);
    EXPECT_EQ(l.npcs.size(), 4u);
    EXPECT_EQ(f["npc.dat"].substr(0, 18), "TYPES OF NPC'S: 1\n");
}

// Lines written by the editor must take the line end the file already uses. Both a new record and
// a changed number line are tried, since a single bare line feed would leave the file with mixed
// ends.
TEST(BuildRecords, CrLfFileKeepsItsLineEnds)
{
    std::string s, lf = fixture()["obj.dat"];
    for (char c : lf)
        s += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string msg;
    int idx;
    ASSERT_TRUE(thing_new(s, false, "cup", ctx(), &idx, &msg)) << msg;
    ASSERT_TRUE(thing_set(s, false, 0, "armour", "2", ctx(), &msg, nullptr));
    EXPECT_EQ(s.find("\n", 0), s.find("\r\n") + 1);
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] == '\n') {
            EXPECT_EQ(s[i - 1], '\r') << i;
        }
}

TEST(BuildHelp, EntriesListedAgainstTheShortScreen)
{
    std::string h = help_for_all();
    // A file with an entry for each topic of the screen has nothing missing. Deleting one is
    // allowed but warned about, and the listing then reports the gap. The topic is given in small
    // letters and still finds the heading HOLD.
    helpfile hf = helpsplit(h);
    EXPECT_EQ(hf.entries.size(), screentopics().size());
    EXPECT_EQ(helplist(hf).find("Missing"), std::string::npos);
    std::string msg;
    std::vector<std::string> warn;
    ASSERT_TRUE(help_delete(h, "hold", &msg, &warn)) << msg;
    ASSERT_EQ(warn.size(), 1u);
    EXPECT_NE(warn[0].find("help HOLD now finds nothing"), std::string::npos);
    std::string list = helplist(helpsplit(h));
    EXPECT_NE(list.find("Missing: the short help screen names HOLD,"), std::string::npos) << list;
    EXPECT_NE(list.find("* help WAYS"), std::string::npos) << list;
}

TEST(BuildHelp, EntriesWrittenChecked)
{
    // The note after "~" belongs to the DROP entry. It stays while other entries are written and
    // goes when DROP is deleted, as the last comparison shows.
    std::string h = "DROP\n  drop it\n~ a note kept\n_\n";
    std::string msg;
    std::vector<std::string> warn;
    struct bad {
        std::vector<std::string> body;
        const char *message;
    } table[] = {
        {{}, "the entry is empty"},
        {{"SWIM", std::string(79, 'x')}, "line 2 holds 79 characters"},
        {{"SWIM", "~ oops"}, "line 2 begins with \"~\""},
        {{"SWIM", "_"}, "ends the help file"},
        {{"FLY", "  SWIM"}, "no line begins with the topic, SWIM"},
    };
    for (const bad &b : table) {
        std::string t = h;
        EXPECT_FALSE(help_put(t, "swim", b.body, &msg, &warn));
        EXPECT_NE(msg.find(b.message), std::string::npos) << msg;
        EXPECT_EQ(t, h);
    }
    // A new entry goes in just before the closing "_", behind the existing ones. Its line of 78
    // characters is the longest allowed; the table above refuses 79.
    ASSERT_TRUE(help_put(h, "swim", {"SWIM", "  swim across", std::string(78, 'y')}, &msg, &warn));
    EXPECT_EQ(h, "DROP\n  drop it\n~ a note kept\nSWIM\n  swim across\n" + std::string(78, 'y') +
                     "\n~\n_\n");
    warn.clear();
    // An unindented line reads as a heading, so "Carried things fall." would make the entry answer
    // to help Carried. The text is stored, with a warning.
    ASSERT_TRUE(help_put(h, "drop", {"DROP", "  let it fall", "Carried things fall."}, &msg, &warn));
    EXPECT_EQ(help_body(h, "drop").size(), 3u);
    ASSERT_EQ(warn.size(), 1u);
    EXPECT_NE(warn[0].find("help Carried would find it"), std::string::npos) << warn[1];
    // A second heading names the entry too, and keeps the first.
    ASSERT_TRUE(help_put(h, "drop", {"DROP", "LET GO", "  let it fall"}, &msg, &warn)) << msg;
    // Asking for let finds the entry through its second heading, LET GO, and replaces that entry
    // instead of adding another, so DROP then shows the new body.
    ASSERT_TRUE(help_put(h, "let", {"DROP", "LET GO", "  let it drop"}, &msg, &warn)) << msg;
    EXPECT_EQ(help_body(h, "drop"), (std::vector<std::string>{"DROP", "LET GO", "  let it drop"}));
    ASSERT_TRUE(help_delete(h, "drop", &msg, nullptr));
    EXPECT_EQ(h, "SWIM\n  swim across\n" + std::string(78, 'y') + "\n~\n_\n");
}

// ---- by script, through orlesk-build itself ----

struct run_result {
    int status;
    std::string out;
};
// Feeds the script to the program's standard input and catches both output streams. The script and
// output files lie one level above the world, so they never mix with the data being compared. The
// stream that writes the script is a temporary, closed at the end of its statement, so the text is
// on disk before the program starts. A run that did not exit normally gives status -1.
run_result run_script(const std::string &dir, const std::string &script)
{
    std::string in = dir + "/../script.txt";
    std::ofstream(in) << script;
    std::string out = dir + "/../out.txt";
    int st = system((std::string(ORLESK_BUILD) + " " + dir + " < " + in + " > " + out + " 2>&1").c_str());
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, read_file(out)};
}

files read_world(const std::string &dir)
{
    files f;
    for (const char *n : {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat"})
        f[n] = read_file(dir + "/" + n);
    return f;
}

// Gives each record as its list of lines. A failed split is noted with EXPECT, because gtest's
// ASSERT macros can only be used in functions that return void.
std::vector<std::vector<std::string>> recs(const files &f, bool npcs)
{
    recfile r;
    std::string msg;
    EXPECT_TRUE(recsplit(f.at(npcs ? "npc.dat" : "obj.dat"), npcs, &r, &msg)) << msg;
    return r.recs;
}

// A world on disk for the life of the object: the fixture's files in a directory w inside a fresh
// temporary one. The extra level gives run_script a place for its own files, and the destructor
// removes the lot. The files are written in binary mode so their bytes are exactly the fixture's.
struct script_world {
    std::string parent, dir;
    script_world()
    {
        namespace fs = std::filesystem;
        parent = fs::temp_directory_path() / "orlesk-script-XXXXXX";
        parent = mkdtemp(parent.data());
        dir = parent + "/w";
        fs::create_directory(dir);
        for (auto &[name, body] : fixture())
            std::ofstream(dir + "/" + name, std::ios::binary) << body;
    }
    ~script_world() { std::filesystem::remove_all(parent); }
};

// Each step saved and read back by the game's readers: the header right,
// the checker clean, and every record the step did not touch unchanged.
TEST(BuildScripts, ObjectsAndNpcsStepByStep)
{
    script_world w;
    // The steps share one world, each starting from what the last one saved, so the counts run on.
    // Scripts number NPC types from 1, but touched and gone are record indexes from 0: "mset 2"
    // touches record 1, and "mdel 1" deletes record 0.
    struct step {
        const char *script;
        int objs, types, npcs;
        bool objfile;     // the step is about obj.dat (else npc.dat)
        int touched;      // the record it changes, or -1 for none
        int gone;         // the record it deletes, or -1
    } steps[] = {
        {"onew lantern\n", 3, 1, 2, true, 2, -1},
        {"oset 2 slot held\noset lantern title A brass lantern hangs here.\n", 3, 1, 2, true, 2, -1},
        {"goto 3\noplace 2\n", 3, 1, 2, true, 2, -1},
        {"odel 1\n", 2, 1, 2, true, -1, 1},
        {"mnew rat\nmset 2 wander yes\nmset rat copies 4\n", 2, 2, 6, false, 1, -1},
        {"goto 2\nmplace dog\n", 2, 2, 6, false, 0, -1},
        {"mdel 1\n", 2, 1, 4, false, -1, 0},
    };
    for (const step &s : steps) {
        SCOPED_TRACE(s.script);
        files before = read_world(w.dir);
        run_result r = run_script(w.dir, std::string(s.script) + "save\n");
        ASSERT_EQ(r.status, 0) << r.out;
        files after = read_world(w.dir);
        loaded l = load(after);
        EXPECT_EQ(report(l.w), "");
        EXPECT_EQ((int)l.objs.size(), s.objs);
        EXPECT_EQ(l.filenpc, s.types);
        EXPECT_EQ((int)l.npcs.size(), s.npcs);
        // The object header is one less than the number of objects and the NPC header equals the
        // number of types, so 3 objects give 2 while 2 types give 2.
        std::string head = s.objfile ? "TYPES OF OBJ'S: " + std::to_string(s.objs - 1) + "\n"
                                     : "TYPES OF NPC'S: " + std::to_string(s.types) + "\n";
        EXPECT_EQ(after[s.objfile ? "obj.dat" : "npc.dat"].substr(0, head.size()), head);
        // The other file, and the others' records, byte for byte.
        EXPECT_EQ(after[s.objfile ? "npc.dat" : "obj.dat"], before[s.objfile ? "npc.dat" : "obj.dat"]);
        for (const char *f : {"room.dat", "ways.dat", "help.dat"})
            EXPECT_EQ(after[f], before[f]);
        auto was = recs(before, !s.objfile), now = recs(after, !s.objfile);
        // Walks the old records with i and the new with j. A deleted record moves only i on: after
        // "odel 1" old record 0 meets new 0, and old 2 meets new 1. A record just added lies past
        // the end of the old list, so the loop does not reach it.
        for (size_t i = 0, j = 0; i < was.size(); i++) {
            if ((int)i == s.gone)
                continue;
            if ((int)i != s.touched) {
                EXPECT_EQ(now[j], was[i]) << "record " << i;
            }
            j++;
        }
    }
    // The lantern was made as object 2 and is 1 since the belt was deleted; the dog type is gone,
    // so the first NPC loaded is a rat.
    loaded l = load(read_world(w.dir));
    EXPECT_STREQ(l.objs[1].title, "A brass lantern hangs here.");
    EXPECT_EQ(l.objs[1].curloc, 3);
    EXPECT_EQ(l.objs[1].worn, 17);
    EXPECT_STREQ(l.npcs[0].syn[1], "rat");
    EXPECT_EQ(l.npcs[0].mobility, 1);
}

// A failing command of a script names its line, ends the run with status
// 1 and leaves the world as it was.
TEST(BuildScripts, BadArgumentsWriteNothing)
{
    script_world w;
    struct bad {
        const char *line;
        const char *message;
    } table[] = {
        {"oset 7 slot head", "there is no object 7 (objects are 0 to 1)"},
        {"oset 0 slot 2", "give it slot finger"},
        {"oset 0 colour red", "no field \"colour\""},
        {"oset 0", "Usage: oset N FIELD VALUE"},
        {"oset ring slot head", "no object answers to ring"},
        {"oset 0 title", "must not be empty"},
        {"oedit", "Usage: oedit N|WORD"},
        {"odel 2", "there is no object 2"},
        {"onew brass lantern", "Usage: onew [WORD]: one word"},
        {"onew Nullity", "begins with null"},
        {"mset 0 copies 2", "there is no NPC type 0 (types are 1 to 1)"},
        {"mset dog copies 101", "from 0 to 100"},
        {"mset dog synonyms null hound", "must not be null"},
        {"mset 1 start 4", "a room from 1 to 3"},
        {"mdel", "Usage: mdel N"},
        {"hedit two words", "Usage: hedit [fill] TOPIC"},
        {"hdel nosuch", "no entry has the heading NOSUCH"},
        {"map 0", "Usage: map [STEPS]"},
        {"map plan.txt", "FILE.dot, FILE.svg or FILE.png"},
    };
    files before = read_world(w.dir);
    for (const bad &b : table) {
        run_result r = run_script(w.dir, std::string("look\n") + b.line + "\nsave\n");
        EXPECT_EQ(r.status, 1) << b.line;
        size_t at = r.out.find("orlesk-build: line 2: ");
        EXPECT_NE(at, std::string::npos) << b.line << "\n" << r.out;
        EXPECT_NE(r.out.find(b.message, at), std::string::npos) << b.line << "\n" << r.out;
        EXPECT_EQ(read_world(w.dir), before) << b.line;
    }
}

TEST(BuildScripts, HelpEntriesWrittenAndDeleted)
{
    script_world w;
    files before = read_world(w.dir);
    // A single "." ends the entry, so a line that should begin with a dot is typed with two:
    // "..dot" is stored as ".dot". That makes three lines with the heading, as the reply says.
    run_result r = run_script(w.dir, "hedit swim\nSWIM\n  You cannot swim here.\n..dot\n.\n"
                                     "hedit drop\nDROP\n  Let it fall.\n.\nhdel hold\nhelps\nsave\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Added the help for swim (3 lines)."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("warning: help HOLD now finds nothing"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Missing: the short help screen names HOLD, but no entry answers"),
              std::string::npos)
        << r.out;
    files after = read_world(w.dir);
    // The expected file is made from the old one by hand: DROP's 18 characters of heading and body
    // are replaced where they stand, HOLD's 20 go together with its "~", and SWIM is put in before
    // the last two characters, the closing "_" line.
    std::string h = before["help.dat"];
    h.replace(h.find("DROP\n  about DROP\n"), 18, "DROP\n  Let it fall.\n");
    h.erase(h.find("HOLD\n"), 20);
    h.insert(h.size() - 2, "SWIM\n  You cannot swim here.\n.dot\n~\n");
    EXPECT_EQ(after["help.dat"], h);
    loaded l = load(after);
    EXPECT_EQ(report(l.w), "help.dat:0: warning: no entry for these topics of the short help screen: HOLD\n");
}

// hedit fill: a paragraph pasted as one long line is stored as lines of at
// most 78, indented as the game's entries are, the headings kept whole.
TEST(BuildScripts, HeditFillStoresParagraphs)
{
    // Lines without indent are joined into a paragraph and runs of blanks shrink to one, while the
    // two headings stay apart. Two empty lines become one, and a line already indented keeps its
    // place.
    EXPECT_EQ(helpfilled({"MERE", "LAKE", "I saw", "it   once.", "", "", "  Deep."}),
              (std::vector<std::string>{"MERE", "LAKE", "  I saw it once.", "", "  Deep."}));
    std::string para;
    // Makes at least 400 characters of numbered words, so a word lost, doubled or out of order
    // shows in the comparison below.
    for (int i = 0; para.size() < 400; i++)
        para += (para.empty() ? "" : " ") + std::string(i % 3 ? "reeds" : "mere,") + std::to_string(i);
    script_world w;
    // In the second command fill has no topic after it, so it is itself the topic, and its body
    // keeps the three blanks just as typed.
    run_result r = run_script(w.dir, "hedit fill lore\nLORE\n" + para + "\n\nA second   one.\n.\n"
                                     "hedit fill\nFILL\n  Not filled:   as typed.\n.\nsave\n");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string h = read_world(w.dir)["help.dat"];
    std::string lore = h.substr(h.find("LORE\n") + 5);
    lore = lore.substr(0, lore.find("~\n"));
    std::istringstream lines(lore);
    std::string words, all;
    int blank = 0, n = 0;
    for (std::string l; std::getline(lines, l); n++) {
        EXPECT_LE(l.size(), 78u) << l;
        if (l.empty())
            blank++;
        else
            EXPECT_EQ(l.substr(0, 2), "  ") << l;
        all += l + " ";
    }
    // After the indent of two, a line has 76 characters for words. At least 400 characters
    // therefore need six lines or more, and the empty line and the second paragraph bring that to
    // eight, above the 7 asked for.
    EXPECT_GE(n, 7);
    EXPECT_EQ(blank, 1);
    // Reading word by word drops indents and line breaks, so the text compares with the paragraph
    // as typed, whatever the places where it was broken.
    std::istringstream in(all);
    for (std::string x; in >> x;)
        words += (words.empty() ? "" : " ") + x;
    EXPECT_EQ(words, para + " A second one.");
    EXPECT_NE(h.find("FILL\n  Not filled:   as typed.\n~\n"), std::string::npos) << h;
    // Filled, a word too long for a line is still refused, nothing stored.
    r = run_script(w.dir, "hedit fill lore\nLORE\n" + std::string(77, 'x') + "\n.\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("line 2 holds 79 characters"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("type hedit fill lore again"), std::string::npos) << r.out;
}

// "last" names the object or NPC type the session made last, through undo,
// redo and deletions; refused when there is none.
TEST(BuildScripts, LastNamesWhatWasJustMade)
{
    const std::string nonpc = "last names the NPC type made last this session, and there is none (mnew makes one)";
    // Status 1 cases must also leave the files as they were. In the fifth, the first undo takes
    // back the copies, the second the rat itself, and the redo makes it again, so last means type
    // 2 once more. The final case shows that objects and NPC types each have their own last.
    struct last_case {
        const char *script;
        int status;
        std::string said;
    } table[] = {
        {"mset last copies 2\n", 1, "line 1: " + nonpc},
        {"oset last take no\n", 1, "line 1: last names the object made last this session, and there is none (onew makes one)"},
        {"mnew rat\nundo\nmset last copies 2\n", 1, "line 3: " + nonpc},
        {"mnew rat\nmdel last\nmset last copies 2\n", 1, "line 3: " + nonpc},
        {"mnew rat\nmset 2 copies 3\nundo\nundo\nredo\nmset last copies 4\n", 0, "NPC type 2: copies is now 4"},
        {"mnew rat\nmnew cat\nmdel 1\nmset last copies 4\n", 0, "NPC type 2: copies is now 4"},
        {"onew lamp\nmnew rat\noset last take no\nmedit last\ncopies 2\n.\n", 0,
         "object 2: take is now no\nNPC type 2, a rat:"},
    };
    for (const last_case &c : table) {
        // A fresh world for each case keeps types saved, or a journal left behind, by one script
        // from reaching the next.
        script_world w;
        files before = read_world(w.dir);
        run_result r = run_script(w.dir, std::string(c.script) + "save\n");
        EXPECT_EQ(r.status, c.status) << c.script << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.script << r.out;
        if (c.status)
            EXPECT_EQ(read_world(w.dir), before) << c.script;
    }
    // The dog deleted, the cat moves down to 2 and is still last.
    script_world w;
    ASSERT_EQ(run_script(w.dir, "mnew rat\nmnew cat\nmdel 1\nmset last copies 4\nsave\n").status, 0);
    loaded l = load(read_world(w.dir));
    // A new type has one copy, so there is one rat and then four cats, the cats at 1 to 4. The
    // four copies went to the cat, which the deletion had moved from 3 to 2.
    ASSERT_EQ(l.npcs.size(), 5u);
    EXPECT_STREQ(l.npcs[0].small, "a rat");
    EXPECT_STREQ(l.npcs[4].small, "a cat");
}

// The menu by script: fields by name and by number, a refused value said,
// "." the end; then the journal of an unsaved session replayed on the next
// start gives the same world as the session would have saved.
TEST(BuildScripts, MenuAndJournalReplay)
{
    script_world w;
    // Field 6 of the object menu is the slot. The first "6 held" comes while the helmet still
    // gives armour and is refused; the second follows armour 0 and bonus 0 and would pass.
    std::string plan = "oedit helmet\n6 held\narmour 0\nbonus 0\n6 held\nsynonyms helm cap\n.\n"
                       "medit dog\ncopies 3\nposition sitting\n.\n"
                       "hedit swim\nSWIM\n  No swimming.\n.\n";
    run_result r = run_script(w.dir, plan);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("line 2: slot: a held thing gives no armour"), std::string::npos) << r.out;
    // Cuts out the 7 characters of the first "6 held" with its line end, leaving the later one.
    // The failed run stopped before changing anything, so the shortened script can run on the same
    // world.
    plan.replace(plan.find("6 held\narmour"), 7, "");
    files start = read_world(w.dir);
    r = run_script(w.dir, plan);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("object 0: slot is now held"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("NPC type 1: position is now sitting"), std::string::npos) << r.out;
    EXPECT_EQ(read_world(w.dir), start) << "nothing is saved without save";
    // The session before made changes and ended without a save, so its journal is still there. A
    // plain script is turned away with status 1, and --replay is what takes the journal up, after
    // which save writes the result.
    r = run_script(w.dir, "save\n");
    EXPECT_EQ(r.status, 1) << "a script meets the journal of the session before";
    ASSERT_EQ(system(("printf 'save\\n' | " + std::string(ORLESK_BUILD) + " --replay " + w.dir +
                      " > /dev/null 2>&1").c_str()),
              0);
    loaded l = load(read_world(w.dir));
    EXPECT_EQ(report(l.w), "");
    ASSERT_EQ(l.objs.size(), 2u);
    EXPECT_EQ(l.objs[0].worn, 17);
    EXPECT_EQ(l.objs[0].ac, 0);
    EXPECT_STREQ(l.objs[0].syn[1], "helm");
    EXPECT_STREQ(l.objs[0].syn[4], "cap");
    // Three copies of the one type, so index 2 is the last dog; a position of sitting is stored as
    // 1.
    ASSERT_EQ(l.npcs.size(), 3u);
    EXPECT_EQ(l.npcs[2].pos, 1);
    EXPECT_NE(read_world(w.dir)["help.dat"].find("SWIM\n  No swimming.\n~\n_\n"), std::string::npos);
}

TEST(BuildScripts, MapCommand)
{
    script_world w;
    run_result r = run_script(w.dir, "goto 3\nmap " + w.parent + "/m.dot\n");
    ASSERT_EQ(r.status, 0) << r.out;
    r.out = unwrapped(r.out);
    EXPECT_NE(r.out.find("Wrote the map of 3 rooms to " + w.parent + "/m.dot, room 3 (here) marked."),
              std::string::npos)
        << r.out;
    EXPECT_NE(read_file(w.parent + "/m.dot").find("3: The tower top.\\n(you are here)"), std::string::npos);
    std::ofstream(w.parent + "/plan") << "map " << w.parent << "/m.png\n";
    int st = system(("PATH=/nonexistent " + std::string(ORLESK_BUILD) + " " + w.dir + " < " + w.parent +
                     "/plan > " + w.parent + "/out 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(read_file(w.parent + "/out").find("line 1: map: Graphviz's dot is not installed"), std::string::npos)
        << read_file(w.parent + "/out");
    EXPECT_FALSE(std::filesystem::exists(w.parent + "/m.png"));
}

// help oset and help mset: the one list of fields, whole.
TEST(BuildScripts, HelpListsTheFields)
{
    script_world w;
    run_result r = run_script(w.dir, "help oset\nhelp mset\n");
    ASSERT_EQ(r.status, 0) << r.out;
    // Goes through the program's own field table, so a field added there is checked here as well.
    // The blanks around the name keep it from matching inside a longer word.
    for (const field &f : objfields())
        EXPECT_NE(r.out.find("  " + std::string(f.name) + " "), std::string::npos) << f.name;
    EXPECT_NE(r.out.find("  bonus      added to its blows\n"), std::string::npos) << r.out;
}

// The room view names what starts there, and objects here lists it.
TEST(BuildScripts, RoomShowsWhatStartsThere)
{
    script_world w;
    // There is no goto, so the session is still in the room it begins in, room 1, and the rat is
    // made there. Type 2 is one entry with its copies in brackets, not a line for each rat.
    run_result r = run_script(w.dir, "mnew rat\nmset rat copies 2\nlook\nobjects here\nnpcs here\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("[room 1] starts here: object 0: a dented helmet, NPC type 2: a rat (2 copies)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  object 0: a dented helmet\n  NPC type 2: a rat (2 copies)\n"), std::string::npos)
        << r.out;
}

TEST(BuildScripts, ObjectLimitAndNpcLimit)
{
    script_world w;
    std::string s;
    // The fixture holds objects 0 and 1, so the loop begins at 2 and fills the world to MAXOBJS.
    // Names such as thing2 and thing20, where one begins the other, do not stop the run. The dog's
    // copies rise to 100 in the same script, so both limits are reached and saved together.
    for (int i = 2; i < MAXOBJS; i++)
        s += "onew thing" + std::to_string(i) + "\n";
    s += "mset 1 copies 100\nsave\n";
    run_result r = run_script(w.dir, s);
    ASSERT_EQ(r.status, 0) << r.out;
    loaded l = load(read_world(w.dir));
    EXPECT_EQ(l.objs.size(), 50u);
    EXPECT_EQ(l.npcs.size(), 100u);
    EXPECT_EQ(report(l.w), "");
    r = run_script(w.dir, "onew one\n");
    EXPECT_NE(r.out.find("line 1: the world already holds 50 objects"), std::string::npos) << r.out;
    r = run_script(w.dir, "mnew cat\n");
    EXPECT_NE(r.out.find("line 1: the world already holds 100 NPCs"), std::string::npos) << r.out;
}

// The map of a fixture: its own room marked; a picture through dot, or a
// clear refusal when Graphviz is not there, and nothing written then.
TEST(BuildMap, BuildersRoomMarkedAndDotMissing)
{
    namespace fs = std::filesystem;
    loaded l = load(fixture());
    std::string dir = fs::temp_directory_path() / "orlesk-map-XXXXXX";
    dir = mkdtemp(dir.data());
    // An empty string from write_mapfile means the map was written; otherwise it is the reason it
    // was not.
    EXPECT_EQ(write_mapfile(l.w, 3, dir + "/map.dot"), "");
    std::string dot = read_file(dir + "/map.dot");
    EXPECT_NE(dot.find("r3 [label=\"3: The tower top.\\n(you are here)\", penwidth=3, color=blue"),
              std::string::npos)
        << dot;
    // The second search starts two characters into the first mark, past its bracket and the y, so
    // it can only find another one; there must be none.
    EXPECT_EQ(dot.find("you are here", dot.find("(you are here)") + 2), std::string::npos);

    // The map is written inside this test process, so its own PATH is changed, first to an empty
    // directory where no dot can be found. The old value has to be put back at the end, since
    // later tests in the same process would inherit the change.
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    fs::create_directory(dir + "/bin");
    setenv("PATH", (dir + "/bin").c_str(), 1);
    std::string why = write_mapfile(l.w, 3, dir + "/map.svg");
    EXPECT_NE(why.find("Graphviz's dot is not installed"), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(dir + "/map.svg"));
    EXPECT_NE(write_mapfile(l.w, 3, dir + "/map.pdf").find("FILE.dot, FILE.svg or FILE.png"), std::string::npos);

    // A stand-in for Graphviz that keeps what it was given.
    std::ofstream(dir + "/bin/dot") << "#!/bin/sh\necho \"$@\" > " << dir
                                    << "/args\n/bin/cat > " << dir << "/graph\necho picture > \"${2#-o}\"\n";
    chmod((dir + "/bin/dot").c_str(), 0755);
    EXPECT_EQ(write_mapfile(l.w, 3, dir + "/map.png"), "");
    EXPECT_EQ(read_file(dir + "/map.png"), "picture\n");
    // "-Tpng -o" is 8 characters, so 10 take in the first two of the output path, showing that it
    // follows -o without a blank. The graph handed to dot must be the same text as the .dot file.
    EXPECT_EQ(read_file(dir + "/args").substr(0, 10), "-Tpng -o" + dir.substr(0, 2));
    EXPECT_EQ(read_file(dir + "/graph"), dot);
    setenv("PATH", path.c_str(), 1);
    fs::remove_all(dir);
}


// ---- menus and lists ----

struct said_case {
    const char *name;
    const char *script;
    int status;
    std::vector<std::string> holds;   // what the output holds
    std::vector<std::string> lacks;   // and what it never does
};

class Said : public ::testing::TestWithParam<said_case> {};

TEST_P(Said, AsTheBuilderReadsIt)
{
    const said_case &c = GetParam();
    script_world w;
    run_result r = run_script(w.dir, c.script);
    EXPECT_EQ(r.status, c.status) << r.out;
    // Matches are made on the unwrapped output, so a phrase in the table need not care where the
    // screen broke the line.
    std::string out = unwrapped(r.out);
    for (const std::string &h : c.holds)
        EXPECT_NE(out.find(h), std::string::npos) << h << "\n" << out;
    for (const std::string &l : c.lacks)
        EXPECT_EQ(out.find(l), std::string::npos) << l << "\n" << out;
}

// "bject 0" leaves out the first letter so that a capital or a small O will do. In the cut name 23
// characters are kept and three dots follow, 26 in all; the "~" in the lacks list makes sure no
// other mark of a cut is shown.
INSTANTIATE_TEST_SUITE_P(
    Lines, Said,
    ::testing::Values(
        // A menu takes a field by its whole name or number, never a beginning.
        said_case{"menu_beginning_refused", "oedit 0\nfoo 3\n.\n", 1, {"there is no field \"foo\""}, {"is now"}},
        said_case{"menu_whole_name", "oedit 0\nfood 3\n.\n", 0, {"bject 0: food is now 3"}, {}},
        said_case{"menu_number", "oedit 0\n99 3\n.\n", 1, {"The fields are numbered 1 to"}, {}},
        // Fixtures and NPCs that cannot be attacked are marked; a cut name ends in "...".
        said_case{"fixture_listed", "oset 0 take no\nobjects\n", 0, {"slot head, cannot be taken"}, {}},
        said_case{"unattackable_listed", "mset 1 attack no\nnpcs\n", 0,
                  {"2 copies, wanders, cannot be attacked"}, {}},
        said_case{"cut_name", "oset 1 short a long and finely tooled leather belt\nobjects\n", 0,
                  {"a long and finely toole..."}, {"~"}},
        // Counts agree with their nouns.
        said_case{"one_line", "hedit xyzzy\nXYZZY\n.\n", 0, {"Added the help for xyzzy (1 line)."}, {"1 lines"}},
        // A bare note clears it, and says so.
        said_case{"note_cleared", "note the square\nnote\n", 0, {"Note of room 1 cleared."}, {}}),
    [](const auto &i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A cross about room 1, a loop through its north-east corner, a cellar
// down from the south hall, a one-way drop into a pit, the void east of
// the east hall, two rooms wanting the cell south-east of the crossing,
// and a nook no walk from room 1 reaches.
files mapworld()
{
    files f = fixture();
    f["room.dat"] = "~\nThe crossing.\n~\nNorth hall.\n~\nSouth hall.\n~ one-way: south to 8\nWest hall.\n"
                    "~\nEast hall.\n~\nThe corner.\n~\nThe cellar.\n~\nA pit.\n~\nThe yard.\n~\nThe shed.\n"
                    "~ one-way: north to 10\nA hidden nook.\n~\n_\n";
    // Each row reads north, south, west, east, up, down, and 200 is the void. Row 5,
    // "6,9,1,200,0,0", leads north to the corner, south to the yard and west to the crossing, with
    // the void to the east. Rooms 9 (south of 5) and 10 (east of 3) both want the same cell. Row 4
    // goes south to 8, which does not lead back, and the note in room.dat says so.
    f["ways.dat"] = "2,3,4,5,0,0,\n0,1,0,6,0,0,\n1,0,8,10,0,7,\n0,8,0,1,0,0,\n6,9,1,200,0,0,\n0,5,2,0,0,0,\n"
                    "0,0,0,0,3,0,\n0,0,0,3,0,0,\n5,0,0,0,0,0,\n0,0,3,0,0,0,\n10,0,0,0,0,0,\n";
    return f;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// The key as it is broken for 80 columns. At 40 it breaks in other places, so the narrow maps
// below spell it out.
const char *const KEY80 = "Key: --- | both ways; --> v ^ one way; X the void; : an exit not drawn;\n"
                          "     u d up, down\n";

TEST(BuildMap, TheRoomsAroundOnTheScreen)
{
    loaded l = load(mapworld());
    // The arguments after the world are the room in the middle, the number of steps with 0 for as
    // many as fit, and the columns. The shed takes the contested cell, so the yard is told in
    // words and room 5 gets a colon to the south. The d in 3d stands for its way down, which the
    // flat grid cannot draw.
    EXPECT_EQ(text_map(l.w, 1, 0, 80),
              "Around room 1:\n"
              "                  [2 North hall.]----------------------------[6 The corner.]\n"
              "                   |                                          |\n"
              " [4 West hall.]---[1 The crossing. (start) (you are here)]---[5 East hall.]X\n"
              "  v                |                                          :\n"
              " [8 A pit.]-------[3d South hall.]---------------------------[10 The shed.]\n"
              "Exits not drawn as lines:\n"
              "  3 down to 7 The cellar.\n"
              "  5 south to 9 The yard.\n"
              "Near, but not on the grid:\n"
              "  7 The cellar.  Exits: up 3\n"
              "  9 The yard.  Exits: north 5\n" +
                  std::string(KEY80));
    // Narrower: the numbers alone, and fewer steps where even they do not fit.
    EXPECT_EQ(text_map(l.w, 1, 0, 40),
              "Around room 1, 1 step (all that fit):\n"
              "       [2]:\n"
              "        |                            :\n"
              " [4]---[1 (start) (you are here)]---[5]X\n"
              "  :     |                            :\n"
              "      :[3d]:\n"
              "Key: --- | both ways; --> v ^ one way;\n"
              "     X the void; : an exit not drawn;\n"
              "     u d up, down\n");
    // Here one step was asked for, so the heading lacks "(all that fit)". Room 1 is at the last
    // step and shows its further exits as colons, while the undrawn exit of room 3 in the middle
    // is told in words.
    EXPECT_EQ(text_map(l.w, 3, 1, 40),
              "Around room 3, 1 step:\n"
              "        :\n"
              "      :[1 (start)]:\n"
              "        |\n"
              " [8]---[3d (you are here)]---[10]\n"
              "Exits not drawn as lines:\n"
              "  3 down to 7 The cellar.\n"
              "Near, but not on the grid:\n"
              "  7 The cellar.  Exits: up 3\n"
              "Key: --- | both ways; --> v ^ one way;\n"
              "     X the void; : an exit not drawn;\n"
              "     u d up, down\n");
    for (int columns : {80, 40})
        for (const std::string &line : lines(text_map(l.w, 1, 0, columns)))
            EXPECT_LE(line.size(), (size_t)columns) << line;
}

// A room off the grid with a long brief and many exits: the brief gives way
// to the exits, and exits that do not fit go on to a line of their own,
// never past the screen's edge.
TEST(BuildMap, ALongListLineFitsTheScreen)
{
    files f = mapworld();
    // The 11 characters replaced are "The cellar." itself. Among the ways only the row of room 7
    // differs from mapworld: four exits to the void, besides the way up to 3.
    size_t at = f["room.dat"].find("The cellar.");
    f["room.dat"].replace(at, 11, "The cellar under the south hall, where the old barrels of the inn are kept.");
    f["ways.dat"] = "2,3,4,5,0,0,\n0,1,0,6,0,0,\n1,0,8,10,0,7,\n0,8,0,1,0,0,\n6,9,1,200,0,0,\n0,5,2,0,0,0,\n"
                    "200,200,200,200,3,0,\n0,0,0,3,0,0,\n5,0,0,0,0,0,\n0,0,3,0,0,0,\n10,0,0,0,0,0,\n";
    loaded l = load(f);
    EXPECT_NE(text_map(l.w, 1, 0, 80).find("  7 The cellar under the south hall, where t  Exits: north the void,\n"
                                           "    south the void, west the void, east the void, up 3\n"),
              std::string::npos)
        << text_map(l.w, 1, 0, 80);
    // At 40 columns the brief is cut to 12 characters, so that "  7 ", the brief, two blanks and
    // "Exits: north the void," come to exactly 40. The other exits go on to lines indented by
    // four.
    EXPECT_NE(text_map(l.w, 3, 1, 40).find("  7 The cellar u  Exits: north the void,\n"
                                           "    south the void, west the void,\n    east the void, up 3\n"),
              std::string::npos)
        << text_map(l.w, 3, 1, 40);
    for (int columns : {80, 60, 40})
        for (const std::string &line : lines(text_map(l.w, 3, 1, columns)))
            EXPECT_LE(line.size(), (size_t)columns) << line;
}

// The whole world, as the checker prints it: a grid from room 1, then one
// from each room left out, so every room is drawn once and said in words
// when no walk reaches it.
TEST(BuildMap, TheWholeWorldAsText)
{
    loaded l = load(mapworld());
    // Room 0 asks for the whole world. Rooms 7 and 11 each begin a grid of their own; the first
    // comparison stops before the grid of room 7.
    std::string m = text_map(l.w, 0, 0, 80);
    EXPECT_EQ(m.substr(0, m.find("\nFrom room 7")),
              "From room 1:\n"
              "                  [2 North hall.]-------------[6 The corner.]\n"
              "                   |                           |\n"
              " [4 West hall.]---[1 The crossing. (start)]---[5 East hall.]X\n"
              "  v                |                           :\n"
              " [8 A pit.]-------[3d South hall.]------------[10 The shed.]\n"
              "Exits not drawn as lines:\n"
              "  3 down to 7 The cellar.\n"
              "  5 south to 9 The yard.\n");
    EXPECT_NE(m.find("\nFrom room 11, not on a grid above:\n"
                     "  :\n"
                     " [11 A hidden nook. (out of reach)]\n"
                     "Exits not drawn as lines:\n"
                     "  11 north to 10 The shed.\n"),
              std::string::npos)
        << m;
    // A label is the number, then u or d if the room leads up or down, then a blank. The blank
    // keeps "[1 " from matching "[10 ". The three counts must add up to one, so a room drawn on
    // two grids fails as well as one left out.
    for (int r = 1; r <= 11; r++)
        EXPECT_EQ(count(m, "[" + std::to_string(r) + " ") + count(m, "[" + std::to_string(r) + "u ") +
                      count(m, "[" + std::to_string(r) + "d "),
                  1)
            << r;
}

// A street of twelve rooms from west to east, too long for 40 columns: the
// grid from room 1 takes fewer steps and the rest of the street goes on to
// grids of its own, so no line runs past the edge, where the terminal would
// wrap it into a wrong drawing; every room is drawn once.
TEST(BuildMap, AWorldWiderThanTheScreen)
{
    files f = fixture();
    std::string rooms, ways;
    // Each house leads west to the one before and east to the one after; house 1 has no way west
    // and house 12 none east.
    for (int r = 1; r <= 12; r++) {
        rooms += "~\nHouse " + std::to_string(r) + ".\n";
        ways += "0,0," + std::to_string(r > 1 ? r - 1 : 0) + "," + std::to_string(r < 12 ? r + 1 : 0) + ",0,0,\n";
    }
    f["room.dat"] = rooms + "~\n_\n";
    f["ways.dat"] = ways;
    loaded l = load(f);
    std::string m = text_map(l.w, 0, 0, 40);
    for (const std::string &line : lines(m))
        EXPECT_LE(line.size(), 40u) << line << "\n" << m;
    // A label may be the bare number, "[5]", or the number followed by more text, "[5 ", so both
    // forms are counted, and together they must come to one.
    for (int r = 1; r <= 12; r++)
        EXPECT_EQ(count(m, "[" + std::to_string(r) + "]") + count(m, "[" + std::to_string(r) + " "), 1)
            << r << "\n" << m;
    EXPECT_NE(m.find("not on a grid above"), std::string::npos) << m;
}

// The editor's map command: on the screen with no file, a number of steps,
// and the DOT map saying what is out of reach in words too.
TEST(BuildMap, TheCommand)
{
    std::string d = make_dir(mapworld());
    run_result r = run_script(d, "goto 11\nmap\nmap 1\nmap 0\n");
    EXPECT_NE(r.out.find("Around room 11:\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[11 A hidden nook. (you are here) (out of reach)]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Around room 11, 1 step:\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 4: Usage: map [STEPS]"), std::string::npos) << r.out;
    loaded l = load(mapworld());
    std::string dot = d + "/m.dot";
    EXPECT_EQ(write_mapfile(l.w, 1, dot), "");
    EXPECT_NE(read_file(dot).find("r11 [label=\"11: A hidden nook.\\n(out of reach)\""), std::string::npos)
        << read_file(dot);
}

}  // namespace
