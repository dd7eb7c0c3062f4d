// orlesk-build's play, the real programs in a pseudo-terminal: the game
// started on the world as it stands, in the builder's room, and nothing of
// the trial left behind.
#include "fixture.h"
#include <gtest/gtest.h>
#include <pty.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// mkdtemp writes the folder's real name over the six X's, so it is given a writable, null-ended
// copy of the pattern.
std::string tempdir(const char *what)
{
    std::string t = std::string("/tmp/orlesk-") + what + "-XXXXXX";
    std::vector<char> name(t.begin(), t.end());
    name.push_back('\0');
    return mkdtemp(name.data());
}

// Everything in a folder but the editor's own, by name and bytes.
files snapshot(const std::string &dir)
{
    files f;
    // Comparing two such maps shows an added, a removed and a changed file alike. The editor's own
    // folder is left out because it may appear without the world having changed.
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename() != ".orlesk-build")
            f[e.path().filename().string()] = read_file(e.path().string());
    return f;
}

// A program on a pseudo-terminal that answers the game's questions about
// the cursor as a terminal would.
struct terminal {
    int master = -1;
    pid_t pid = -1;
    // Everything read since the start. It is never cut, so a size noted by a test stays good as
    // the place to search from.
    std::string out;
    // In fact an offset into out, just past the last question replied to: a question at offset 100
    // sets it to 104.
    size_t answered = 0;  // cursor questions answered
    bool answers = true;  // a terminal that interprets escapes

    terminal(const std::vector<std::string> &argv, const std::string &cwd,
             const std::map<std::string, std::string> &env)
    {
        winsize ws = {25, 80, 0, 0};
        pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid == 0) {
            if (chdir(cwd.c_str()) != 0)
                _exit(126);
            // The terminal type and the editor are fixed so that the outcome does not hang on the
            // environment the tests run in. The caller's env comes after and may set again what is
            // cleared here, as the hedit test does with EDITOR.
            setenv("TERM", "xterm", 1);
            unsetenv("NO_COLOR");
            unsetenv("VISUAL");
            unsetenv("EDITOR");
            for (auto &[k, v] : env)
                setenv(k.c_str(), v.c_str(), 1);
            std::vector<char *> a;
            for (const std::string &s : argv)
                a.push_back(const_cast<char *>(s.c_str()));
            a.push_back(nullptr);
            execv(a[0], a.data());
            // Reached only when execv fails. _exit leaves the buffers and destructors copied from
            // the test program alone; finish would report the 127.
            _exit(127);
        }
    }
    // A test left early by a failed ASSERT still has its program running: it is killed, then
    // waited for so that no zombie remains. After a finish that reaped the program, pid is -1 and
    // only the descriptor is closed.
    ~terminal()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(master);
    }

    void pump(int ms)
    {
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0)
            out.append(buf, (size_t)n);
        size_t at;
        // The search runs over the gathered output, not the last read, so a question split between
        // two reads is found once its rest arrives. Each reply says row 1, column 1.
        while (answers && (at = out.find("\x1b[6n", answered)) != std::string::npos) {
            answered = at + 4;
            send("\x1b[1;1R");
        }
    }
    // Looks at what has already arrived before reading more, so text that came early still counts.
    // Give from to skip an earlier copy of the same text, such as a prompt.
    bool waitfor(const std::string &what, size_t from = 0, int secs = 10)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(secs);
        while (out.find(what, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pump(50);
        }
        return true;
    }
    void send(const std::string &s) { (void)!write(master, s.data(), s.size()); }
    // Keeps reading while it waits, since a program blocked on a full terminal buffer would not
    // exit. Gives -1 for a timeout or a death by signal; after a timeout pid is kept, so the
    // destructor kills the program.
    int finish()
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int st = 0;
        while (waitpid(pid, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end)
                return -1;
            pump(50);
        }
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

