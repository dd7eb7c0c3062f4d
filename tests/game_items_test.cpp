// Taking, dropping, donating and listing objects; wearing, wielding, holding
// and removing them; reciting scrolls; the hit roll.
#include "items_fixture.h"
#include <gtest/gtest.h>
#include <regex>

namespace {

// The room text exactly as the game prints it on arrival or on look, with the object lines
// following it in index order. In these tests the square is room 1, the chapel lies north of it as
// room 2, and the tower lies east as room 3.
const std::string SQUARE = "The square.\nA wide square.\n";
const std::string CHAPEL = "The chapel.\nDonations land here.\n";
const std::string TOWER = "The tower top.\n";

// A typed line and the reply it must get; "*" leaves the reply unchecked.
struct step {
    std::string line, reply;
};

// One scenario, played from a fresh world holding just these objects. The steps share that world,
// so what an earlier step takes, drops or wears decides the replies to later ones, and reordering
// steps changes what they must expect.
struct story {
    const char *name;
    std::vector<od> objs;
    std::vector<step> steps;
};

// Types the whole script in one run, then compares replies by position, so got[i] belongs to
// steps[i]. The size check guards that indexing when a session ends early. A failed ASSERT leaves
// only this function, so the caller's loop still goes on to its next case.
void play(const story &c)
{
    std::vector<std::string> lines;
    for (auto &s : c.steps)
        lines.push_back(s.line);
    std::vector<std::string> got = replies(world_with(c.objs), lines);
    ASSERT_GE(got.size(), c.steps.size()) << c.name;
    for (size_t i = 0; i < c.steps.size(); i++) {
        // The line was still typed and still changed the world; only its reply goes uncompared.
        if (c.steps[i].reply == "*")
            continue;
        EXPECT_EQ(got[i], c.steps[i].reply) << c.name << ", step " << i << ": " << c.steps[i].line;
    }
}

// Builds an object lying in the given room. The last entry of syn has a second role besides
// matching: when it is "null" the object is refused with "You can't take that!", so anything meant
// to be picked up needs a real word there. A worn of 0 means it can be neither worn, wielded nor
// held.
od thing(int room, const std::string &small, std::array<std::string, 4> syn, int worn = 0)
{
    od x;
    x.room = room;
    x.worn = worn;
    x.small = small;
    x.title = "Here lies " + small + ".";
    x.syn = syn;
    return x;
}

// Must stay in step with the title that thing() builds, since room listings print that title. The
// newline is added here because the title itself has none.
std::string here(const std::string &small)
{
    return "Here lies " + small + ".\n";
}

const od sword = thing(1, "a long sword", {"sword", "null", "null", "sword"});

TEST(Items, Matching)
{
    // The typed text must begin with a synonym, not the reverse: "swordfish" begins with "sword"
    // and matches, while "swo" does not. Exactly one character after "get" is skipped, so
    // "getsword" searches for "word" and fails, but "get-sword" searches for "sword". In the
    // long-word case the typed alphabet shrinks to "abcdefghijklmnopqrs", which equals the red
    // stone's synonym but is shorter than the blue stone's, so the blue one stays on the ground.
    const story cases[] = {
        {"a word must begin with the whole synonym", {sword},
         {{"get swo", "You do not see that here.\n"},
          {"get long sword", "You do not see that here.\n"},
          {"get swordfish", "You get a long sword.\n"},
          {"drop SWORD", "You drop a long sword.\n"},
          {"take Sword of fire", "You get a long sword.\n"}}},
        {"take never takes a beginning of null", {sword},
         {{"get null", "You do not see that here.\n"},
          {"get NU", "You do not see that here.\n"},
          {"get n", "You do not see that here.\n"}}},
        {"the verbs alone ask; one character after the verb is skipped", {sword},
         {{"get", "Get what?\n"},
          {"get ", "Get what?\n"},
          {"take", "Take what?\n"},
          {"take ", "Take what?\n"},
          {"getsword", "You do not see that here.\n"},
          {"get-sword", "You get a long sword.\n"},
          {"drop", "Drop what?\n"},
          {"drop ", "Drop what?\n"},
          {"drop-sword", "You drop a long sword.\n"}}},
        {"a synonym of length 0 matches every word, but take keeps the null rule",
         {thing(1, "a gem", {"gem", "", "null", "gem"})},
         {{"get n", "You do not see that here.\n"},
          {"get xyzzy", "You get a gem.\n"},
          {"drop n", "You drop a gem.\n"}}},
        {"only take refuses a word beginning null: others match the filler",
         {sword, thing(1, "an apple", {"apple", "food", "fruit", "apple"})},
         {{"get sword", "You get a long sword.\n"},
          {"get apple", "You get an apple.\n"},
          {"drop null", "You drop a long sword.\n"},
          {"i", "You are carrying:\n an apple\n"}}},
        {"a word is cut to 19 characters",
         {thing(1, "a blue stone", {"abcdefghijklmnopqrstuvwxyz", "null", "null", "stone"}),
          thing(1, "a red stone", {"abcdefghijklmnopqrs", "null", "null", "stone"})},
         {{"get abcdefghijklmnopqrstuvwxyz", "You get a red stone.\n"},
          {"look", SQUARE + here("a blue stone")}}},
        {"an object elsewhere is not seen", {thing(2, "a lamp", {"lamp", "null", "null", "lamp"})},
         {{"get lamp", "You do not see that here.\n"},
          {"n", CHAPEL + here("a lamp")},
          {"get lamp", "You get a lamp.\n"},
          {"look", CHAPEL}}},
    };
    for (auto &c : cases)
        play(c);
}

TEST(Items, TakeActsOnEveryMatchUntilARefusal)
{
    // A refusal does not undo what was already taken. In the second case the long sword is kept,
    // the scan ends at the sword in the stone, and the short sword behind it stays on the floor
    // although it matches too. Asking for "short" passes over the fixed sword, because none of its
    // synonyms begins that word.
    const story cases[] = {
        {"two matches are both taken, the lower index first",
         {thing(1, "a long sword", {"sword", "null", "null", "sword"}),
          thing(1, "a short sword", {"short", "sword", "null", "sword"})},
         {{"get sword", "You get a long sword.\nYou get a short sword.\n"},
          {"i", "You are carrying:\n a long sword\n a short sword\n"}}},
        {"a null fourth synonym between them stops the scan",
         {thing(1, "a long sword", {"sword", "null", "null", "sword"}),
          thing(1, "the sword in the stone", {"sword", "stone", "null", "null"}),
          thing(1, "a short sword", {"short", "sword", "null", "sword"})},
         {{"get sword", "You get a long sword.\nYou can't take that!\n"},
          {"look", SQUARE + here("the sword in the stone") + here("a short sword")},
          {"get short", "You get a short sword.\n"},
          {"get stone", "You can't take that!\n"}}},
    };
    for (auto &c : cases)
        play(c);
}

TEST(Items, DropAndDonate)
{
    // The shared synonym "food" lets one command act on the three together, while the first
    // synonym picks out a single one.
    const std::vector<od> food = {
        thing(1, "an apple", {"apple", "food", "null", "apple"}),
        thing(1, "a loaf of bread", {"bread", "food", "null", "loaf"}),
        thing(1, "a wedge of cheese", {"cheese", "food", "null", "wedge"}),
    };
    // Replies come in index order, wherever the objects are picked up, so the same text serves for
    // the square and for the chapel.
    const std::string all3 = "You get an apple.\nYou get a loaf of bread.\nYou get a wedge of cheese.\n";
    // "drop" looks only at how its word begins, so "drop allowance" counts as "drop all". "donate
    // all" is compared as a whole line, ignoring case: with a trailing space it becomes a search
    // for an object called "all" and fails. The word to donate starts after seven characters, the
    // length of "donate ", which is why "donaxxxcheese" finds the cheese. Both "all" forms print
    // nothing when the player's hands are empty.
    const story cases[] = {
        {"drop all", food,
         {{"drop all", ""},
          {"get food", all3},
          {"drop bread", "You drop a loaf of bread.\n"},
          {"i", "You are carrying:\n an apple\n a wedge of cheese\n"},
          {"drop bread", "You don't have that!\n"},
          {"drop allowance", "You drop an apple.\nYou drop a wedge of cheese.\n"},
          {"i", "You are carrying:\n Nothing.\n"},
          {"drop all", ""},
          {"look", SQUARE + here("an apple") + here("a loaf of bread") + here("a wedge of cheese")}}},
        {"dropped where the player stands", food,
         {{"get apple", "You get an apple.\n"},
          {"e", TOWER},
          {"drop apple", "You drop an apple.\n"},
          {"w", SQUARE + here("a loaf of bread") + here("a wedge of cheese")},
          {"e", TOWER + here("an apple")}}},
        {"donate all must be the whole line", food,
         {{"donate all", ""},
          {"dona", "Donate what?\n"},
          {"donate", "Donate what?\n"},
          {"get food", all3},
          {"donate all ", "You don't have that!\n"},
          {"donate apple", "You donate an apple.\n"},
          {"donate apple", "You don't have that!\n"},
          {"DONATE ALL", "You donate a loaf of bread.\nYou donate a wedge of cheese.\n"},
          {"i", "You are carrying:\n Nothing.\n"},
          {"look", SQUARE},
          {"n", CHAPEL + here("an apple") + here("a loaf of bread") + here("a wedge of cheese")},
          {"get food", all3}}},
        {"dona alone is enough for the verb", food,
         {{"get food", all3},
          {"donaxxxcheese", "You donate a wedge of cheese.\n"},
          {"donate food", "You donate an apple.\nYou donate a loaf of bread.\n"}}},
        {"a donation in room 2 stays in room 2", food,
         {{"get bread", "You get a loaf of bread.\n"},
          {"n", CHAPEL},
          {"donate bread", "You donate a loaf of bread.\n"},
          {"look", CHAPEL + here("a loaf of bread")}}},
    };
    for (auto &c : cases)
        play(c);
}

// n numbered coins in room 1.
std::vector<od> coins(int n)
{
    // The shared synonym makes a single "get coin" pick up as many coins as fit. With n of 0 the
    // world holds no objects at all, which gives the empty inventory row.
    std::vector<od> v;
    for (int i = 1; i <= n; i++)
        v.push_back(thing(1, "coin " + std::to_string(i), {"coin", "null", "null", "coin"}));
    return v;
}

// The inventory lines for coins from..to, both ends included, without the heading, so that a
// "--More--" can be placed between two ranges.
std::string carrying(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; i++)
        s += " coin " + std::to_string(i) + "\n";
    return s;
}

