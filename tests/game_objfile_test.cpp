// Loading the object and NPC files, and listing what is in the player's room.
#include "items_fixture.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Room 1's text as start-up prints it; whatever follows it up to the prompt is the list of NPCs
// and objects there.
const std::string SQUARE = "The square.\nA wide square.\n";

// The title doubles as first and last synonym, so one word both shows up in the listing and works
// in commands: "alpha" is listed as "alpha", and "get alpha" answers with the small name, "the
// alpha".
od obj_titled(const std::string &title, int room = 1)
{
    od x;
    x.room = room;
    x.title = title;
    x.small = "the " + title;
    x.syn = {title, "null", "null", title};
    return x;
}

// Room 0 asks for a random room for every copy. Mobility 0 makes a stationary NPC, listed ahead of
// the wandering ones.
nd npc_titled(const std::string &title, int count = 1, int room = 1, int mobility = 0)
{
    nd x;
    x.count = count;
    x.room = room;
    x.mobility = mobility;
    x.title = title;
    x.small = "the " + title;
    x.syn = {title, "null", "null", title};
    return x;
}

// What is listed below room 1 at start-up.
std::string listing(const std::string &out)
{
    // A game that ends before its first prompt gives no turn. The marker makes such a row fail,
    // where an empty string would pass as the empty listing some rows expect.
    std::vector<turn> t = turns(out);
    return t.empty() ? "(no prompt)" : after(t[0].reply, SQUARE);
}

// Distinct titles o0, o1 and so on, all in room 1, so a dropped, repeated or reordered record
// shows in the listing. titles() builds the text to match.
std::vector<od> objs_titled(int n)
{
    std::vector<od> v;
    for (int i = 0; i < n; i++)
        v.push_back(obj_titled("o" + std::to_string(i)));
    return v;
}

std::string titles(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += "o" + std::to_string(i) + "\n";
    return s;
}

// The object header holds the last index, not the count: header 2 loads three records and header
// -1 none. The table holds 50, so 49 is the highest header accepted. Records beyond the header are
// ignored, and a file that ends early keeps its complete records.
TEST(ObjectFile, Loading)
{
    const std::string A = objrec(obj_titled("alpha")), B = objrec(obj_titled("beta")),
                      C = objrec(obj_titled("gamma"));
    // Only the title gets leading white space, a space and a tab; the listing must begin at the
    // "A".
    od lamp = obj_titled("lamp");
    lamp.title = "  \tA lamp.";
    struct row {
        const char *name;
        std::string file, listed;
    } rows[] = {
        {"the header is the last index: 0 loads one record", "TYPES OF OBJ'S: 0\n" + A + B, "alpha\n"},
        {"header 2 loads three, in file order", "TYPES OF OBJ'S: 2\n" + A + B + C, "alpha\nbeta\ngamma\n"},
        {"header -1 loads none", "TYPES OF OBJ'S: -1\n" + A, ""},
        {"CR LF line ends", crlf("TYPES OF OBJ'S: 1\n" + A + B), "alpha\nbeta\n"},
        {"blank lines before a numbers line", "TYPES OF OBJ'S: 1\n\n \n" + A + "\n\t\n\n" + B, "alpha\nbeta\n"},
        {"white space before a title is swallowed", "TYPES OF OBJ'S: 0\n" + objrec(lamp), "A lamp.\n"},
        {"a file shorter than its header ends the records", "TYPES OF OBJ'S: 5\n" + A + B, "alpha\nbeta\n"},
        {"short, with blank lines at its end", "TYPES OF OBJ'S: 3\n" + A + "\n\n", "alpha\n"},
        {"a record cut short by the end of the file is no record",
         "TYPES OF OBJ'S: 2\n" + A + "1,0,0,0,0,0,0,0\nA half record\nthe half\n", "alpha\n"},
        {"header 49 fills the table", objfile(objs_titled(50)), titles(50)},
        {"a named room is kept", "TYPES OF OBJ'S: 1\n" + objrec(obj_titled("far", 2)) + A, "alpha\n"},
    };
    for (auto &r : rows) {
        files f = tiny_world();
        f["obj.dat"] = r.file;
        session s(f);
        EXPECT_EQ(listing(s.run()), r.listed) << r.name;
    }
}

TEST(ObjectFile, TextsLoseOnlyTheirLineEnd)
{
    // Names from a CR LF file still match and print without a stray CR.
    files f = tiny_world();
    // The beta lies in room 2, so its title is checked in the listing after "n", while the alpha's
    // small name is checked in the replies to "get" and "i".
    f["obj.dat"] = crlf(objfile({obj_titled("alpha"), obj_titled("beta", 2)}));
    std::vector<std::string> r = replies(f, {"get alpha", "i", "n", "take beta"});
    // Stops here if the game ended early, since the checks below index four replies.
    ASSERT_GE(r.size(), 4u);
    EXPECT_EQ(r[0], "You get the alpha.\n");
    EXPECT_EQ(r[1], "You are carrying:\n the alpha\n");
    EXPECT_EQ(r[2], "The chapel.\nDonations land here.\nbeta\n");
    EXPECT_EQ(r[3], "You get the beta.\n");
}