files fixture()
{
    std::string help;
    for (const char *t : {"!", "COLOR", "BRIEF", "DONATE", "DROP", "EQUIPMENT", "GET", "HOLD",
                          "INVENTORY", "LOOK", "RECITE", "REMOVE", "ROOMNUM", "SHELL", "VERBOSE",
                          "WARP", "WAYS", "WEAR", "WIELD", "QUICK"})
        help += std::string(t) + "\n  about " + t + "\n~\n";
    // Each ways.dat row is north, south, west, east, up, down: room 1 leads north to 2 and east to
    // 3, and both lead back.
    return {
        {"room.dat", "~\nThe square.\nA wide square.\n~\nThe chapel.\nDonations land here.\n"
                     "~\nThe tower top.\nWind howls.\n~\n_\n"},
        {"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n"},
        {"obj.dat", "TYPES OF OBJ'S: 0\n3,5,0,1,0,0,0,6\nA dented helmet lies here.\n"
                    "a dented helmet\nhelmet\ndented\nnull\ncap\n"},
        {"npc.dat", "TYPES OF NPC'S: 0\n"},
        {"help.dat", help + "_\n"},
        // The builder's own character, which a trial must never touch.
        {"player.dat", "Mine\nthe Swordpupil\n27,90,80,0,1234,20000,1\n"},
    };
}

TEST(BuildPlay, GameStartsInTheBuildersRoomWithTheUnsavedEdit)
{
    std::string dir = tempdir("play"), tmp = tempdir("tmp");
    for (auto &[name, body] : fixture())
        std::ofstream(dir + "/" + name, std::ios::binary) << body;
    files before = snapshot(dir);
    // The trial gets a temporary folder of its own, so anything it leaves behind can be seen at
    // the end.
    terminal t({ORLESK_BUILD, "."}, dir, {{"TMPDIR", tmp}});
    ASSERT_TRUE(t.waitfor("build 1 The square> ")) << t.out;
    t.send("goto 3\r");
    ASSERT_TRUE(t.waitfor("build 3 The tower top> ")) << t.out;
    t.send("oplace 0\r");
    t.send("name The renamed top.\r");
    ASSERT_TRUE(t.waitfor("build 3 The renamed top> ")) << t.out;
    size_t at = t.out.size();
    t.send("play\r");
    // The game's own room 3, the unsaved name and the helmet moved there.
    ASSERT_TRUE(t.waitfor("<27hp 90m 80mv leader: 100%> ", at)) << t.out.substr(at);
    // Copied before anything else is sent, so that the checks below see just the start of the
    // game.
    std::string shown = t.out.substr(at);
    EXPECT_NE(shown.find("The renamed top.\r\nWind howls.\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("A dented helmet lies here."), std::string::npos) << shown;
    // The warp that brought the character there is not shown, nor room 1.
    EXPECT_EQ(shown.find("A wide square."), std::string::npos) << shown;
    EXPECT_EQ(shown.find("warp"), std::string::npos) << shown;
    t.send("score\r");
    ASSERT_TRUE(t.waitfor("Builder the Swordpupil", at)) << t.out.substr(at);
    t.send("way\r");
    ASSERT_TRUE(t.waitfor("Current room: 3  Way array: 0, 0, 1, 0, 0, 0", at)) << t.out.substr(at);
    t.send("quit\r");
    ASSERT_TRUE(t.waitfor("Back in orlesk-build; nothing of the trial was kept.", at)) << t.out.substr(at);
    ASSERT_TRUE(t.waitfor("build 3 The renamed top> ", at)) << t.out.substr(at);
    t.send("quit\r");
    ASSERT_TRUE(t.waitfor("Leave without saving them? [y/n] ", at));
    t.send("y\r");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(snapshot(dir), before);
    EXPECT_TRUE(fs::is_empty(tmp)) << "the trial's folder is left behind";
    fs::remove_all(dir);
    fs::remove_all(tmp);
}

// A trial recorded: the lines the game took, edited and recalled as typed,
// after the warp to the builder's room, with what the game prints filled
// in, so that the checker's --play of it passes.
TEST(BuildPlay, RecordedTrialIsATranscriptThatPasses)
{
    std::string dir = tempdir("play"), tmp = tempdir("tmp"), out = tempdir("rec");
    for (auto &[name, body] : fixture())
        std::ofstream(dir + "/" + name, std::ios::binary) << body;
    terminal t({ORLESK_BUILD, "."}, dir, {{"TMPDIR", tmp}});
    ASSERT_TRUE(t.waitfor("build 1 The square> ")) << t.out;
    t.send("goto 3\r");
    ASSERT_TRUE(t.waitfor("build 3 The tower top> ")) << t.out;
    size_t at = t.out.size();
    t.send("play --record " + out + "/trial.txt\r");
    ASSERT_TRUE(t.waitfor("<27hp 90m 80mv leader: 100%> ", at)) << t.out.substr(at);
    size_t mark = t.out.size();
    // Backspace and the history, as a player edits.
    t.send("lx\x7fook\r");
    ASSERT_TRUE(t.waitfor("Wind howls.", mark)) << t.out.substr(mark);
    mark = t.out.size();
    t.send("\x1b[A\r");
    ASSERT_TRUE(t.waitfor("Wind howls.", mark)) << t.out.substr(mark);
    // Keys read as the game reads them: the Linux console's F1 (ESC [ [ A)
    // is one key, and an Escape with nothing after it for a moment stands
    // alone, so the key after it is no Alt key.
    mark = t.out.size();
    t.send("\x1b[[Alook\r");
    ASSERT_TRUE(t.waitfor("Wind howls.", mark)) << t.out.substr(mark);
    t.send("\x1b");
    usleep(800000);
    t.send("w\r");
    ASSERT_TRUE(t.waitfor("A wide square.", mark)) << t.out.substr(mark);
    t.send("quit\r");
    ASSERT_TRUE(t.waitfor("build 3 The tower top> ", at)) << t.out.substr(at);
    // The message is wrapped at words to the window.
    std::string said;
    for (size_t i = at; i < t.out.size(); i++)
        if (t.out.compare(i, 2, "\r\n") != 0)
            said += t.out[i];
    EXPECT_NE(unwrapped(said).find("Back in orlesk-build; the trial is in " + out + "/trial.txt, a transcript"),
              std::string::npos)
        << said;
    t.send("quit\r");
    EXPECT_EQ(t.finish(), 0);

    std::string rec = read_file(out + "/trial.txt");
    std::string typed;
    std::istringstream in(rec);
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] == '>')
            typed += l + "\n";
    EXPECT_EQ(typed, ">\n>\n> Builder\n>\n> warp\n> 3\n> look\n> look\n> look\n> w\n> quit\n") << rec;
    EXPECT_NE(rec.find("> w\nThe square.\nA wide square.\n"), std::string::npos) << rec;
    std::string cmd = std::string(ORLESK_CHECK) + " --play " + out + "/trial.txt " + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
    EXPECT_TRUE(fs::is_empty(tmp)) << "the trial's folder is left behind";
    fs::remove_all(dir);
    fs::remove_all(tmp);
    fs::remove_all(out);
}

