// What a screen reader hears: a terminal without cursor movement (TERM=dumb,
// or one that never answers the cursor question), where the line slides
// sideways; the messages heard again; the switches said; a reader's mode.
#include "support.h"
#include "screen.h"
#include "console/console.h"
#include "game/state.h"
#include "platform/platform.h"
#include <gtest/gtest.h>
#include <filesystem>

namespace {

const std::string PROMPT = "<27hp 90m 80mv leader: 100%> ";
const std::string LINE55 = "say the way to see where the exits of this room go now!";
constexpr int BS = 8, CTRL_R = 18;

// A game on a terminal that cannot move its cursor, past the notice that colour is off.
session dumb(int columns)
{
    session s(tiny_world());
    fake_opts().ansi = false;
    fake_opts().interactive = true;
    fake_opts().columns = columns;
    s.type(" ");
    return s;
}

screen seen(int columns)
{
    screen t(columns, 25, false);
    t.feed(fake_output());
    return t;
}

// The cursor's row holds `head` and the piece of `line` around the cursor,
// which stands at `cursor` in the line; the row never wraps, and nothing of
// the line is on the row below.
void window(const screen &t, const std::string &head, const std::string &line, int cursor)
{
    std::string row = t.here();
    row.resize(std::max(row.size(), (size_t)t.c), ' ');  // the blanks the cursor stands after
    ASSERT_EQ(row.rfind(head, 0), 0u) << t.text();
    std::string part = row.substr(head.size());
    int off = cursor - (t.c - (int)head.size());
    ASSERT_GE(off, 0) << t.text();
    EXPECT_EQ(part, line.substr((size_t)off, part.size())) << t.text();
    EXPECT_LT(t.c, t.cols);
    EXPECT_FALSE(t.wrap);
    EXPECT_TRUE(t.r + 1 >= t.rows || t.row(t.r + 1).empty()) << t.text();
}

// A line of 55 characters typed key by key costs at most a few characters
// a key, where a window sliding a column a key rewrote itself on every one;
// it reaches the command table as typed, and Backspace across the window's
// jumps leaves the line and the row right.
TEST(Sideways, EachKeyWritesAFewCharactersAtMost)
{
    for (int columns : {80, 40}) {
        SCOPED_TRACE(columns);
        session s = dumb(columns);
        size_t from = 0;
        std::string typed, got, gone;
        s.then([&] { from = fake_output().size(); });
        for (char ch : LINE55)
            s.type(std::string(1, ch));
        s.then([&] {
            typed = fake_output().substr(from);
            window(seen(columns), PROMPT, LINE55, 55);
        });
        s.type("\r").then([&] { got = lastrep; });
        s.type(LINE55);
        for (int i = 0; i < 30; i++)
            s.key(BS);
        s.then([&] { window(seen(columns), PROMPT, LINE55.substr(0, 25), 25); });
        s.type("xyz").then([&] { window(seen(columns), PROMPT, LINE55.substr(0, 25) + "xyz", 28); });
        s.type("\r").then([&] { gone = lastrep; }).line("quit");
        s.run();
        std::filesystem::remove_all(s.dir);
        size_t backs = 0;
        for (char c : typed)
            backs += c == '\b';
        size_t chars = typed.size() - backs;
        EXPECT_LE(chars, 3u * 55) << columns;
        EXPECT_LE(backs, 3u * 55) << columns;
        EXPECT_EQ(got, LINE55);
        EXPECT_EQ(gone, LINE55.substr(0, 25) + "xyz");
    }
}

// The cursor moved within the window writes a character a key (a
// backspace going left, the letter passed over going right), not the rest
// of the row again for the reader to speak; the line is still as typed.
TEST(Sideways, ArrowsWithinTheWindowWriteOneCharacter)
{
    session s = dumb(80);
    size_t from = 0;
    std::string left, right, got;
    s.type("look at the fountain");
    s.then([&] { from = fake_output().size(); });
    for (int i = 0; i < 10; i++)
        s.key(KEY_LEFT);
    s.then([&] {
        left = fake_output().substr(from);
        from = fake_output().size();
        window(seen(80), PROMPT, "look at the fountain", 10);
    });
    for (int i = 0; i < 4; i++)
        s.key(KEY_RIGHT);
    s.then([&] {
        right = fake_output().substr(from);
        window(seen(80), PROMPT, "look at the fountain", 14);
    });
    s.type("X\r").then([&] { got = lastrep; }).line("quit");
    s.run();
    std::filesystem::remove_all(s.dir);
    EXPECT_EQ(left, std::string(10, '\b'));
    EXPECT_EQ(right, "e fo");
    EXPECT_EQ(got, "look at the foXuntain");
}

// News while a line longer than the window is typed: the whole line typed
// so far follows the news, in rows, the last of them the window where
// editing goes on; Enter runs the line.
TEST(Sideways, TheWholeLineFollowsNews)
{
    for (int columns : {80, 40}) {
        SCOPED_TRACE(columns);
        session s = dumb(columns);
        std::string got, rows;
        s.line("hurt").line("hurt").line("hurt").type(LINE55.substr(0, 45)).wait(4);
        s.then([&] {
            screen t = seen(columns);
            int msg = -1;
            for (int i = 0; i < t.rows; i++)
                if (t.row(i) == "You are mortally wounded!")
                    msg = i;
            ASSERT_GE(msg, 0) << t.text();
            int from = msg + 1;
            while (from < t.r && t.row(from).empty())
                from++;
            for (int i = from; i <= t.r; i++)
                rows += t.row(i);
            EXPECT_EQ(rows, prompt + LINE55.substr(0, 45)) << t.text();
            EXPECT_EQ(t.c, (int)t.here().size());
        });
        // Home from the last row, which holds no prompt: the prompt and the
        // window at the line's start take that row.
        s.key(KEY_HOME).then([&] { window(seen(columns), prompt, LINE55.substr(0, 45), 0); });
        s.key(KEY_END).type(LINE55.substr(45)).then([&] {
            screen t = seen(columns);
            EXPECT_LT(t.c, columns);
            EXPECT_FALSE(t.wrap);
        });
        s.type("\r").then([&] { got = lastrep; }).line("quit");
        s.run();
        std::filesystem::remove_all(s.dir);
        EXPECT_EQ(got, LINE55);
    }
}

// Ctrl-R draws its search over its own row, as readline's horizontal mode
// does: no row per key, and the line found is left on that row.
TEST(Sideways, TheSearchStaysOnItsRow)
{
    for (int columns : {80, 40}) {
        SCOPED_TRACE(columns);
        session s = dumb(columns);
        size_t from = 0;
        std::string during, got;
        s.line("look").line("say hello there").line("look");
        s.then([&] { from = fake_output().size(); }).key(CTRL_R).type("hel");
        s.then([&] {
            during = fake_output().substr(from);
            window(seen(columns), "(reverse-i-search)`hel': ", "say hello there", 4);
        });
        s.type("xq").key(BS).key(BS).then([&] {
            window(seen(columns), "(reverse-i-search)`hel': ", "say hello there", 4);
        });
        s.key(KEY_END).then([&] {
            during = fake_output().substr(from);
            window(seen(columns), PROMPT, "say hello there", 15);
        });
        s.type("\r").then([&] { got = lastrep; }).line("quit");
        s.run();
        std::filesystem::remove_all(s.dir);
        EXPECT_EQ(during.find('\n'), std::string::npos) << during;
        EXPECT_EQ(got, "say hello there");
    }
}

}  // namespace

