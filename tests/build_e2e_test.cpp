// orlesk-build at a pseudo-terminal: $EDITOR set to a script, the text
// sent back to it while a line is too long, the replay offered after a
// kill, and the terminal's modes as found on every way out.
#include "fixture.h"
#include "screen.h"
#include <gtest/gtest.h>
#include <pty.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds a fresh game directory holding two rooms, joined by the two rows of ways.dat, and returns
// its path with no trailing slash. The caller removes it. Each file is written through a temporary
// stream, which closes at the end of its statement, so the data is complete on disk before a
// program is started on it.
std::string world()
{
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/orlesk_build_e2e_XXXXXX";
    std::string d = mkdtemp(tmpl);
    std::ofstream(d + "/room.dat") << "~\nRoom 1.\nIts text.\n~\nRoom 2.\nIts text.\n~\n_\n";
    std::ofstream(d + "/ways.dat") << "0,0,0,2,0,0,\n0,0,1,0,0,0,\n";
    std::ofstream(d + "/obj.dat") << "TYPES OF OBJ'S: -1\n";
    std::ofstream(d + "/npc.dat") << "TYPES OF NPC'S: 0\n";
    std::ofstream(d + "/help.dat") << "DROP\n drop\n~\n_\n";
    return d;
}

// An editor: a shell script run on the scratch file.
std::string editor_script(const std::string &dir, const std::string &body)
{
    // The script lies beside the directory, not in it, so removing the directory leaves it behind
    // and each test removes it separately.
    std::string p = dir + ".editor";
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

// Compares the input, output and local flags and the control characters. c_cflag and the line
// speeds are left out, so a difference there goes unnoticed.
bool same_modes(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The terminal a test types at, answering the cursor question from what
// its screen shows, as xterm does.
struct window {
    const char *name = "xterm";  // TERM
    unsigned short cols = 100, rows = 30;
    std::vector<std::pair<std::string, std::string>> env = {};
};

struct term {
    pid_t pid = -1;
    int fd = -1;
    std::string seen;
    termios before{};
    screen scr;
    term(const std::string &dir, const std::string &editor, std::vector<std::string> args = {}, window w = {})
        : scr(w.cols, w.rows, false)
    {
        winsize ws = {w.rows, w.cols, 0, 0};
        pid = forkpty(&fd, nullptr, nullptr, &ws);
        if (pid == 0) {
            setenv("TERM", w.name, 1);
            setenv("PAGER", "cat", 1);  // no pager unless a test names one
            for (const auto &[k, v] : w.env)
                setenv(k.c_str(), v.c_str(), 1);
            unsetenv("VISUAL");
            if (editor.empty())
                unsetenv("EDITOR");
            else
                setenv("EDITOR", editor.c_str(), 1);
            std::vector<const char *> argv = {ORLESK_BUILD};
            for (const std::string &a : args)
                argv.push_back(a.c_str());
            argv.push_back(dir.c_str());
            argv.push_back(nullptr);
            execv(ORLESK_BUILD, (char **)argv.data());
            _exit(127);
        }
        tcgetattr(fd, &before);
    }
    // Reads until `what` has been seen since the last call.
    bool wait_for(const std::string &what)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        size_t from = mark;
        while (std::chrono::steady_clock::now() < end) {
            size_t at = seen.find(what, from);
            if (at != std::string::npos) {
                mark = at + what.size();
                return true;
            }
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char b[4096];
                ssize_t n = read(fd, b, sizeof b);
                if (n <= 0)
                    return false;
                show(std::string(b, (size_t)n));
                seen.append(b, (size_t)n);
            }
        }
        return false;
    }
    // What was shown, the editor's wrapped lines joined again.
    std::string said() const
    {
        std::string s;
        for (size_t i = 0; i < seen.size(); i++)
            if (seen.compare(i, 2, "\r\n") != 0)
                s += seen[i];
        return unwrapped(s, (size_t)scr.cols);
    }
    void show(std::string s)
    {
        for (size_t q; (q = s.find("\x1b[6n")) != std::string::npos; s = s.substr(q + 4)) {
            scr.feed(s.substr(0, q));
            type("\x1b[" + std::to_string(scr.r + 1) + ";" + std::to_string(scr.c + 1) + "R");
        }
        scr.feed(s);
    }
    void type(const std::string &s)
    {
        if (write(fd, s.data(), s.size()) != (ssize_t)s.size())
            abort();
    }
    bool modes_as_found()
    {
        termios now;
        tcgetattr(fd, &now);
        return same_modes(before, now);
    }
    int finish()
    {
        int st = 0;
        wait_for("\x01never");  // drains the output until the end
        waitpid(pid, &st, 0);
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    ~term()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(fd);
    }
    size_t mark = 0;
};

