// The bundled world, loaded with the game's own readers and checked whole.
#include "support.h"
#include "combat/combat.h"
#include "console/console.h"
#include "game/state.h"
#include "items/items.h"
#include "world/world.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace {

// Loads the bundled data files through the game's own loaders and checks the tables they fill, the
// exits in way, the objects in obj and the people in npc, along with the texts the game prints
// from them. The fixture resets the fake machine and reloads everything before each of its tests,
// so these tests read globals directly and need no session. The WorldPeople tests instead play a
// scripted session over a world that carries the same data files, and judge the replies. Text
// checks read the fake output, which the helpers empty before each call.
class World : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resets come before the loaders, so the tables are filled from the bundled directory
        // and over a fresh state rather than over what an earlier test left in the globals.
        fake_reset(1000, ORLESK_DATA);
        state_reset();
        countrooms();
        initobj();
        initnpc();
        initways();
    }
    std::string help(const std::string &topic)
    {
        fake_output().clear();
        // longhelp takes no argument: it finds its topic in the global response, so the whole
        // command is put there as a player would have typed it. A topic too long for the buffer is
        // cut, not overrun.
        snprintf(response, sizeof response, "help %s", topic.c_str());
        longhelp();
        return fake_output();
    }
};

// getline drops the newline, so sizes count only the text, and element i is line i + 1 of the
// file. A file that cannot be opened gives an empty vector.
std::vector<std::string> lines_of(const std::string &name)
{
    std::ifstream in(std::string(ORLESK_DATA) + "/" + name);
    std::vector<std::string> v;
    std::string l;
    while (std::getline(in, l))
        v.push_back(l);
    return v;
}

// The text of room r as the game shows it in verbose mode.
std::string room_text(int r)
{
    // Output piles up across calls; without this the text of the room asked for before would be
    // returned as well.
    fake_output().clear();
    roomdesc(r, 0);
    return fake_output();
}

TEST_F(World, Counts)
{
    EXPECT_GE(totalrooms, 50);
    // maxobj is the highest index in use, not a count: objects run from 0 to maxobj, so 21 means
    // 22 objects.
    EXPECT_EQ(maxobj, 21);  // the banner's "there are now like, 22 objects"
    EXPECT_GE(filenpc, 3);
    EXPECT_GE(maxnpc, 3);
}

TEST_F(World, ExitsLeadIntoTheWorld)
{
    // Rooms and directions both count from 1. An exit of 0 means there is no way, and 200 is the
    // one target allowed beyond the last room.
    for (int r = 1; r <= totalrooms; r++)
        for (int k = 1; k <= 6; k++)
            EXPECT_TRUE(way[r][k] == 0 || way[r][k] == 200 || (way[r][k] >= 1 && way[r][k] <= totalrooms))
                << "room " << r << " exit " << k;
}

TEST_F(World, EveryRoomReachableFromTheStart)
{
    // A depth-first walk with the vector as its stack. Room 1 starts out in both containers, so an
    // exit leading back to it does not queue it again.
    std::vector<int> todo = {1};
    std::set<int> seen = {1};
    while (!todo.empty()) {
        int r = todo.back();
        todo.pop_back();
        for (int k = 1; k <= 6; k++) {
            int t = way[r][k];
            // insert reports true just the first time a room is seen, so each room is pushed once
            // and the walk ends even though the map has loops. 200 is left out because it is no
            // room of the map and has no exits to follow.
            if (t != 0 && t != 200 && seen.insert(t).second)
                todo.push_back(t);
        }
    }
    for (int r = 1; r <= totalrooms; r++)
        EXPECT_TRUE(seen.count(r)) << "room " << r << " cannot be reached";
}

TEST_F(World, MapUsesEveryFeature)
{
    bool dir[7] = {};
    bool blocked = false, oneway = false, deadend = false;
    for (int r = 1; r <= totalrooms; r++) {
        int open = 0;
        for (int k = 1; k <= 6; k++) {
            int t = way[r][k];
            if (t == 200)
                blocked = true;
            if (t == 0 || t == 200)
                continue;
            open++;
            dir[k] = true;
            bool back = false;
            // A way back in any of the six directions counts, not just the opposite one, so a
            // winding passage is not taken for a one-way exit.
            for (int j = 1; j <= 6; j++)
                back |= way[t][j] == r;
            oneway |= !back;
        }
        // Exits of 0 and 200 were skipped above, so a room with one real exit and a drop to 200
        // still counts as a dead end.
        deadend |= open == 1;
    }
    for (int k = 1; k <= 6; k++)
        EXPECT_TRUE(dir[k]) << "direction " << k;
    EXPECT_TRUE(blocked);
    EXPECT_TRUE(oneway);
    EXPECT_TRUE(deadend);
}