TEST(ObjectFile, CutShortRecordCannotBeTaken)
{
    // Its missing synonyms would be empty, and an empty synonym matches every word.
    files f = tiny_world();
    // Header 0 asks for one record, but the file ends after the title, before the small name and
    // the synonyms.
    f["obj.dat"] = "TYPES OF OBJ'S: 0\n1,0,0,0,0,0,0,0\nA half record\n";
    std::vector<std::string> r = replies(f, {"get anything"});
    ASSERT_GE(r.size(), 1u);
    EXPECT_EQ(r[0], "You do not see that here.\n");
}

// Unlike the object header, this one is a plain count: header 1 loads one type and header 0 none.
// Each type then makes as many NPCs as its own count says. The limit of 100 is on NPCs, not types:
// 60 + 39 + 1 just fits, and the guard, last in the file, is the one standing in room 1 to prove
// it.
TEST(NpcFile, Loading)
{
    const std::string A = npcrec(npc_titled("a guard")), B = npcrec(npc_titled("a monk"));
    struct row {
        const char *name;
        std::string file, listed;
    } rows[] = {
        {"the header is the count", "TYPES OF NPC'S: 1\n" + A + B, "a guard\n"},
        {"header 0 makes none", "TYPES OF NPC'S: 0\n" + A, ""},
        {"a type with 3 copies", npcfile({npc_titled("a rat", 3)}), "a rat\na rat\na rat\n"},
        {"count 0 makes none, the next type goes on",
         npcfile({npc_titled("a ghost", 0), npc_titled("a monk")}), "a monk\n"},
        {"all counts 0", npcfile({npc_titled("a ghost", 0), npc_titled("a wisp", 0)}), ""},
        {"stationary before wandering",
         npcfile({npc_titled("a cat", 1, 1, 1), npc_titled("a statue"), npc_titled("a dog", 1, 1, 2),
                  npc_titled("a guard")}),
         "a statue\na guard\na cat\na dog\n"},
        {"CR LF line ends", crlf("TYPES OF NPC'S: 2\n" + A + B), "a guard\na monk\n"},
        {"blank lines before numbers lines", "TYPES OF NPC'S: 2\n\n" + A + "\n \n" + B, "a guard\na monk\n"},
        {"a file shorter than its header ends the records", "TYPES OF NPC'S: 4\n" + A, "a guard\n"},
        {"a type cut short after its count is no type", "TYPES OF NPC'S: 2\n" + A + "2\n", "a guard\n"},
        {"a type cut short in its texts is no type",
         "TYPES OF NPC'S: 2\n" + A + "1\n1,0,20,10,30,5,0,9,7,3,0,1,4,0\na ghost\n", "a guard\n"},
        {"100 NPCs fit", npcfile({npc_titled("a crowd", 60, 2), npc_titled("a mob", 39, 3), npc_titled("a guard")}),
         "a guard\n"},
    };
    for (auto &r : rows) {
        files f = tiny_world();
        f["npc.dat"] = r.file;
        session s(f);
        EXPECT_EQ(listing(s.run()), r.listed) << r.name;
    }
}

TEST(WorldFiles, RefusedAtStartUp)
{
    // An empty body means the file is removed from the world rather than written empty.
    struct row {
        const char *name, *file;
        std::string body, message;
    } rows[] = {
        {"object header above 49", "obj.dat", objfile(objs_titled(51)),
         "\n\aError, OBJ.DAT names 51 objects; at most 50 fit.\n\n"},
        {"a huge object header", "obj.dat", "TYPES OF OBJ'S: 32767\n" + objrec(obj_titled("alpha")),
         "\n\aError, OBJ.DAT names 32768 objects; at most 50 fit.\n\n"},
        {"NPC counts adding up to 101", "npc.dat", npcfile({npc_titled("a crowd", 60), npc_titled("a mob", 41)}),
         "\n\aError, NPC.DAT makes more than 100 NPCs.\n\n"},
        {"one NPC count of 101", "npc.dat", npcfile({npc_titled("a horde", 101)}),
         "\n\aError, NPC.DAT makes more than 100 NPCs.\n\n"},
        {"no object file", "obj.dat", "", "\n\aError, cannot open OBJ.DAT object data file.\n\n"},
        {"no NPC file", "npc.dat", "", "\n\aError, cannot open NPC.DAT object data file.\n\n"},
    };
    for (auto &r : rows) {
        files f = tiny_world();
        if (r.body.empty())
            f.erase(r.file);
        else
            f[r.file] = r.body;
        session s(f);
        // A command is waiting in the input, so a game that carried on after the error would add
        // its prompt and reply to the output.
        s.line("look");
        std::string out = s.run();
        EXPECT_EQ(s.status, 1) << r.name;
        EXPECT_EQ(after(out, "Loading data files..."), r.message) << r.name;
        // The colour is reset after the message, and nothing follows.
        const std::string tail = r.message + "\x1b[0;37;40m";
        const std::string &raw = s.raw();
        // Without this check a short output would wrap the unsigned subtraction below, and substr
        // would throw instead of failing the row.
        ASSERT_GE(raw.size(), tail.size()) << r.name;
        EXPECT_EQ(raw.substr(raw.size() - tail.size()), tail) << r.name;
    }
}