// ---- the messages heard again, the switches said ----

namespace {

constexpr int ALT = KEY_META;

// The row above the cursor's and the cursor's row, after the keys.
struct aside {
    std::string above, here;
};

void after(session &s, const std::vector<int> &keys, aside &a)
{
    s.type("lo");
    for (int k : keys)
        s.key(k);
    s.then([&] {
        screen t(80);
        t.feed(fake_output());
        a.above = t.row(t.r - 1);
        a.here = t.here();
        EXPECT_EQ(t.c, (int)a.here.size());
    });
    s.type("ok\r").line("quit");
}

// Three messages, each key once: the nth latest again on its own line, then
// the prompt and the line; the ring keeps nine, and a key past them says so.
TEST(Reader, TheLatestMessagesAgain)
{
    struct tcase {
        const char *name;
        int messages;
        int key;
        std::string said;
    } cases[] = {
        {"latest", 3, ALT + '1', "News 3."},
        {"second", 3, ALT + '2', "News 2."},
        {"third", 3, ALT + '3', "News 1."},
        {"none_fourth", 3, ALT + '4', "(no message 4)"},
        {"none_yet", 0, ALT + '1', "(no message 1)"},
        {"ninth_of_twelve", 12, ALT + '9', "News 4."},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        session s(tiny_world());
        fake_opts().interactive = true;
        fake_opts().columns = 80;
        s.then([&] {
            char m[32];
            for (int i = 1; i <= c.messages; i++) {
                snprintf(m, sizeof m, "News %d.\n", i);
                qprintf(m);
            }
        });
        aside a;
        after(s, {c.key}, a);
        s.run();
        std::filesystem::remove_all(s.dir);
        EXPECT_EQ(a.above, c.said);
        EXPECT_EQ(a.here, PROMPT + "lo");
    }
}

// The switches' state, which color, sound, quiet and brief never print.
TEST(Reader, TheSwitchesSaid)
{
    struct tcase {
        std::vector<std::string> lines;
        std::string said;
    } cases[] = {
        {{}, "colour on, sound on, verbose"},
        {{"color"}, "colour off, sound on, verbose"},
        {{"color", "quiet"}, "colour off, sound off, verbose"},
        {{"quiet", "sound", "brief"}, "colour on, sound on, brief"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.said);
        session s(tiny_world());
        fake_opts().interactive = true;
        fake_opts().columns = 80;
        for (const std::string &l : c.lines)
            s.line(l);
        aside a;
        after(s, {ALT + '0'}, a);
        s.run();
        std::filesystem::remove_all(s.dir);
        EXPECT_EQ(a.above, c.said);
        EXPECT_EQ(a.here.substr(a.here.size() - 2), "lo");
    }
}

// A script is no person: Alt keys stay ignored, as every escape key is.
TEST(Reader, ScriptsIgnoreTheKeys)
{
    session s(tiny_world());
    s.type("lo").key(ALT + '1').key(ALT + '0').type("ok\r").line("quit");
    std::string out = s.run();
    std::filesystem::remove_all(s.dir);
    EXPECT_EQ(out.find("no message"), std::string::npos) << out;
    EXPECT_EQ(out.find("colour"), std::string::npos) << out;
}

}  // namespace