TEST_F(World, SpecialRooms)
{
    std::string donations = room_text(2);
    // Lower case lets the stem "donat" match "Donations" at the start of a sentence as well as
    // "donate" within one.
    std::transform(donations.begin(), donations.end(), donations.begin(), ::tolower);
    EXPECT_NE(donations.find("donat"), std::string::npos) << donations;
    EXPECT_GT(room_text(45).size(), 80u);
    bool someone = false;
    for (int i = 0; i <= maxnpc; i++)
        someone |= npc[i].curloc == 45;
    EXPECT_TRUE(someone);
}

// The one exit of 200 leads beyond the last room, where nothing is shown:
// the room it leaves and the help on fleeing say what that drop is and how
// to come back.
TEST_F(World, TheDropIntoNowhereIsExplained)
{
    std::vector<std::pair<int, int>> blocked;
    for (int r = 1; r <= totalrooms; r++)
        for (int k = 1; k <= 6; k++)
            if (way[r][k] == 200)
                blocked.push_back({r, k});
    // This must stop the test, not just note a failure, because blocked[0] is read below and does
    // not exist when no exit is 200.
    ASSERT_EQ(blocked.size(), 1u);
    // With 200 or more rooms, 200 would be the number of a real room and the exit would no longer
    // lead into nowhere.
    EXPECT_LT(totalrooms, 200);
    // The room warns in the world's own words; the game's are the help's.
    std::string ledge = room_text(blocked[0].first);
    for (const char *w : {"nowhere", "scroll of homecoming"})
        EXPECT_NE(ledge.find(w), std::string::npos) << w << " in:\n" << ledge;
    for (const char *w : {"warp", "world", "room 200"})
        EXPECT_EQ(ledge.find(w), std::string::npos) << w << " in:\n" << ledge;
    std::string flee = help("flee");
    for (const char *w : {"room 200", "warp", "scroll of homecoming"})
        EXPECT_NE(flee.find(w), std::string::npos) << w << " in:\n" << flee;
}

TEST_F(World, ObjectKinds)
{
    // One counter for each worn value from 0 to 17; a value outside that range is not counted,
    // which keeps the index within the array.
    int worn[18] = {}, magic1 = 0, magic2 = 0, fixtures = 0;
    for (int a = 0; a <= maxobj; a++) {
        const o &x = obj[a];
        if (x.worn >= 0 && x.worn < 18)
            worn[x.worn]++;
        magic1 += x.magic == 1;
        magic2 += x.magic == 2;
        // An object whose fourth synonym begins with "null", in any case, is a fixture. NPCs use
        // the same mark for those who cannot be fought.
        bool fixed = strncasecmp(x.syn[4], "null", 4) == 0;
        fixtures += fixed;
        EXPECT_FALSE(fixed && (x.worn != 0 || x.magic != 0)) << x.small << " can never be taken";
        if (x.worn == 16 || x.worn == 17) {
            EXPECT_EQ(x.ac, 0) << x.small;
        }
        if (x.worn == 17) {
            EXPECT_EQ(x.damroll, 0) << x.small;
        }
        EXPECT_NE(x.title[0], '\0') << a;
        EXPECT_NE(x.small[0], '\0') << a;
    }
    EXPECT_EQ(worn[1], 2);
    EXPECT_EQ(worn[3], 2);
    EXPECT_EQ(worn[14], 2);
    for (int w = 5; w <= 13; w++)
        EXPECT_GE(worn[w], 1) << "slot " << w;
    EXPECT_GE(worn[16], 2);
    EXPECT_GE(worn[17], 1);
    EXPECT_GE(magic1, 1);
    EXPECT_GE(magic2, 1);
    EXPECT_GE(fixtures, 1);
}

TEST_F(World, NpcKinds)
{
    bool safe_stationary = false, wanderer = false, stationary = false, copies = false;
    for (int i = 0; i <= maxnpc; i++) {
        const n &x = npc[i];
        bool safe = strncasecmp(x.syn[4], "null", 4) == 0;
        safe_stationary |= safe && x.mobility == 0;
        wanderer |= x.mobility != 0;
        stationary |= x.mobility == 0;
        // Starting at i + 1 compares each pair once and never an NPC with itself, which would make
        // copies true for any world.
        for (int j = i + 1; j <= maxnpc; j++)
            copies |= strcmp(npc[j].title, x.title) == 0;
        EXPECT_TRUE(x.curloc >= 1 && x.curloc <= totalrooms) << x.small;
    }
    EXPECT_TRUE(safe_stationary);
    EXPECT_TRUE(wanderer);
    EXPECT_TRUE(stationary);
    EXPECT_TRUE(copies);
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), ::tolower);
    return s;
}

