// Help: the short screen, and entries looked up in help.dat by topic.
#include "support.h"
#include <gtest/gtest.h>

namespace {

const std::string screen =
    "HELP\n"
    " For a quick summary screen type QUICK.  To display more\n"
    "detailed help, type HELP SUBJECT.\n\n"
    "Some help topics are:  !, COLOR, BRIEF, DONATE, DROP, EQUIPMENT, GET, HOLD,\n"
    "INVENTORY, LOOK, RECITE, REMOVE, ROOMNUM, SHELL, VERBOSE, WARP, WAYS, WEAR,\n"
    "WIELD\n";

const std::string notfound = "Help could not be found for that topic.\n";

const std::string drop = "DROP\nDrops an object you carry.\nUsage: drop <object>\n";

// Two entries starting with d (DROP first), a heading of exactly 24
// characters, and a line longer than one read.
const std::string helpdat =
    "DROP\nDrops an object you carry.\nUsage: drop <object>\n~\n"
    "DONATE\nSends an object to the chapel.\n~\n"
    "ABCDEFGHIJKLMNOPQRSTUVWX\nThe alphabet, nearly.\n~\n"
    "LONG\n" + std::string(79, '=') + "TAIL of the line\nlast line\n~\n"
    "_\n"
    "AFTER\nBeyond the end marker.\n~\n";

std::string ask(const std::string &helpfile, const std::string &line, bool present = true)
{
    files f = tiny_world();
    if (present)
        f["help.dat"] = helpfile;
    else
        f.erase("help.dat");
    session s(f);
    std::string out = s.line(line).line("look").line("quit").run();
    EXPECT_NE(reply(out, "look").find("The square."), std::string::npos) << "the game goes on";
    return reply(out, line);
}

}  // namespace

TEST(Help, LinesAndWhatTheyPrint)
{
    struct tcase {
        std::string line, shows;
    } cases[] = {
        {"help", screen},
        {"help ", screen},
        {"HELPx", screen},
        {"help drop", drop},
        {"HELP Drop", drop},
        {"helpXdrop", drop},          // the fifth character is skipped, whatever it is
        {"help d", drop},             // the first line in the file that begins with d
        {"help don", "DONATE\nSends an object to the chapel.\n"},
        {"help drop ", notfound},     // the blank is compared with the line end
        {"help usage", "Usage: drop <object>\n"},  // mid-entry: from there to its end
        {"help xyzzy", notfound},
        {"help ~", notfound},         // separators are never matched
        {"help after", notfound},     // nothing after the end marker is read
        // A topic is cut to 24 characters.
        {"help abcdefghijklmnopqrstuvwxyz0123", "ABCDEFGHIJKLMNOPQRSTUVWX\nThe alphabet, nearly.\n"},
        // Long lines are read in pieces of 79, each matched on its own.
        {"help tail", "TAIL of the line\nlast line\n"},
    };
    for (auto &c : cases)
        EXPECT_EQ(ask(helpdat, c.line), c.shows) << c.line;
}

TEST(Help, FileShapes)
{
    struct tcase {
        const char *name;
        std::string file, line, shows;
    } cases[] = {
        {"no end marker: stops at the end of the file", "GET\nPicks things up.\n", "help get",
         "GET\nPicks things up.\n"},
        {"no end marker, no match", "GET\nPicks things up.\n~\n", "help zap", notfound},
        {"last entry not closed: the marker is printed with it", "GET\nPicks things up.\n_\nMORE\n",
         "help get", "GET\nPicks things up.\n_\n"},
        {"CR LF line ends read as one", "GET\r\nPicks things up.\r\n~\r\n_\r\n", "help get",
         "GET\nPicks things up.\n"},
    };
    for (auto &c : cases)
        EXPECT_EQ(ask(c.file, c.line), c.shows) << c.name;
}

TEST(Help, MissingFileOnlyPrintsItsMessage)
{
    EXPECT_EQ(ask("", "help drop", false), "\n\aError, cannot open HELP.DAT help data file.\n\n");
    EXPECT_EQ(ask("", "help", false), screen);
}