// A transcript that could not be written is said before the trial, not
// after it, when the builder's play would be lost.
TEST(BuildPlay, RecordingWhereNothingCanBeWritten)
{
    std::string dir = tempdir("play"), tmp = tempdir("tmp");
    for (auto &[name, body] : fixture())
        std::ofstream(dir + "/" + name, std::ios::binary) << body;
    terminal t({ORLESK_BUILD, "."}, dir, {{"TMPDIR", tmp}});
    ASSERT_TRUE(t.waitfor("build 1 The square> ")) << t.out;
    size_t at = t.out.size();
    t.send("play --record " + dir + "/nofolder/walk.txt\r");
    ASSERT_TRUE(t.waitfor("build 1 The square> ", at)) << t.out.substr(at);
    // The message is wrapped to the screen: its words, as they come.
    std::string said = t.out.substr(at);
    for (size_t i; (i = said.find("\r\n  ")) != std::string::npos;)
        said.replace(i, 4, " ");
    EXPECT_NE(said.find("Cannot record into " + dir + "/nofolder/walk.txt: No such file or directory."),
              std::string::npos)
        << said;
    at = t.out.size();
    t.send("play --record " + dir + "\r");
    ASSERT_TRUE(t.waitfor("build 1 The square> ", at)) << t.out.substr(at);
    EXPECT_NE(t.out.find("Is a directory.", at), std::string::npos) << t.out.substr(at);
    EXPECT_EQ(t.out.find("Playing the world"), std::string::npos) << t.out;
    t.send("quit\r");
    EXPECT_EQ(t.finish(), 0);
    fs::remove_all(dir);
    fs::remove_all(tmp);
}