// ---- a reader's mode ----

namespace {

size_t count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

// The start-up's clears and its placing of the cursor are line ends in a
// reader's mode, and only there; the texts never run together.
TEST(ReaderMode, StartsWithLineEnds)
{
    for (bool reader : {false, true}) {
        SCOPED_TRACE(reader);
        session s(tiny_world(), 1000000, false);
        fake_opts().reader = reader;
        s.type("\r").line("quit");
        std::string out = s.raw();
        s.run();
        out = s.raw();
        std::filesystem::remove_all(s.dir);
        EXPECT_EQ(count(out, "<CLS>") > 0, !reader) << out;
        EXPECT_EQ(count(out, "<AT ") > 0, !reader) << out;
        if (reader) {
            EXPECT_NE(out.find("Press enter to continue..\nLoading data files...\nThe square."),
                      std::string::npos) << out;
        }
    }
}

// A burst of resizes is drawn once, after it, and only when the width
// changed; outside the mode each is drawn as it comes.
TEST(ReaderMode, AResizeBurstIsDrawnOnce)
{
    struct tcase {
        const char *name;
        bool reader;
        int to;     // the width after the burst
        size_t redraws;
    } cases[] = {
        {"reader_wider", true, 100, 1},
        {"reader_same_width", true, 80, 0},
        {"plain_wider", false, 100, 3},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        session s(tiny_world());
        fake_opts().interactive = true;
        fake_opts().columns = 80;
        fake_opts().reader = c.reader;
        size_t mark = 0;
        std::string after, got;
        s.type("look").then([&] {
            mark = fake_output().size();
            fake_opts().columns = c.to;
        });
        s.key(KEY_RESIZE).key(KEY_RESIZE).key(KEY_RESIZE).wait(3);
        s.then([&] { after = fake_output().substr(mark); });
        s.type("\r").then([&] { got = lastrep; }).line("quit");
        s.run();
        std::filesystem::remove_all(s.dir);
        EXPECT_EQ(count(after, PROMPT + "look"), c.redraws) << after;
        EXPECT_EQ(got, "look");
    }
}

// The combat tick is a bell in a reader's mode where no sound device plays
// it, and nowhere else.
TEST(ReaderMode, TheFightIsHeardWithoutASpeaker)
{
    struct tcase {
        bool reader, speaker;
        bool bell;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(std::to_string(c.reader) + std::to_string(c.speaker));
        session s(npc_world(2, "0,0,0,0,0,0,\n0,0,0,0,0,0,\n", {npc_type(1, 1, 0, "guard sentry null warden")}));
        fake_opts().reader = c.reader;
        fake_opts().speaker = c.speaker;
        size_t mark = 0;
        std::string during;
        s.line("kill guard").then([&] { mark = fake_output().size(); }).wait(8);
        s.then([&] { during = fake_output().substr(mark); });
        s.run();
        std::filesystem::remove_all(s.dir);
        EXPECT_EQ(during.find('\a') != std::string::npos, c.bell) << during;
    }
}

}  // namespace
