// Social actions: one fixed line each, and the refusal of the diagonals.
#include "game/game.h"
#include "game/state.h"
#include "console/console.h"

namespace {
// Answers a typed line from one fixed table: actions() scans it from the top, and the first row
// that fits the line in response prints its text and ends the turn with TOP. Nothing in the player
// or the world changes. When no row fits, PASS sends dispatch() on to its next row, walking().
struct social {
    const char *word;
    // A count one above the word's length also compares the ending null, so "moo" with 4 refuses
    // "mood", while "grin" with 4 accepts "grinning".
    int n;
    const char *line;
};
}  // namespace

// Earlier command rows win: a word starting with "i" would never arrive here.
static const social socials[] = {
    {"nw", 3, "Sorry, that direction is not currently implemented.\n"},
    {"ne", 3, "Sorry, that direction is not currently implemented.\n"},
    {"sw", 3, "Sorry, that direction is not currently implemented.\n"},
    {"se", 3, "Sorry, that direction is not currently implemented.\n"},
    {"giggle", 6, "You giggle.\n"},
    {"fart", 4, "You let out a big one!  Where are your manners?\n"},
    {"cry", 3, "You burst into tears.\n"},
    {"sob", 3, "You sob quietly to yourself.\n"},
    {"beg", 3, "You beg the gods for mercy. (You're never gonna get it!)\n"},
    {"laugh", 5, "You split your sides laughing.\n"},
    {"grin", 4, "You grin evilly.\n"},
    {"burp", 4, "You burp loudly and forget to excuse yourself.\n"},
    {"meow", 4, "You meow loudly and get hit in the head with a brick.  Ow.\n"},
    {"woof", 4, "You bark like a dog- WOOF WOOF WOOF!!\n"},
    {"jump", 4, "You jump up and down and the ground shakes a little.\n"},
    {"telnet", 6, "Sorry bud, this isn't the Internet!\n"},
    {"smile", 5, "You smile happily.\n"},
    {"puke", 4, "People stare in horror as you regurgitate all over the floor.\n"},
    {"barf", 4, "People stare in horror as you regurgitate all over the floor.\n"},
    {"moo", 4, "You moo deeply like a cow and start to chew on some grass.\n"},
};

next actions()
{
    for (const social &s : socials) {
        if (cmd(response, s.word, s.n)) {
            outs(s.line);
            return TOP;
        }
    }
    return PASS;
}