// The reply to one "get coin" that picks up coins from..to, lowest index first.
std::string getting(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; i++)
        s += "You get coin " + std::to_string(i) + ".\n";
    return s;
}

TEST(Items, InventoryPausesAfterEvery22ndLine)
{
    // The heading does not count towards the 22 lines. The pause comes as soon as the 22nd object
    // is printed, even when nothing is left to show, so 22 carried objects already ask for a key
    // and 21 do not.
    struct row {
        int carried;
        std::string listing;
    } rows[] = {
        {0, "You are carrying:\n Nothing.\n"},
        {21, "You are carrying:\n" + carrying(1, 21)},
        {22, "You are carrying:\n" + carrying(1, 22) + "--More--\n"},
        {23, "You are carrying:\n" + carrying(1, 22) + "--More--\n" + carrying(23, 23)},
    };
    for (auto &r : rows) {
        session s(world_with(coins(r.carried)));
        // The key after "i" answers the pause: it must not reach the next line.
        s.line("get coin").line("i").type("x").line("equ");
        // Entry 0 is what precedes the first command, so the typed lines start at t[1]: the get,
        // the listing at t[2], and the line after it at t[3].
        std::vector<turn> t = turns(s.run());
        ASSERT_GE(t.size(), 4u) << r.carried;
        EXPECT_EQ(t[2].line, "i");
        EXPECT_EQ(t[2].reply, r.listing) << r.carried;
        // Shows where the "x" went. With 22 or more objects the pause swallowed it; with fewer
        // there was no pause, and it became the first letter of the next line.
        EXPECT_EQ(t[3].line, r.carried >= 22 ? "equ" : "xequ") << r.carried;
    }
}

