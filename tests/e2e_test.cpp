// The real binary in a pseudo-terminal: colour detection, keys as the
// terminal sends them, every way out with the terminal's modes put back,
// hang-ups, suspend and resume, and scripts on standard input.
#include "fixture.h"
#include "screen.h"
#include <gtest/gtest.h>
#include <pty.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <algorithm>
#include <functional>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using clk = std::chrono::steady_clock;
const std::string PLAYER = tiny_world()["player.dat"];
const char *const PROMPT = "<27hp 90m 80mv leader: 100%> ";

// The experience field of a saved player file, or -1.
long saved_exp(const std::string &dir)
{
    std::istringstream in(read_file(dir + "/player.dat"));
    std::string name, title, nums;
    std::getline(in, name);
    std::getline(in, title);
    std::getline(in, nums);
    long v[7];
    if (sscanf(nums.c_str(), "%ld,%ld,%ld,%ld,%ld,%ld,%ld", &v[0], &v[1], &v[2], &v[3], &v[4],
               &v[5], &v[6]) != 7)
        return -1;
    return v[4];
}

bool same_modes(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// How the test terminal answers the game's cursor-position question.
enum class cpr { answer, silent, garbage, late };

struct options {
    bool job = true;          // started as a shell starts a job: its own group in the foreground
    cpr reply = cpr::answer;
    bool script = false;      // standard input is a pipe holding `input`, then its end
    bool piped_out = false;   // standard output and error go to a pipe too
    std::string input;
    std::map<std::string, std::string> env;  // over TERM=xterm
    std::vector<std::string> args;
    std::function<void(termios &)> tweak;    // the terminal's modes before the start
    files world = tiny_world();
    int cols = 80, rows = 25;                 // the window
    std::string dir;  // play in this folder as it is, left to the caller, instead of a fresh one
    uid_t user = 0;   // play as this user (the suite must run as root); 0: as the suite
};

pid_t job_group;
int job_tty;
void forward_hup(int)
{
    kill(-job_group, SIGHUP);  // as a shell passes a hang-up on to its jobs
}

// The shell takes the terminal back (USR1), as it does once the job's first
// process stops, and hands it to the job again (USR2), as fg does.
void take_tty(int)
{
    tcsetpgrp(job_tty, getpgrp());
}
void give_tty(int)
{
    tcsetpgrp(job_tty, job_group);
}

class game {
public:
    std::string dir;
    std::string out;      // everything the game wrote
    termios before{};     // the terminal's modes before the start
    pid_t pid = -1;       // the game
    int queries = 0;      // cursor-position questions seen
    clk::time_point first_query;

    explicit game(options o = {}) : opt(std::move(o)) { start(); }
    game(const game &) = delete;
    ~game()
    {
        if (waited < 0) {
            kill(pid, SIGKILL);
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (master >= 0)
            close(master);
        if (outfd >= 0 && outfd != master)
            close(outfd);
        close(slave);
        if (opt.dir.empty())
            std::filesystem::remove_all(dir);
    }

    int slave_fd() const { return slave; }
    pid_t shell() const { return child; }
    // The terminal's foreground group, as its master side sees it.
    pid_t foreground() const { return tcgetpgrp(master); }

    termios modes() const
    {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }

    // Reads what the game writes for up to ms, answering cursor questions.
    void pump(int ms)
    {
        if (outfd < 0)
            return;
        due_replies();
        pollfd p = {outfd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return;
        char buf[4096];
        ssize_t n = read(outfd, buf, sizeof buf);
        for (ssize_t i = 0; i < n; i++)
            track(buf[i]);
        if (n > 0)
            out.append(buf, (size_t)n);
    }

    // Reads for ms, whatever comes.
    void idle(int ms)
    {
        auto end = clk::now() + std::chrono::milliseconds(ms);
        while (clk::now() < end)
            pump(10);
    }

    bool wait_for(const std::string &s, size_t from = 0, int ms = 5000)
    {
        auto end = clk::now() + std::chrono::milliseconds(ms);
        while (out.find(s, from) == std::string::npos) {
            if (clk::now() >= end)
                return false;
            pump(20);
        }
        return true;
    }

    // Types the bytes, reading the output meanwhile so neither side blocks.
    void type(const std::string &s)
    {
        size_t done = 0;
        while (done < s.size()) {
            ssize_t w = write(master, s.data() + done, s.size() - done);
            if (w > 0)
                done += (size_t)w;
            else if (w < 0 && errno != EAGAIN && errno != EINTR)
                return;
            else
                pump(5);
        }
    }

    // Exit status (128 + signal when killed), or -1 when it does not end in ms.
    // Unless told to read, what the game writes meanwhile is left unread.
    int wait_exit(int ms = 5000, bool reading = true)
    {
        auto end = clk::now() + std::chrono::milliseconds(ms);
        while (waited < 0) {
            int st;
            if (waitpid(child, &st, WNOHANG) == child) {
                waited = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                break;
            }
            if (clk::now() >= end)
                return -1;
            if (outfd >= 0 && reading)
                pump(5);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = 0; i < 5; i++)
            pump(5);  // the last words
        return waited;
    }

    // Closes the terminal, as a window closes or a line drops.
    void hang_up()
    {
        close(master);
        if (outfd == master)
            outfd = -1;
        master = -1;
    }

    // Is the game stopped (Ctrl-Z)?
    bool stopped()
    {
        std::string st = read_file("/proc/" + std::to_string(pid) + "/stat");
        size_t k = st.rfind(") ");
        return k != std::string::npos && st[k + 2] == 'T';
    }

private:
    options opt;
    int master = -1, slave = -1, outfd = -1;
    pid_t child = -1;  // the job's "shell", or the game itself
    int waited = -1;
    // A small terminal: where the cursor is, for the reports.
    int row = 1, col = 1;
    int esc = 0;  // 0 text, 1 after ESC, 2 in CSI
    std::string param;
    std::vector<clk::time_point> late;

    void reply(const std::string &s)
    {
        if (master >= 0 && write(master, s.data(), s.size()) < 0) {
        }
    }

    void due_replies()
    {
        while (!late.empty() && clk::now() >= late.front()) {
            late.erase(late.begin());
            reply("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "R");
        }
    }

    void query()
    {
        if (queries++ == 0)
            first_query = clk::now();
        switch (opt.reply) {
        case cpr::answer:
            reply("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "R");
            break;
        case cpr::garbage:
            reply("\x1b[?1;2czq");
            break;
        case cpr::late:
            late.push_back(clk::now() + std::chrono::milliseconds(600));
            break;
        case cpr::silent:
            break;
        }
    }

    void track(char c)
    {
        if (esc == 1) {
            esc = c == '[' ? 2 : 0;
            param.clear();
            return;
        }
        if (esc == 2) {
            if (c >= 0x40 && c <= 0x7e) {
                esc = 0;
                if (c == 'H') {
                    int r = 1, k = 1;
                    sscanf(param.c_str(), "%d;%d", &r, &k);
                    row = r < 1 ? 1 : r;
                    col = k < 1 ? 1 : k;
                } else if (c == 'n' && param == "6") {
                    query();
                }
            } else {
                param += c;
            }
            return;
        }
        if (c == 27)
            esc = 1;
        else if (c == '\r')
            col = 1;
        else if (c == '\n')
            row = row < 25 ? row + 1 : 25;
        else if (c == '\b')
            col = col > 1 ? col - 1 : 1;
        else if ((unsigned char)c >= 32 && col < 80)
            col++;
    }

    void start()
    {
        dir = opt.dir.empty() ? temp_dir("orlesk-e2e") : opt.dir;
        // A folder given is played as it is.
        for (auto &[name, body] : opt.dir.empty() ? opt.world : files{}) {
            std::ofstream(dir + "/" + name, std::ios::binary) << body;
            if (body.starts_with("#!"))
                std::filesystem::permissions(dir + "/" + name, std::filesystem::perms::owner_all);
        }
        winsize ws = {};
        ws.ws_row = (unsigned short)opt.rows;
        ws.ws_col = (unsigned short)opt.cols;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        if (opt.tweak) {
            termios t;
            tcgetattr(slave, &t);
            opt.tweak(t);
            tcsetattr(slave, TCSANOW, &t);
        }
        tcgetattr(slave, &before);

        int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, pid_pipe[2];
        if (opt.script) {
            ASSERT_EQ(pipe(in_pipe), 0);
            ASSERT_EQ(write(in_pipe[1], opt.input.data(), opt.input.size()),
                      (ssize_t)opt.input.size());
            close(in_pipe[1]);
        }
        if (opt.piped_out) {
            ASSERT_EQ(pipe(out_pipe), 0);
        }
        ASSERT_EQ(pipe(pid_pipe), 0);

        std::vector<std::string> env;
        for (char **e = environ; *e; e++)
            if (strncmp(*e, "TERM=", 5) && strncmp(*e, "NO_COLOR=", 9) && strncmp(*e, "SHELL=", 6))
                env.push_back(*e);
        std::map<std::string, std::string> add = {{"TERM", "xterm"}};
        for (auto &[k, v] : opt.env)
            add[k] = v;
        for (auto &[k, v] : add)
            if (!v.empty())
                env.push_back(k + "=" + v);
        std::vector<char *> envp, argv;
        for (auto &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string bin = ORLESK_BIN;
        argv.push_back(bin.data());
        for (auto &a : opt.args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        child = fork();
        if (child == 0) {
            close(master);
            close(pid_pipe[0]);
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            int in = opt.script ? in_pipe[0] : slave;
            int to = opt.piped_out ? out_pipe[1] : slave;
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            auto run = [&] {
                if (opt.user && (setgroups(0, nullptr) != 0 || setgid(opt.user) != 0 || setuid(opt.user) != 0))
                    _exit(126);
                dup2(in, 0);
                dup2(to, 1);
                dup2(to, 2);
                execve(argv[0], argv.data(), envp.data());
                _exit(127);
            };
            if (!opt.job)
                run();
            int sync[2];
            if (pipe(sync) != 0)
                _exit(126);
            pid_t g = fork();
            if (g == 0) {
                setpgid(0, 0);
                char x;
                if (read(sync[0], &x, 1) != 1)
                    _exit(126);
                run();
            }
            setpgid(g, g);
            tcsetpgrp(slave, g);
            job_group = g;
            job_tty = slave;
            signal(SIGHUP, forward_hup);
            signal(SIGTTOU, SIG_IGN);
            struct sigaction sa = {};
            sa.sa_handler = take_tty;
            sigaction(SIGUSR1, &sa, nullptr);
            sa.sa_handler = give_tty;
            sigaction(SIGUSR2, &sa, nullptr);
            if (write(sync[1], "x", 1) != 1 || write(pid_pipe[1], &g, sizeof g) != sizeof g)
                _exit(126);
            int st;
            while (waitpid(g, &st, 0) < 0 && errno == EINTR) {
            }
            _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
        }
        close(pid_pipe[1]);
        if (opt.script)
            close(in_pipe[0]);
        if (opt.piped_out)
            close(out_pipe[1]);
        pid = child;
        if (opt.job) {
            ASSERT_EQ(read(pid_pipe[0], &pid, sizeof pid), (ssize_t)sizeof pid);
        }
        close(pid_pipe[0]);
        outfd = opt.piped_out ? out_pipe[0] : master;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        fcntl(outfd, F_SETFL, fcntl(outfd, F_GETFL) | O_NONBLOCK);
    }
};

// Through the start-up screens to the first prompt; returns where the
// output after it begins.
size_t to_prompt(game &g, bool colour = true)
{
    if (!colour) {
        EXPECT_TRUE(g.wait_for("Press a key to continue...")) << g.out;
        g.type(" ");
    }
    EXPECT_TRUE(g.wait_for("Press enter to continue..")) << g.out;
    g.type("\r");
    EXPECT_TRUE(g.wait_for(PROMPT)) << g.out;
    return g.out.size();
}

// Types a command and waits for the prompt after it.
size_t command(game &g, const std::string &line)
{
    size_t from = g.out.size();
    g.type(line + "\r");
    EXPECT_TRUE(g.wait_for("%> ", from + line.size())) << line << "\n" << g.out.substr(from);
    return g.out.size();
}

// Sets the experience through its question; returns where the output after the next prompt begins.
size_t set_exp(game &g, const std::string &value)
{
    size_t from = g.out.size();
    g.type("exp\r");
    EXPECT_TRUE(g.wait_for("How much experience do you want: ", from)) << g.out.substr(from);
    g.idle(20);
    return command(g, value);
}

bool raw(const termios &t)
{
    return !(t.c_lflag & (ICANON | ECHO)) && (t.c_lflag & ISIG) && (t.c_oflag & OPOST);
}

// ---- colour detection ----

struct colour_case {
    const char *name;
    cpr reply;
    std::map<std::string, std::string> env;
    bool message;   // "ANSI.SYS is not loaded!" shown
    bool cyan;      // colour in use from the start
    bool asks;      // the terminal is asked for the cursor at all
};

void PrintTo(const colour_case &c, std::ostream *os) { *os << c.name; }

class Colour : public ::testing::TestWithParam<colour_case> {};

TEST_P(Colour, DetectionDecidesTheStartingColour)
{
    const colour_case &c = GetParam();
    options o;
    o.reply = c.reply;
    o.env = c.env;
    game g(o);
    size_t at = to_prompt(g, !c.message);
    const char *msg = "ANSI.SYS is not loaded!  Color is defaulting to off.\r\n\r\n";
    EXPECT_EQ(g.out.find(msg) != std::string::npos, c.message) << g.out;
    EXPECT_EQ(g.out.find("\x1b[36m") != std::string::npos, c.cyan) << g.out;
    EXPECT_EQ(g.queries > 0, c.asks);
    if (c.message) {
        // Clearing and placing print nothing where escapes are not understood.
        EXPECT_EQ(g.out.find("\x1b[2J"), std::string::npos);
    }
    if (!c.cyan) {
        // The colour command still switches it on.
        command(g, "color");
        EXPECT_NE(g.out.find("\x1b[36m", at), std::string::npos);
    }
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Colour,
    ::testing::Values(colour_case{"answers", cpr::answer, {}, false, true, true},
                      colour_case{"silent", cpr::silent, {}, true, false, true},
                      colour_case{"garbage", cpr::garbage, {}, true, false, true},
                      colour_case{"late", cpr::late, {}, true, false, true},
                      colour_case{"dumb", cpr::answer, {{"TERM", "dumb"}}, true, false, false},
                      colour_case{"no_color", cpr::answer, {{"NO_COLOR", "1"}}, false, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A console that shows escapes as text keeps nothing of the unanswered
// question on the screen.
TEST(Colour, UnansweredQuestionLeavesNothingBehind)
{
    options o;
    o.reply = cpr::silent;
    game g(o);
    ASSERT_TRUE(g.wait_for("Press a key to continue...")) << g.out;
    screen t(80, 25, false);
    t.literal = true;
    t.feed(g.out);
    EXPECT_EQ(t.row(0), "ANSI.SYS is not loaded!  Color is defaulting to off.") << t.text();
    EXPECT_EQ(t.text().find("[6n"), std::string::npos) << t.text();
    g.type("x\r");
    ASSERT_TRUE(g.wait_for(PROMPT));
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

// A terminal that never answers, or answers something else, costs at most
// half a second of start-up, and what it sent is not taken for a key.
TEST(Colour, NoAnswerCostsAtMostHalfASecondAndIsNoKey)
{
    for (cpr r : {cpr::silent, cpr::garbage, cpr::late}) {
        options o;
        o.reply = r;
        game g(o);
        ASSERT_TRUE(g.wait_for("Press a key to continue...")) << g.out;
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - g.first_query);
        EXPECT_LE(waited.count(), 1000) << "the bound is 500 ms; this leaves room for a slow machine";
        // The late or garbled reply arrives meanwhile; the game still waits for a key.
        g.idle(800);
        EXPECT_EQ(g.out.find("Press enter to continue.."), std::string::npos) << g.out;
        g.type("x");
        EXPECT_TRUE(g.wait_for("Press enter to continue..")) << g.out;
        g.type("\r");
        EXPECT_TRUE(g.wait_for(PROMPT)) << g.out;
        g.type("quit\r");
        EXPECT_EQ(g.wait_exit(), 1);
    }
}

// ---- keys as terminals send them ----

struct keys_case {
    const char *name;
    std::vector<std::string> typed;  // written with a pause between the parts
    std::string shown;               // what the line shows on the screen after the prompt
    bool looks;                      // the line is `look`; otherwise it is too long and dropped
    std::function<void(termios &)> tweak = nullptr;
    int pause = 100;                 // ms between the parts
};

void PrintTo(const keys_case &c, std::ostream *os) { *os << c.name; }

std::string bytes(int from, int to)
{
    std::string s;
    for (int b = from; b <= to; b++)
        s += (char)b;
    return s;
}

// The typed line as the screen shows it: from the first row that begins
// with the prompt, on through the rows it fills.
std::string shown_line(const std::string &out, int cols = 80)
{
    screen t(cols, 25, false);
    t.feed(out);
    int i = 0;
    while (i < t.rows && t.row(i).rfind(PROMPT, 0) != 0)
        i++;
    if (i == t.rows)
        return "<no prompt on the screen>";
    std::string s = t.row(i);
    while ((int)t.row(i).size() == cols && i + 1 < t.rows)
        s += t.row(++i);
    return s.substr(strlen(PROMPT));
}

std::vector<keys_case> keys_cases()
{
    std::string every;  // every byte but Enter, Escape and the signal keys (^C ^Z ^\)
    for (int b = 0; b < 256; b++)
        if (b != '\r' && b != '\n' && b != 27 && b != 3 && b != 26 && b != 28)
            every += (char)b;
    // Of the printable ones 59 fit; DEL then takes the last one back.
    std::string csi_long = "\x1b[" + std::string(5000, ';') + "1A";
    return {
        {"del_is_backspace", {"lookx\x7f"}, "look", true},
        {"bs_is_backspace", {"lookx\b"}, "look", true},
        {"erase_char_is_backspace", {"lookx\x1f"}, "look", true,
         [](termios &t) { t.c_cc[VERASE] = 0x1f; }},
        {"nul_is_no_backspace", {std::string("look\0", 5)}, "look", true,
         [](termios &t) { t.c_cc[VERASE] = _POSIX_VDISABLE; }},
        {"backspace_on_empty", {"\x7f\x7flook"}, "look", true},
        {"arrows", {"lk\x1b[D\x1b[1;2Co\x1bOAo"}, "look", true},
        {"function_keys", {"\x1bOPlo\x1b[15~\x1b[2~ok"}, "look", true},
        {"alt_keys", {"lo\x1bx\x1b\x1b[Aok"}, "look", true},
        {"stray_cursor_report", {"lo\x1b[12;40Rok"}, "look", true},
        {"absurdly_long_sequence", {"lo" + csi_long + "ok"}, "look", true},
        // A sequence waits half a second for its rest, as readline's does.
        {"sequence_cut_short", {"lo\x1b[1;", "ok"}, "look", true, nullptr, 600},
        {"lone_escape", {"lo\x1b", "ok"}, "look", true, nullptr, 600},
        {"left_split_30", {"lk\x1b", "[Doo"}, "look", true, nullptr, 30},
        {"left_split_200", {"lk\x1b[", "Doo"}, "look", true, nullptr, 200},
        {"left_split_450", {"lk\x1b", "[Doo"}, "look", true, nullptr, 450},
        {"high_bytes", {"lo\xc3\xa9\xff\x80ok"}, "look", true},
        {"every_byte", {every}, bytes(32, 32 + 57), false},
        {"long_line", {std::string(200, 'x')}, std::string(59, 'x'), false},
        {"paste_10000", {std::string(10000, 'a')}, std::string(59, 'a'), false},
    };
}

class Keys : public ::testing::TestWithParam<keys_case> {};

TEST_P(Keys, LineShowsOnlyWhatIsStored)
{
    const keys_case &c = GetParam();
    options o;
    o.tweak = c.tweak;
    game g(o);
    size_t at = to_prompt(g);
    for (size_t i = 0; i < c.typed.size(); i++) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(c.pause));
        g.type(c.typed[i]);
    }
    g.type("\r");
    std::string next = std::string("\r\n") + PROMPT;
    ASSERT_TRUE(g.wait_for(next, at)) << g.out.substr(at);
    std::string seen = g.out.substr(0, g.out.find(next, at) + next.size());
    EXPECT_EQ(shown_line(seen), c.shown);
    std::string reply = seen.substr(at);
    if (c.looks) {
        EXPECT_NE(reply.find("A wide square."), std::string::npos) << reply;
    } else {
        EXPECT_EQ(reply.find("A wide square."), std::string::npos) << "a line over 55 characters is dropped";
        EXPECT_EQ(reply.find("What!?!"), std::string::npos) << reply;
    }
    // The next line is answered as usual.
    size_t after = g.out.size();
    command(g, "n");
    EXPECT_NE(g.out.find("Donations land here.", after), std::string::npos) << g.out.substr(after);
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
    EXPECT_TRUE(same_modes(g.before, g.modes()));
}

INSTANTIATE_TEST_SUITE_P(Typed, Keys, ::testing::ValuesIn(keys_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Keys, CrLfIsOneEnterAndLfAlone)
{
    game g;
    size_t at = to_prompt(g);
    g.type("look\r\n");
    g.type("n\n");
    ASSERT_TRUE(g.wait_for("Donations land here.", at)) << g.out.substr(at);
    ASSERT_TRUE(g.wait_for("%> ", g.out.find("Donations land here.", at)));
    g.idle(100);
    std::string seg = g.out.substr(at);
    size_t prompts = 0;
    for (size_t k = seg.find("%> "); k != std::string::npos; k = seg.find("%> ", k + 1))
        prompts++;
    EXPECT_EQ(prompts, 2u) << "one prompt after look, one after n: " << seg;
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

// Lines typed ahead are answered in order, each after its own echo, and a
// key typed alone is echoed at once.
TEST(Keys, TypedAheadLinesAnswerInOrder)
{
    game g;
    size_t at = to_prompt(g);
    g.type("l");
    ASSERT_TRUE(g.wait_for("l", at, 1000));
    g.type("ook\rway\rscore\rn\r");
    ASSERT_TRUE(g.wait_for("Donations land here.", at)) << g.out.substr(at);
    ASSERT_TRUE(g.wait_for("%> ", g.out.find("Donations land here.", at)));
    std::vector<std::string> order = {
        "look\r\r\nThe square.\r\nA wide square.\r\n\r\n" + std::string(PROMPT),
        "way\r\r\nCurrent room: 1  Way array: 2, 0, 0, 3, 0, 0\r\n\r\n" + std::string(PROMPT),
        "score\r\r\nYour Score:\r\n",
        "n\r\r\nThe chapel.\r\nDonations land here.\r\n",
    };
    size_t p = at;
    for (const std::string &s : order) {
        size_t q = g.out.find(s, p);
        ASSERT_NE(q, std::string::npos) << s << "\n" << g.out.substr(at);
        p = q + s.size();
    }
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

// A paste far beyond the key queue: every line of it is answered.
TEST(Keys, LongPasteLosesNoLine)
{
    options o;
    o.world["player.dat"] = "Tester\nthe Swordpupil\n27,90,30000,0,0,20000,1\n";
    game g(o);
    ASSERT_TRUE(g.wait_for("Press enter to continue.."));
    g.type("\r");
    ASSERT_TRUE(g.wait_for("%> "));
    size_t at = g.out.size();
    std::string paste;
    for (int i = 0; i < 1000; i++)
        paste += i % 2 ? "s\r" : "n\r";
    paste += "way\r";
    g.type(paste);
    ASSERT_TRUE(g.wait_for("Current room:", at, 20000));
    ASSERT_TRUE(g.wait_for("%> ", g.out.find("Current room:", at)));
    auto count = [&](const std::string &what) {
        size_t n = 0;
        for (size_t k = g.out.find(what, at); k != std::string::npos; k = g.out.find(what, k + 1))
            n++;
        return n;
    };
    EXPECT_EQ(count("Donations land here."), 500u);
    EXPECT_EQ(count("A wide square."), 500u);
    EXPECT_EQ(count("%> "), 1001u);
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

// A numeric answer is read through the same key decoder as the prompt:
// the short answer's editing keys work, other keys and a late cursor report
// are swallowed.
TEST(Keys, NumericAnswerReadsKeysAsThePromptDoes)
{
    game g;
    to_prompt(g);
    g.type("exp\r");
    ASSERT_TRUE(g.wait_for("How much experience do you want: "));
    g.pump(50);
    EXPECT_TRUE(raw(g.modes()));
    g.type("2x\x7f" "3\x1b[A\x1b[H1\x1b[12;40R\x1b[F\r");
    ASSERT_TRUE(g.wait_for(PROMPT, g.out.find("want: ")));
    screen t(80, 25, false);
    t.feed(g.out.substr(0, g.out.find("\n", g.out.find("want: "))));
    EXPECT_EQ(t.here(), "How much experience do you want: 123") << t.text();
    EXPECT_TRUE(raw(g.modes()));
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
    EXPECT_EQ(saved_exp(g.dir), 123);
    EXPECT_TRUE(same_modes(g.before, g.modes()));
}

// The new player's name: printable characters and whole UTF-8 letters are
// kept, never the bytes of a cursor key or a cursor report, and Backspace
// takes a letter whole whatever the terminal's own UTF-8 setting.
TEST(Keys, NewNameKeepsOnlyPrintables)
{
    options o;
    o.world.erase("player.dat");
    game g(o);
    ASSERT_TRUE(g.wait_for("Press enter to continue.."));
    g.type("\r");
    ASSERT_TRUE(g.wait_for("What is your name? "));
    g.idle(20);
    g.type("Bo\x1b[Ax\x7f\x1b[3;4R" "b\xc3\xa9\xc3\xa9\x7f\r");
    ASSERT_TRUE(g.wait_for("Press a key to continue...")) << g.out;
    g.type(" ");
    ASSERT_TRUE(g.wait_for("%> ")) << g.out;
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
    EXPECT_EQ(read_file(g.dir + "/player.dat").substr(0, 6), "Bob\xc3\xa9\n");
}

// Ctrl-Z gives the terminal back as it was; on resume raw keys return and
// the prompt and the partial line are shown again.
TEST(Suspend, CtrlZRestoresAndResumeRedraws)
{
    game g;
    size_t at = to_prompt(g);
    EXPECT_TRUE(raw(g.modes()));
    g.type("loo");
    ASSERT_TRUE(g.wait_for("loo", at));
    g.type("\x1a");
    auto end = clk::now() + std::chrono::seconds(5);
    while (!g.stopped() && clk::now() < end)
        g.pump(10);
    ASSERT_TRUE(g.stopped());
    EXPECT_TRUE(same_modes(g.before, g.modes()));
    // The colours go back to the terminal's own while stopped, and cyan returns.
    g.pump(50);
    EXPECT_EQ(g.out.rfind("\x1b[0m"), g.out.size() - 4);
    size_t mark = g.out.size();
    kill(g.pid, SIGCONT);
    ASSERT_TRUE(g.wait_for(std::string("\x1b[36m\r\n") + PROMPT + "loo", mark)) << g.out.substr(mark);
    EXPECT_TRUE(raw(g.modes()));
    g.type("k\r");
    EXPECT_TRUE(g.wait_for("A wide square.", mark));
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
    EXPECT_TRUE(same_modes(g.before, g.modes()));
}

bool wait_stopped(game &g, bool want = true)
{
    auto end = clk::now() + std::chrono::seconds(5);
    while (g.stopped() != want && clk::now() < end)
        g.pump(10);
    return g.stopped() == want;
}

// Under make, Ctrl-Z stops make first, and the shell takes the terminal back
// while the game is still putting its modes back. That must not stop the
// game early: it stops for its own Ctrl-Z only, and fg resumes it.
TEST(Suspend, ShellTakesTheTerminalFirst)
{
    game g;
    size_t at = to_prompt(g);
    g.type("loo");
    ASSERT_TRUE(g.wait_for("loo", at));
    kill(g.shell(), SIGUSR1);
    auto end = clk::now() + std::chrono::seconds(5);
    while (g.foreground() == g.pid && clk::now() < end)
        g.pump(10);
    ASSERT_EQ(g.foreground(), g.shell());
    kill(g.pid, SIGTSTP);
    ASSERT_TRUE(wait_stopped(g));
    EXPECT_TRUE(same_modes(g.before, g.modes()));
    size_t mark = g.out.size();
    kill(g.shell(), SIGUSR2);
    while (g.foreground() != g.pid && clk::now() < end)
        g.pump(10);
    ASSERT_EQ(g.foreground(), g.pid);
    kill(-g.pid, SIGCONT);
    ASSERT_TRUE(g.wait_for(PROMPT + std::string("loo"), mark)) << g.out.substr(mark);
    EXPECT_FALSE(g.stopped());
    EXPECT_TRUE(raw(g.modes()));
    g.type("k\r");
    EXPECT_TRUE(g.wait_for("A wide square.", mark));
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

// The shell gets the terminal's own colours back at Ctrl-Z, in `shell` and
// after `quit`, wherever the game has sent colour: found at start-up or
// switched on by the player where none was found.
TEST(Suspend, ColoursComeBackAtEveryWayOut)
{
    struct tcase {
        const char *name;
        cpr reply;
        std::map<std::string, std::string> env;
    } cases[] = {{"answers", cpr::answer, {}}, {"silent", cpr::silent, {}}, {"dumb", cpr::answer, {{"TERM", "dumb"}}}};
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        options o;
        o.reply = c.reply;
        o.env = c.env;
        o.env["SHELL"] = "./sh";
        o.world["sh"] = "#!/bin/sh\necho SHELL-IN\n";
        game g(o);
        bool found = c.reply == cpr::answer && !c.env.count("TERM");
        to_prompt(g, found);
        if (!found)
            command(g, "color");
        g.type("\x1a");
        ASSERT_TRUE(wait_stopped(g));
        g.pump(50);
        EXPECT_EQ(g.out.rfind("\x1b[0m"), g.out.size() - 4) << "at Ctrl-Z";
        kill(g.pid, SIGCONT);
        ASSERT_TRUE(wait_stopped(g, false));
        size_t mark = g.out.size();
        command(g, "shell");
        ASSERT_TRUE(g.wait_for("SHELL-IN", mark)) << g.out.substr(mark);
        std::string shell = g.out.substr(mark, g.out.find("SHELL-IN", mark) - mark);
        EXPECT_NE(shell.find("\x1b[0;37;40m\x1b[0m"), std::string::npos) << "after shell's own reset";
        g.type("quit\r");
        EXPECT_EQ(g.wait_exit(), 1);
        EXPECT_EQ(g.out.rfind("\x1b[0m"), g.out.size() - 4) << "after quit";
    }
}

// Ctrl-Z at a numeric question: the terminal's own modes while stopped; on
// resume the question is asked again with what was typed of the answer.
TEST(Suspend, CtrlZInNumericAnswerAsksAgain)
{
    game g;
    to_prompt(g);
    g.type("exp\r");
    ASSERT_TRUE(g.wait_for("How much experience do you want: "));
    g.idle(20);
    g.type("99");
    g.idle(20);
    g.type("\x1a");
    ASSERT_TRUE(wait_stopped(g));
    EXPECT_TRUE(same_modes(g.before, g.modes()));
    size_t mark = g.out.size();
    kill(g.pid, SIGCONT);
    ASSERT_TRUE(g.wait_for("\r\nHow much experience do you want: 99", mark)) << g.out.substr(mark);
    EXPECT_TRUE(raw(g.modes()));
    g.type("5\r");
    ASSERT_TRUE(g.wait_for("%> ", mark));
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
    EXPECT_EQ(saved_exp(g.dir), 995);
}

// A stop the game cannot see (SIGSTOP), after which the shell put its own
// modes back: on continuing, raw keys return and the line is shown again.
TEST(Suspend, ContinueAfterUncaughtStop)
{
    game g;
    size_t at = to_prompt(g);
    g.type("loo");
    ASSERT_TRUE(g.wait_for("loo", at));
    kill(g.pid, SIGSTOP);
    ASSERT_TRUE(wait_stopped(g));
    termios t = g.before;
    tcsetattr(g.slave_fd(), TCSANOW, &t);
    size_t mark = g.out.size();
    kill(g.pid, SIGCONT);
    ASSERT_TRUE(g.wait_for(std::string("\x1b[36m\r\n") + PROMPT + "loo", mark)) << g.out.substr(mark);
    EXPECT_TRUE(raw(g.modes()));
    g.type("k\r");
    EXPECT_TRUE(g.wait_for("A wide square.", mark));
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

// Ctrl-Z inside `shell` stops the whole job, game included, in normal
// mode; continued, the shell finishes and the game goes on as usual.
TEST(Suspend, CtrlZInShellStopsTheJob)
{
    options o;
    o.world["sh"] = "#!/bin/sh\necho SHELL-IN\nread x\necho SHELL-OUT\n";
    o.env["SHELL"] = "./sh";
    game g(o);
    to_prompt(g);
    g.type("shell\r");
    ASSERT_TRUE(g.wait_for("SHELL-IN"));
    g.idle(20);
    g.type("\x1a");
    ASSERT_TRUE(wait_stopped(g));
    EXPECT_TRUE(same_modes(g.before, g.modes()));
    size_t mark = g.out.size();
    kill(-g.pid, SIGCONT);
    ASSERT_TRUE(wait_stopped(g, false));
    g.type("\r");
    ASSERT_TRUE(g.wait_for("SHELL-OUT", mark)) << g.out.substr(mark);
    ASSERT_TRUE(g.wait_for(PROMPT, mark)) << g.out.substr(mark);
    g.idle(100);
    EXPECT_FALSE(g.stopped()) << "no stop left over for later";
    EXPECT_TRUE(raw(g.modes()));
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

// ---- line editing: the keys in the forms terminals send them ----

struct editkey_case {
    const char *name;
    std::string typed;
    bool recalls = false;  // "look" is entered first, for the history
};

void PrintTo(const editkey_case &c, std::ostream *os) { *os << c.name; }

class EditKeys : public ::testing::TestWithParam<editkey_case> {};

TEST_P(EditKeys, LineComesOutLook)
{
    const editkey_case &c = GetParam();
    game g;
    size_t at = to_prompt(g);
    if (c.recalls)
        at = command(g, "look");
    g.type(c.typed);
    g.idle(100);
    screen t(80, 25, false);
    t.feed(g.out);
    EXPECT_EQ(t.here(), std::string(PROMPT) + "look") << t.text();
    g.type("\r");
    std::string next = std::string("\r\n") + PROMPT;
    ASSERT_TRUE(g.wait_for(next, at)) << g.out.substr(at);
    EXPECT_NE(g.out.find("A wide square.", at), std::string::npos) << g.out.substr(at);
    EXPECT_EQ(g.out.find("What!?!", at), std::string::npos) << g.out.substr(at);
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, EditKeys,
    ::testing::Values(editkey_case{"left_csi", "lk\x1b[Doo"}, editkey_case{"left_ss3", "lk\x1bODoo"},
                      editkey_case{"right_csi", "lok\x1b[D\x1b[D\x1b[Co"},
                      editkey_case{"right_ss3", "lok\x1bOD\x1bOD\x1bOCo"},
                      editkey_case{"home_csi_h", "ook\x1b[Hl"}, editkey_case{"home_csi_1", "ook\x1b[1~l"},
                      editkey_case{"home_ss3", "ook\x1bOHl"}, editkey_case{"home_csi_7", "ook\x1b[7~l"},
                      editkey_case{"end_csi_f", "oo\x1b[Hl\x1b[Fk"}, editkey_case{"end_csi_4", "oo\x1b[Hl\x1b[4~k"},
                      editkey_case{"end_ss3", "oo\x1bOHl\x1bOFk"}, editkey_case{"end_csi_8", "oo\x1b[Hl\x1b[8~k"},
                      editkey_case{"delete_csi_3", "xlook\x1b[H\x1b[3~"},
                      editkey_case{"control_keys", "ok\x01l\x05\x02\x02\x06o"},
                      editkey_case{"recall_csi", "\x1b[A", true}, editkey_case{"recall_ss3", "\x1bOA", true},
                      editkey_case{"recall_and_back", "lo\x1b[A\x1b[B" "ok", true}),
    [](const auto &info) { return std::string(info.param.name); });

// News from the clock while the cursor is mid-line: the messages above, the
// prompt and the whole line below, the cursor where it was.
TEST(EditKeys, ClockMessageMidEditLeavesTheScreenRight)
{
    game g;
    to_prompt(g);
    g.type("hurt\rhurt\rhurt\r");
    size_t at = g.out.size();
    g.type("lk\x1b[D");
    ASSERT_TRUE(g.wait_for("You are mortally wounded!", at, 8000)) << g.out.substr(at);
    ASSERT_TRUE(g.wait_for("leader: -4%> lk", at)) << g.out.substr(at);
    g.idle(100);
    g.type("oo");
    g.idle(100);
    screen t(80, 25, false);
    t.feed(g.out);
    EXPECT_EQ(t.row(t.r - 2), "You are mortally wounded!") << t.text();
    EXPECT_EQ(t.here(), "<-1hp 90m 80mv leader: -4%> look") << t.text();
    EXPECT_EQ(t.c, 31);
    size_t mark = g.out.size();
    g.type("\r");
    ASSERT_TRUE(g.wait_for("A wide square.", mark)) << g.out.substr(mark);
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

// ---- readline's further keys, held against readline itself ----

struct rl_case {
    const char *name;
    std::vector<std::string> keys;  // each written 30 ms after the last, as a person types
    std::string line;               // the line readline makes of them
    bool history = false;           // look, north, get red lamp and say hello entered first
};

// Ctrl-E and a bar after the keys: a line's blanks at its end show, and a search ends.
const std::vector<std::string> RL_END = {"\x05", "|"};

// The line being typed: after the newest prompt, through the rows it fills.
std::string line_here(const std::string &out)
{
    screen t(80, 25, false);
    t.feed(out);
    int i = t.r;
    while (i > 0 && t.row(i).find("%> ") == std::string::npos)
        i--;
    std::string s;
    for (int j = i; j <= t.r; j++)
        s += t.row(j);
    size_t p = s.find("%> ");
    return p == std::string::npos ? "<no prompt>: " + s : s.substr(p + 3);
}

void PrintTo(const rl_case &c, std::ostream *os) { *os << c.name; }

const std::vector<std::string> RL_HISTORY = {"look", "north", "get red lamp", "say hello"};

void type_slowly(const std::function<void(const std::string &)> &put, const std::vector<std::string> &keys)
{
    for (const std::string &k : keys) {
        put(k);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

// The line bash's `read -e` makes of the keys, or "<no bash>".
std::string readline_line(const rl_case &c)
{
    if (access("/bin/bash", X_OK) != 0)
        return "<no bash>";
    char tmpl[] = "/tmp/orlesk-rl-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::ofstream(dir + "/hist") << (c.history ? "look\nnorth\nget red lamp\nsay hello\n" : "");
    std::ofstream(dir + "/inputrc") << "\"\\e[1;5C\": forward-word\n\"\\e[1;5D\": backward-word\n";
    std::string script = "history -r " + dir + "/hist; IFS= read -e -r x; printf %s \"$x\" > " + dir + "/out";
    int master;
    winsize ws = {25, 80, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        setenv("INPUTRC", (dir + "/inputrc").c_str(), 1);
        execl("/bin/bash", "bash", "--norc", "--noprofile", "-c", script.c_str(), (char *)nullptr);
        _exit(127);
    }
    auto drain = [&](int ms) {
        auto end = clk::now() + std::chrono::milliseconds(ms);
        char buf[4096];
        while (clk::now() < end) {
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 10) > 0 && read(master, buf, sizeof buf) <= 0)
                return;
        }
    };
    drain(200);
    std::vector<std::string> keys = c.keys;
    keys.insert(keys.end(), RL_END.begin(), RL_END.end());
    type_slowly([&](const std::string &k) {
        if (write(master, k.data(), k.size()) < 0) {
        }
        drain(0);
    }, keys);
    if (write(master, "\r", 1) < 0) {
    }
    drain(200);
    waitpid(pid, nullptr, 0);
    close(master);
    std::string line = read_file(dir + "/out");
    std::filesystem::remove_all(dir);
    return line;
}

class Readline : public ::testing::TestWithParam<rl_case> {};

TEST_P(Readline, Same)
{
    const rl_case &c = GetParam();
    game g;
    size_t at = to_prompt(g);
    if (c.history)
        for (const std::string &l : RL_HISTORY)
            at = command(g, l);
    std::vector<std::string> keys = c.keys;
    keys.insert(keys.end(), RL_END.begin(), RL_END.end());
    type_slowly([&](const std::string &k) { g.type(k); g.pump(0); }, keys);
    g.idle(100);
    EXPECT_EQ(line_here(g.out), c.line + "|") << g.out.substr(at);
    g.type("\x15quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
    std::string rl = readline_line(c);
    if (rl != "<no bash>") {
        EXPECT_EQ(rl, c.line + "|") << "readline itself";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Readline,
    ::testing::Values(
        rl_case{"alt_b", {"get red lamp", "\x1b" "b", "X"}, "get red Xlamp"},
        rl_case{"alt_b_twice", {"get red lamp", "\x1b" "b", "\x1b" "b", "X"}, "get Xred lamp"},
        rl_case{"alt_f", {"get red lamp", "\x01", "\x1b" "f", "X"}, "getX red lamp"},
        rl_case{"ctrl_left", {"get red lamp", "\x1b[1;5D", "X"}, "get red Xlamp"},
        rl_case{"ctrl_right_twice", {"get red lamp", "\x01", "\x1b[1;5C", "\x1b[1;5C", "X"}, "get redX lamp"},
        rl_case{"alt_d", {"get red lamp", "\x01", "\x1b" "d"}, " red lamp"},
        rl_case{"alt_d_twice_then_yank", {"get red lamp", "\x01", "\x1b" "d", "\x1b" "d", "\x05", "\x19"},
                " lampget red"},
        rl_case{"alt_backspace_stops_at_a_dash", {"get red-lamp", "\x1b\x7f"}, "get red-"},
        rl_case{"ctrl_w_takes_the_dash_too", {"get red-lamp", "\x17"}, "get "},
        rl_case{"ctrl_k_then_yank", {"look north", "\x1b" "b", "\x0b", "\x01", "\x19"}, "northlook "},
        rl_case{"ctrl_u_then_yank", {"look north", "\x1b" "b", "\x15", "\x05", " ", "\x19"}, "north look "},
        rl_case{"ctrl_w_twice_one_yank", {"get red lamp", "\x17", "\x17", "\x19"}, "get red lamp"},
        rl_case{"ctrl_t_mid_line", {"lkoo", "\x01", "\x06", "\x06", "\x14"}, "loko"},
        rl_case{"ctrl_t_at_the_end", {"loko", "\x14"}, "look"},
        rl_case{"ctrl_t_at_the_start", {"look", "\x01", "\x14"}, "look"},
        rl_case{"undo_typed_letters", {"l", "o", "o", "k", "\x1f"}, ""},
        rl_case{"undo_a_kill", {"look north", "\x1b" "b", "\x0b", "\x1f", "X"}, "look northX"},
        rl_case{"undo_twice", {"look", " ", "\x1b\x7f", "\x1f", "\x1f"}, ""},
        rl_case{"undo_ctrl_t", {"loko", "\x14", "\x1f", "X"}, "lokXo"},
        rl_case{"undo_a_yank", {"look north", "\x17", "\x19", "\x19", "\x1f"}, "look north"},
        rl_case{"undo_backspace", {"looks", "\x7f", "\x1f", "X"}, "looksX"},
        rl_case{"search", {"\x12", "lo"}, "say hello", true},
        rl_case{"search_further_back", {"\x12", "o", "\x12", "\x12"}, "look", true},
        rl_case{"search_then_left", {"\x12", "red", "\x1b[D", "X"}, "getX red lamp", true},
        rl_case{"search_ctrl_g_gives_the_draft_back", {"dra", "\x12", "red", "\x07", "ft"}, "draft", true},
        rl_case{"search_that_fails_keeps_the_last", {"\x12", "nox"}, "north", true},
        rl_case{"search_backspace", {"\x12", "sa", "\x7f"}, "say hello", true},
        rl_case{"search_ctrl_a", {"\x12", "lamp", "\x01", "X"}, "Xget red lamp", true}),
    [](const auto &info) { return std::string(info.param.name); });

// Escape ends a search as Ctrl-G does, giving the draft back (readline keeps
// the line found); and no new key breaks the line's written rules.
TEST(Readline, EscapeGivesTheDraftBackAndTheRulesHold)
{
    game g;
    to_prompt(g);
    for (const std::string &l : RL_HISTORY)
        command(g, l);
    type_slowly([&](const std::string &k) { g.type(k); }, {"dra", "\x12", "red", "\x1b"});
    g.idle(700);
    g.type("ft");
    g.idle(100);
    EXPECT_EQ(line_here(g.out), "draft");
    // Ctrl-Y puts back no more than the 59 characters hold.
    g.type("\x15" + std::string(40, 'a') + "\x17\x19\x19");
    g.idle(100);
    EXPECT_EQ(line_here(g.out), std::string(59, 'a'));
    g.type("\x15quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

// ---- one-key waits: any key goes on, a cursor or function key too ----

struct wait_case {
    const char *name;
    std::function<void(options &)> setup;
    std::function<void(game &)> reach;  // brings the game to the wait
    std::string asked;                  // the wait's text
    std::function<void(game &)> after;  // from the wait to the prompt
};

void PrintTo(const wait_case &c, std::ostream *os) { *os << c.name; }

std::string coins(int n)
{
    std::string s = "TYPES OF OBJ'S: " + std::to_string(n - 1) + "\n";
    for (int i = 0; i < n; i++)
        s += "1,0,0,0,0,0,0,0\nA coin lies here.\na coin\ncoin\nnull\nnull\nmoney\n";
    return s;
}

class OneKey : public ::testing::TestWithParam<wait_case> {};

TEST_P(OneKey, CursorAndFunctionKeysGoOn)
{
    const wait_case &c = GetParam();
    for (const char *key : {"\x1b[A", "\x1bOP", "\x1b[15~"}) {
        SCOPED_TRACE(key + 1);
        options o;
        if (c.setup)
            c.setup(o);
        game g(o);
        c.reach(g);
        ASSERT_TRUE(g.wait_for(c.asked)) << g.out;
        g.idle(50);
        size_t mark = g.out.size();
        g.type(key);
        if (c.after)
            c.after(g);
        ASSERT_TRUE(g.wait_for(PROMPT, mark)) << g.out.substr(mark);
        g.idle(50);
        // Nothing of the key reached the line typed next.
        size_t at = g.out.size();
        command(g, "look");
        EXPECT_EQ(g.out.substr(at, 5), "look\r") << g.out.substr(at);
        EXPECT_NE(g.out.find("A wide square.", at), std::string::npos) << g.out.substr(at);
        g.type("quit\r");
        EXPECT_EQ(g.wait_exit(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, OneKey,
    ::testing::Values(
        wait_case{"banner", nullptr, [](game &) {}, "Press enter to continue..", nullptr},
        wait_case{"no_colour_notice", [](options &o) { o.reply = cpr::silent; }, [](game &) {},
                  "Press a key to continue...",
                  [](game &g) {
                      ASSERT_TRUE(g.wait_for("Press enter to continue..")) << g.out;
                      g.type("\r");
                  }},
        wait_case{"more", [](options &o) { o.world["obj.dat"] = coins(23); },
                  [](game &g) {
                      to_prompt(g);
                      command(g, "get coin");
                      g.type("i\r");
                  },
                  "--More--", nullptr},
        wait_case{"no_exit",
                  [](options &o) {
                      o.world["ways.dat"] = "0,0,0,0,0,0,\n0,1,0,0,0,0,\n";
                      o.world["npc.dat"] = "TYPES OF NPC'S: 1\n1\n1,0,20,0,0,100,0,50,10,1,0,1,4,0\n"
                                           "A guard stands here.\na guard\nguard\nnull\nnull\nwarden\n";
                  },
                  [](game &g) {
                      to_prompt(g);
                      g.type("kill guard\r");
                      g.idle(50);
                      g.type("flee\r");
                  },
                  "Room 1 has no exits!!!", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- ways out: every one puts the terminal's modes back ----

struct exit_case {
    const char *name;
    std::function<void(game &)> act;  // at the prompt, after `exp 4242`, with "loo" typed
    int status;
    long exp;                          // saved experience; -1: the file is left as it was
    std::function<void(options &)> setup = nullptr;
};

void PrintTo(const exit_case &c, std::ostream *os) { *os << c.name; }

const char *const SHELL_SCRIPT = "#!/bin/sh\necho SHELL-IN\nread x\necho SHELL-OUT\n";

std::vector<exit_case> exit_cases()
{
    std::vector<exit_case> v = {
        {"quit", [](game &g) { g.type("\x7f\x7f\x7fquit\r"); }, 1, 4242},
        {"exit", [](game &g) { g.type("\x7f\x7f\x7f" "exit\r"); }, 1, 4242},
        {"ctrl_c", [](game &g) { g.type("\x03"); }, 1, 4242},
        {"ctrl_backslash", [](game &g) { g.type("\x1c"); }, 1, 4242},
        {"sigint", [](game &g) { kill(g.pid, SIGINT); }, 1, 4242},
        {"sigterm", [](game &g) { kill(g.pid, SIGTERM); }, 1, 4242},
        {"sighup", [](game &g) { kill(g.pid, SIGHUP); }, 1, 4242},
        {"sigquit", [](game &g) { kill(g.pid, SIGQUIT); }, 1, 4242},
        {"after_shell",
         [](game &g) {
             g.type("\x7f\x7f\x7fshell\r");
             ASSERT_TRUE(g.wait_for("SHELL-IN"));
             g.pump(50);
             EXPECT_TRUE(same_modes(g.before, g.modes())) << "the shell runs in normal mode";
             size_t mark = g.out.size();
             g.type("\r");
             ASSERT_TRUE(g.wait_for("%> ", mark)) << g.out.substr(mark);
             EXPECT_NE(g.out.find("SHELL-OUT", mark), std::string::npos);
             EXPECT_TRUE(raw(g.modes()));
             g.type("quit\r");
         },
         1, 4242,
         [](options &o) {
             o.world["sh"] = SHELL_SCRIPT;
             o.env["SHELL"] = "./sh";
         }},
        // A kill may follow the signal soon: the character is saved within a
        // second, while the shell goes on; the game ends once the shell has.
        {"sigterm_in_shell",
         [](game &g) {
             g.type("\x7f\x7f\x7fshell\r");
             ASSERT_TRUE(g.wait_for("SHELL-IN"));
             g.pump(50);
             auto t0 = clk::now();
             kill(g.pid, SIGTERM);
             while (saved_exp(g.dir) != 4242 && clk::now() - t0 < std::chrono::seconds(2))
                 g.pump(10);
             auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t0);
             EXPECT_EQ(saved_exp(g.dir), 4242);
             EXPECT_LE(took.count(), 1000);
             g.idle(200);
             EXPECT_EQ(g.wait_exit(0), -1) << "the game ended before its shell";
             EXPECT_TRUE(same_modes(g.before, g.modes())) << "the shell keeps its normal mode";
             size_t mark = g.out.size();
             g.type("\r");
             ASSERT_TRUE(g.wait_for("SHELL-OUT", mark));
         },
         1, 4242,
         [](options &o) {
             o.world["sh"] = SHELL_SCRIPT;
             o.env["SHELL"] = "./sh";
         }},
        {"in_numeric_answer",
         [](game &g) {
             g.type("\x7f\x7f\x7f" "exp\r");
             ASSERT_TRUE(g.wait_for("How much experience do you want: ", 0));
             g.pump(50);
             g.type("99");
             g.pump(50);
             kill(g.pid, SIGTERM);
         },
         1, 4242},
    };
    // Every other signal that would end the game unasked ends it as quit does.
    // Those beyond POSIX's own only where the system has them.
    const std::pair<const char *, int> others[] = {
        {"sigusr1", SIGUSR1},   {"sigusr2", SIGUSR2}, {"sigalrm", SIGALRM}, {"sigvtalrm", SIGVTALRM},
        {"sigprof", SIGPROF},   {"sigxcpu", SIGXCPU}, {"sigxfsz", SIGXFSZ},
#ifdef SIGIO
        {"sigio", SIGIO},
#endif
#ifdef SIGPWR
        {"sigpwr", SIGPWR},
#endif
#ifdef SIGSTKFLT
        {"sigstkflt", SIGSTKFLT},
#endif
#if ORLESK_HAVE_SIGRT
        {"sigrtmin", SIGRTMIN}, {"sigrtmax", SIGRTMAX},
#endif
    };
    for (auto [name, sig] : others)
        v.push_back({name, [sig = sig](game &g) { kill(g.pid, sig); }, 1, 4242});
    return v;
}

class WaysOut : public ::testing::TestWithParam<exit_case> {};

TEST_P(WaysOut, TerminalModesComeBack)
{
    const exit_case &c = GetParam();
    options o;
    if (c.setup)
        c.setup(o);
    game g(o);
    to_prompt(g);
    EXPECT_TRUE(raw(g.modes()));
    size_t at = set_exp(g, "4242");
    g.type("loo");
    ASSERT_TRUE(g.wait_for("loo", at));
    c.act(g);
    EXPECT_EQ(g.wait_exit(), c.status) << g.out.substr(at);
    EXPECT_TRUE(same_modes(g.before, g.modes()));
    EXPECT_EQ(saved_exp(g.dir), c.exp);
    // The terminal's own colours come back last, and the shell's prompt
    // begins a line of its own (after a hang-up nothing more is written).
    if (std::string(c.name) != "sighup") {
        EXPECT_EQ(g.out.substr(g.out.size() - 4), "\x1b[0m");
        screen t(80, 25, false);
        t.feed(g.out);
        EXPECT_EQ(t.c, 0) << t.text();
    }
}

INSTANTIATE_TEST_SUITE_P(Every, WaysOut, ::testing::ValuesIn(exit_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Without a usable $SHELL the system's own /bin/sh runs, in normal mode.
TEST(WaysOut, ShellFallsBackToBinSh)
{
    options o;
    o.env["SHELL"] = "/nonexistent/shell";
    game g(o);
    to_prompt(g);
    g.type("shell\r");
    g.idle(200);
    EXPECT_TRUE(same_modes(g.before, g.modes()));
    size_t mark = g.out.size();
    g.type("echo SH-$((6*7))\r");
    ASSERT_TRUE(g.wait_for("SH-42", mark)) << g.out.substr(mark);
    g.type("exit\r");
    ASSERT_TRUE(g.wait_for(PROMPT, mark)) << g.out.substr(mark);
    EXPECT_TRUE(raw(g.modes()));
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
    EXPECT_TRUE(same_modes(g.before, g.modes()));
}

TEST(WaysOut, FatalDataFileError)
{
    options o;
    o.world.erase("ways.dat");
    game g(o);
    EXPECT_TRUE(g.wait_for("Press enter to continue.."));
    g.type("\r");
    EXPECT_EQ(g.wait_exit(), 1);
    EXPECT_NE(g.out.find("\r\n\aError, cannot open WAYS.DAT exit data file.\r\n\r\n"), std::string::npos)
        << g.out;
    EXPECT_NE(g.out.find("\x1b[0;37;40m"), std::string::npos) << "the colour is reset";
    EXPECT_TRUE(same_modes(g.before, g.modes()));
    EXPECT_EQ(read_file(g.dir + "/player.dat"), PLAYER);
}

// An option or argument the game does not know is refused with the usage
// line, before the terminal is touched.
TEST(WaysOut, UnknownOptionsAreRefused)
{
    const char *const cases[][2] = {
        {"--bogus", "orlesk: unknown option '--bogus'"},
        {"-x", "orlesk: unknown option '-x'"},
        {"--", "orlesk: unknown option '--'"},
        {"room.dat", "orlesk: unexpected argument 'room.dat'"},
    };
    for (auto &c : cases) {
        options o;
        o.args = {c[0]};
        game g(o);
        EXPECT_EQ(g.wait_exit(), 2) << c[0];
        EXPECT_EQ(g.out, std::string(c[1]) + "\r\nUsage: orlesk [--help] [--version]\r\n");
        EXPECT_TRUE(same_modes(g.before, g.modes())) << c[0];
        EXPECT_EQ(g.queries, 0);
        EXPECT_EQ(read_file(g.dir + "/player.dat"), PLAYER);
    }
    // Known options still win when they come first.
    options o;
    o.args = {"--version", "--bogus"};
    game g(o);
    EXPECT_EQ(g.wait_exit(), 0);
}

TEST(WaysOut, VersionAndHelpLeaveTheTerminalAlone)
{
    for (const char *arg : {"--version", "--help"}) {
        options o;
        o.args = {arg};
        game g(o);
        EXPECT_EQ(g.wait_exit(), 0) << arg;
        EXPECT_TRUE(same_modes(g.before, g.modes())) << arg;
        EXPECT_EQ(g.queries, 0);
    }
}

// ---- hang-ups: closing the terminal at any moment ----

struct hangup_case {
    const char *name;
    std::function<void(game &)> before;  // brings the game to the moment
    long exp;                             // saved experience; -1: the file is left as it was
    bool job = true;
};

void PrintTo(const hangup_case &c, std::ostream *os) { *os << c.name; }

std::vector<hangup_case> hangup_cases()
{
    auto exp4242 = [](game &g) {
        to_prompt(g);
        set_exp(g, "4242");
    };
    return {
        {"at_first_key", [](game &g) { ASSERT_TRUE(g.wait_for("Press enter to continue..")); }, -1},
        {"mid_line",
         [=](game &g) {
             exp4242(g);
             g.type("loo");
             ASSERT_TRUE(g.wait_for("loo", g.out.size() - 1));
         },
         4242},
        {"mid_line_session_leader",
         [=](game &g) {
             exp4242(g);
             g.type("loo");
             ASSERT_TRUE(g.wait_for("loo", g.out.size() - 1));
         },
         4242, false},
        {"in_numeric_answer",
         [=](game &g) {
             exp4242(g);
             g.type("exp\r");
             ASSERT_TRUE(g.wait_for("How much experience do you want: ", g.out.size() - 4));
             g.type("99");
             g.pump(50);
         },
         4242},
        {"in_shell",
         [=](game &g) {
             exp4242(g);
             g.type("shell\r");
             ASSERT_TRUE(g.wait_for("SHELL-IN"));
         },
         4242},
        {"while_printing",
         [=](game &g) {
             exp4242(g);
             std::string many;
             for (int i = 0; i < 300; i++)
                 many += "look\r";
             g.type(many);
         },
         4242},
    };
}

class HangUp : public ::testing::TestWithParam<hangup_case> {};

// Ends within two seconds with the character saved.
TEST_P(HangUp, SavesWithinTwoSeconds)
{
    const hangup_case &c = GetParam();
    options o;
    o.job = c.job;
    o.world["sh"] = SHELL_SCRIPT;
    o.env["SHELL"] = "./sh";
    game g(o);
    c.before(g);
    auto t0 = clk::now();
    g.hang_up();
    int st = g.wait_exit(5000);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t0);
    EXPECT_EQ(st, 1);
    EXPECT_LE(took.count(), 2000);
    if (c.exp < 0) {
        EXPECT_EQ(read_file(g.dir + "/player.dat"), PLAYER);
    } else {
        EXPECT_EQ(saved_exp(g.dir), c.exp);
    }
    EXPECT_FALSE(std::filesystem::exists(g.dir + "/player.dat.new"));
}

INSTANTIATE_TEST_SUITE_P(Moments, HangUp, ::testing::ValuesIn(hangup_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- a terminal that stops reading, then a quit signal ----

// A room long enough that a few looks fill all the terminal holds.
files long_world()
{
    files w = tiny_world();
    std::string room = "~\nThe square.\n";
    for (int i = 0; i < 60; i++)
        room += std::string(78, 'a' + i % 26) + "\n";
    w["room.dat"] = room + "~\nThe chapel.\nDonations land here.\n~\n_\n";
    return w;
}

// Waits until the game sits in a write the terminal does not take.
bool blocked_in_write(game &g)
{
    auto end = clk::now() + std::chrono::seconds(3);
    while (clk::now() < end) {
        std::string sc = read_file("/proc/" + std::to_string(g.pid) + "/syscall");
        if (sc.empty()) {
            // Not ours to look at: a moment is enough to fill the terminal.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return true;
        }
        if (sc.rfind(std::to_string(SYS_write) + " ", 0) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct blocked_case {
    std::string name;
    int sig;
};

void PrintTo(const blocked_case &c, std::ostream *os) { *os << c.name; }

// The fault showed in about half of single tries, so each signal is tried a few times.
std::vector<blocked_case> blocked_cases()
{
    std::vector<blocked_case> v;
    for (auto [name, sig] : {std::pair{"sigterm", SIGTERM}, {"sigint", SIGINT}, {"sigquit", SIGQUIT}})
        for (int i = 1; i <= 4; i++)
            v.push_back({std::string(name) + "_" + std::to_string(i), sig});
    return v;
}

class Blocked : public ::testing::TestWithParam<blocked_case> {};

// A quit signal ends the game within two seconds with the character saved.
TEST_P(Blocked, QuitSavesWithinTwoSeconds)
{
    options o;
    o.world = long_world();
    game g(o);
    to_prompt(g);
    set_exp(g, "4242");
    std::string looks;
    for (int i = 0; i < 40; i++)
        looks += "look\r";
    g.type(looks);
    ASSERT_TRUE(blocked_in_write(g)) << "the game never waited for the terminal";
    auto t0 = clk::now();
    kill(g.pid, GetParam().sig);
    int st = g.wait_exit(5000, false);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t0);
    EXPECT_EQ(st, 1);
    EXPECT_LE(took.count(), 2000);
    EXPECT_EQ(saved_exp(g.dir), 4242);
    EXPECT_TRUE(same_modes(g.before, g.modes()));
}

INSTANTIATE_TEST_SUITE_P(Signals, Blocked, ::testing::ValuesIn(blocked_cases()),
                         [](const auto &info) { return info.param.name; });

// ---- the wrong-directory loop after shell ----

// A shell that takes the room file away: the game finds itself in the
// wrong directory and starts it again and again.
const char *const GONE_SHELL = "#!/bin/sh\necho x >>runs\nmv room.dat room.gone 2>/dev/null\n";

int shell_runs(const game &g)
{
    std::string r = read_file(g.dir + "/runs");
    return (int)std::count(r.begin(), r.end(), '\n');
}

TEST(WrongDirectory, EndsAtTheEndOfInput)
{
    options o;
    o.script = true;
    o.input = "\n\nexp\n77\nshell\n";
    o.world["sh"] = GONE_SHELL;
    o.env["SHELL"] = "./sh";
    game g(o);
    EXPECT_EQ(g.wait_exit(), 1) << g.out;
    EXPECT_EQ(shell_runs(g), 1);
    EXPECT_NE(g.out.find("Hey ding dong.  You're in the wrong directory."), std::string::npos) << g.out;
    EXPECT_EQ(saved_exp(g.dir), 77);
    EXPECT_TRUE(same_modes(g.before, g.modes()));
}

TEST(WrongDirectory, EndsOnAHangUp)
{
    options o;
    o.world["sh"] = std::string(GONE_SHELL) + "echo SHELL-IN\nread x\n";
    o.env["SHELL"] = "./sh";
    game g(o);
    to_prompt(g);
    set_exp(g, "4242");
    g.type("shell\r");
    ASSERT_TRUE(g.wait_for("SHELL-IN"));
    auto t0 = clk::now();
    g.hang_up();
    EXPECT_EQ(g.wait_exit(), 1);
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t0).count(), 2000);
    EXPECT_EQ(shell_runs(g), 1);
    EXPECT_EQ(saved_exp(g.dir), 4242);
}

TEST(WrongDirectory, EndsOnAQuitSignal)
{
    options o;
    o.world["sh"] = GONE_SHELL;
    o.env["SHELL"] = "./sh";
    game g(o);
    to_prompt(g);
    set_exp(g, "4242");
    g.type("shell\r");
    // A shell that ends at once, again and again, while the terminal is there.
    auto end = clk::now() + std::chrono::seconds(5);
    while (shell_runs(g) < 3 && clk::now() < end)
        g.pump(10);
    ASSERT_GE(shell_runs(g), 3);
    auto t0 = clk::now();
    kill(g.pid, SIGTERM);
    EXPECT_EQ(g.wait_exit(), 1);
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t0).count(), 2000);
    EXPECT_EQ(saved_exp(g.dir), 4242);
    EXPECT_TRUE(same_modes(g.before, g.modes()));
}

// ---- a data file that vanishes in the middle of play ----

struct gone_case {
    const char *name;
    std::function<std::string(const std::string &dir)> act;  // returns where the player file is now
    bool ends;       // the next look ends the game with the room file's message
    bool saveable;   // the player file can still be written
};

void PrintTo(const gone_case &c, std::ostream *os) { *os << c.name; }

const gone_case gone_cases[] = {
    {"room_file_removed",
     [](const std::string &dir) {
         std::filesystem::remove(dir + "/room.dat");
         return dir;
     },
     true, true},
    {"folder_removed",
     [](const std::string &dir) {
         std::filesystem::remove_all(dir);
         return dir;
     },
     true, false},
    // The game's folder goes with it: nothing is lost, the game goes on.
    {"folder_renamed",
     [](const std::string &dir) {
         std::filesystem::rename(dir, dir + "-moved");
         return dir + "-moved";
     },
     false, true},
};

class DataGone : public ::testing::TestWithParam<gone_case> {};

// Ends with its message and the character saved.
TEST_P(DataGone, SaysSoAndSaves)
{
    const gone_case &c = GetParam();
    game g;
    to_prompt(g);
    size_t at = set_exp(g, "4242");
    std::string now = c.act(g.dir);
    g.type("look\r");
    if (!c.ends) {
        ASSERT_TRUE(g.wait_for("A wide square.", at)) << g.out.substr(at);
        g.type("quit\r");
    }
    EXPECT_EQ(g.wait_exit(), 1) << g.out.substr(at);
    std::string tail = g.out.substr(at);
    const std::string room_err = "\r\n\aError, cannot open ROOM.DAT room description data file.\r\n\r\n";
    const std::string player_err = "\r\n\aError, cannot open PLAYER.DAT player data file.\r\n\r\n";
    EXPECT_EQ(tail.find(room_err) != std::string::npos, c.ends) << tail;
    EXPECT_EQ(tail.find(player_err) != std::string::npos, !c.saveable) << tail;
    if (c.ends) {
        EXPECT_NE(tail.find("\x1b[0;37;40m", tail.find(room_err)), std::string::npos) << "the colour is reset";
    }
    if (c.saveable) {
        EXPECT_EQ(saved_exp(now), 4242);
    }
    EXPECT_TRUE(same_modes(g.before, g.modes()));
    if (now != g.dir)
        std::filesystem::remove_all(now);
}

INSTANTIATE_TEST_SUITE_P(InPlay, DataGone, ::testing::ValuesIn(gone_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- two games in one folder ----

// Saving in turns, a thousand saves each: every save works, and after each
// player.dat is exactly the character of the game that saved last. Then
// both save at the same moment, over and over.
TEST(TwoGames, SavingInTurnsEachSaveHoldsTheWholeFile)
{
    game a;
    options o;
    o.dir = a.dir;
    game b(o);
    to_prompt(a);
    to_prompt(b);
    set_exp(a, "111");
    set_exp(b, "222");
    const std::string err = "Error, cannot open PLAYER.DAT";
    int wrong = 0;
    for (int i = 0; i < 1000 && wrong < 5; i++) {
        for (auto [g, exp] : {std::pair{&a, "111"}, std::pair{&b, "222"}}) {
            size_t from = g->out.size();
            command(*g, "save");
            std::string said = g->out.substr(from);
            std::string file = read_file(a.dir + "/player.dat");
            std::string want = std::string("Tester\nthe Swordpupil\n27,90,80,0,") + exp + ",20000,1\n";
            if (said.find("Saving Tester...\r\n") == std::string::npos || said.find(err) != std::string::npos ||
                file != want) {
                ADD_FAILURE() << "save " << i << " of the game with " << exp << " exp said:\n"
                              << said << "\nand left:\n" << file;
                wrong++;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Saving at the same moment: both saves work, and the file is one of the two characters.
    const std::string one = "Tester\nthe Swordpupil\n27,90,80,0,111,20000,1\n";
    const std::string two = "Tester\nthe Swordpupil\n27,90,80,0,222,20000,1\n";
    for (int i = 0; i < 200 && wrong < 5; i++) {
        size_t fa = a.out.size(), fb = b.out.size();
        a.type("save\r");
        b.type("save\r");
        ASSERT_TRUE(a.wait_for("Saving Tester...\r\n\r\n<", fa));
        ASSERT_TRUE(b.wait_for("Saving Tester...\r\n\r\n<", fb));
        std::string file = read_file(a.dir + "/player.dat");
        if (a.out.find(err, fa) != std::string::npos || b.out.find(err, fb) != std::string::npos ||
            (file != one && file != two)) {
            ADD_FAILURE() << "saving at once, round " << i << ":\n" << a.out.substr(fa) << "\n"
                          << b.out.substr(fb) << "\nleft:\n" << file;
            wrong++;
        }
    }
    // And both quit at once.
    a.type("quit\r");
    b.type("quit\r");
    EXPECT_EQ(a.wait_exit(), 1) << a.out.substr(a.out.size() - 300);
    EXPECT_EQ(b.wait_exit(), 1) << b.out.substr(b.out.size() - 300);
}

// Where the folder takes no scratch file the file is rewritten in place.
// Two games doing that at once are stopped together at random moments and
// the file looked at, a third game loads meanwhile, and then both are
// killed at random: the file always begins with one whole character, and
// every load finds one. The games play as nobody, in a folder of root's.
constexpr uid_t NOBODY = 65534;

std::string character(const std::string &exp)
{
    return "Tester\nthe Swordpupil\n27,90,80,0," + exp + ",20000,1\n";
}

// Can nobody start the game where it was built?
bool nobody_can_run()
{
    pid_t p = fork();
    if (p == 0)
        _exit(setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0 &&
                      access(ORLESK_BIN, X_OK) == 0
                  ? 0
                  : 1);
    int st = 1;
    waitpid(p, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// A folder the player (nobody) may not write, holding the tiny world and a
// player.dat of nobody's, so that nobody's games rewrite it in place. Empty,
// with the reason in why, where the tests cannot make one.
std::string nobodys_folder(std::string &why)
{
    if (geteuid() != 0) {
        why = "a folder the player may not write needs the tests to run as root";
        return "";
    }
    if (!nobody_can_run()) {
        why = std::string("nobody cannot run ") + ORLESK_BIN;
        return "";
    }
    std::string dir = temp_dir("orlesk-e2e");
    for (auto &[name, body] : tiny_world())
        std::ofstream(dir + "/" + name, std::ios::binary) << body;
    if (chown((dir + "/player.dat").c_str(), NOBODY, NOBODY) != 0 || chmod(dir.c_str(), 0555) != 0) {
        why = "cannot give player.dat to nobody";
        return "";
    }
    return dir;
}

TEST(TwoGames, RewritingInPlaceKeepsOneWholeCharacter)
{
    std::string why, dir = nobodys_folder(why);
    if (dir.empty())
        GTEST_SKIP() << why;
    options o;
    o.dir = dir;
    o.user = NOBODY;
    // A short and a long text, so that one cut short by the other or
    // padded past its end would show.
    const std::vector<std::string> exps = {"0", "7", "899"};
    auto whole = [&](const std::string &text) {
        size_t end = 0;
        for (int i = 0; i < 3; i++) {
            end = text.find('\n', end);
            if (end == std::string::npos)
                return false;
            end++;
        }
        for (const std::string &e : exps)
            if (text.compare(0, end, character(e)) == 0)
                return true;
        return false;
    };
    auto loads_whole = [&](int round) {
        game c(o);
        size_t from = to_prompt(c);
        command(c, "score");
        bool ok = false;
        for (const std::string &e : exps)
            ok |= c.out.find("You have scored " + e + " exp", from) != std::string::npos;
        EXPECT_TRUE(ok) << "round " << round << ": the load found\n" << c.out.substr(from);
        c.type("quit\r");
        c.wait_exit();
    };
    std::string burst;
    for (int i = 0; i < 30; i++)
        burst += "save\r";
    const std::string err = "Error, cannot open PLAYER.DAT";
    srand(20);
    int torn = 0;
    {
        game a(o), b(o);
        to_prompt(a);
        to_prompt(b);
        set_exp(a, "7");
        set_exp(b, "899");
        for (int round = 0; round < 24 && torn < 3; round++) {
            size_t fa = a.out.size(), fb = b.out.size();
            a.type(burst);
            b.type(burst);
            for (int look = 0; look < 15 && torn < 3; look++) {
                std::this_thread::sleep_for(std::chrono::microseconds(rand() % 3000));
                kill(a.pid, SIGSTOP);
                kill(b.pid, SIGSTOP);
                auto end = clk::now() + std::chrono::seconds(2);
                while (!(a.stopped() && b.stopped()) && clk::now() < end)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                std::string text = read_file(dir + "/player.dat");
                if (!whole(text)) {
                    ADD_FAILURE() << "round " << round << ", both stopped: the file holds\n" << text;
                    torn++;
                }
                kill(a.pid, SIGCONT);
                kill(b.pid, SIGCONT);
                a.pump(1);
                b.pump(1);
            }
            if (round % 4 == 0)
                loads_whole(round);
            // Both are done with the burst when the 30th save has said so.
            for (game *g : {&a, &b}) {
                size_t from = g == &a ? fa : fb, at = from;
                for (int i = 0; i < 30 && at != std::string::npos; i++)
                    if (g->wait_for("Saving Tester...", at, 10000))
                        at = g->out.find("Saving Tester...", at) + 1;
                    else
                        at = std::string::npos;
                EXPECT_NE(at, std::string::npos) << "round " << round << ": the saves did not all end";
                g->wait_for("%> ", at == std::string::npos ? from : at);
                EXPECT_EQ(g->out.find(err, from), std::string::npos) << g->out.substr(from);
            }
        }
        EXPECT_TRUE(whole(read_file(dir + "/player.dat")));
        a.type("quit\r");
        b.type("quit\r");
        EXPECT_EQ(a.wait_exit(), 1);
        EXPECT_EQ(b.wait_exit(), 1);
    }
    // Killed at random while saving.
    for (int round = 0; round < 10 && torn < 3; round++) {
        game a(o), b(o);
        to_prompt(a);
        to_prompt(b);
        set_exp(a, "7");
        set_exp(b, "899");
        a.type(burst);
        b.type(burst);
        std::this_thread::sleep_for(std::chrono::microseconds(rand() % 20000));
        kill(a.pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::microseconds(rand() % 5000));
        kill(b.pid, SIGKILL);
        a.wait_exit();
        b.wait_exit();
        std::string text = read_file(dir + "/player.dat");
        if (!whole(text)) {
            ADD_FAILURE() << "killed, round " << round << ": the file holds\n" << text;
            torn++;
        }
        if (round % 3 == 0)
            loads_whole(round);
    }
    chmod(dir.c_str(), 0700);
    std::filesystem::remove_all(dir);
}

// The lock another game holds on a file rewritten in place: the load waits
// for it, a save waits through signals that do not end the game, and a
// quit signal ends the wait within a moment with the save failed and the
// file as it was. The test holds the lock itself.
TEST(TwoGames, RewriteInPlaceWaitsForTheLock)
{
    std::string why, dir = nobodys_folder(why);
    if (dir.empty())
        GTEST_SKIP() << why;
    std::string p = dir + "/player.dat";
    int fd = open(p.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    auto lock = [&](short type) {
        struct flock l = {};
        l.l_type = type;
        l.l_whence = SEEK_SET;
        return fcntl(fd, F_SETLK, &l) == 0;
    };
    options o;
    o.dir = dir;
    o.user = NOBODY;
    {
        ASSERT_TRUE(lock(F_WRLCK));
        game g(o);
        ASSERT_TRUE(g.wait_for("Press enter to continue..")) << g.out;
        g.type("\r");
        g.idle(400);
        EXPECT_EQ(g.out.find(PROMPT), std::string::npos) << "the load did not wait";
        ASSERT_TRUE(lock(F_UNLCK));
        ASSERT_TRUE(g.wait_for(PROMPT)) << g.out;
        set_exp(g, "77");

        ASSERT_TRUE(lock(F_WRLCK));
        size_t from = g.out.size();
        g.type("save\r");
        g.idle(200);
        kill(g.pid, SIGCONT);  // caught, so the wait is interrupted
        g.idle(200);
        EXPECT_EQ(read_file(p), PLAYER) << "the save did not wait";
        ASSERT_TRUE(lock(F_UNLCK));
        ASSERT_TRUE(g.wait_for("%> ", from + 5)) << g.out.substr(from);
        EXPECT_EQ(g.out.find("Error, cannot open", from), std::string::npos) << g.out.substr(from);
        EXPECT_EQ(read_file(p), character("77"));

        set_exp(g, "88");
        ASSERT_TRUE(lock(F_WRLCK));
        from = g.out.size();
        g.type("quit\r");
        g.idle(200);
        auto t0 = clk::now();
        kill(g.pid, SIGTERM);
        EXPECT_EQ(g.wait_exit(3000), 1) << g.out.substr(from);
        EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t0).count(), 2000);
        EXPECT_NE(g.out.find("Error, cannot open PLAYER.DAT", from), std::string::npos) << g.out.substr(from);
        EXPECT_EQ(read_file(p), character("77"));
    }
    close(fd);
    chmod(dir.c_str(), 0700);
    std::filesystem::remove_all(dir);
}

// ---- a neighbour's link ----

// In a sticky folder everyone may write, a neighbour plants player.dat as a
// link to a file of the player's while the new player types a name: the
// save after the creation is refused as a failed save, and the file stays
// as it was. The neighbour is nobody; the game plays as root.
TEST(Neighbour, LinkPlantedDuringTheNameQuestionIsNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a link of another user's needs the tests to run as root";
    options o;
    o.world.erase("player.dat");
    o.world["keep"] = "";
    game g(o);
    std::string keep = g.dir + "/keep", mine = keep + "/mine", p = g.dir + "/player.dat";
    const std::string body = "a file of the player's\n";
    ASSERT_EQ(unlink(keep.c_str()), 0);
    ASSERT_EQ(mkdir(keep.c_str(), 0755), 0);
    std::ofstream(mine) << body;
    ASSERT_EQ(chmod(g.dir.c_str(), 01777), 0);
    EXPECT_TRUE(g.wait_for("Press enter to continue..")) << g.out;
    g.type("\r");
    ASSERT_TRUE(g.wait_for("What is your name? ")) << g.out;
    ASSERT_EQ(symlink("keep/mine", p.c_str()), 0);
    ASSERT_EQ(lchown(p.c_str(), NOBODY, NOBODY), 0);
    size_t from = g.out.size();
    g.type("Newbie\r");
    ASSERT_TRUE(g.wait_for("Press a key to continue...", from)) << g.out.substr(from);
    EXPECT_NE(g.out.find("Error, cannot open PLAYER.DAT player data file.", from), std::string::npos)
        << g.out.substr(from);
    g.type(" ");
    ASSERT_TRUE(g.wait_for(PROMPT, from)) << g.out.substr(from);
    from = g.out.size();
    g.type("quit\r");
    ASSERT_TRUE(g.wait_for("Do you still want to quit? (Y/N): ", from)) << g.out.substr(from);
    g.type("y");
    EXPECT_EQ(g.wait_exit(), 1);
    EXPECT_EQ(read_file(mine), body);
    char target[64] = {};
    EXPECT_GT(readlink(p.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "keep/mine");
}

// ---- a machine to trust less ----

// Seconds of CPU the process has used, from /proc.
double cpu_seconds(pid_t pid)
{
    std::string st = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t k = st.rfind(") ");
    if (k == std::string::npos)
        return -1;
    std::istringstream in(st.substr(k + 2));
    std::string f;
    unsigned long long ut = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> f; i++) {
        if (i == 14)
            ut = std::stoull(f);
        if (i == 15)
            stime = std::stoull(f);
    }
    return double(ut + stime) / (double)sysconf(_SC_CLK_TCK);
}

// With the calendar past 2106 (beyond 32 bits of seconds) the game still
// sleeps at the prompt, and the clock and the commands go on.
TEST(FarDates, PastTheYear2106TheGameSleepsAtThePrompt)
{
    const long long in_2107 = 4323400000LL;  // 2107-01-01, more or less
    options o;
    o.env["LD_PRELOAD"] = ORLESK_CLOCKSHIFT;
    o.env["ORLESK_CLOCK_SHIFT"] = std::to_string(in_2107 - (long long)time(nullptr));
    o.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    game g(o);
    to_prompt(g);
    double before = cpu_seconds(g.pid);
    g.idle(1500);
    double used = cpu_seconds(g.pid) - before;
    EXPECT_LT(used, 0.5) << "spins at the prompt";
    size_t from = g.out.size();
    command(g, "score");
    EXPECT_NE(g.out.find("You have been playing for", from), std::string::npos) << g.out.substr(from);
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

// A lock on a world file that another process holds and never gives back:
// the game says what it waits for within a moment, gives up within a few
// seconds as it does for a file it cannot read, and changes nothing.
struct lock_case {
    const char *name;
    const char *file;  // locked by the test
    short type;
    bool in_place;     // the save is the one in place (nobody's folder); else the start
    std::string error;
};

void PrintTo(const lock_case &c, std::ostream *os) { *os << c.name; }

class HeldLock : public ::testing::TestWithParam<lock_case> {};

TEST_P(HeldLock, WaitIsBoundedAndSaid)
{
    const lock_case &c = GetParam();
    options o;
    std::string why;
    if (c.in_place) {
        o.dir = nobodys_folder(why);
        if (o.dir.empty())
            GTEST_SKIP() << why;
        o.user = NOBODY;
    } else {
        o.dir = temp_dir("orlesk-e2e");
        for (auto &[name, body] : o.world)
            std::ofstream(o.dir + "/" + name, std::ios::binary) << body;
    }
    std::string path = o.dir + "/" + c.file, before = read_file(path);
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock l = {};
    l.l_type = c.type;
    l.l_whence = SEEK_SET;
    // Through a save, the lock is taken once the game has loaded.
    if (!c.in_place) {
        ASSERT_EQ(fcntl(fd, F_SETLK, &l), 0);
    }
    {
        game g(o);
        size_t from = 0;
        if (c.in_place) {
            ASSERT_TRUE(g.wait_for("Press enter to continue..")) << g.out;
            g.type("\r");
            ASSERT_TRUE(g.wait_for(PROMPT)) << g.out;
            set_exp(g, "77");
            ASSERT_EQ(fcntl(fd, F_SETLK, &l), 0);
            from = g.out.size();
            g.type("save\r");
        } else if (strcmp(c.file, "room.dat") != 0) {
            ASSERT_TRUE(g.wait_for("Press enter to continue..")) << g.out;
            g.type("\r");
        }
        auto t0 = clk::now();
        EXPECT_TRUE(g.wait_for("Waiting for another program to let go of", from, 3000)) << g.out.substr(from);
        EXPECT_NE(g.out.find(c.file, from), std::string::npos) << g.out.substr(from);
        EXPECT_TRUE(g.wait_for(c.error, from, 8000)) << g.out.substr(from);
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t0).count();
        EXPECT_GE(waited, 3000) << "gave up at once";
        if (c.in_place) {
            // The game goes on; quit asks, as after any save that failed.
            EXPECT_TRUE(g.wait_for("%> ", from + c.error.size())) << g.out.substr(from);
            g.type("quit\r");
            EXPECT_TRUE(g.wait_for("(Y/N)", from, 8000)) << g.out.substr(from);
            g.type("y");
        }
        EXPECT_EQ(g.wait_exit(8000), 1) << g.out.substr(from);
        EXPECT_EQ(read_file(path), before);
    }
    close(fd);
    chmod(o.dir.c_str(), 0700);
    std::filesystem::remove_all(o.dir);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, HeldLock,
    ::testing::Values(
        lock_case{"write_lock_on_player_at_the_start", "player.dat", F_WRLCK, false,
                  "Error, cannot open PLAYER.DAT player data file."},
        lock_case{"write_lock_on_rooms_at_the_start", "room.dat", F_WRLCK, false,
                  "Error, cannot open ROOM.DAT room data file."},
        lock_case{"read_lock_through_a_save_in_place", "player.dat", F_RDLCK, true,
                  "Error, cannot open PLAYER.DAT player data file."},
        lock_case{"write_lock_through_a_save_in_place", "player.dat", F_WRLCK, true,
                  "Error, cannot open PLAYER.DAT player data file."}),
    [](const auto &info) { return std::string(info.param.name); });

// Five rules of the text as the real game keeps them: each case sets up a
// world or a terminal, types its lines and looks at what the game wrote.
struct rule_case {
    const char *name;
    std::function<std::string(options &)> setup;  // a reason to skip, or ""
    std::vector<std::string> lines;               // typed at the prompt, each answered
    std::string shows;                            // in what was written, from the start
    std::string never;                            // nowhere in it
};

void PrintTo(const rule_case &c, std::ostream *os) { *os << c.name; }

std::string deep_folder;  // the last folder of the deep case, removed at the end

std::vector<rule_case> rule_cases()
{
    od big;
    big.room = 1;
    big.worn = 16;  // wielded
    big.hitroll = 4000;
    big.damroll = 20;
    big.small = "a huge club";
    big.title = "A huge club lies here.";
    big.syn = {"club", "null", "null", "club"};
    od stray = big;
    stray.room = 0;  // a random room
    return {
        {"dice_beyond_16_bits",
         [big](options &o) {
             o.world["obj.dat"] = objfile({big});
             return std::string();
         },
         {"get club", "wield club", "hit\r3"},
         "After 3 hits the average hit value was 32767.",
         "value was -"},
        {"one_room_world_rings_the_bell",
         [stray](options &o) {
             o.world["room.dat"] = "~\nThe only room.\nNothing else.\n~\n_\n";
             o.world["ways.dat"] = "0,0,0,0,0,0,\n";
             o.world["obj.dat"] = objfile({stray});
             return std::string();
         },
         {"look"},
         "Loading data files...\a",
         ""},
        {"short_third_line_rises_a_level",
         [](options &o) {
             o.world["player.dat"] = "Tester\nthe Swordpupil\n27,90,80,0,0,20000\n";
             return std::string();
         },
         {"score"},
         "You rise a level!",
         ""},
        {"silent_terminal_gets_no_reset",
         [](options &o) {
             o.reply = cpr::silent;
             return std::string();
         },
         {"look"},
         "ANSI.SYS is not loaded!",
         "\x1b[0m"},
        {"long_folder_names_its_mount",
         [](options &o) {
             struct stat shm, root;
             if (stat("/dev/shm", &shm) != 0 || stat("/", &root) != 0 || shm.st_dev == root.st_dev)
                 return std::string("no /dev/shm mounted apart from /");
             char tmpl[] = "/dev/shm/orlesk-deep-XXXXXX";
             if (!mkdtemp(tmpl))
                 return std::string("cannot make a folder in /dev/shm");
             deep_folder = tmpl;
             std::string d = deep_folder;
             for (int i = 0; i < 6; i++) {
                 d += "/" + std::string(200, char('a' + i));
                 mkdir(d.c_str(), 0700);
             }
             for (auto &[name, body] : o.world)
                 std::ofstream(d + "/" + name, std::ios::binary) << body;
             o.dir = d;
             return std::string();
         },
         {"info"},
         "You are currently on drive /dev/shm.",
         "You are currently on drive /."},
    };
}

class Rules : public ::testing::TestWithParam<rule_case> {};

TEST_P(Rules, AsTheTextSays)
{
    const rule_case &c = GetParam();
    options o;
    std::string why = c.setup(o);
    if (!why.empty())
        GTEST_SKIP() << why;
    {
        game g(o);
        if (o.reply != cpr::answer) {
            ASSERT_TRUE(g.wait_for("Press a key to continue...")) << g.out;
            g.type(" ");
        }
        ASSERT_TRUE(g.wait_for("Press enter to continue..")) << g.out;
        g.type("\r");
        ASSERT_TRUE(g.wait_for("%> ")) << g.out;
        for (auto &l : c.lines)
            command(g, l);
        g.type("quit\r");
        EXPECT_EQ(g.wait_exit(), 1);
        EXPECT_NE(g.out.find(c.shows), std::string::npos) << g.out;
        if (!c.never.empty()) {
            EXPECT_EQ(g.out.find(c.never), std::string::npos) << g.out;
        }
    }
    if (!deep_folder.empty())
        std::filesystem::remove_all(deep_folder);
    deep_folder.clear();
}

INSTANTIATE_TEST_SUITE_P(Five, Rules, ::testing::ValuesIn(rule_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- scripts on standard input ----

struct script_case {
    const char *name;
    std::string input;
    std::vector<std::string> shows;
    long exp;                 // saved experience; -1: no player file
    bool piped_out = true;
    bool fresh = false;       // no player file at the start
};

void PrintTo(const script_case &c, std::ostream *os) { *os << c.name; }

class Script : public ::testing::TestWithParam<script_case> {};

TEST_P(Script, PlaysAndEndsAtItsEnd)
{
    const script_case &c = GetParam();
    options o;
    o.script = true;
    o.piped_out = c.piped_out;
    o.input = c.input;
    if (c.fresh)
        o.world.erase("player.dat");
    game g(o);
    EXPECT_EQ(g.wait_exit(), 1) << g.out;
    for (auto &s : c.shows)
        EXPECT_NE(g.out.find(s), std::string::npos) << s << "\n" << g.out;
    EXPECT_EQ(g.out.find("\x1b[36m"), std::string::npos);
    EXPECT_EQ(saved_exp(g.dir), c.exp);
    EXPECT_TRUE(same_modes(g.before, g.modes()));
}

INSTANTIATE_TEST_SUITE_P(
    Stdin, Script,
    ::testing::Values(
        script_case{"plays", "\n\nexp\n31337\nn\nlook\nfoo\n",
                    {"ANSI.SYS is not loaded!", "Press a key to continue...\nThis version",
                     "Press enter to continue..\nLoading data files...\n", "Donations land here.\n", "What!?!\n"},
                    31337},
        script_case{"crlf", "\r\n\r\nexp\r\n77\r\nn\r\n", {"Donations land here.\n"}, 77},
        script_case{"ends_in_numeric_answer", "\n\nexp\n", {"How much experience do you want: "}, 0},
        script_case{"ends_in_naming", "\n\n", {"What is your name? "}, -1, true, true},
        script_case{"no_final_enter", "\n\nexp\n5\nlook", {"The square."}, 5},
        script_case{"to_the_terminal", "\n\nexp\n8\n", {"A wide square."}, 8, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- a screen reader's mode ----

// Asked for with ORLESK_READER on a terminal that answers: the start-up
// neither clears the screen nor places the cursor, even to find out about
// escapes, which it learns from the one answer; colour stays as detected.
TEST(ReaderTerminal, NeitherClearsNorPlaces)
{
    options o;
    o.env = {{"ORLESK_READER", "1"}};
    game g(o);
    to_prompt(g);
    EXPECT_EQ(g.queries, 1);
    EXPECT_EQ(g.out.find("\x1b[2J"), std::string::npos) << g.out;
    for (size_t at = g.out.find("\x1b["); at != std::string::npos; at = g.out.find("\x1b[", at + 1)) {
        size_t end = g.out.find_first_not_of("0123456789;", at + 2);
        ASSERT_NE(end, std::string::npos);
        EXPECT_NE(g.out[end], 'H') << "the cursor placed at " << at;
    }
    EXPECT_NE(g.out.find("\x1b[36m"), std::string::npos);
    EXPECT_NE(g.out.find("Press enter to continue..\r\nLoading data files...\r\n"), std::string::npos) << g.out;
    g.type("quit\r");
    EXPECT_EQ(g.wait_exit(), 1);
}

}  // namespace