// A terminal that does not answer the game's question about escapes: the
// game's own colourless start, with its wait for a key, is passed too.
TEST(BuildPlay, TerminalWithoutEscapes)
{
    std::string dir = tempdir("play"), tmp = tempdir("tmp");
    for (auto &[name, body] : fixture())
        std::ofstream(dir + "/" + name, std::ios::binary) << body;
    terminal t({ORLESK_BUILD, "."}, dir, {{"TMPDIR", tmp}});
    // Set before the first pump, the one place that replies, so not even an early question gets an
    // answer.
    t.answers = false;
    ASSERT_TRUE(t.waitfor("build 1 The square> ")) << t.out;
    t.send("goto 2\r");
    size_t at = t.out.size();
    t.send("play\r");
    ASSERT_TRUE(t.waitfor("<27hp 90m 80mv leader: 100%> ", at)) << t.out.substr(at);
    std::string shown = t.out.substr(at);
    EXPECT_NE(shown.find("The chapel.\r\nDonations land here.\r\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("warp"), std::string::npos) << shown;
    t.send("quit\r");
    ASSERT_TRUE(t.waitfor("Back in orlesk-build", at)) << t.out.substr(at);
    // The prompt after goto 2 was not waited for and may lie after at. Searching from the line
    // about coming back makes sure the prompt found is the one shown after the game.
    ASSERT_TRUE(t.waitfor("build 2 The chapel> ", t.out.find("Back in orlesk-build", at))) << t.out.substr(at);
    t.send("quit\r");
    EXPECT_EQ(t.finish(), 0) << t.out.substr(at);
    EXPECT_TRUE(fs::is_empty(tmp));
    fs::remove_all(dir);
    fs::remove_all(tmp);
}

// hedit in $EDITOR: a text the game cannot read goes back to the editor
// with the message, and the scratch file stays until a good one is stored.
TEST(BuildHelpEditor, BadTextGoesBackToTheEditor)
{
    std::string dir = tempdir("hedit"), tmp = tempdir("tmp");
    for (auto &[name, body] : fixture())
        std::ofstream(dir + "/" + name, std::ios::binary) << body;
    // First a line too long, then the entry as meant.
    std::string ed = tmp + "/ed.sh";
    // The first run finds no file named once: it creates it and writes a line of 79 zeros, one
    // over the limit. The second run finds the file and writes the good entry.
    std::ofstream(ed) << "#!/bin/sh\nif [ -e " << tmp << "/once ]; then\n"
                      << "  printf 'SWIM\\n  You cannot swim here.\\n' > \"$1\"\nelse\n"
                      << "  touch " << tmp << "/once; printf 'SWIM\\n%079d\\n' 0 > \"$1\"\nfi\n";
    chmod(ed.c_str(), 0755);
    terminal t({ORLESK_BUILD, "."}, dir, {{"EDITOR", ed}});
    ASSERT_TRUE(t.waitfor("build 1 The square> ")) << t.out;
    t.send("hedit swim\r");
    ASSERT_TRUE(t.waitfor("line 2 holds 79 characters; the game reads at most 78")) << t.out;
    ASSERT_TRUE(t.waitfor("Press Enter to mend it in the editor")) << t.out;
    t.send("\r");
    ASSERT_TRUE(t.waitfor("Added the help for swim (2 lines).")) << t.out;
    t.send("save\r");
    ASSERT_TRUE(t.waitfor("Saved help.dat.")) << t.out;
    t.send("quit\r");
    EXPECT_EQ(t.finish(), 0);
    std::string help = read_file(dir + "/help.dat");
    // The last 33 bytes are 5 for the topic line, 24 for its text, 2 for the separator and 2 for
    // the end mark, so the entry went in just before the end.
    EXPECT_EQ(help.substr(help.size() - 33), "SWIM\n  You cannot swim here.\n~\n_\n");
    for (const auto &e : fs::directory_iterator(dir + "/.orlesk-build"))
        EXPECT_EQ(e.path().filename().string().find("edit-"), std::string::npos) << e.path();
    fs::remove_all(dir);
    fs::remove_all(tmp);
}

TEST(BuildPlay, RefusedInAScript)
{
    std::string dir = tempdir("play");
    for (auto &[name, body] : fixture())
        std::ofstream(dir + "/" + name, std::ios::binary) << body;
    // play is read from a pipe, not a terminal. The status of the pipeline is that of its last
    // command, the editor.
    int st = system(("echo play | " + std::string(ORLESK_BUILD) + " " + dir + " > " + dir + "/out.txt 2>&1").c_str());
    std::string out = read_file(dir + "/out.txt");
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(out.find("line 1: play needs a terminal"), std::string::npos) << out;
    fs::remove_all(dir);
}

}  // namespace