TEST(Items, PauseWaitsForAKey)
{
    // 22 coins are the fewest that trigger the pause, and no key is supplied to answer it.
    session s(world_with(coins(22)));
    s.line("get coin").line("i");
    std::string out = s.run();
    // The script ends inside the pause: nothing follows it.
    const std::string tail = " coin 21\n coin 22\n--More--\n";
    // Without this check a shorter output would make the unsigned subtraction below wrap round,
    // and substr would throw instead of reporting a failed test.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(Items, FortyCarriedAtMost)
{
    // One coin more than can be carried, with the ring last in the world. The ring is taken and
    // worn first, and a worn object uses no inventory entry, so 40 coins still fit afterwards.
    std::vector<od> objs = coins(41);
    objs.push_back(thing(1, "a ring", {"ring", "null", "null", "ring"}, 1));
    session s(world_with(objs));
    s.line("get ring").line("wear ring").line("get coin").line("get coin").line("look");
    // The space answers the pause in the listing. Forty lines pause once, after the 22nd, so one
    // key is enough; without it the "r" of "remove" would be eaten.
    s.line("i").key(' ').line("remove ring").line("equ").line("drop coin 1").line("remove ring");
    s.line("get coin").line("i").key(' ');
    std::vector<turn> t = turns(s.run());
    ASSERT_GE(t.size(), 13u);
    EXPECT_EQ(t[3].reply, getting(1, 40));
    // Seen but no room: nothing at all is said, and the coin stays.
    EXPECT_EQ(t[4].reply, "");
    EXPECT_EQ(t[5].reply, SQUARE + here("coin 41"));
    EXPECT_EQ(t[6].reply, "You are carrying:\n" + carrying(1, 22) + "--More--\n" + carrying(23, 40));
    // With 40 coins carried there is no entry for the ring to return to. The command says nothing
    // and leaves the ring on, as the next reply confirms.
    EXPECT_EQ(t[7].reply, "");
    EXPECT_EQ(t[8].reply, "You are using:\n<worn on finger>      a ring\n");
    // "coin 1" begins with the synonym "coin": every carried coin goes.
    EXPECT_EQ(t[9].reply.substr(0, 38), "You drop coin 1.\nYou drop coin 2.\nYou ");
    EXPECT_EQ(t[10].reply, "You stop using a ring.\n");
    // The ring took an entry back: 39 coins fit, coins 40 and 41 stay.
    EXPECT_EQ(t[11].reply, getting(1, 39));
    // Inventory follows the order in which things were acquired, not their index: the ring came
    // back before the coins were picked up again, so it leads the list. It uses one of the 22
    // lines before the pause, which therefore falls after coin 21.
    std::string list = "You are carrying:\n a ring\n" + carrying(1, 21) + "--More--\n" + carrying(22, 39);
    EXPECT_EQ(t[12].reply, list);
}

// Equipment lying in room 1. The second synonym "gear" lets one command address the whole outfit,
// while syn picks out a single piece. The word also fills the last synonym, which keeps the piece
// takable.
od gear(const std::string &small, const std::string &syn, int worn, int ac = 0, int hitroll = 0,
        int damroll = 0)
{
    od x = thing(1, small, {syn, "gear", "null", syn}, worn);
    x.ac = ac;
    x.hitroll = hitroll;
    x.damroll = damroll;
    return x;
}

TEST(Equipment, Slots)
{
    // An object goes to the slot numbered by its worn value or, if that is taken, to the next one
    // up; when both are taken it is refused. So the second ring (1) lands in slot 2, the second
    // mail (5) in 6, the cap (6) then in 7, and the second bracelet (15) in 16, where it blocks
    // wielding. "wield" checks slot 16 before it looks at the word. Wield and hold stop at the
    // first fitting match, while wear and remove go on through the matches.
    const story cases[] = {
        {"a ring pair and a third ring",
         {gear("a gold ring", "ring", 1), gear("a silver ring", "ring", 1), gear("a jade ring", "ring", 1)},
         {{"get ring", "*"},
          {"wear ring", "You wear a gold ring.\nYou wear a silver ring.\n"},
          {"equ", "You are using:\n<worn on finger>      a gold ring\n<worn on finger>      a silver ring\n"},
          {"i", "You are carrying:\n a jade ring\n"},
          {"wear ring", "You can't wear that!\n"},
          {"remove ring", "You stop using a gold ring.\nYou stop using a silver ring.\n"},
          {"i", "You are carrying:\n a jade ring\n a gold ring\n a silver ring\n"},
          {"equ", "You are using:\n Nothing.\n"}}},
        {"a second body armour goes to the head",
         {gear("a chain mail", "mail", 5), gear("a plate mail", "mail", 5), gear("a cap", "cap", 6)},
         {{"get gear", "*"},
          {"wear mail", "You wear a chain mail.\nYou wear a plate mail.\n"},
          {"equ", "You are using:\n<worn on body>        a chain mail\n<worn on head>        a plate mail\n"},
          {"wear cap", "You wear a cap.\n"},
          {"equ", "You are using:\n<worn on body>        a chain mail\n<worn on head>        a plate mail\n"
                  "<worn on legs>        a cap\n"}}},
        {"a second bracelet goes to the weapon slot",
         {thing(1, "a copper bracelet", {"bracelet", "gear", "copper", "bracelet"}, 15),
          thing(1, "a tin bracelet", {"bracelet", "gear", "tin", "bracelet"}, 15),
          gear("a long sword", "sword", 16)},
         {{"get gear", "*"},
          {"wear bracelet", "You wear a copper bracelet.\nYou wear a tin bracelet.\n"},
          {"equ", "You are using:\n<worn around wrist>   a copper bracelet\n<wielded>             a tin bracelet\n"},
          {"wield sword", "You're already wielding something!\n"},
          {"wield nothing at all", "You're already wielding something!\n"},
          {"remove tin", "You stop using a tin bracelet.\n"},
          {"wield sword", "You wield a long sword.\n"},
          {"wear bracelet", "You can't wear that!\n"}}},
        {"wield and hold take their own kind, one at a time",
         {gear("a long sword", "sword", 16), gear("a dagger", "dagger", 16), gear("a glass orb", "orb", 17),
          gear("a torch", "torch", 17), gear("an apple", "apple", 0)},
         {{"get gear", "*"},
          {"wield", "Wield what?\n"},
          {"wield ", "Wield what?\n"},
          {"hold", "Hold what?\n"},
          {"wear", "Wear what?\n"},
          {"remove", "Remove what?\n"},
          {"remove ", "Remove what?\n"},
          {"wear sword", "You can't wear that!\n"},
          {"wield orb", "You can't wield that!\n"},
          {"hold sword", "You can't hold that!\n"},
          {"wield apple", "You can't wield that!\n"},
          {"wield gear", "You wield a long sword.\n"},
          {"wield dagger", "You're already wielding something!\n"},
          {"hold gear", "You hold a glass orb.\n"},
          {"hold torch", "You're already holding something!\n"},
          {"remove apple", "You're not using it.\n"},
          {"remove dagger", "You're not using it.\n"},
          {"equ", "You are using:\n<wielded>             a long sword\n<held>                a glass orb\n"},
          {"i", "You are carrying:\n a dagger\n a torch\n an apple\n"},
          {"remove gear", "You stop using a long sword.\nYou stop using a glass orb.\n"},
          {"i", "You are carrying:\n a dagger\n a torch\n an apple\n a long sword\n a glass orb\n"}}},
        {"an object on the floor cannot be equipped",
         {gear("a gold ring", "ring", 1)},
         {{"wear ring", "You can't wear that!\n"},
          {"remove ring", "You're not using it.\n"},
          {"get ring", "You get a gold ring.\n"},
          {"wear ring", "You wear a gold ring.\n"},
          {"drop ring", "You don't have that!\n"},
          {"look", SQUARE}}},
    };
    for (auto &c : cases)
        play(c);
}

// Armour class from the score report and the average of 100 hit rolls.
struct totals {
    // No wanted value is negative, so a report that is missing or does not parse leaves -1 and
    // fails its row.
    int ac = -1, hit = -1;
};

TEST(Equipment, RemovingUndoesEquipping)
{
    // The helmet and the orb have hitrolls of 9 and 1 that must not show up in the totals: only
    // the wielded sword may add dice.
    const std::vector<od> objs = {
        gear("an iron helmet", "helmet", 6, 5, 9, 3),
        gear("a long sword", "sword", 16, 7, 2, 1),
        gear("a glass orb", "orb", 17, 4, 1, 2),
        gear("a copper bracelet", "bracelet", 15, 2, 6, 1),
        gear("a tin bracelet", "bracelet", 15, 2, 6, 1),
    };
    // Worn: ac minus the object's ac, bonus plus its damroll. Wielded: hitroll
    // and damroll plus the object's. Held: nothing. The hit roll is
    // hitroll dice of damroll sides plus bonus, so damroll 1 makes it exact.
    struct row {
        // Rows build on one another, and want holds the totals after the line has run. Wielding
        // the sword over the helmet gives 2 dice of 1 side plus a bonus of 3, so 5. The first
        // bracelet adds 1 to the bonus, and 95 becomes 93. The tin bracelet in slot 16 still
        // counts as worn rather than wielded: 91, and 4 plus 1 is 5.
        std::string line;
        totals want;
    } rows[] = {
        {"get gear", {100, 0}},
        {"wear helmet", {95, 3}},
        {"wield sword", {95, 5}},
        {"hold orb", {95, 5}},
        {"wear bracelet", {93, 6}},     // the tin one finds slots 15 and 16 taken
        {"remove orb", {93, 6}},
        {"remove sword", {93, 4}},
        {"wear bracelet", {91, 5}},     // the tin one now goes to slot 16
        {"remove bracelet", {95, 3}},
        {"remove helmet", {100, 0}},
        {"wield sword", {100, 2}},
        {"hold orb", {100, 2}},
        {"remove gear", {100, 0}},
    };
    session s(world_with(objs));
    // Four typed lines per row but three turns, because "100" answers the question asked by "hit"
    // and so belongs to that command's turn.
    for (auto &r : rows)
        s.line(r.line).line("score").line("hit").line("100");
    std::string out = s.run();
    std::regex acline(R"(Your armor class is (-?\d+)/10)"), hitline(R"(After 100 hits the average hit value was (-?\d+)\.)");
    std::vector<turn> t = turns(out);
    ASSERT_GE(t.size(), 1 + 3 * std::size(rows));
    for (size_t i = 0; i < std::size(rows); i++) {
        std::smatch m;
        totals got;
        // Past the opening entry, row i owns turns 1 + 3i to 3 + 3i: the command, score, hit. For
        // i = 2 these are 7, 8 and 9.
        const std::string &sc = t[1 + 3 * i + 1].reply, &hit = t[1 + 3 * i + 2].reply;
        if (std::regex_search(sc, m, acline))
            got.ac = std::stoi(m[1]);
        if (std::regex_search(hit, m, hitline))
            got.hit = std::stoi(m[1]);
        EXPECT_EQ(got.ac, rows[i].want.ac) << i << ": " << rows[i].line;
        EXPECT_EQ(got.hit, rows[i].want.hit) << i << ": " << rows[i].line;
    }
}

TEST(Equipment, HitRollsAtLeastOnce)
{
    // Zero and negative answers still make one roll, so the average never divides by zero. The
    // average is 0 here because the player has nothing equipped to add dice or a bonus.
    struct row {
        std::string answer, reply;
    } rows[] = {
        {"0", "Give me a number to go up to: 0\nAfter 1 hits the average hit value was 0.\n"},
        {"-5", "Give me a number to go up to: -5\nAfter 1 hits the average hit value was 0.\n"},
        {"3", "Give me a number to go up to: 3\nAfter 3 hits the average hit value was 0.\n"},
    };
    for (auto &r : rows) {
        // The answer is sent as a second line but read by the prompt of "hit", so question, echoed
        // answer and result arrive together in got[0].
        std::vector<std::string> got = replies(tiny_world(), {"hit", r.answer});
        ASSERT_GE(got.size(), 1u);
        EXPECT_EQ(got[0], r.reply) << r.answer;
    }
}

// A magic of 1 makes a scroll that takes the reader back to room 1; the value 2 stands for one
// that merely dissolves.
od scroll(int room, const std::string &small, std::array<std::string, 4> syn, int magic)
{
    od x = thing(room, small, syn);
    x.magic = magic;
    return x;
}

TEST(Recite, Scrolls)
{
    // "recall" matches the first and the fourth object, so "get recall" takes two scrolls, and
    // cases that need a single one drop "second" again. The torn scroll lies in room 3 and is not
    // picked up in these cases.
    const std::vector<od> objs = {
        scroll(1, "a scroll of recall", {"recall", "scroll", "null", "recall"}, 1),
        thing(1, "an apple", {"apple", "null", "null", "apple"}),
        scroll(1, "a blank parchment", {"parchment", "scroll", "null", "parchment"}, 2),
        scroll(1, "a second scroll of recall", {"second", "recall", "scroll", "second"}, 1),
        scroll(3, "a torn scroll", {"torn", "scroll", "null", "torn"}, 2),
    };
    const std::string tower = TOWER + here("a torn scroll");
    // Reciting acts on carried scrolls alone: the one on the tower floor, or the one dropped in
    // the square, is refused even when the player stands beside it. Dissolved scrolls vanish from
    // the world, so they are missing from the room listing that follows. That listing comes after
    // the last message, even when the recall scroll was not the last to dissolve.
    const story cases[] = {
        {"a recall scroll carries the player home", objs,
         {{"get recall", "*"},
          {"drop second", "You drop a second scroll of recall.\n"},
          {"e", tower},
          {"recite recall", "You recite a scroll of recall which dissolves.\n" + SQUARE +
                                here("an apple") + here("a blank parchment") + here("a second scroll of recall")},
          {"recite recall", "You can't recite that!\n"}}},
        {"a recall scroll in room 1 shows room 1 again", objs,
         {{"get recall", "*"},
          {"drop second", "*"},
          {"recite recall", "You recite a scroll of recall which dissolves.\n" + SQUARE +
                                here("an apple") + here("a blank parchment") + here("a second scroll of recall")}}},
        {"any other scroll is only used up", objs,
         {{"get apple", "*"},
          {"get parchment", "*"},
          {"get recall", "*"},
          {"e", "*"},
          {"recite parchment", "You recite a blank parchment which dissolves.\n"},
          {"i", "You are carrying:\n an apple\n a scroll of recall\n a second scroll of recall\n"},
          {"recite apple", "You can't recite that!\n"},
          {"recite torn", "You can't recite that!\n"},
          {"recite", "Recite what?\n"},
          {"recite ", "Recite what?\n"}}},
        {"two recall scrolls dissolve and the room is shown once", objs,
         {{"get recall", "*"},
          {"e", "*"},
          {"recite recall", "You recite a scroll of recall which dissolves.\n"
                            "You recite a second scroll of recall which dissolves.\n" +
                                SQUARE + here("an apple") + here("a blank parchment")}}},
        {"one word, every matching scroll", objs,
         {{"get scroll", "*"},
          {"e", "*"},
          {"recite scroll", "You recite a scroll of recall which dissolves.\n"
                            "You recite a blank parchment which dissolves.\n"
                            "You recite a second scroll of recall which dissolves.\n" +
                                SQUARE + here("an apple")},
          {"i", "You are carrying:\n Nothing.\n"}}},
    };
    for (auto &c : cases)
        play(c);
}

}  // namespace
