// Start-up, the main loop and its continuation points.
#include "support.h"
#include "game/state.h"
#include <gtest/gtest.h>

TEST(Startup, BannerThenRoom)
{
    session s(tiny_world());
    std::string out = s.line("quit").run();
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(out.find("Check out room #45!\n"), std::string::npos);
    EXPECT_NE(out.find("Press enter to continue..Loading data files...The square.\nA wide square.\n\n<27hp 90m 80mv leader: 100%> quit\r\n"), std::string::npos) << out;
}

TEST(Startup, OrderOfTheScreens)
{
    session s(tiny_world());
    s.line("quit");
    s.run();
    std::string raw = s.raw();
    // Cleared, cyan, the banner, the key wait, cleared, "Loading" at row 11 column 28.
    size_t at = raw.find("<CLS>\x1b[36mThis version has many");
    ASSERT_NE(at, std::string::npos) << raw;
    EXPECT_EQ(plain(raw.substr(0, at)), "");  // only the detection's cursor moves before it
    EXPECT_NE(raw.find("If you need help just type 'help'.\n\nPress enter to continue..<CLS><AT 11,28>Loading data files...<CLS>The square."),
              std::string::npos)
        << raw;
}

// Without escapes the clears cannot clear, but the texts they separate
// still do not run together: each clear begins a fresh line.
TEST(Startup, WithoutEscapesColourIsOff)
{
    session s(tiny_world(), 1000000, false);
    fake_opts().ansi = false;
    s.type("k").type("\r").line("look").line("quit");
    std::string out = s.run();
    std::string raw = s.raw();
    EXPECT_EQ(raw.find("ANSI.SYS is not loaded!  Color is defaulting to off.\n\nPress a key to continue...\n"
                       "This version has many"),
              0u)
        << raw;
    EXPECT_NE(raw.find("Press enter to continue..\nLoading data files...\nThe square."), std::string::npos)
        << raw;
    EXPECT_EQ(raw.find('\x1b'), std::string::npos);
    EXPECT_EQ(raw.find("<CLS>"), std::string::npos);
}

TEST(Startup, NoColorSkipsTheMessage)
{
    session s(tiny_world());
    fake_opts().no_color = true;
    s.line("quit");
    s.run();
    std::string raw = s.raw();
    EXPECT_EQ(raw.find("ANSI.SYS"), std::string::npos);
    EXPECT_EQ(raw.find("\x1b["), std::string::npos);
    size_t at = raw.find("<CLS>This version");
    ASSERT_NE(at, std::string::npos) << raw;
    EXPECT_EQ(plain(raw.substr(0, at)), "");
}

TEST(Startup, EndOfInputEndsLikeQuit)
{
    session s(tiny_world());
    s.line("n");
    s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(read_file(s.dir + "/player.dat"), "Tester\nthe Swordpupil\n27,90,80,0,0,20000,1\n");
    EXPECT_NE(s.raw().rfind("\x1b[0;37;40m"), std::string::npos);
}

TEST(Startup, MissingDataFilesEndTheGame)
{
    // Without room.dat the game is most likely started in the wrong folder.
    const char *where = "orlesk plays in its data files' folder; orlesk-play plays the installed world.\n";
    struct {
        const char *file;
        const char *message;
        const char *note;  // on standard error
    } cases[] = {
        {"room.dat", "\n\aError, cannot open ROOM.DAT room data file.\n\n", where},
        {"obj.dat", "\n\aError, cannot open OBJ.DAT object data file.\n\n", ""},
        {"npc.dat", "\n\aError, cannot open NPC.DAT object data file.\n\n", ""},
        {"ways.dat", "\n\aError, cannot open WAYS.DAT exit data file.\n\n", ""},
    };
    for (auto &c : cases) {
        files w = tiny_world();
        w.erase(c.file);
        session s(w);
        std::string out = s.line("look").run();
        EXPECT_EQ(s.status, 1) << c.file;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.file;
        EXPECT_EQ(out.find("> look"), std::string::npos) << c.file;
        EXPECT_EQ(fake_notes(), c.note) << c.file;
    }
}

TEST(Startup, TooManyRoomsRefused)
{
    files w = tiny_world();
    std::string rooms = "~\n";
    for (int i = 0; i < 201; i++)
        rooms += "Room.\n~\n";
    w["room.dat"] = rooms + "_\n";
    session s(w);
    std::string out = s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(out.find("ROOM.DAT"), std::string::npos) << out;
}

TEST(Rooms, BriefVerboseAndTheEndOfTheFile)
{
    files w = tiny_world();
    // Text before the first separator, a note after one, an empty line, no end marker.
    w["room.dat"] = "before\n~ 1 square\nThe square.\nline two\n\nline four\n~\nLast room.\nits end\n~\n";
    w["ways.dat"] = "2,0,0,0,0,0,\n1,0,0,0,0,0,\n";
    session s(w);
    std::string out = s.line("brief").line("look").line("verbose").line("n").run();
    EXPECT_NE(out.find("Loading data files...The square.\nline two\n\nline four\n\n<"), std::string::npos) << out;
    EXPECT_EQ(after(out, "> look\r\n").find("The square.\n\n<"), 0u) << out;
    EXPECT_EQ(after(out, "> n\r\n").find("Last room.\nits end\n\n<"), 0u) << out;
    EXPECT_EQ(out.find("before"), std::string::npos);
    EXPECT_EQ(totalrooms, 2);
}

TEST(Rooms, BeyondTheLastRoomStopsAtTheEnd)
{
    files w = tiny_world();
    w["ways.dat"] = "200,0,0,0,0,0,\n";
    session s(w);
    // A warp cannot leave the world, but a room number past the file's end prints nothing.
    std::string out = s.line("warp").line("3").line("quit").run();
    EXPECT_NE(after(out, "2\n").find("\nThe tower top.\n"), std::string::npos);
    EXPECT_EQ(s.status, 1);
}

// Leaving in the middle of a line ends it first, so the shell's prompt
// does not follow on the game's line; at the start of a line nothing is added.
TEST(Startup, LeavingMidLineEndsTheLine)
{
    struct tcase {
        std::string typed;
        std::string tail;
    } cases[] = {
        {"loo", "> loo\n\x1b[0;37;40m"},
        {"exp\r", "How much experience do you want: \n\x1b[0;37;40m"},
        {"quit\r", "> quit\r\n\x1b[0;37;40m"},
    };
    for (auto &c : cases) {
        session s(tiny_world());
        s.type(c.typed);
        s.run();
        const std::string &raw = s.raw();
        EXPECT_EQ(raw.substr(raw.size() - c.tail.size()), c.tail) << c.typed;
    }
}
