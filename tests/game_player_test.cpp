// The player file, character creation, levels and the score report.
#include "support.h"
#include "game/state.h"
#include <gtest/gtest.h>
#include <filesystem>

namespace {

// Without player.dat the game asks for a name and creates a character.
files no_player()
{
    files w = tiny_world();
    w.erase("player.dat");
    return w;
}

// The "x" is the single key that answers "Press a key to continue", so it needs no Enter. The file
// read at the end shows the starting values of a new character.
TEST(Player, NewCharacterIsCreatedAndSaved)
{
    session s(no_player());
    std::string out = s.line("Xyl").type("x").line("quit").run();
    EXPECT_NE(out.find("Ah, I see we have a new player!  What is your name? Xyl\n"
                       "\nYour new character is all set!  If you wish to delete yourself,\n"
                       "delete the file PLAYER.DAT.  Have fun!\n\nPress a key to continue...The square."),
              std::string::npos)
        << out;
    EXPECT_EQ(read_file(s.dir + "/player.dat"), "Xyl\nthe Swordpupil\n27,90,80,0,0,20000,1\n");
}

// One typed name and what must become of it. With refusals 0, stored is the name expected in the
// file. With 1, stored is ignored, because the test then types "Short" as its second answer.
struct name_case {
    std::string typed;
    std::string stored;
    int refusals;
};

class Names : public ::testing::TestWithParam<name_case> {};

// Each refusal makes the game ask again, so the number of refusal messages and the first line of
// the saved file together show which answer was accepted.
TEST_P(Names, LengthRule)
{
    const name_case &c = GetParam();
    session s(no_player());
    // The second name is typed only when a refusal is expected. Otherwise "Short" would be taken
    // as a command in the game.
    if (c.refusals)
        s.line(c.typed).line("Short");
    else
        s.line(c.typed);
    std::string out = s.type("x").line("quit").run();
    size_t refused = 0;
    for (size_t p = 0; (p = out.find("Sorry, but your name must be 15 characters or less.\n", p)) != std::string::npos; p++)
        refused++;
    EXPECT_EQ(refused, (size_t)c.refusals);
    std::string file = read_file(s.dir + "/player.dat");
    EXPECT_EQ(file.substr(0, file.find('\n')), c.refusals ? "Short" : c.stored);
}

// The limit counts bytes: "Thirteen-char" plus a two-byte letter makes 15 and fits, while
// "Fourteen-chars" plus the same letter makes 16 and is refused. In the last entry the literal is
// split before "Ann", because the A would otherwise be read as another hex digit of the escape.
const name_case name_cases[] = {
    {"Fifteen-chars-x", "Fifteen-chars-x", 0},
    {"Sixteen-chars-xx", "", 1},
    {"", "", 0},
    {"Two words", "Two words", 0},
    // Letters beyond ASCII are kept whole; the field holds 15 bytes.
    {"Zo\xc3\xab", "Zo\xc3\xab", 0},
    {"Jos\xc3\xa9", "Jos\xc3\xa9", 0},
    {"\xe6\x9d\xb1\xe4\xba\xac", "\xe6\x9d\xb1\xe4\xba\xac", 0},
    {"Thirteen-char\xc3\xa9", "Thirteen-char\xc3\xa9", 0},
    {"Fourteen-chars\xc3\xa9", "", 1},
    // Control bytes and bytes that form no character are dropped.
    {"Zo\x01\xc3\xab\x1b", "Zo\xc3\xab", 0},
    {"Zo\xff\xc3x\x80", "Zox", 0},
    {"\xed\xa0\x80" "Ann", "Ann", 0},
};

INSTANTIATE_TEST_SUITE_P(Typed, Names, ::testing::ValuesIn(name_cases));

// In file order the seven numbers are maximum hit, mana and movement points, alignment,
// experience, gold and level, as the score of the second session shows.
TEST(Player, RoundTripKeepsTheSevenNumbersAndTheTexts)
{
    files w = tiny_world();
    // The values are chosen to catch narrow fields: the alignment is negative, and 40000 exp is
    // more than a signed 16-bit number holds.
    w["player.dat"] = "Fifteen-chars-x\nthe Sentry\n61,95,85,-300,40000,123,6\n";
    session s(w);
    // These commands change current hit points, posture and room. None of the three is among the
    // saved numbers, so the file must come out byte for byte as it went in.
    s.line("hurt").line("sit").line("warp").line("2").line("save").line("quit");
    s.run();
    EXPECT_EQ(read_file(s.dir + "/player.dat"), w["player.dat"]);

    // The next run sets the run values afresh: full points, standing, room 1, ac 100.
    w["player.dat"] = read_file(s.dir + "/player.dat");
    session again(w);
    std::string out = again.line("score").line("quit").run();
    // The player was warped to room 2 before saving, yet the new run opens in the square.
    EXPECT_NE(out.find("Loading data files...The square."), std::string::npos);
    EXPECT_NE(out.find("You have 61(61) hit, 95(95) mana and 85(85) movement points.\n"
                       "Your armor class is 100/10; your alignment is: -300\n"
                       "Your regeneration factors are:  H: 0     M: 0     V: 0\n"
                       "You have scored 40000 exp, and have 123 gold coins.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("You are standing.\n"), std::string::npos);
}

// A damaged player file with the name and level the game must end up with after loading it.
struct badfile_case {
    const char *name;
    std::string body;
    const char *expect_name;
    int16_t level;
};

class BadPlayerFile : public ::testing::TestWithParam<badfile_case> {};

// The checks read pl directly after the run, so they see the loaded fields themselves and not
// their printed form.
TEST_P(BadPlayerFile, LoadsWithoutHarm)
{
    const badfile_case &c = GetParam();
    files w = tiny_world();
    w["player.dat"] = c.body;
    session s(w);
    s.line("quit");
    s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_STREQ(pl.name, c.expect_name) << c.name;
    EXPECT_EQ(pl.level, c.level) << c.name;
    // A length below the size of the field means the title ends inside it, even when the file gave
    // 500 characters.
    EXPECT_LT(strlen(pl.title), sizeof pl.title);
}

// Overlong names are cut to 15 bytes, and levels are held between 1 and 30: 99999 becomes 30 and
// -4 becomes 1. Where the numbers are missing or break off at a bad one, the level is 1.
const badfile_case badfiles[] = {
    {"empty", "", "", 1},
    {"name only", "Ann", "Ann", 1},
    {"long name", std::string(300, 'n') + "\nt\n1,1,1,1,1,1,2\n", "nnnnnnnnnnnnnnn", 2},
    {"long title", "Bo\n" + std::string(500, 't') + "\n1,1,1,1,1,1,3\n", "Bo", 3},
    {"bad numbers", "Cy\nt\n1,x,1\n", "Cy", 1},
    {"huge numbers", "Di\nt\n99999999,1,1,1,99999999999,1,99999\n", "Di", 30},
    {"negative level", "Ed\nt\n1,1,1,1,1,1,-4\n", "Ed", 1},
    {"CR LF", "Fy\r\nthe Recruit\r\n30,90,80,0,0,20000,4\r\n", "Fy", 4},
};

INSTANTIATE_TEST_SUITE_P(Files, BadPlayerFile, ::testing::ValuesIn(badfiles));

// A failed save command only reports the error, while a failed save on quit also asks. The answer
// n must return to a working prompt, which the look proves, and y must end the game.
TEST(Player, SaveFailureAsksBeforeQuitting)
{
    session s(tiny_world());
    fake_opts().fail_save = true;
    s.line("save").line("quit").type("n").line("look").line("quit").type("y");
    std::string out = s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(out.find("Saving Tester...\n\n\aError, cannot open PLAYER.DAT player data file.\n\n"), std::string::npos);
    std::string q = "\n\aError, cannot open PLAYER.DAT player data file.\n\n"
                    "For some reason I can't open your player data file (PLAYER.DAT) for\n"
                    "write access.  Do you still want to quit? (Y/N): ";
    EXPECT_NE(out.find(q + "\n<27hp"), std::string::npos) << out;  // n: the game goes on
    EXPECT_NE(out.find("> look\r\nThe square."), std::string::npos);
    // The first and last positions differ only if the question was asked twice, once for each
    // quit.
    EXPECT_NE(out.find(q + "\n"), out.rfind(q + "\n"));
}

// A player file that is there but cannot be read is not a missing one: the
// character in it is never replaced by a new one.
TEST(Player, ThereButUnreadableEndsTheGame)
{
    // The file is left out so that a directory of the same name can take its place. The path then
    // exists but cannot be read as a player file.
    files w = tiny_world();
    w.erase("player.dat");
    session s(w);
    std::filesystem::create_directory(s.dir + "/player.dat");
    // The name is typed only so that a game that wrongly went on to create a character would have
    // its answer.
    std::string out = s.line("Xyl").type("x").line("quit").run();
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(out.find("Loading data files...\n\aError, cannot open PLAYER.DAT player data file.\n\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Ah, I see we have a new player!"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::is_directory(s.dir + "/player.dat"));
}

// A data file gone in the middle of play still ends the game with its
// message, but the character is saved first.
TEST(Player, SavedWhenTheRoomFileVanishes)
{
    session s(tiny_world());
    // The callback removes the file after the exp command and before the look, so start-up still
    // finds it and only the look fails.
    s.line("exp").line("77").then([&] { std::filesystem::remove(s.dir + "/room.dat"); }).line("look");
    std::string out = s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(out.find("\n\aError, cannot open ROOM.DAT room description data file.\n\n"), std::string::npos)
        << out;
    // The 77 exp were gained in this session, so finding them in the file shows that the state at
    // the moment of the error was saved. They are too few for a new level.
    EXPECT_EQ(read_file(s.dir + "/player.dat"), "Tester\nthe Swordpupil\n27,90,80,0,77,20000,1\n");
}

// One rise adds 7 to 12 maximum hit points, so 27 becomes 34 to 39. The next level starts at 1800
// exp, which leaves 1800 - 900 = 900 to go.
TEST(Levels, ExperienceRaisesLevels)
{
    session s(tiny_world());
    s.line("exp").line("900").line("score").line("quit");
    std::string out = s.run();
    std::string tail = after(out, "How much experience do you want: 900\n");
    EXPECT_EQ(tail.find("You rise a level!\n\n<"), 0u) << tail;
    EXPECT_STREQ(pl.title, "the Student of War");
    EXPECT_GE(pl.maxhit, 27 + 7);
    EXPECT_LE(pl.maxhit, 27 + 12);
    EXPECT_NE(out.find("You need 900 exp to reach your next level.\n"), std::string::npos);
}

// Going from level 1 to level 30 takes 29 rises, each with its own message and its own roll. The
// maximum therefore ends between 27 + 203 = 230 and 27 + 348 = 375.
TEST(Levels, ToTheTopAtOnce)
{
    session s(tiny_world());
    s.line("exp").line("50000000").line("score").line("quit");
    std::string out = s.run();
    size_t rises = 0;
    for (size_t p = 0; (p = out.find("You rise a level!\n", p)) != std::string::npos; p++)
        rises++;
    EXPECT_EQ(rises, 29u);
    EXPECT_NE(out.find("You're already at the highest level possible!\n"), std::string::npos);
    EXPECT_NE(out.find("This ranks you as Tester the Knight of the Garter (level 30)\n"), std::string::npos);
    EXPECT_GE(pl.maxhit, 27 + 29 * 7);
    EXPECT_LE(pl.maxhit, 27 + 29 * 12);
}

// 1800 is exactly where level 3 begins, so a comparison that asked for more than the threshold
// would stop at level 2.
TEST(Levels, ThresholdsCountAsReached)
{
    session s(tiny_world());
    s.line("exp").line("1800").line("quit");
    s.run();
    EXPECT_EQ(pl.level, 3);
    EXPECT_STREQ(pl.title, "the Student of Chivalry");
}

// The report is matched as one block, which fixes the order of its lines as well as their text.
// The 7 seconds come from the wait, and the last line from the sit command.
TEST(Score, Report)
{
    session s(tiny_world(), 1000000);
    s.line("sit").wait(7).line("score").line("quit");
    std::string out = s.run();
    EXPECT_NE(out.find("> score\r\n"
                       "Your Score:\n"
                       "You have 27(27) hit, 90(90) mana and 80(80) movement points.\n"
                       "Your armor class is 100/10; your alignment is: 0\n"
                       "Your regeneration factors are:  H: 0     M: 0     V: 0\n"
                       "You have scored 0 exp, and have 20000 gold coins.\n"
                       "You need 900 exp to reach your next level.\n"
                       "You have been playing for 7 seconds.\n"
                       "This ranks you as Tester the Swordpupil (level 1)\n"
                       "You are sitting.\n"),
              std::string::npos)
        << out;
}

}  // namespace

namespace {

// Numbers at the edges of their 16-bit fields saturate instead of wrapping
// into nonsense: a hurt player never heals by it, a level never kills.
struct edge_case {
    // Also becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char *name;
    std::string numbers;              // line 3 of the player file
    std::vector<std::string> lines;   // typed
    std::string shows;                // in the output
    std::string saved;                // line 3 of the file afterwards ("" not checked)
};

// GoogleTest finds this by the argument's type and prints the name on a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const edge_case &c, std::ostream *os) { *os << c.name; }

class Edges : public ::testing::TestWithParam<edge_case> {};

TEST_P(Edges, Saturate)
{
    const edge_case &c = GetParam();
    files w = tiny_world();
    w["player.dat"] = "Tester\nthe Swordpupil\n" + c.numbers + "\n";
    session s(w);
    for (const std::string &l : c.lines)
        s.line(l);
    std::string out = s.line("score").line("quit").run();
    EXPECT_NE(out.find(c.shows), std::string::npos) << out;
    if (!c.saved.empty()) {
        std::string file = read_file(s.dir + "/player.dat");
        EXPECT_EQ(file.substr(file.rfind('\n', file.size() - 2) + 1), c.saved + "\n");
    }
}

std::vector<std::string> hurts(int n) { return std::vector<std::string>((size_t)n, "hurt"); }

// Hurting lowers only the current points, which stop at -32768 while the maximum stays. A rise
// from 32760 reaches 32767 even with the lowest roll of 7. From 32600, 29 rises add at least 203,
// so the maximum is sure to reach the top whatever the rolls.
INSTANTIATE_TEST_SUITE_P(
    Fields, Edges,
    ::testing::Values(
        edge_case{"hurt_to_the_bottom", "-32760,90,80,0,0,20000,1", hurts(2),
                  "You have -32768(-32760) hit", ""},
        edge_case{"hurt_at_the_bottom_stays", "-32768,90,80,0,0,20000,1", hurts(3),
                  "You have -32768(-32768) hit", ""},
        edge_case{"level_rise_at_the_top", "32760,90,80,0,0,20000,1", {"exp", "900"},
                  "You have 32760(32767) hit", "32767,90,80,0,900,20000,2"},
        edge_case{"every_level_at_the_top", "32600,90,80,0,0,20000,1", {"exp", "50000000"},
                  "You have 32600(32767) hit", "32767,90,80,0,50000000,20000,30"}),
    [](const auto &info) { return std::string(info.param.name); });

// Ordinary commands alone climb the maximum to the top and no further.
TEST(Edges, LevelsOverAndOverReachTheTop)
{
    // Each round goes back to level 1 and climbs 29 levels again for 203 to 348 points. The 32740
    // points from 27 to the top need an average of about 205 a round.
    session s(tiny_world());
    for (int i = 0; i < 160; i++)
        s.line("level").line("1").line("exp").line("50000000");
    s.line("quit");
    s.run();
    EXPECT_EQ(pl.maxhit, 32767);
    session t(tiny_world());
    // Points the second run at the first session's directory, so it loads the character that
    // session saved.
    fake_reset(2000000, s.dir);
    fake_type("\r");
    // The inner parentheses make this one argument built with the comma operator: the keys are
    // typed, the game runs, and only then is its output read.
    std::string out = plain((fake_type("score\rquit\r"), fake_run(), fake_output()));
    EXPECT_NE(out.find("You have 32767(32767) hit"), std::string::npos) << out;
    EXPECT_NE(out.find("You are standing.\n"), std::string::npos);
}

// The score shows the true seconds of play, past the 9 hours a 16-bit field
// holds (and up to the 68 years after which the clock counts as set back).
TEST(Score, LongPlayShowsTheTrueSeconds)
{
    // The values lie on both sides of the 16-bit limits. Cut to a signed 16-bit number, 40000
    // would show as -25536 and 65536 as 0.
    const uint32_t cases[] = {7, 32767, 32768, 40000, 65536, 100000, 2000000000u};
    for (uint32_t played : cases) {
        session s(tiny_world(), 1000000);
        // Play began that long ago, with the clock and the heartbeats brought up to date meanwhile.
        s.then([=] {
            // Moving the start of play back stands in for waiting out the seconds. It is done from
            // inside the run, after start-up has set these times.
            starttime -= played;
            onetime += played;
            tmptime += played;
        });
        s.line("score").line("quit");
        std::string out = s.run();
        EXPECT_NE(out.find("You have been playing for " + std::to_string(played) + " seconds.\n"),
                  std::string::npos)
            << played;
    }
}

}  // namespace

namespace {

// A name beyond ASCII is echoed as it is kept, shown in the score, saved
// and loaded back unchanged; Backspace takes back a whole character.
TEST(Player, NameBeyondAsciiRoundTrips)
{
    session s(no_player());
    s.type("Zo\xc3\xa9").key(8).type("\xc3\xab\r").type("x").line("score").line("quit");
    std::string out = s.run();
    // The single Backspace wipes one screen column with "\b \b" and removes both bytes of the
    // letter. If only one were removed, half a character would be left in front of the next
    // letter.
    EXPECT_NE(out.find("What is your name? Zo\xc3\xa9\b \b\xc3\xab\n"), std::string::npos) << out;
    EXPECT_NE(out.find("This ranks you as Zo\xc3\xab the Swordpupil (level 1)\n"), std::string::npos);
    EXPECT_EQ(read_file(s.dir + "/player.dat"), "Zo\xc3\xab\nthe Swordpupil\n27,90,80,0,0,20000,1\n");
    // The same directory is used again with a later clock, so this run loads the name from the
    // file and writes it back. The file must then still hold the same bytes.
    fake_reset(2000000, s.dir);
    fake_type("\rsave\rquit\r");
    fake_run();
    EXPECT_NE(plain(fake_output()).find("Saving Zo\xc3\xab...\n"), std::string::npos);
    EXPECT_EQ(read_file(s.dir + "/player.dat"), "Zo\xc3\xab\nthe Swordpupil\n27,90,80,0,0,20000,1\n");
}

}  // namespace