TEST(BuildTerminal, DescInTheEditorStoresItsText)
{
    std::string d = world();
    std::string ed = editor_script(d, "printf 'A wheel turns.\\nWater runs.\\n' > \"$1\"");
    term t(d, ed);
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    t.type("desc\r");
    ASSERT_TRUE(t.wait_for("The text of room 1 is stored."));
    t.type("save\r");
    ASSERT_TRUE(t.wait_for("Saved room.dat."));
    t.type("quit\r");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(read_file(d + "/room.dat"), "~\nRoom 1.\nA wheel turns.\nWater runs.\n~\nRoom 2.\nIts text.\n~\n_\n");
    // The scratch file goes once its text is stored.
    int left = 0;
    for (const auto &e : fs::directory_iterator(d + "/.orlesk-build"))
        left += e.path().filename().string().rfind("edit-", 0) == 0;
    EXPECT_EQ(left, 0);
    fs::remove_all(d);
    fs::remove(ed);
}

// The script tells its two runs apart by the file: printf pads a 0 to 79 digits and tr turns them
// into x's, so on the second run grep finds a line starting with x and writes the short lines
// instead.
TEST(BuildTerminal, ALongLineGoesBackToTheEditorUncut)
{
    std::string d = world();
    // The first time a 79-character line; the second time the editor finds
    // the whole of it still there and breaks it in two.
    std::string ed = editor_script(d, "if grep -q '^x' \"$1\"; then printf 'xxxxxxxxxx\\nyyy\\n' > \"$1\"; "
                                      "else printf '%079d\\n' 0 | tr 0 x > \"$1\"; fi");
    term t(d, ed);
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    t.type("desc\r");
    ASSERT_TRUE(t.wait_for("line 1 of the text: 79 characters, more than the 78 a line holds: break it in two"));
    ASSERT_TRUE(t.wait_for("Press Enter to mend it in the editor, or type q to give up: "));
    t.type("\r");
    ASSERT_TRUE(t.wait_for("The text of room 1 is stored."));
    t.type("save\rquit\r");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(read_file(d + "/room.dat"), "~\nRoom 1.\nxxxxxxxxxx\nyyy\n~\nRoom 2.\nIts text.\n~\n_\n");
    fs::remove_all(d);
    fs::remove(ed);
}

// The script writes the same bytes on every run, so the second run leaves the rejected text
// unchanged and brings the question about editing again.
TEST(BuildTerminal, AnEditorThatChangesNothingIsAskedOnce)
{
    std::string d = world();
    std::string ed = editor_script(d, "printf '~ not a room line\\n' > \"$1\"");
    term t(d, ed);
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    t.type("desc\r");
    ASSERT_TRUE(t.wait_for("line 1 of the text: it begins with \"~\""));
    ASSERT_TRUE(t.wait_for("Press Enter to mend it in the editor"));
    t.type("\r");
    ASSERT_TRUE(t.wait_for("The text is as it was. Edit it again? [y/n] "));
    t.type("n\r");
    ASSERT_TRUE(t.wait_for("Nothing stored; your text stays in "));
    t.type("quit\r");
    EXPECT_EQ(t.finish(), 0);
    fs::remove_all(d);
    fs::remove(ed);
}

