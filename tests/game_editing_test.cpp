// Line editing and history at the command prompt, as a person at a
// terminal types: each case is checked by the line that reaches the command
// table and by what a terminal shows of it, cursor included.
#include "support.h"
#include "screen.h"
#include "game/state.h"
#include "platform/platform.h"
#include <gtest/gtest.h>
#include <filesystem>

namespace {

const std::string PROMPT = "<27hp 90m 80mv leader: 100%> ";

// Keys: a typed text, or a key code pressed `times` times.
struct k {
    std::string text;
    int code = 0, times = 1;
    k(const char *t) : text(t) {}
    k(std::string t) : text(std::move(t)) {}
    k(int c, int n = 1) : code(c), times(n) {}
};

constexpr int CTRL_A = 1, CTRL_B = 2, CTRL_D = 4, CTRL_E = 5, CTRL_F = 6, CTRL_K = 11,
              CTRL_L = 12, CTRL_N = 14, CTRL_P = 16, CTRL_U = 21, CTRL_W = 23, BS = 8;

struct edit_case {
    const char *name;
    std::vector<std::string> before;  // lines entered first (the history)
    std::vector<k> keys;              // then these, and Enter
    std::string line;                 // the line the command table gets
    std::string shown;                // the line on the screen before Enter
    int cursor;                       // the cursor's place in it
    int columns = 80;
};

void PrintTo(const edit_case &c, std::ostream *os) { *os << c.name; }

session typing(const edit_case &c)
{
    session s(tiny_world());
    fake_opts().interactive = true;
    fake_opts().columns = c.columns;
    for (const std::string &l : c.before)
        s.line(l);
    for (const k &key : c.keys) {
        for (int i = 0; i < key.times; i++) {
            if (key.text.empty())
                s.key(key.code);
            else
                s.type(key.text);
        }
    }
    return s;
}

// The screen as the terminal shows it now.
screen now(int columns)
{
    screen t(columns);
    t.feed(fake_output());
    return t;
}

// Types the case's keys; then the screen just before Enter, and the line
// the command table got.
struct typed {
    screen seen;
    std::string line;
};

typed enter(const edit_case &c)
{
    typed t{screen(c.columns), ""};
    session s = typing(c);
    s.then([&] { t.seen = now(c.columns); });
    s.type("\r").then([&] { t.line = lastrep; }).line("quit");
    s.run();
    std::filesystem::remove_all(s.dir);
    return t;
}

class Editing : public ::testing::TestWithParam<edit_case> {};

TEST_P(Editing, LineAndScreen)
{
    const edit_case &c = GetParam();
    typed t = enter(c);
    EXPECT_EQ(t.line, c.line);
    EXPECT_EQ(t.seen.here(), PROMPT + c.shown);
    EXPECT_EQ(t.seen.c, (int)PROMPT.size() + c.cursor);
}

std::string many(char ch, int n) { return std::string((size_t)n, ch); }

INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(
        edit_case{"insert_in_the_middle", {}, {"lk", KEY_LEFT, "oo"}, "look", "look", 3},
        edit_case{"ctrl_b_and_ctrl_f", {}, {"lok", CTRL_B, CTRL_B, CTRL_F, "o"}, "look", "look", 3},
        edit_case{"right_at_the_end_stays", {}, {"look", KEY_RIGHT, KEY_RIGHT}, "look", "look", 4},
        edit_case{"left_at_the_start_stays", {}, {"ook", KEY_HOME, KEY_LEFT, "l"}, "look", "look", 1},
        edit_case{"home_and_end", {}, {"oo", KEY_HOME, "l", KEY_END, "k"}, "look", "look", 4},
        edit_case{"ctrl_a_and_ctrl_e", {}, {"oo", CTRL_A, "l", CTRL_E, "k"}, "look", "look", 4},
        edit_case{"delete_at_the_start", {}, {"xlook", KEY_HOME, KEY_DELETE}, "look", "look", 0},
        edit_case{"ctrl_d_at_the_start", {}, {"xlook", KEY_HOME, CTRL_D}, "look", "look", 0},
        edit_case{"delete_at_the_end_does_nothing", {}, {"look", KEY_DELETE, CTRL_D}, "look", "look", 4},
        edit_case{"ctrl_d_on_an_empty_line", {}, {CTRL_D, "look"}, "look", "look", 4},
        edit_case{"backspace_at_the_end", {}, {"looky", BS}, "look", "look", 4},
        edit_case{"backspace_in_the_middle", {}, {"loxok", KEY_LEFT, KEY_LEFT, BS}, "look", "look", 2},
        edit_case{"backspace_at_the_start_does_nothing", {}, {"look", KEY_HOME, BS}, "look", "look", 0},
        edit_case{"ctrl_k_to_the_end", {}, {"lookxyz", KEY_LEFT, KEY_LEFT, KEY_LEFT, CTRL_K}, "look", "look", 4},
        edit_case{"ctrl_u_to_the_start", {}, {"get look", KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_LEFT, CTRL_U},
                  "look", "look", 0},
        edit_case{"ctrl_w_the_word_before", {}, {"get red lamp", CTRL_W}, "get red ", "get red", 8},
        edit_case{"ctrl_w_over_blanks", {}, {"get  red   ", CTRL_W}, "get  ", "get", 5},
        edit_case{"ctrl_w_mid_word", {}, {"get redlamp", KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_LEFT, CTRL_W},
                  "get lamp", "get lamp", 4},
        edit_case{"ctrl_w_at_the_start_does_nothing", {}, {"look", KEY_HOME, CTRL_W}, "look", "look", 0},
        edit_case{"limit_with_the_cursor_in_the_middle", {}, {many('a', 59), KEY_HOME, "zz"},
                  many('a', 59), many('a', 51), 0},
        edit_case{"limit_then_room_again", {}, {many('a', 59), KEY_HOME, KEY_DELETE, "z"},
                  "z" + many('a', 58), "z" + many('a', 50), 1},
        edit_case{"other_keys_swallowed", {}, {"lo", KEY_OTHER, "ok"}, "look", "look", 4},
        edit_case{"history_newest_first", {"way", "look"}, {KEY_UP}, "look", "look", 4},
        edit_case{"history_walk_back", {"way", "look"}, {KEY_UP, KEY_UP}, "way", "way", 3},
        edit_case{"history_stops_at_the_oldest", {"way", "look"}, {KEY_UP, KEY_UP, KEY_UP}, "way", "way", 3},
        edit_case{"history_with_ctrl_p_and_ctrl_n", {"way", "look"}, {CTRL_P, CTRL_P, CTRL_N}, "look", "look", 4},
        edit_case{"down_brings_back_the_draft", {"way", "look"}, {"sco", KEY_UP, KEY_UP, KEY_DOWN, KEY_DOWN, "re"},
                  "score", "score", 5},
        edit_case{"down_without_history", {}, {"look", KEY_DOWN}, "look", "look", 4},
        edit_case{"recalled_line_edited", {"wax"}, {KEY_UP, BS, "y"}, "way", "way", 3},
        // The history keeps its entries a line's size apart: a full line fits whole.
        edit_case{"full_line_recalled_whole", {many('a', 59), "way"}, {KEY_UP, KEY_UP},
                  many('a', 59), many('a', 59), 59, 120},
        edit_case{"shorter_recall_blanks_the_rest", {"l"}, {"score", KEY_UP}, "l", "l", 1},
        edit_case{"repeats_and_empty_lines_not_stored", {"way", "look", "look", ""}, {KEY_UP, KEY_UP, KEY_UP},
                  "way", "way", 3},
        // The table gets "!" and then the line it repeats.
        edit_case{"bang_is_stored_as_typed", {"way", "!"}, {KEY_UP}, "way", "!", 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Editing, HistoryKeepsTheFiftyNewest)
{
    edit_case c{"", {}, {}, "", "", 0};
    for (int i = 1; i <= 60; i++)
        c.before.push_back("say" + std::to_string(i));
    c.keys.push_back(k(KEY_UP, 55));
    EXPECT_EQ(enter(c).line, "say11") << "the fifty newest are say11 to say60";
}

// A recalled line the 55-character rule drops is dropped as typed, and `!`
// still repeats what the game last answered, not what was recalled.
TEST(Editing, RecalledLinesFollowTheRules)
{
    edit_case c{"", {many('x', 56), "way"}, {KEY_UP, KEY_UP}, "", "", 0};
    session s = typing(c);
    s.type("\r").line("!").line("quit");
    std::string out = s.run();
    EXPECT_EQ(count(out, "Current room: 1"), 1) << out;
    EXPECT_EQ(count(out, "What!?!"), 1) << "the recalled line is dropped; `!` then dispatches it";
    std::filesystem::remove_all(s.dir);
}

// News arriving while the cursor is mid-line: the messages above, then the
// prompt and the whole line, the cursor back where it was.
TEST(Editing, NewsMidLineKeepsTheCursor)
{
    edit_case c{"", {"hurt", "hurt", "hurt"}, {"lk", KEY_LEFT}, "", "", 0};
    session s = typing(c);
    screen seen(80);
    s.wait(4).then([&] { seen = now(80); }).type("oo");
    screen after(80);
    s.then([&] { after = now(80); });
    std::string got;
    s.type("\r").then([&] { got = lastrep; }).line("quit");
    s.run();
    EXPECT_EQ(seen.row(seen.r - 2), "You are mortally wounded!");
    EXPECT_EQ(seen.here(), "<-1hp 90m 80mv leader: -4%> lk");
    EXPECT_EQ(seen.c, 29);
    EXPECT_EQ(after.here(), "<-1hp 90m 80mv leader: -4%> look");
    EXPECT_EQ(got, "look");
    std::filesystem::remove_all(s.dir);
}

TEST(Editing, CtrlLClearsAndShowsTheLineAgain)
{
    edit_case c{"", {"way"}, {"lok", KEY_LEFT, CTRL_L}, "", "", 0};
    session s = typing(c);
    screen seen(80);
    s.then([&] { seen = now(80); });
    s.type("o\r").line("quit");
    std::string out = s.run();
    EXPECT_EQ(seen.text(), PROMPT + "lok\n");
    EXPECT_EQ(seen.c, (int)PROMPT.size() + 2);
    EXPECT_NE(out.find("The square."), std::string::npos);
    std::filesystem::remove_all(s.dir);
}

// Windows narrower than the prompt and the line: the line wraps, and edits
// anywhere in it leave every row right.
struct wrap_case {
    const char *name;
    int columns;
    std::vector<k> keys;
    std::string line;
    int cursor;  // place in the line
};

void PrintTo(const wrap_case &c, std::ostream *os) { *os << c.name; }

class Wrapping : public ::testing::TestWithParam<wrap_case> {};

TEST_P(Wrapping, RowsStayRight)
{
    const wrap_case &c = GetParam();
    typed t = enter(edit_case{"", {}, c.keys, "", "", 0, c.columns});
    const screen &seen = t.seen;
    EXPECT_EQ(t.line, c.line);
    // What the rows hold, joined, is the prompt and the line.
    std::string all = PROMPT + c.line;
    int first = (seen.wrap ? seen.r + 1 : seen.r) - ((int)PROMPT.size() + c.cursor) / c.columns;
    std::string rows;
    for (int i = first; i < seen.rows && !seen.row(i).empty(); i++) {
        std::string row = seen.row(i);
        rows += row + std::string((size_t)c.columns - row.size(), ' ');
    }
    EXPECT_EQ(rows.substr(0, all.size()), all);
    EXPECT_EQ(rows.find_first_not_of(' ', all.size()), std::string::npos) << "nothing left over";
    // While the terminal waits to wrap, the cursor belongs at the next row's start.
    int row = seen.wrap ? seen.r + 1 : seen.r, col = seen.wrap ? 0 : seen.c;
    int at = (int)PROMPT.size() + c.cursor;
    EXPECT_EQ(row - first, at / c.columns);
    EXPECT_EQ(col, at % c.columns);
}

const std::string L25 = "abcdefghijklmnopqrstuvwxy";

INSTANTIATE_TEST_SUITE_P(
    Narrow, Wrapping,
    ::testing::Values(
        wrap_case{"typed_across_the_edge_40", 40, {L25}, L25, 25},
        wrap_case{"insert_at_the_start_40", 40, {L25, KEY_HOME, "X"}, "X" + L25, 1},
        wrap_case{"home_then_end_40", 40, {L25, KEY_HOME, KEY_END}, L25, 25},
        wrap_case{"left_across_the_edge_40", 40, {L25, KEY_HOME, k(KEY_RIGHT, 11), KEY_LEFT}, L25, 10},
        wrap_case{"right_onto_the_next_row_40", 40, {L25, KEY_HOME, k(KEY_RIGHT, 11)}, L25, 11},
        wrap_case{"left_to_the_last_column_40", 40, {L25, KEY_HOME, k(KEY_RIGHT, 11), KEY_LEFT, "X"},
                  L25.substr(0, 10) + "X" + L25.substr(10), 11},
        wrap_case{"backspace_at_the_row_start_40", 40, {"abcdefghijkl", BS}, "abcdefghijk", 11},
        wrap_case{"backspace_filling_the_row_40", 40, {"abcdefghijk", BS}, "abcdefghij", 10},
        wrap_case{"delete_in_the_first_row_40", 40, {L25, KEY_HOME, KEY_DELETE}, L25.substr(1), 0},
        wrap_case{"ctrl_u_from_the_second_row_40", 40, {L25, CTRL_U, "look"}, "look", 4},
        wrap_case{"ctrl_k_from_the_first_row_40", 40, {L25, KEY_HOME, k(KEY_RIGHT, 2), CTRL_K}, "ab", 2},
        wrap_case{"fills_exactly_two_rows_40", 40, {L25.substr(0, 11) + "0123456789012345678901234567890123456789"},
                  L25.substr(0, 11) + "0123456789012345678901234567890123456789", 51},
        wrap_case{"left_from_exactly_full_40", 40, {L25.substr(0, 11) + "0123456789012345678901234567890123456789",
                                                  KEY_LEFT, "X"},
                  L25.substr(0, 11) + "012345678901234567890123456789012345678X9", 51},
        wrap_case{"three_rows_home_insert_40", 40, {many('m', 59), KEY_HOME, BS, KEY_DELETE, "Q"},
                  "Q" + many('m', 58), 1},
        wrap_case{"insert_at_the_start_60", 60, {many('w', 40), KEY_HOME, "V"}, "V" + many('w', 40), 1},
        wrap_case{"ctrl_w_across_the_edge_60", 60, {"get " + many('g', 30) + " " + many('h', 10), CTRL_W,
                                                   CTRL_W},
                  "get ", 4},
        wrap_case{"ctrl_u_of_a_wrapped_line_60", 60, {"x", KEY_LEFT, many('y', 40), KEY_END, CTRL_U, "n"},
                  "n", 1}),
    [](const auto &info) { return std::string(info.param.name); });

// A script is no person at a terminal: its control bytes and escape keys
// are ignored as they always were.
TEST(Editing, ScriptsIgnoreTheEditingKeys)
{
    session s(tiny_world());
    s.line("way").type("lo").key(KEY_LEFT).key(CTRL_A).key(KEY_UP).key(CTRL_U).type("ok\r").line("quit");
    std::string out = s.run();
    EXPECT_NE(out.find(PROMPT + "look\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("The square."), std::string::npos);
    std::filesystem::remove_all(s.dir);
}

}  // namespace

// ---- the line stays right through news and resizes ----

namespace {

// The rows from the newest prompt on hold the prompt and the line and
// nothing more, the cursor at `cursor` in the line.
void shows(const screen &t, const std::string &prompt, const std::string &line, int cursor)
{
    int first = -1;
    for (int i = 0; i < t.rows; i++)
        if (t.row(i).rfind(prompt.substr(0, 5), 0) == 0)
            first = i;
    ASSERT_GE(first, 0) << t.text();
    std::string all = prompt + line, rows;
    for (int i = first; i < t.rows; i++) {
        std::string row = t.row(i);
        rows += row + std::string((size_t)t.cols - row.size(), ' ');
    }
    EXPECT_EQ(rows.substr(0, all.size()), all) << t.text();
    EXPECT_EQ(rows.find_first_not_of(' ', all.size()), std::string::npos) << "nothing left over\n" << t.text();
    int row = t.wrap ? t.r + 1 : t.r, col = t.wrap ? 0 : t.c;
    int at = (int)prompt.size() + cursor;
    EXPECT_EQ(row - first, at / t.cols) << t.text();
    EXPECT_EQ(col, at % t.cols) << t.text();
}

struct news_case {
    const char *name;
    int columns;
    int length;  // of the line typed, in rows of 40 or 80 over two or three rows
    int cursor;  // where the cursor stands when the news comes
};

void PrintTo(const news_case &c, std::ostream *os) { *os << c.name; }

class News : public ::testing::TestWithParam<news_case> {};

// The news prints below the whole line, wherever the cursor stood in it; the
// line comes again below, the cursor in its place, and an edit there is right.
TEST_P(News, PrintsBelowTheWholeLine)
{
    const news_case &c = GetParam();
    std::string line;
    for (int i = 0; i < c.length; i++)
        line += (char)('a' + i % 26);
    session s(tiny_world());
    fake_opts().interactive = true;
    fake_opts().columns = c.columns;
    s.line("hurt").line("hurt").line("hurt").type(line);
    for (int i = c.cursor; i < c.length; i++)
        s.key(KEY_LEFT);
    std::string out, shown, before;
    s.then([&] { before = prompt; }).wait(4).type("Z");
    s.then([&] { out = fake_output(); shown = prompt; }).line("").line("quit");
    s.run();
    std::filesystem::remove_all(s.dir);
    for (bool reflow : {false, true}) {
        SCOPED_TRACE(reflow ? "reflows" : "no reflow");
        screen t(c.columns);
        t.feed(out);
        shows(t, shown, line.substr(0, (size_t)c.cursor) + "Z" + line.substr((size_t)c.cursor), c.cursor + 1);
        // The line the news came to is whole above it.
        int msg = -1;
        for (int i = 0; i < t.rows; i++)
            if (t.row(i) == "You are mortally wounded!")
                msg = i;
        ASSERT_GE(msg, 0) << t.text();
        int rows = ((int)before.size() + c.length + c.columns - 1) / c.columns;
        std::string above;
        for (int i = msg - rows; i < msg; i++)
            above += t.row(i);
        EXPECT_EQ(above, before + line) << t.text();
        if (reflow) {
            // Widened, a terminal that reflows keeps the news a line of its own.
            t.resize(c.columns * 2, true);
            EXPECT_NE(t.text().find("\nYou are mortally wounded!\n"), std::string::npos) << t.text();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, News,
    ::testing::Values(news_case{"two_rows_first_80", 80, 58, 3}, news_case{"two_rows_second_80", 80, 58, 55},
                      news_case{"two_rows_first_40", 40, 30, 5}, news_case{"two_rows_second_40", 40, 30, 28},
                      news_case{"three_rows_first_40", 40, 58, 3}, news_case{"three_rows_second_40", 40, 58, 30},
                      news_case{"three_rows_third_40", 40, 58, 55}),
    [](const auto &info) { return std::string(info.param.name); });

struct resize_case {
    const char *name;
    int from, to;
    bool home;  // the cursor at the line's start when the window changes
};

void PrintTo(const resize_case &c, std::ostream *os) { *os << c.name; }

class Resize : public ::testing::TestWithParam<resize_case> {};

// A window resized mid-line, in a terminal that reflows and one that does
// not: the prompt and the line come again on a fresh row, and an edit at
// the start afterwards leaves the screen showing the stored line.
TEST_P(Resize, ShowsTheLineAgain)
{
    const resize_case &c = GetParam();
    std::string line = "get the " + many('x', 32);
    session s(tiny_world());
    fake_opts().interactive = true;
    fake_opts().columns = c.from;
    s.type(line);
    if (c.home)
        s.key(KEY_HOME);
    size_t mark = 0;
    s.then([&] {
        mark = fake_output().size();
        fake_opts().columns = c.to;
    });
    s.key(KEY_RESIZE).key(CTRL_A).type("X");
    std::string out, got;
    s.then([&] { out = fake_output(); }).type("\r").then([&] { got = lastrep; }).line("quit");
    s.run();
    std::filesystem::remove_all(s.dir);
    EXPECT_EQ(got, "X" + line);
    for (bool reflow : {false, true}) {
        SCOPED_TRACE(reflow ? "reflows" : "no reflow");
        screen t(c.from);
        t.feed(out.substr(0, mark));
        t.resize(c.to, reflow);
        t.feed(out.substr(mark));
        shows(t, PROMPT, "X" + line, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, Resize,
    ::testing::Values(resize_case{"narrowed_80_40", 80, 40, false}, resize_case{"widened_40_80", 40, 80, false},
                      resize_case{"narrowed_80_20", 80, 20, false}, resize_case{"narrowed_80_40_home", 80, 40, true},
                      resize_case{"widened_40_80_home", 40, 80, true}, resize_case{"narrowed_80_20_home", 80, 20, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Stopped with the cursor inside the line and continued after the shell
// has written below it: the prompt and the line come once more below the
// shell's lines, and nothing of the line is printed anywhere else.
TEST(Resume, ShowsTheLineBelowTheShell)
{
    struct tcase {
        const char *name;
        int columns, lefts;
    } cases[] = {{"end_80", 80, 0}, {"middle_80", 80, 3}, {"first_row_80", 80, 50}, {"first_row_40", 40, 30}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = "say " + many('x', 50) + "there";
        session s(tiny_world());
        fake_opts().interactive = true;
        fake_opts().columns = c.columns;
        s.type(line);
        for (int i = 0; i < c.lefts; i++)
            s.key(KEY_LEFT);
        size_t mark = 0;
        std::string out;
        s.then([&] { mark = fake_output().size(); }).key(KEY_REDRAW);
        s.then([&] { out = fake_output(); }).type("\r").line("quit");
        s.run();
        std::filesystem::remove_all(s.dir);
        screen t(c.columns);
        t.feed(out.substr(0, mark));
        t.feed("\r\n[1]+  Stopped   orlesk\r\n$ fg\r\norlesk\r\n");
        t.feed(out.substr(mark));
        shows(t, PROMPT, line, (int)line.size() - c.lefts);
        int shell = -1;
        for (int i = 0; i < t.rows; i++)
            if (t.row(i) == "orlesk")
                shell = i;
        ASSERT_GE(shell, 0) << t.text();
        EXPECT_EQ(t.row(shell + 1), "") << t.text();
        EXPECT_EQ(t.row(shell + 2).rfind("<27hp", 0), 0u) << t.text();
    }
}

// The input ends (Ctrl-C, the end of a file, a quit signal) with the cursor
// inside a line of two rows: the game leaves below the whole line, so the
// shell's prompt never lands on it.
TEST(Leaving, BelowTheWholeLine)
{
    for (int lefts : {0, 5, 50}) {
        SCOPED_TRACE(lefts);
        std::string line = "say " + many('x', 50) + "there";
        session s(tiny_world());
        fake_opts().interactive = true;
        fake_opts().columns = 80;
        s.type(line);
        for (int i = 0; i < lefts; i++)
            s.key(KEY_LEFT);
        s.run();  // then the input ends
        std::filesystem::remove_all(s.dir);
        screen t(80);
        t.feed(s.raw());
        int first = -1;
        for (int i = 0; i < t.rows; i++)
            if (t.row(i).rfind("<27hp", 0) == 0)
                first = i;
        ASSERT_GE(first, 0) << t.text();
        EXPECT_EQ(t.row(first) + t.row(first + 1), PROMPT + line) << t.text();
        EXPECT_EQ(t.r, first + 2) << t.text();
        EXPECT_EQ(t.c, 0) << t.text();
    }
}

}  // namespace

// ---- questions: the keys of a short answer ----

namespace {

struct ask_case {
    const char *name;
    const char *command;            // asks the question; null: the new player's name
    std::string question;
    std::vector<k> keys;            // then Enter
    std::string answer;             // what the answer line holds
    std::function<bool()> stored;   // what the game made of it
};

void PrintTo(const ask_case &c, std::ostream *os) { *os << c.name; }

class Questions : public ::testing::TestWithParam<ask_case> {};

// Every question takes the moving and erasing keys; the rest, history and
// search included, are swallowed, and each question keeps its own rules.
TEST_P(Questions, ShortAnswerKeys)
{
    const ask_case &c = GetParam();
    files w = tiny_world();
    if (!c.command)
        w.erase("player.dat");
    session s(w, 1000000, c.command != nullptr);
    fake_opts().interactive = true;
    fake_opts().columns = 80;
    if (c.command) {
        s.line("look").line(c.command);
    } else {
        s.type("\r");  // the banner
    }
    for (const k &key : c.keys)
        for (int i = 0; i < key.times; i++)
            key.text.empty() ? (void)s.key(key.code) : (void)s.type(key.text);
    screen seen(80);
    s.then([&] { seen = now(80); }).type("\r");
    bool ok = false;
    s.then([&] { ok = c.stored(); });
    if (!c.command)
        s.type(" ");
    s.line("quit");
    s.run();
    EXPECT_EQ(seen.here(), c.question + c.answer) << seen.text();
    EXPECT_EQ(seen.c, (int)(c.question.size() + c.answer.size() - (c.command ? 0 : 1))) << "the cursor after the answer";
    EXPECT_TRUE(ok);
    std::filesystem::remove_all(s.dir);
}

const std::vector<k> TWO = {"32", KEY_HOME, KEY_DELETE, KEY_END, "x", BS, KEY_UP, KEY_DOWN, 18, 12, CTRL_W};

INSTANTIATE_TEST_SUITE_P(
    Asked, Questions,
    ::testing::Values(
        ask_case{"exp", "exp", "How much experience do you want: ", TWO, "2", [] { return pl.exp == 2; }},
        ask_case{"level", "level", "What level would you like to be on: ", TWO, "2", [] { return pl.level == 2; }},
        ask_case{"hit", "hit", "Give me a number to go up to: ", TWO, "2",
                 [] { return fake_output().find("After 2 hits") != std::string::npos; }},
        ask_case{"warp", "warp", "Please enter a roomnumber from 1 to 3: ", TWO, "2", [] { return pl.curloc == 2; }},
        ask_case{"name", nullptr, "Ah, I see we have a new player!  What is your name? ",
                 {"o\xc3\xa9", KEY_HOME, "Z", KEY_LEFT, KEY_DELETE, KEY_END, "x", BS, KEY_LEFT, "b", KEY_RIGHT, KEY_UP, 18},
                 "ob\xc3\xa9", [] { return std::string(pl.name) == "ob\xc3\xa9"; }},
        ask_case{"ctrl_u_and_ctrl_k", "exp", "How much experience do you want: ",
                 {"99", CTRL_U, "12", KEY_LEFT, CTRL_K, "3"}, "13", [] { return pl.exp == 13; }}),
    [](const auto &info) { return std::string(info.param.name); });

// Stopped and continued in a question: the question comes again with what
// was typed of the answer, and nothing that was on its row before the
// screen was last cleared (the banner's "Press enter", "Loading...").
TEST(Questions, ResumeAsksAgain)
{
    struct tcase {
        const char *name;
        const char *command;  // null: the new player's name
        std::string question;
    } cases[] = {{"name", nullptr, "Ah, I see we have a new player!  What is your name? "},
                 {"exp", "exp", "How much experience do you want: "}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        files w = tiny_world();
        if (!c.command)
            w.erase("player.dat");
        session s(w, 1000000, c.command != nullptr);
        fake_opts().interactive = true;
        fake_opts().columns = 80;
        if (c.command)
            s.line(c.command);
        else
            s.type("\r");  // the banner
        size_t mark = 0;
        std::string after;
        s.type("12").key(KEY_LEFT).then([&] { mark = fake_output().size(); }).key(KEY_REDRAW);
        s.then([&] { after = fake_output().substr(mark); }).type("\r");
        if (!c.command)
            s.type(" ");
        s.line("quit");
        s.run();
        std::filesystem::remove_all(s.dir);
        screen t(80);
        t.feed(after);
        EXPECT_EQ(t.here(), c.question + "12") << t.text();
        EXPECT_EQ(t.c, (int)c.question.size() + 1) << t.text();
        EXPECT_EQ(after.find("Press"), std::string::npos) << after;
    }
}

// Stopped and continued at a wait for one key: the row that asked for the
// key comes again below the shell's lines, so the player sees what the game
// waits for.
TEST(Waits, ResumeShowsTheRowAgain)
{
    struct tcase {
        const char *name;
        bool banner;  // the banner's wait, else the question of a failed save
        std::string row;
    } cases[] = {{"banner", true, "Press enter to continue.."},
                 {"quit", false, "write access.  Do you still want to quit? (Y/N):"}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        session s(tiny_world(), 1000000, !c.banner);
        fake_opts().interactive = true;
        fake_opts().columns = 80;
        if (!c.banner) {
            fake_opts().fail_save = true;
            s.line("quit");
        }
        size_t mark = 0;
        std::string after;
        s.then([&] { mark = fake_output().size(); }).key(KEY_REDRAW);
        s.then([&] { after = fake_output().substr(mark); }).type("y");
        s.line("quit").type("y");
        s.run();
        std::filesystem::remove_all(s.dir);
        screen t(80);
        t.feed(std::string(5, '\n') + after);
        EXPECT_EQ(t.here(), c.row) << after;
        EXPECT_EQ(t.c, (int)c.row.size() + (c.banner ? 0 : 1)) << after;  // after the blank that ends it
    }
}

}  // namespace

// ---- a terminal without cursor movement ----

namespace {

// The prompt and the part of the line the row shows, with nothing of the
// line on any other row.
struct sideways {
    std::string row;
    int col;
    bool alone;
};

sideways seen_sideways()
{
    screen t(40, 25, false);
    t.feed(fake_output());
    bool below = t.r + 1 < t.rows && !t.row(t.r + 1).empty();
    bool above = t.r > 0 && t.row(t.r - 1).find("leader") != std::string::npos;
    return {t.here(), t.c, !below && !above};
}

// Where the cursor cannot go up a row, a line longer than the row slides
// through a window of it sideways: one row, the cursor always on it.
TEST(Editing, WithoutCursorMovesTheLineSlidesSideways)
{
    const std::string line = L25 + "0123456789ABCDE";  // 40: the row has room for 10 after the prompt
    session s(tiny_world());
    fake_opts().ansi = false;
    fake_opts().interactive = true;
    fake_opts().columns = 40;
    s.type(" ");  // the notice that colour is off
    std::vector<sideways> at;
    auto look = [&] { at.push_back(seen_sideways()); };
    s.type(line).then(look);
    s.key(KEY_HOME).then(look);
    s.type("X").then(look);
    for (int i = 0; i < 12; i++)
        s.key(KEY_RIGHT);
    s.then(look);
    s.key(KEY_END).key(BS).then(look);
    std::string got;
    s.type("\r").then([&] { got = lastrep; }).line("quit");
    s.run();
    std::filesystem::remove_all(s.dir);
    ASSERT_EQ(at.size(), 5u);
    std::string x = "X" + line;
    std::vector<std::pair<std::string, int>> want = {
        {PROMPT + line.substr(30), 39},           // typed: the window shows the end
        {PROMPT + line.substr(0, 10), 29},        // Home: the start
        {PROMPT + x.substr(0, 10), 30},           // typed at the start
        {PROMPT + x.substr(6, 10), 36},           // past the window's edge: it jumps by half
        {PROMPT + x.substr(36, 4), 33},           // End, Backspace: the end, half the window
    };
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(at[i].row, want[i].first) << i;
        EXPECT_EQ(at[i].col, want[i].second) << i;
        EXPECT_TRUE(at[i].alone) << i;
    }
    EXPECT_EQ(got, x.substr(0, 40));
}

// Erased with blanks, a line that shrank from two rows to one leaves its
// first row marked as wrapped in a terminal that reflows, and the answer
// printed next joins it ("say hello      What!?!"); erased with the
// erase escapes, it does not.
TEST(Editing, AShortenedLineIsNotJoinedToTheNextWhenReflowed)
{
    session s(tiny_world());
    fake_opts().interactive = true;
    fake_opts().columns = 40;
    s.type("say hello there my friend").key(CTRL_W).key(CTRL_W).key(CTRL_W).type("\r");
    std::string out;
    s.then([&] { out = fake_output(); }).line("quit");
    s.run();
    std::filesystem::remove_all(s.dir);
    screen t(40);
    t.feed(out);
    t.resize(80, true);
    EXPECT_NE(t.text().find("\n" + PROMPT + "say hello\n"), std::string::npos) << t.text();
}

}  // namespace
