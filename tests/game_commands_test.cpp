// The command chain: which command each typed line reaches, with the
// abbreviation rules that the order of the tests and their lengths decide.
#include "support.h"
#include "game/state.h"
#include <gtest/gtest.h>
#include <filesystem>

namespace {

// Types scripted lines into sessions on a small world and checks the transcript, the exit status
// and the saved player. Most cases are table rows: play queues a row's lines, runs the session and
// returns the output from the first echo on, which the parameterised test searches for a wanted
// and an unwanted text. The tests after it drive a session themselves, because they count prompts,
// lengthen lines or change files. walk_world differs from tiny_world in the fifth number of the
// square's row, 3 instead of 0, which gives "up" a way to the tower top.
files walk_world()
{
    files w = tiny_world();
    w["ways.dat"] = "2,0,0,3,3,0,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n";
    return w;
}

// Both texts are looked for in everything from the first line's echo on, so what the game printed
// at start-up cannot satisfy or spoil a row.
struct line_case {
    const char *typed;   // lines, separated by '|'
    const char *expect;  // what the output after the last line must contain
    const char *absent;  // what it must not contain, or null
};

// Plays the lines (separated by '|') and returns what follows the first one's echo.
std::string play(const char *typed)
{
    session s(walk_world());
    std::string lines = typed;
    // Without a '|' find gives npos, and substr then takes the whole text as the first line.
    std::string first = lines.substr(0, lines.find('|'));
    size_t p;
    // Queues all lines but the last: "sit|stand" queues "sit", drops four characters and leaves
    // "stand" for the call after the loop.
    while ((p = lines.find('|')) != std::string::npos) {
        s.line(lines.substr(0, p));
        lines.erase(0, p + 1);
    }
    s.line(lines);
    std::string out = s.run();
    // The "> " is the end of a prompt, so a short line such as "s" is not found at the end of some
    // other text. If the echo is missing the whole output is returned, which then shows up in the
    // failure message.
    size_t at = out.find("> " + first + "\r\n");
    return at == std::string::npos ? out : out.substr(at);
}

// Neighbouring rows mark the limits of an abbreviation: "l" and "lookaround" show the room but
// "lo" is unknown, and "upstairs" climbs where "ux" does not. Lines after a '|' may answer a
// question, as in "warp|3", or set up a state first, as in "sit|n". Some texts reach into the next
// prompt to show that nothing else came between: "brief|look" wants the blank line and '<' right
// after the title. "hurt" wants 17hp because the saved player starts with 27 and loses 10.
const line_case cases[] = {
    {"explore|5", "How much experience do you want: ", nullptr},
    {"info", "You are currently running", nullptr},
    {"inv", "You are carrying:\n Nothing.\n", nullptr},
    {"i", "You are carrying:\n", nullptr},
    {"ifrit", "You are carrying:\n", nullptr},
    {"l", "The square.\nA wide square.\n", nullptr},
    {"L", "The square.\nA wide square.\n", nullptr},
    {"lookaround", "The square.\nA wide square.\n", nullptr},
    {"lo", "What!?!\n", nullptr},
    {"laugh", "You split your sides laughing.\n", nullptr},
    {"n", "The chapel.\n", nullptr},
    {"north", "The chapel.\n", nullptr},
    {"nw", "Sorry, that direction is not currently implemented.\n", nullptr},
    {"no", "What!?!\n", nullptr},
    {"up", "The tower top.\n", nullptr},
    {"upstairs", "The tower top.\n", nullptr},
    {"u", "The tower top.\n", nullptr},
    {"ux", "What!?!\n", nullptr},
    {"s", "Alas, you cannot go that way...\n", nullptr},
    {"help", "HELP\n For a quick summary", nullptr},
    {"help ", "HELP\n For a quick summary", nullptr},
    {"help drop", "DROP\n drop things\n", "HELP\n"},
    {"verbose", "Display is now brief.\n", nullptr},
    {"brief|verbose", "Display is now verbose.\n", nullptr},
    {"brief|look", "The square.\n\n<", "A wide square."},
    {"sit", "You are now sitting.\n", nullptr},
    {"sit|sit", "You're already sitting!\n", nullptr},
    {"sit|n", "You must be standing to move.\n", nullptr},
    {"sit|stand", "You are now standing.\n", nullptr},
    {"stand", "You're already standing!\n", nullptr},
    {"hurt", "Ouch.\n\n<17hp", nullptr},
    {"hit|0", "After 1 hits the average hit value was 0.\n", nullptr},
    {"hit|-4", "After 1 hits the average hit value was 0.\n", nullptr},
    {"hit|junk", "After 1 hits the average hit value was 0.\n", nullptr},
    {"way", "Current room: 1  Way array: 2, 0, 0, 3, 3, 0\n", nullptr},
    {"way|!", "Current room: 1  Way array: 2, 0, 0, 3, 3, 0\n", nullptr},
    {"xyzzy|!", "What!?!\n", nullptr},
    {"!", "\n<27hp", "What!?!"},
    {"flee", "What!?!\n", nullptr},
    {"warp|0", "That's an invalid roomnumber!\n", "The square."},
    {"warp|-1", "That's an invalid roomnumber!\n", nullptr},
    {"warp|4", "That's an invalid roomnumber!\n", nullptr},
    {"warp|3", "The tower top.\n", nullptr},
    {"   look", "The square.\nA wide square.\n", nullptr},
    {"exp|900", "You rise a level!\n\n<", nullptr},
    {"level|0|31|5", "What level would you like to be on: ", nullptr},
    {"color", "\n<27hp", "What!?!"},
    {"sound", "\n<27hp", "What!?!"},
    {"quiet", "\n<27hp", "What!?!"},
    {"save", "Saving Tester...\n", nullptr},
};

// Carries one table row into each run. The instantiated tests are listed under "Lines/Chain",
// apart from the plain tests named Chain below.
class Chain : public ::testing::TestWithParam<line_case> {};

TEST_P(Chain, LineReachesItsCommand)
{
    const line_case &c = GetParam();
    std::string out = play(c.typed);
    // The typed line goes into the message because the test's own name holds only the row's index.
    EXPECT_NE(out.find(c.expect), std::string::npos) << "typed: " << c.typed << "\n" << out;
    if (c.absent) {
        EXPECT_EQ(out.find(c.absent), std::string::npos) << "typed: " << c.typed << "\n" << out;
    }
}

// Makes one test of each row, so a new row in the table needs no other change.
INSTANTIATE_TEST_SUITE_P(Lines, Chain, ::testing::ValuesIn(cases));

TEST(Chain, ExitsQuits)
{
    session s(walk_world());
    std::string out = s.line("exits").line("look").run();
    EXPECT_EQ(s.status, 1);
    // The status is 1 at the end of input too, so it is the missing echo of "look" that shows the
    // game stopped at "exits".
    EXPECT_EQ(out.find("> look"), std::string::npos);
}

TEST(Chain, LevelAnswersUntilInRange)
{
    session s(walk_world());
    std::string out = s.line("level").line("").line("zero").line("31").line("7").line("score").run();
    size_t asked = 0;
    // The p++ moves past the start of the last match; without it find would return the same place
    // for ever.
    for (size_t p = 0; (p = out.find("What level would you like to be on: ", p)) != std::string::npos; p++)
        asked++;
    EXPECT_EQ(asked, 3u);  // the empty line is passed over; "zero" and 31 are asked again
    // Level 7 sets the experience to 50000, and does so without the message that gaining
    // experience brings, as in the row "exp|900".
    EXPECT_NE(out.find("You have scored 50000 exp"), std::string::npos) << out;
    EXPECT_NE(out.find("(level 7)"), std::string::npos);
    EXPECT_EQ(out.find("You rise a level!"), std::string::npos);
}

TEST(Chain, WarpSwallowsOneEmptyLine)
{
    session s(walk_world());
    // Counting starts behind the room's title, so the prompts before the warp do not matter. If
    // both empty lines were taken as commands there would be three prompts.
    std::string out = s.line("warp").line("2").line("").line("").line("quit").run();
    // After the room: one prompt for the swallowed line, one for the second empty line.
    std::string tail = after(out, "The chapel.\n");
    size_t prompts = 0;
    for (size_t p = 0; (p = tail.find("<27hp", p)) != std::string::npos; p++)
        prompts++;
    EXPECT_EQ(prompts, 2u) << tail;
}

TEST(Chain, LongLinesAreDroppedAndRepeatable)
{
    // The two lengths sit on either side of the limit: 4 + 51 = 55 characters still run as "look",
    // 3 + 53 = 56 are dropped.
    std::string l55 = "look" + std::string(51, ' ');
    std::string l56 = "way" + std::string(53, 'x');
    session s(walk_world());
    std::string out = s.line(l55).line(l56).line("!").line("quit").run();
    EXPECT_NE(after(out, l55 + "\r\n").find("The square."), std::string::npos);
    std::string dropped = after(out, l56 + "\r\n");
    // Position 1, because the newline that opens the prompt stands at 0 and nothing was printed
    // before it.
    EXPECT_EQ(dropped.find("<27hp"), 1u) << dropped;  // only a fresh prompt
    // The dropped line was still remembered: "!" runs it, and it reaches "way".
    EXPECT_NE(after(out, "> !\r\n").find("Current room: 1"), std::string::npos);
}

TEST(Chain, RepeatOfALineThatRepeatsEnds)
{
    // 1 + 55 = 56 characters, so the line is dropped when typed but kept for repeating. The "!"
    // after it then recalls a line that itself begins with "!", which must end as an unknown
    // command and not repeat itself without end.
    std::string l56 = "!" + std::string(55, 'x');
    session s(walk_world());
    std::string out = s.line(l56).line("!").line("quit").run();
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(after(out, "> !\r\n").find("What!?!\n"), std::string::npos);
}

TEST(Chain, TooTiredToMove)
{
    files w = walk_world();
    session s(w);
    // 80 movement points: walk back and forth until they are gone.
    for (int i = 0; i < 40; i++)
        s.line("n").line("s");
    std::string out = s.line("n").line("d").run();
    EXPECT_NE(after(out, "> n\r\n").find("You are too tired to move.\n"), std::string::npos);
    // The square has no way down, yet the answer is tiredness: the points are checked before the
    // exit.
    EXPECT_NE(after(out, "> d\r\n").find("You are too tired to move.\n"), std::string::npos);
}

// Back from a shell with room.dat gone, and nobody left to type: the game
// ends, saved, instead of starting shells for ever.
TEST(Shell, WrongDirectoryEndsAtTheEndOfInput)
{
    session s(tiny_world());
    // The 77 points make the later save recognisable. The file is removed by a step in the script,
    // after the game has started and just before "shell" is typed.
    s.line("exp").line("77").then([&] { std::filesystem::remove(s.dir + "/room.dat"); }).line("shell");
    std::string out = s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(count(out, "<SHELL>"), 1) << out;
    EXPECT_EQ(count(out, "Hey ding dong.  You're in the wrong directory."), 1) << out;
    // Only the fifth number differs from the player file the session began with, 77 instead of 0,
    // so the game saved on its way out.
    EXPECT_EQ(read_file(s.dir + "/player.dat"), "Tester\nthe Swordpupil\n27,90,80,0,77,20000,1\n");
}

}  // namespace