TEST(BuildTerminal, AFailedEditorKeepsTheTextAndStoresNothing)
{
    std::string d = world();
    std::string ed = editor_script(d, "echo 'my long careful text' > \"$1\"; exit 1");
    term t(d, ed);
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    t.type("desc\r");
    ASSERT_TRUE(t.wait_for("The editor failed; your text stays in "));
    ASSERT_TRUE(t.wait_for(" takes it back."));
    std::string said = t.said();
    size_t at = said.find("your text stays in ") + 19;
    std::string path = said.substr(at, said.find(".txt;", at) + 4 - at);
    EXPECT_EQ(read_file(path), "my long careful text\n");
    t.type("quit\r");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(read_file(d + "/room.dat"), "~\nRoom 1.\nIts text.\n~\nRoom 2.\nIts text.\n~\n_\n");
    fs::remove_all(d);
    fs::remove(ed);
}

// $EDITOR holds a command line, as for git commit: options, and a path
// with blanks in quotes; an editor that removes the file is not told the
// text stays there.
TEST(BuildTerminal, TheEditorVariableIsACommandLine)
{
    struct tcase {
        const char *name;
        const char *body;     // the editor script
        bool quoted;          // its path has a blank and is given in quotes
        const char *options;  // after its path
        const char *said;
    } cases[] = {
        {"options", "[ \"$1\" = --wait ] && printf 'A wheel.\\n' > \"$2\"", false, " --wait",
         "The text of room 1 is stored."},
        {"a path with a blank", "printf 'A wheel.\\n' > \"$1\"", true, "", "The text of room 1 is stored."},
        {"the file removed", "rm \"$1\"", false, "", "left no file"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string d = world();
        std::string folder = d + ".bin dir";
        fs::create_directory(folder);
        std::string ed = folder + "/my editor";
        std::ofstream(ed) << "#!/bin/sh\n" << c.body << "\n";
        fs::permissions(ed, fs::perms::owner_all);
        if (!c.quoted) {
            fs::rename(ed, folder + "/ed");
            ed = folder + "/ed";
        }
        // Blanks only in the quoted case; the plain path is quoted anyway
        // for the folder's own blank.
        term t(d, "'" + ed + "'" + c.options);
        ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
        t.type("desc\r");
        ASSERT_TRUE(t.wait_for(c.said));
        EXPECT_EQ(t.seen.find("stays there"), std::string::npos);
        t.type("quit\r");
        t.type("y\r");
        EXPECT_EQ(t.finish(), 0);
        fs::remove_all(d);
        fs::remove_all(folder);
    }
}

TEST(BuildTerminal, TheKeysEditTheLineAndUpRecallsIt)
{
    std::string d = world();
    term t(d, "");
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    // Three Backspaces cut "nmae" to "n", and the rest makes "name Hall." The literal is split
    // because the "a" would otherwise be read as another hex digit of \x7f.
    t.type("nmae\x7f\x7f\x7f" "ame Hall.\r");  // typed wrong, mended with Backspace
    ASSERT_TRUE(t.wait_for("Room 1 is now: Hall."));
    // Five steps left from the end of "name Hall." put the cursor before the H, so "Big " goes in
    // there.
    t.type("\x1b[A\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D" "Big \r");  // Up, then Left five times
    ASSERT_TRUE(t.wait_for("Room 1 is now: Big Hall."));
    t.type("quit\r");
    ASSERT_TRUE(t.wait_for("Leave without saving them? [y/n] "));
    t.type("y\r");
    EXPECT_EQ(t.finish(), 0);
    fs::remove_all(d);
}

TEST(BuildTerminal, AHandEditMeanwhileIsKeptAndTheEditsReplayedOntoIt)
{
    std::string d = world();
    term t(d, "");
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    t.type("goto 2\rname The hall.\r");
    ASSERT_TRUE(t.wait_for("Room 2 is now: The hall."));
    // Written after the program has loaded its files and before it saves. The hand edit touches
    // room 1 and the unsaved edit room 2, so the final file can show that both survived.
    std::ofstream(d + "/room.dat") << "~\nRoom 1, mended by hand.\nIts text.\n~\nRoom 2.\nIts text.\n~\n_\n";
    t.type("save\r");
    ASSERT_TRUE(t.wait_for("Not saved: room.dat changed on disk since it was loaded"));
    ASSERT_TRUE(t.wait_for("Load the files anew and replay your unsaved edits onto them? [y/n] "));
    t.type("y\r");
    ASSERT_TRUE(t.wait_for("Loaded the files anew and replayed the unsaved edits onto them"));
    t.type("save\rquit\r");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(read_file(d + "/room.dat"), "~\nRoom 1, mended by hand.\nIts text.\n~\nThe hall.\nIts text.\n~\n_\n");
    fs::remove_all(d);
}

// Every way out leaves the terminal as it was found.
class WayOut : public ::testing::TestWithParam<int> {};

TEST_P(WayOut, LeavesTheTerminalAsFound)
{
    std::string d = world();
    term t(d, "");
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    t.type("dig up Loft.\r");
    ASSERT_TRUE(t.wait_for("build 3 Loft> "));
    t.type("half a line");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int sig = GetParam();
    if (sig == 0)
        t.type("\x04\x15\x04");  // Ctrl-D on an empty line: the end of input
    else
        kill(t.pid, sig);
    int status = t.finish();
    if (sig != SIGKILL) {  // nothing can put the modes back after that one
        EXPECT_TRUE(t.modes_as_found());
    }
    EXPECT_EQ(status, sig == 0 ? 0 : 128 + sig);
    // The edit was journalled before it took effect: the next start offers it.
    term again(d, "");
    ASSERT_TRUE(again.wait_for("An earlier session ended with 1 unsaved edit."));
    ASSERT_TRUE(again.wait_for("Replay it? [y/n] "));
    again.type("y\r");
    ASSERT_TRUE(again.wait_for("Replayed 1 edit; it is not saved yet."));
    again.type("save\rquit\r");
    EXPECT_EQ(again.finish(), 0);
    EXPECT_NE(read_file(d + "/room.dat").find("Loft."), std::string::npos);
    fs::remove_all(d);
}

// Test names may hold only letters, digits and underscores and must differ, so the signal
// descriptions are cut to four letters: "Terminated" becomes "Term" and "Hangup" becomes "Hang".
// Zero is no signal and gets its own name.
INSTANTIATE_TEST_SUITE_P(Signals, WayOut, ::testing::Values(0, SIGTERM, SIGHUP, SIGKILL),
                         [](const auto &i) { return i.param == 0 ? std::string("end_of_input")
                                                                 : std::string(strsignal(i.param)).substr(0, 4); });


// ---- the game's line editor at the editor's prompt ----

struct key_case {
    const char *name;
    std::vector<std::string> before;  // lines typed first, each answered
    std::string typed;                // then this, and Enter
    std::string answer;
};

class EditorKeys : public ::testing::TestWithParam<key_case> {};

TEST_P(EditorKeys, EditAsAtTheGamesPrompt)
{
    const key_case &c = GetParam();
    std::string d = world();
    term t(d, "");
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    for (const std::string &l : c.before) {
        t.type(l + "\r");
        ASSERT_TRUE(t.wait_for("build 1 "));
    }
    t.type(c.typed + "\r");
    EXPECT_TRUE(t.wait_for(c.answer)) << t.seen;
    t.type("quit\ry\r");
    EXPECT_EQ(t.finish(), 0);
    fs::remove_all(d);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, EditorKeys,
    ::testing::Values(key_case{"alt_b", {}, "name Big Hall.\x1b" "bOld ", "Room 1 is now: Big Old Hall."},
                      key_case{"ctrl_left", {}, "name Big Hall.\x1b[1;5DOld ", "Room 1 is now: Big Old Hall."},
                      key_case{"alt_f", {}, "name Big Hall.\x01\x1b" "f\x1b" "fgest", "Room 1 is now: Biggest Hall."},
                      key_case{"ctrl_right", {}, "name Big Hall.\x01\x1b[1;5C\x1b[1;5Cgest",
                               "Room 1 is now: Biggest Hall."},
                      key_case{"ctrl_r", {"name Old Hall.", "name New Hall."}, "\x12Old",
                               "Room 1 is now: Old Hall."},
                      key_case{"ctrl_w", {}, "name Old Hall.\x17\x17New Hall.", "Room 1 is now: New Hall."},
                      key_case{"ctrl_underscore", {}, "name Big Hall.\x17\x1f", "Room 1 is now: Big Hall."},
                      key_case{"up", {"name Hall."}, "\x1b[A\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D" "Big ",
                               "Room 1 is now: Big Hall."}),
    [](const auto &i) { return std::string(i.param.name); });

// Ctrl-C drops the line being typed, not the editor.
TEST(EditorKeys, CtrlCDropsTheLine)
{
    std::string d = world();
    term t(d, "");
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    t.type("name Lost.");
    ASSERT_TRUE(t.wait_for("Lost."));
    t.type("\x03");
    ASSERT_TRUE(t.wait_for("^C\r\nbuild 1 Room 1> "));
    t.type("name Kept.\r");
    ASSERT_TRUE(t.wait_for("Room 1 is now: Kept."));
    EXPECT_EQ(t.seen.find("Room 1 is now: Lost."), std::string::npos);
    t.type("quit\ry\r");
    EXPECT_EQ(t.finish(), 0);
    fs::remove_all(d);
}

// A line longer than the row wraps where the terminal answers the cursor
// question, and slides sideways on TERM=dumb, as at the game's prompt.
TEST(EditorKeys, ALongLineWrapsOrSlides)
{
    std::string line = "name";
    for (int i = 10; i < 40; i++)
        line += " w" + std::to_string(i);  // 124 characters, beyond the 100 columns
    const std::string prompt = "build 1 Room 1> ";
    for (bool dumb : {false, true}) {
        std::string d = world();
        term t(d, "", {}, {dumb ? "dumb" : "xterm"});
        ASSERT_TRUE(t.wait_for(prompt));
        t.type(line);
        ASSERT_TRUE(t.wait_for("w39"));
        int r = 0;
        while (r < t.scr.rows && t.scr.row(r).rfind(prompt, 0) != 0)
            r++;
        ASSERT_LT(r, t.scr.rows) << t.scr.text();
        if (dumb) {
            std::string row = t.scr.row(r);
            EXPECT_LT(row.size(), 100u) << "the last column stays free: nothing wraps";
            EXPECT_EQ(row.find("name"), std::string::npos) << row;
            EXPECT_EQ(row.substr(row.size() - 3), "w39");
            EXPECT_EQ(t.scr.row(r + 1), "");
        } else {
            EXPECT_EQ(t.scr.row(r) + t.scr.row(r + 1), prompt + line) << t.scr.text();
        }
        t.type("\x15quit\r");
        EXPECT_EQ(t.finish(), 0);
        fs::remove_all(d);
    }
}

// On TERM=dumb the line slides sideways, and a key typed costs at most a
// few characters however long the line: the window jumps by half its width
// at an edge. Backspace across a jump leaves the line as the row shows it.
TEST(EditorKeys, EachKeyOnADumbTerminalWritesAFewCharacters)
{
    const std::string name = "The long hall of the way to see where the exits go";
    const std::string line = "name " + name;
    ASSERT_EQ(line.size(), 55u);
    const std::string prompt = "build 1 Room 1> ";
    for (unsigned short cols : {80, 40}) {
        SCOPED_TRACE(cols);
        std::string d = world();
        term t(d, "", {}, {"dumb", cols, 30});
        ASSERT_TRUE(t.wait_for(prompt));
        size_t from = t.seen.size();
        for (char ch : line)
            t.type(std::string(1, ch));
        ASSERT_TRUE(t.wait_for("go"));  // the last key's echo
        std::string typed = t.seen.substr(from);
        size_t backs = (size_t)std::count(typed.begin(), typed.end(), '\b');
        EXPECT_LE(typed.size() - backs, 3u * 55) << typed;
        EXPECT_LE(backs, 3u * 55) << typed;
        t.type("\r");
        ASSERT_TRUE(t.wait_for("build 1 The long")) << t.seen;
        EXPECT_NE(t.said().find("Room 1 is now: " + name + "\n"), std::string::npos) << t.said();
        t.type(line + std::string(30, '\b') + "xyz.");
        ASSERT_TRUE(t.wait_for("xyz."));
        // The prompt names the room by its new name now, over two rows at 40.
        std::string row = t.scr.here();
        size_t end = row.find("> ");
        ASSERT_NE(end, std::string::npos) << t.scr.text();
        EXPECT_NE((line.substr(0, 25) + "xyz.").find(row.substr(end + 2)), std::string::npos) << t.scr.text();
        t.type("\r");
        ASSERT_TRUE(t.wait_for("build 1 The long hall")) << t.seen;
        EXPECT_NE(t.said().find("Room 1 is now: " + line.substr(5, 20) + "xyz.\n"), std::string::npos) << t.said();
        t.type("quit\ry\r");
        EXPECT_EQ(t.finish(), 0);
        fs::remove_all(d);
    }
}

// ---- what the builder reads ----

std::vector<std::string> words_of(const std::string &s)
{
    std::vector<std::string> w;
    std::istringstream in(s);
    for (std::string x; in >> x;)
        w.push_back(x);
    return w;
}

// The editor's own lines are wrapped at blanks to the window, never
// mid-word, with the continuation rows indented.
TEST(EditorScreen, MessagesWrapAtWords)
{
    for (unsigned short cols : {80, 40}) {
        std::string d = world();
        term t(d, "", {}, {"xterm", cols, 30});
        ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
        t.type("unlink east\r");
        ASSERT_TRUE(t.wait_for("unlink east\r\n"));
        size_t from = t.mark;
        ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
        std::string said = t.seen.substr(from, t.mark - from - strlen("build 1 Room 1> "));
        int r = t.scr.r;
        std::string rows;
        int wrapped = 0;
        while (--r >= 0 && t.scr.row(r).rfind("build 1 Room 1> unlink east", 0) != 0) {
            std::string row = t.scr.row(r);
            EXPECT_LE(row.size(), (size_t)cols) << row;
            wrapped += row.rfind("  ", 0) == 0;
            rows = row + "\n" + rows;
        }
        ASSERT_GE(r, 0) << t.scr.text();
        EXPECT_GT(wrapped, 0) << rows;
        // Each word on the screen is whole: as many, and the same, as were said.
        EXPECT_EQ(words_of(rows), words_of(said)) << rows;
        t.type("quit\ry\r");
        EXPECT_EQ(t.finish(), 0);
        fs::remove_all(d);
    }
}

// An editor given as $PAGER: it keeps what it was given, and that it ran.
std::string pager_script(const std::string &dir)
{
    std::string p = dir + ".pager";
    std::ofstream(p) << "#!/bin/sh\ncat > " << dir << ".paged\n";
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

// At the terminal, output taller than the screen goes through $PAGER;
// a short answer does not, nor anything in a script or a pipe.
TEST(EditorScreen, LongOutputGoesThroughThePager)
{
    std::string d = world();
    std::string pager = pager_script(d);
    std::string paged = d + ".paged";
    {
        term t(d, "", {}, {"xterm", 80, 24, {{"PAGER", pager}}});
        ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
        t.type("status\r");
        ASSERT_TRUE(t.wait_for("Everything is saved."));
        ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
        EXPECT_FALSE(fs::exists(paged)) << "a short answer is printed";
        t.type("help\r");
        ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
        EXPECT_NE(read_file(paged).find("Commands (help COMMAND tells more):"), std::string::npos);
        EXPECT_EQ(t.seen.find("Commands (help COMMAND tells more):"), std::string::npos);
        fs::remove(paged);
        for (int i = 0; i < 8; i++)
            t.type("dig up Loft " + std::to_string(i) + ".\r");
        ASSERT_TRUE(t.wait_for("build 10 Loft 7> "));
        t.type("diff\r");
        ASSERT_TRUE(t.wait_for("build 10 Loft 7> "));
        EXPECT_NE(read_file(paged).find("+++ room.dat (now)"), std::string::npos);
        t.type("quit\ry\r");
        EXPECT_EQ(t.finish(), 0);
        fs::remove(paged);
    }
    // A script, and a terminal's commands printed into a pipe.
    std::string run = "cd " + d + " && PAGER=" + pager + " " ORLESK_BUILD " . ";
    EXPECT_EQ(system((run + "< /dev/null >/dev/null <<'EOF'\nhelp\nEOF").c_str()), 0);
    EXPECT_FALSE(fs::exists(paged));
    fs::remove_all(d);
    fs::remove(pager);
}


// ---- texts typed line by line ----

struct typed_case {
    const char *name;
    std::string command, first, last;  // the lines around the long one
    std::string refused;               // the message for the long one
    std::string done;
};

class TypedText : public ::testing::TestWithParam<typed_case> {};

// One over-long line among three is refused at once and typed again; the
// other two are kept.
TEST_P(TypedText, ALongLineIsAskedAgain)
{
    const typed_case &c = GetParam();
    std::string d = world();
    term t(d, "");
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    t.type(c.command + "\r");
    ASSERT_TRUE(t.wait_for("\r\n| "));
    t.type(c.first + "\r");
    ASSERT_TRUE(t.wait_for("| "));
    t.type(std::string(79, 'x') + "\r");
    ASSERT_TRUE(t.wait_for("kept).\r\n| "));
    EXPECT_NE(t.said().find(c.refused + "; type it again"), std::string::npos) << t.said();
    t.type("the middle one\r" + c.last + "\r.\r");
    ASSERT_TRUE(t.wait_for(c.done)) << t.seen;
    t.type("save\rquit\r");
    EXPECT_EQ(t.finish(), 0);
    std::string file = read_file(d + (c.command == "desc" ? "/room.dat" : "/help.dat"));
    EXPECT_NE(file.find(c.first + "\nthe middle one\n" + c.last + "\n~"), std::string::npos) << file;
    EXPECT_EQ(file.find("xxx"), std::string::npos);
    fs::remove_all(d);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TypedText,
    ::testing::Values(typed_case{"desc", "desc", "The first line.", "The last line.",
                                 "Line 2 of the text: 79 characters, more than the 78 a line holds: break it in two",
                                 "The text of room 1 is stored."},
                      typed_case{"hedit", "hedit wade", "WADE", " You wade.",
                                 "Line 2 holds 79 characters; the game reads at most 78: shorten it or break it in two",
                                 "Added the help for wade (3 lines)."}),
    [](const auto &i) { return std::string(i.param.name); });

// A text left by a failed editor is taken back with the command its
// message names.
TEST(TypedText, ATextLeftByTheEditorIsTakenBack)
{
    std::string d = world();
    std::string ed = editor_script(d, "echo 'my long careful text' > \"$1\"; exit 1");
    term t(d, ed);
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    t.type("desc\r");
    ASSERT_TRUE(t.wait_for("The editor failed; your text stays in "));
    ASSERT_TRUE(t.wait_for(" takes it back."));
    std::string said = t.said();
    size_t at = said.find("; desc from ") + 2;
    std::string take = said.substr(at, said.find(" takes it back.", at) - at);
    t.type(take + "\r");
    ASSERT_TRUE(t.wait_for("The text of room 1 is stored."));
    t.type("save\rquit\r");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(read_file(d + "/room.dat"), "~\nRoom 1.\nmy long careful text\n~\nRoom 2.\nIts text.\n~\n_\n");
    EXPECT_FALSE(fs::exists(take.substr(10))) << "the scratch file goes once its text is stored";
    fs::remove_all(d);
    fs::remove(ed);
}

// A line longer than a typed line holds is refused whole with a message,
// not cut and stored; the paragraph pasted in two lines is filled whole.
TEST(TypedText, ALineTooLongToHoldIsRefusedNotCut)
{
    std::string d = world();
    term t(d, "");
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    t.type("desc fill\r");
    ASSERT_TRUE(t.wait_for("\r\n| "));
    std::string words;
    for (int i = 0; words.size() < 300; i++)
        words += (words.empty() ? "" : " ") + std::string("word") + std::to_string(i);
    t.type(words + "\r");
    ASSERT_TRUE(t.wait_for("a typed line holds."));
    ASSERT_TRUE(t.wait_for("| "));
    size_t half = words.find(' ', 150);
    t.type(words.substr(0, half) + "\r" + words.substr(half + 1) + "\r.\r");
    ASSERT_TRUE(t.wait_for("The text of room 1 is stored.")) << t.seen;
    t.type("save\rquit\r");
    EXPECT_EQ(t.finish(), 0);
    std::string file = read_file(d + "/room.dat");
    std::string stored = file.substr(file.find("Room 1.\n") + 8);
    stored = stored.substr(0, stored.find("\n~"));
    for (char &c : stored)
        if (c == '\n')
            c = ' ';
    EXPECT_EQ(stored, words) << file;
    fs::remove_all(d);
}

// The entry a failed editor left is taken back with the command its
// message names, as desc's text is.
TEST(TypedText, AnEntryLeftByTheEditorIsTakenBack)
{
    std::string d = world();
    std::string ed = editor_script(d, "printf 'WADE\\n You wade.\\n' > \"$1\"; exit 1");
    term t(d, ed);
    ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
    t.type("hedit wade\r");
    ASSERT_TRUE(t.wait_for("The editor failed; your text stays in "));
    ASSERT_TRUE(t.wait_for(" takes it back."));
    std::string said = t.said();
    size_t at = said.find("; hedit wade from ") + 2;
    ASSERT_NE(at, std::string::npos + 2) << said;
    std::string take = said.substr(at, said.find(" takes it back.", at) - at);
    t.type(take + "\r");
    ASSERT_TRUE(t.wait_for("Added the help for wade (2 lines).")) << t.seen;
    t.type("save\rquit\r");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(read_file(d + "/help.dat"), "DROP\n drop\n~\nWADE\n You wade.\n~\n_\n");
    EXPECT_FALSE(fs::exists(take.substr(take.find(" from ") + 6))) << "the scratch file goes once its entry is stored";
    fs::remove_all(d);
    fs::remove(ed);
}

// A replay after a kill runs the typed texts without asking for them: no
// prompt for lines that nobody is to type.
TEST(TypedText, AReplayAsksForNoText)
{
    std::string d = world();
    {
        term t(d, "");
        ASSERT_TRUE(t.wait_for("build 1 Room 1> "));
        t.type("desc\rA new text.\r.\r");
        ASSERT_TRUE(t.wait_for("The text of room 1 is stored."));
        t.type("hedit wade\rWADE\r You wade.\r.\r");
        ASSERT_TRUE(t.wait_for("Added the help for wade (2 lines)."));
        kill(t.pid, SIGKILL);
        t.finish();
    }
    term again(d, "");
    ASSERT_TRUE(again.wait_for("Replay them? [y/n] "));
    again.type("y\r");
    ASSERT_TRUE(again.wait_for("Replayed 2 edits; they are not saved yet."));
    std::string said = again.said();
    EXPECT_EQ(said.find("ending with a line holding only"), std::string::npos) << said;
    EXPECT_EQ(said.find("is a new topic"), std::string::npos) << said;
    again.type("save\rquit\r");
    EXPECT_EQ(again.finish(), 0);
    EXPECT_NE(read_file(d + "/help.dat").find("WADE\n You wade.\n"), std::string::npos);
    fs::remove_all(d);
}

}  // namespace