// Does the word name NPC i, by kill's rule?
bool names_npc(int i, const std::string &word)
{
    // Only as many characters as the synonym has are compared, so the word must begin with it:
    // "smithy" matches a synonym "smith", but "smi" does not. The first synonym that matches
    // settles the answer, and nullword can still refuse the word, so a placeholder synonym does
    // not name anyone.
    for (int k = 1; k <= 4; k++)
        if (strncasecmp(word.c_str(), npc[i].syn[k], strlen(npc[i].syn[k])) == 0)
            return !nullword(word.c_str());
    return false;
}

// data/present.txt lists who and what the room texts show; each must be
// there whatever the draws of the start, and stay there.
TEST_F(World, EveryoneARoomShowsIsThere)
{
    std::vector<std::pair<int, std::string>> present;
    for (const std::string &l : lines_of("present.txt")) {
        std::istringstream in(l);
        int room;
        std::string word;
        // Each entry is a room number and then a word. The empty test comes first so that l[0] is
        // read only when there is one, and lines that do not parse are passed over.
        if (!l.empty() && l[0] != '#' && in >> room >> word)
            present.push_back({room, word});
    }
    // A missing or misread list would leave nothing to check and the loops below would pass; the
    // minimum turns that into a failure.
    ASSERT_GE(present.size(), 10u);
    for (uint32_t seed : {1u, 7u, 1000u, 54321u}) {
        fake_reset(1000, ORLESK_DATA);
        state_reset();
        // The seed is set just before the loaders, so that the places they draw depend on it.
        // Exits are not loaded again, as nothing here reads them.
        game_srand(seed);
        countrooms();
        initobj();
        initnpc();
        for (auto &[room, word] : present) {
            // The word may appear in the room's own text or in the title of anyone or anything
            // lying there, so all of these are gathered before the search.
            std::string shown = room_text(room);
            bool there = false;
            for (int i = 0; i <= maxnpc; i++) {
                if (npc[i].curloc != room)
                    continue;
                shown += npc[i].title;
                // A wanderer who happens to be in the room does not count, since it may leave;
                // only an NPC with mobility 0 is sure to stay.
                there |= npc[i].mobility == 0 && names_npc(i, word);
            }
            for (int a = 0; a <= maxobj; a++) {
                if (obj[a].curloc != room)
                    continue;
                shown += obj[a].title;
                there |= objmatch(a, word.c_str()) && !nullword(word.c_str());
            }
            // Only the gathered text is put in lower case, so the words in present.txt must be
            // written in lower case to be found.
            EXPECT_NE(lower(shown).find(word), std::string::npos)
                << "room " << room << " does not show " << word << ":\n" << shown;
            EXPECT_TRUE(there) << "nothing in room " << room << " answers to " << word
                               << " (seed " << seed << ")";
        }
    }
}