// How often the title appears in the listing of a room's reply.
int count_in(const std::string &text, const std::string &title)
{
    int n = 0;
    for (size_t p = text.find(title); p != std::string::npos; p = text.find(title, p + 1))
        n++;
    return n;
}

TEST(WorldFiles, RandomRooms)
{
    // Objects draw from rooms 1 to 2 of 3, each NPC copy from 1 to 3 on its own.
    files f = tiny_world();
    f["obj.dat"] = objfile({obj_titled("a stray coin", 0)});
    // Mobility stays 0, so the rats keep their rooms during the walk; a wandering one could be
    // counted twice or missed.
    f["npc.dat"] = npcfile({npc_titled("a lost rat", 3, 0)});
    // Indexed by room number, so element 0 stays unused.
    int objin[4] = {}, npcin[4] = {};
    // Counts the starts that put rats in more than one room. If the copies shared a single draw,
    // it would stay 0.
    int spread = 0;
    for (uint32_t start = 1000000; start < 1000040; start++) {
        session s(f, start);
        // The walk goes from room 1 north to 2, back south to 1, then east to 3. Turn 2 is the
        // second sight of room 1 and is left out below.
        s.line("n").line("s").line("e");
        std::vector<turn> t = turns(s.run());
        ASSERT_GE(t.size(), 4u);
        const std::string rooms[4] = {"", t[0].reply, t[1].reply, t[3].reply};
        int objs = 0, npcs = 0, occupied = 0;
        for (int r = 1; r <= 3; r++) {
            int o = count_in(rooms[r], "a stray coin"), n = count_in(rooms[r], "a lost rat");
            objin[r] += o;
            npcin[r] += n;
            objs += o;
            npcs += n;
            occupied += n > 0;
        }
        // Wherever the draws fall, the three rooms together must hold exactly one coin and three
        // rats.
        EXPECT_EQ(objs, 1) << start;
        EXPECT_EQ(npcs, 3) << start;
        spread += occupied > 1;
    }
    // One start proves nothing about a range, so these sums over 40 starts show that each allowed
    // room comes up, and that no coin reaches room 3.
    EXPECT_GT(objin[1], 0);
    EXPECT_GT(objin[2], 0);
    EXPECT_EQ(objin[3], 0);
    EXPECT_GT(npcin[1], 0);
    EXPECT_GT(npcin[2], 0);
    EXPECT_GT(npcin[3], 0);
    EXPECT_GT(spread, 0);
}

// With one room the objects' range, which stops one short of the last room, is empty. The coin
// must still land in room 1 and not vanish.
TEST(WorldFiles, SingleRoomWorld)
{
    files f = tiny_world();
    f["room.dat"] = "~\nThe cell.\nA bare cell.\n~\n_\n";
    f["ways.dat"] = "0,0,0,0,0,0,\n";
    f["obj.dat"] = objfile({obj_titled("a stray coin", 0)});
    f["npc.dat"] = npcfile({npc_titled("a lost rat", 2, 0)});
    session s(f);
    std::string out = s.run();
    // 37 characters cover two rat lines of 11, the coin line of 13, the blank line and the
    // prompt's "<".
    EXPECT_EQ(after(out, "A bare cell.\n").substr(0, 37), "a lost rat\na lost rat\na stray coin\n\n<");
    // The coin's range of 1 to 0 rings the bell once; the rats' 1 to 1 does not.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1);
}

// Colour is on at start-up and "color" turns it off, so one session shows the same listing both
// ways: first coloured, then plain after "look".
TEST(WorldFiles, ListingColour)
{
    files f = tiny_world();
    f["obj.dat"] = objfile({obj_titled("a coin"), obj_titled("a key")});
    // The cat wanders and comes first in the file, yet the statue must be listed before it.
    f["npc.dat"] = npcfile({npc_titled("a cat", 1, 1, 1), npc_titled("a statue")});
    session s(f);
    s.line("color").line("look");
    s.run();
    // The raw output is needed here because it keeps the colour escapes.
    const std::string &raw = s.raw();
    const std::string green = "\x1b[32m", cyan = "\x1b[36m";
    // Each title is green through its line end, and cyan returns before the next, so the escapes
    // repeat for every entry.
    std::string coloured;
    for (const char *t : {"a statue", "a cat", "a coin", "a key"})
        coloured += green + t + "\n" + cyan;
    EXPECT_NE(raw.find("A wide square.\n" + coloured + "\n<"), std::string::npos) << raw;
    // With colour off the listing is the plain titles.
    EXPECT_NE(raw.find("look\r\nThe square.\nA wide square.\na statue\na cat\na coin\na key\n\n<"),
              std::string::npos)
        << raw;
}

}  // namespace
