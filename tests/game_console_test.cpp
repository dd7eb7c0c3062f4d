// Line input, the world clock, the message queue, the prompt and colour.
#include "support.h"
#include "console/console.h"
#include "game/state.h"
#include <gtest/gtest.h>

namespace {

// Three blows leave 27 - 30 = -3 hit points: the next heartbeat queues news.
session wounded()
{
    session s(tiny_world());
    s.line("hurt").line("hurt").line("hurt");
    return s;
}

// The heartbeat must land while a line is half typed. After the erase the stored line is "ac", and
// the four-second wait lets the beat print its news below it. The beat has also raised -3 hit
// points to -1, and -1 of 27 is -3.7%, shown as -4%.
TEST(Input, FlushShowsPromptAndExactlyThePartialLine)
{
    session s = wounded();
    s.type("ab").key(8).type("c").wait(4).type("\r").line("quit");
    std::string out = s.run();
    // The erase is echoed as back, blank, back, so the first row still carries the raw keystrokes,
    // while the row after the news shows only the line as stored.
    EXPECT_NE(out.find("ab\b \bc\nYou are mortally wounded!\n\n<-1hp 90m 80mv leader: -4%> ac\r\n"),
              std::string::npos)
        << out;
}

TEST(Input, PercentSignShownLiterally)
{
    session s = wounded();
    // The wait forces the line to be printed again. Were it passed as a format string, %d and %s
    // would be expanded instead of coming back as typed.
    s.type("50%d%s").wait(4).type("\r").line("quit");
    std::string out = s.run();
    EXPECT_NE(out.find("leader: -4%> 50%d%s\r\n"), std::string::npos) << out;
}

TEST(Input, FilterAndBackspace)
{
    session s(tiny_world());
    // Backspace on an empty line, Tab, Escape, codes from 128 up: none echoed or stored.
    s.key(8).key(9).key(27).key(200).key(255).key(0).type("wa").key(1).type("y\r").line("quit");
    std::string out = s.run();
    // The match starts at the prompt's "> ", so a single echoed control byte before or inside
    // "way" would break it.
    EXPECT_NE(out.find("> way\r\nCurrent room: 1"), std::string::npos) << out;
}

TEST(Input, DeleteCodeIsStoredLikeALetter)
{
    session s(tiny_world());
    s.type("way").key(127).type("\r").line("quit");
    std::string out = s.run();
    // "way" and a character after it is still the way command.
    EXPECT_NE(out.find("way\x7f\r\nCurrent room: 1"), std::string::npos) << out;
}

TEST(Input, FullBufferIgnoresFurtherKeys)
{
    session s(tiny_world());
    // Of the 70 letters 59 are kept and 11 ignored, yet Enter still ends the line.
    s.type(std::string(70, 'x') + "\r").line("!").line("quit");
    std::string out = s.run();
    EXPECT_NE(out.find("> " + std::string(59, 'x') + "\r\n"), std::string::npos);
    // This searches the whole output, so no run of 60 may appear after `!` either.
    EXPECT_EQ(out.find(std::string(60, 'x')), std::string::npos);
}

struct clock_case {
    const char *name;
    std::vector<uint32_t> seen;  // seconds of play the loop sees, in order
    int16_t onetime;             // start mark
    int beats;                   // heartbeats run in all
};

class Clock : public ::testing::TestWithParam<clock_case> {};

TEST_P(Clock, Batches)
{
    const clock_case &c = GetParam();
    fake_reset(5000, "/nonexistent");
    state_reset();
    maxnpc = -1;
    soundfx = 0;
    pl.hit = pl.maxhit = 10;
    starttime = 5000;
    onetime = (uint32_t)c.onetime;
    // One clock step per listed second; a gap in the list stands for time in which the loop did
    // not look at the clock.
    for (uint32_t t : c.seen) {
        fake_set_now(5000 + t);
        clockstep();
    }
    EXPECT_EQ(heartcount, c.beats) << c.name;
}

// Beats run only at a second divisible by four, and then one for each whole four seconds since the
// last mark. After 4, second 9 gives none, but 12 gives (12 - 4) / 4 = 2, three in all. With the
// mark at 1, second 4 gives 3 / 4 = 0.
const clock_case clock_cases[] = {
    {"second 4", {1, 2, 3, 4}, 0, 1},
    {"second 4 seen twice", {4, 4}, 0, 1},
    {"9 after 4, then 12", {4, 9, 10, 11}, 0, 1},
    {"9 after 4, then 12 (at 12)", {4, 9, 10, 11, 12}, 0, 3},
    {"20 after 4", {4, 20}, 0, 5},
    {"13 seconds away, 16 next", {13, 14, 15}, 0, 0},
    {"13 seconds away, 16 next (at 16)", {13, 14, 15, 16}, 0, 4},
    {"mark at 1", {4}, 1, 0},
    {"mark at 1, then 8", {4, 8}, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Seconds, Clock, ::testing::ValuesIn(clock_cases));

TEST(Clock, SetBackBelowTheStartCountsAsNoTime)
{
    fake_reset(5000, "/nonexistent");
    state_reset();
    maxnpc = -1;
    starttime = 5000;
    fake_set_now(4000);
    clockstep();
    EXPECT_EQ(heartcount, 0);
    // 4004 is still below the start of 5000, so the beat expected here shows that time is now
    // counted from the set-back clock: four seconds after 4000.
    fake_set_now(4004);
    clockstep();
    EXPECT_EQ(heartcount, 1);
}

TEST(Queue, TwentyFiveThenDropped)
{
    fake_reset(0, "/nonexistent");
    state_reset();
    // The same buffer is overwritten for each message, so finding m0 and m1 later also proves that
    // the queue keeps its own copies.
    char line[32];
    for (int i = 0; i < 26; i++) {
        snprintf(line, sizeof line, "m%d\n", i);
        qprintf(line);
    }
    EXPECT_EQ(q_waiting, 25);
    qrelease();
    std::string out = fake_output();
    EXPECT_NE(out.find("m0\nm1\n"), std::string::npos);
    EXPECT_NE(out.find("m24\n"), std::string::npos);
    EXPECT_EQ(out.find("m25"), std::string::npos);
    EXPECT_EQ(q_waiting, 0);
    EXPECT_EQ(q_next, 0);
    qrelease();
    EXPECT_EQ(fake_output(), out);  // nothing waiting prints nothing
    // After a release the queue must fill from slot 0 again.
    qprintf("again\n");
    EXPECT_STREQ(msgqueue[0], "again\n");
}

struct prompt_case {
    int16_t hit, maxhit, mana, move;
    const char *text;
};

class Prompt : public ::testing::TestWithParam<prompt_case> {};

TEST_P(Prompt, Figures)
{
    const prompt_case &c = GetParam();
    fake_reset(0, "/nonexistent");
    state_reset();
    pl.hit = c.hit;
    pl.maxhit = c.maxhit;
    pl.mana = c.mana;
    pl.move = c.move;
    showprompt();
    EXPECT_EQ(fake_output(), c.text);
}

// Percentages round to the nearest whole number, away from zero for negatives here: 2 of 3 is
// 66.7, shown as 67, and -5 of 27 is -18.5, shown as -19. A maximum of 0 must give 0% rather than
// a division by zero.
const prompt_case prompt_cases[] = {
    {20, 25, 100, 80, "<20hp 100m 80mv leader: 80%> "},
    {27, 27, 90, 80, "<27hp 90m 80mv leader: 100%> "},
    {1, 3, 0, 0, "<1hp 0m 0mv leader: 33%> "},
    {2, 3, 0, 0, "<2hp 0m 0mv leader: 67%> "},
    {-5, 27, 90, 80, "<-5hp 90m 80mv leader: -19%> "},
    {5, 0, 1, 1, "<5hp 1m 1mv leader: 0%> "},
    {-32768, 1, -32768, -32768, "<-32768hp -32768m -32768mv leader: -327"}  // cut to the 39 the buffer holds,
};

INSTANTIATE_TEST_SUITE_P(Values, Prompt, ::testing::ValuesIn(prompt_cases));

TEST(Colour, CodesAndSwitch)
{
    fake_reset(0, "/nonexistent");
    state_reset();
    color(1);
    color(2);
    color(3);
    color(0);
    color(4);
    // Five calls yield only three sequences.
    EXPECT_EQ(fake_output(), "\x1b[36m\x1b[32m\x1b[0;37;40m");
    setcolor = 0;
    color(1);
    color(2);
    color(3);
    // The fake output accumulates, so an unchanged string means that the calls made with the
    // switch off printed nothing.
    EXPECT_EQ(fake_output(), "\x1b[36m\x1b[32m\x1b[0;37;40m");
}

TEST(Colour, CommandToggles)
{
    session s(tiny_world());
    s.line("color").line("look").line("color").line("quit");
    s.run();
    std::string raw = s.raw();
    std::string off = after(raw, "> color\r\n");
    // Switching off must send the reset first, or the text that follows would keep the last
    // colour.
    EXPECT_EQ(off.find("\x1b[0;37;40m"), 0u);
    std::string looked = after(off, "> look\r\n");
    // Only the stretch up to the next color command is checked, since that command turns the
    // escapes on again.
    EXPECT_EQ(looked.substr(0, looked.find("> color")).find('\x1b'), std::string::npos);
    EXPECT_EQ(after(looked, "> color\r\n").find("\x1b[36m"), 0u);
}

}  // namespace

namespace {

// The key wait sleeps until the clock rules can next act, not every second:
// at the prompt every 4 seconds, in a fight every 2.
TEST(Clock, WakesOnlyWhenTheRulesCanAct)
{
    struct tcase {
        const char *name;
        files world;
        std::vector<std::string> before;
        // Forty seconds in steps of 4 make 10 sleeps, in steps of 2 make 20; waking every second
        // would make 40.
        int seconds, sleeps;
    } cases[] = {
        {"prompt", tiny_world(), {}, 40, 10},
        {"fight", npc_world(2, "2,0,0,0,0,0,\n0,1,0,0,0,0,\n", {npc_type(1, 1, 0, "guard null null warden")}),
         {"kill guard"}, 40, 20},
    };
    for (auto &c : cases) {
        session s(c.world);
        for (auto &l : c.before)
            s.line(l);
        int before = 0, after = 0;
        // The callbacks run inside the script, so both counts are filled only once run() returns.
        // Taking the difference leaves out sleeps from start-up and from the commands entered
        // first.
        s.then([&] { before = fake_sleeps(); }).wait(c.seconds).then([&] { after = fake_sleeps(); });
        s.line("flee").line("quit").run();
        EXPECT_EQ(after - before, c.sleeps) << c.name;
    }
}

}  // namespace