// The town's people are there to be met, not fought.
TEST(WorldPeople, CannotBeAttacked)
{
    files world = tiny_world();
    for (const char *name : {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat"})
        world[name] = read_file(std::string(ORLESK_DATA) + "/" + name);
    const std::pair<const char *, const char *> people[] = {
        {"9", "weaver"}, {"14", "fishwife"}, {"14", "fishwives"}, {"16", "smith"},
        {"16", "blacksmith"}, {"30", "hermit"}, {"10", "ferrow"}, {"19", "tobin"}};
    session s(world);
    // These calls only queue keys: a warp, the room number, an empty line and the attack for each
    // person. The game plays them all in the one run below, and the replies are picked out of its
    // output afterwards.
    for (auto &[room, who] : people)
        s.line("warp").line(room).line("").line(std::string("kill ") + who);
    std::string out = s.line("quit").run();
    for (auto &[room, who] : people)
        EXPECT_EQ(reply(out, std::string("kill ") + who), "You can't kill them!\n") << who;
}

// Whoever a text names answers to each part of the name, where the texts
// put them: "kill tallow" finds Hobb Tallow and is refused, as it is for
// everyone who cannot be fought.
TEST(WorldPeople, AnswerToTheirNames)
{
    files world = tiny_world();
    for (const char *name : {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat"})
        world[name] = read_file(std::string(ORLESK_DATA) + "/" + name);
    const std::pair<const char *, const char *> names[] = {
        {"1", "hobb"},     {"1", "tallow"},   {"45", "ysolde"},  {"45", "varr"},
        {"10", "ferrow"},  {"19", "tobin"},   {"61", "oriel"},   {"61", "thorne"},
        {"64", "skell"},   {"68", "marrow"},  {"76", "nell"},    {"76", "brack"},
        {"77", "osk"},     {"97", "edric"},   {"97", "pell"},    {"98", "fen"},
        {"101", "hod"},    {"101", "coller"}, {"102", "aldous"}, {"102", "venn"},
        {"104", "hask"},   {"123", "bessa"},  {"125", "crake"},  {"129", "quill"},
        {"33", "jory"},    {"33", "ferris"},  {"133", "mab"},    {"133", "ferris"},
        {"134", "pip"},    {"144", "annis"},  {"144", "pell"}};
    session s(world);
    for (auto &[room, who] : names)
        s.line("warp").line(room).line("").line(std::string("kill ") + who);
    std::string out = s.line("quit").run();
    for (auto &[room, who] : names)
        EXPECT_EQ(reply(out, std::string("kill ") + who), "You can't kill them!\n") << who << " in room " << room;
}

// The ledge's fight puzzle is met at once: someone on the tower top can be
// fought, and stays there.
TEST_F(World, TheLedgeHasSomeoneToFight)
{
    // Keeps the last room with an exit of 200, which is the only one as long as
    // TheDropIntoNowhereIsExplained holds. With none it stays 0, where NpcKinds allows no NPC to
    // be, so the test fails.
    int ledge = 0;
    for (int r = 1; r <= totalrooms; r++)
        for (int k = 1; k <= 6; k++)
            if (way[r][k] == 200)
                ledge = r;
    bool foe = false;
    for (int i = 0; i <= maxnpc; i++)
        foe |= npc[i].curloc == ledge && npc[i].mobility == 0 && strncasecmp(npc[i].syn[4], "null", 4) != 0;
    EXPECT_TRUE(foe) << "room " << ledge;
}

TEST_F(World, EveryHelpTopicHasItsEntry)
{
    const char *topics[] = {"!", "COLOR", "BRIEF", "DONATE", "DROP", "EQUIPMENT", "GET", "HOLD",
                            "INVENTORY", "LOOK", "RECITE", "REMOVE", "ROOMNUM", "SHELL", "VERBOSE",
                            "WARP", "WAYS", "WEAR", "WIELD", "QUICK", "KILL", "FLEE", "SCORE",
                            "SAVE", "QUIT", "SIT", "STAND", "SOUND", "INFO", "EXP", "LEVEL", "HIT",
                            "HURT", "NORTH", "SOUTH", "EAST", "WEST", "UP", "DOWN", "SOCIAL",
                            "PROMPT", "STATUS", "TOPICS"};
    for (const char *t : topics) {
        std::string out = help(t);
        EXPECT_EQ(out.find("Help could not be found"), std::string::npos) << t;
        // The entry must begin with the topic itself, in any case, so a topic answered with some
        // other entry fails even though help was found.
        EXPECT_EQ(strncasecmp(out.c_str(), t, strlen(t)), 0) << t << ":\n" << out;
    }
}

// help topics names every heading of the file, and each name it gives finds
// an entry that begins with it: the entries the short screen leaves out can
// be found from within the game.
TEST_F(World, TopicsListsEveryHeading)
{
    std::set<std::string> headings, listed;
    for (auto &l : lines_of("help.dat"))
        if (!l.empty() && l[0] != ' ' && l[0] != '~' && l[0] != '_')
            headings.insert(l.substr(0, l.find(' ')));
    std::istringstream words(help("topics"));
    std::string w;
    // Only words made wholly of capitals or "!" are taken as names, so ordinary words of the
    // screen's prose drop out, as would a name with a comma attached.
    while (words >> w)
        if (w != "TOPICS" && std::all_of(w.begin(), w.end(), [](char c) { return isupper((unsigned char)c) || c == '!'; }))
            listed.insert(w);
    listed.insert("TOPICS");
    // Comparing sets catches both a heading left off the list and a listed name without a heading;
    // order and repeats do not matter.
    EXPECT_EQ(listed, headings);
    for (const std::string &t : listed) {
        std::string out = help(t);
        EXPECT_EQ(strncasecmp(out.c_str(), t.c_str(), t.size()), 0) << t << ":\n" << out;
    }
    // The prompt of a new character, explained where the player looks.
    for (const char *t : {"HELP", "QUICK", "PROMPT"})
        EXPECT_NE(help(t).find("<27hp 90m 80mv leader: 100%>"), std::string::npos) << t;
}

TEST_F(World, NoLineTooLongForItsField)
{
    for (auto &l : lines_of("room.dat"))
        EXPECT_LE(l.size(), 78u) << l;
    for (auto &l : lines_of("help.dat"))
        EXPECT_LE(l.size(), 78u) << l;
    // Records of seven and eight lines: the text fields and their limits.
    auto records = [](const std::string &file, size_t first, size_t size, size_t texts_from) {
        std::vector<std::string> v = lines_of(file);
        const size_t limits[] = {78, 38, 28, 28, 28, 28};
        for (size_t i = first; i + size <= v.size(); i += size)
            for (size_t k = 0; k < 6; k++)
                EXPECT_LE(v[i + texts_from + k].size(), limits[k]) << file << ":" << i + texts_from + k + 1;
    };
    records("obj.dat", 1, 7, 1);
    records("npc.dat", 1, 8, 2);
}

}  // namespace
