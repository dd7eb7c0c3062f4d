// Social actions and the refused diagonal directions.
#include "support.h"
#include "game/state.h"
#include <gtest/gtest.h>

namespace {
// Expected in both tests: every refused diagonal prints this one sentence, whatever the case of
// its letters.
const std::string diagonal = "Sorry, that direction is not currently implemented.\n";
const std::string what = "What!?!\n";
}  // namespace

// The table sets two ways of matching side by side. Some words answer to their first letters, so
// "cryptic" bursts into tears and "begin" begs, while the diagonals and "moo" must match whole:
// "nwx", "mooo" and even "moo " with its trailing blank are unknown commands.
TEST(Social, LinesAndWhatTheyPrint)
{
    struct tcase {
        const char *line;
        std::string shows;
    } cases[] = {
        {"nw", diagonal},
        {"NW", diagonal},
        {"ne", diagonal},
        {"sw", diagonal},
        {"Se", diagonal},
        {"nwx", what},
        {"giggles", "You giggle.\n"},
        {"fart", "You let out a big one!  Where are your manners?\n"},
        {"cryptic", "You burst into tears.\n"},
        {"sob", "You sob quietly to yourself.\n"},
        {"begin", "You beg the gods for mercy. (You're never gonna get it!)\n"},
        {"laughing", "You split your sides laughing.\n"},
        {"grin", "You grin evilly.\n"},
        {"burp", "You burp loudly and forget to excuse yourself.\n"},
        {"meow", "You meow loudly and get hit in the head with a brick.  Ow.\n"},
        {"woof", "You bark like a dog- WOOF WOOF WOOF!!\n"},
        {"jumping", "You jump up and down and the ground shakes a little.\n"},
        {"telnet", "Sorry bud, this isn't the Internet!\n"},
        {"smiles", "You smile happily.\n"},
        {"puke", "People stare in horror as you regurgitate all over the floor.\n"},
        {"BARF", "People stare in horror as you regurgitate all over the floor.\n"},
        {"moo", "You moo deeply like a cow and start to chew on some grass.\n"},
        {"mooo", what},
        {"moo ", what},
    };
    for (auto &c : cases) {
        // A new session for each case keeps one line's effects out of the next. The closing "quit"
        // ends the script.
        session s(tiny_world());
        std::string out = s.line(c.line).line("quit").run();
        EXPECT_EQ(reply(out, c.line), c.shows) << c.line;
    }
}

TEST(Social, PositionAndPointsPlayNoPart)
{
    struct tcase {
        const char *name;
        int hit, pos, move;
    } cases[] = {
        {"sitting", 27, POS_SITTING, 80},
        {"dead", -20, POS_DEAD, 80},
        {"worn out", 27, POS_STANDING, 0},
    };
    for (auto &c : cases) {
        session s(tiny_world());
        // Queued ahead of the typed lines, so the values are in place before "laugh" is read and
        // replace what start-up gave the player.
        s.then([&] {
            pl.hit = (int16_t)c.hit;
            pl.pos = (int16_t)c.pos;
            pl.move = (int16_t)c.move;
        });
        std::string out = s.line("laugh").line("se").line("quit").run();
        EXPECT_EQ(reply(out, "laugh"), "You split your sides laughing.\n") << c.name;
        EXPECT_EQ(reply(out, "se"), diagonal) << c.name;
        // The player is a global and can still be read after the run. Both values must be just as
        // they were set: neither command may cost movement or change the position.
        EXPECT_EQ(pl.pos, c.pos) << c.name;
        EXPECT_EQ(pl.move, c.move) << c.name;
    }
}
