// A trial of the world: the real game on a pseudo-terminal of its own,
// passed through to the builder's terminal once the game's own warp has
// brought the character to the builder's room.
#include "editor/outside.h"
#include "editor/editor.h"
#include "game/state.h"
#include "console/console.h"
#include "platform/platform.h"
#include "platform/escapes.h"
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

volatile sig_atomic_t got_winch, got_chld, got_end;
int wake[2] = {-1, -1};

void onsignal(int sig)
{
    int e = errno;
    if (sig == SIGWINCH)
        got_winch = 1;
    else if (sig == SIGCHLD)
        got_chld = 1;
    else
        got_end = sig;
    if (wake[1] >= 0) {
        char c = 0;
        (void)!write(wake[1], &c, 1);
    }
    errno = e;
}

bool executable(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

uint64_t now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000 + (uint64_t)t.tv_nsec / 1000000;
}

// What the builder sees while the game starts: nothing of its text until
// the warp has been answered, though every escape sequence goes through,
// so that the terminal answers the game's questions about it and the
// screen and colours are as the game set them.
struct filter {
    enum phases { START, QUESTION, ANSWER, PASS };
    phases phase = START;
    int room = 1;
    std::string seen;     // the text so far, for the marks below
    int esc = 0;          // inside an escape sequence: 1 after ESC, 2 in CSI
    std::string held;     // text not shown yet, shown if the game ends early
    std::string toshow;   // bytes for the builder's terminal
    std::string totype;   // keys for the game
    uint64_t since = 0;   // when the game last wrote or was answered
    int ends = 0;         // line ends after the warp's answer

    void next(phases p)
    {
        phase = p;
        seen.clear();
        since = now_ms();
    }

    bool found(const char *mark) { return seen.find(mark) != std::string::npos; }

    void feed(const char *buf, size_t n)
    {
        since = now_ms();
        for (size_t i = 0; i < n; i++) {
            char c = buf[i];
            if (phase == PASS || escape(c)) {
                toshow += c;
                continue;
            }
            if (phase == ANSWER) {
                answered(c);
                continue;
            }
            held += c;
            seen += c;
            if (seen.size() > 4096)
                seen.erase(0, 2048);
            step();
        }
    }

    // Escape sequences go through as they come: ESC, then a CSI's
    // parameters up to its final byte. True when c is part of one.
    bool escape(char c)
    {
        if (esc == 0 && c == '\x1b') {
            esc = 1;
        } else if (esc == 1) {
            esc = c == '[' ? 2 : 0;
        } else if (esc == 2) {
            if (c >= 0x40 && c <= 0x7e)
                esc = 0;
        } else {
            return false;
        }
        return true;
    }

    // The answer's echo and the two line ends after it; then the room.
    void answered(char c)
    {
        held += c;
        if (c == '\n' && ++ends == 2) {
            next(PASS);
            held.clear();
        }
    }

    // The game's own marks, each answered as a player would: its waits
    // for a key (the banner, a terminal without colour), then its prompt.
    void step()
    {
        if (phase == START && (found("Press enter to continue..") || found("Press a key to continue..."))) {
            totype += "\r";
            seen.clear();
        } else if (phase == START && found(" leader: ") && seen.size() >= 3 &&
                   seen.compare(seen.size() - 3, 3, "%> ") == 0) {
            totype += "warp\r";
            next(QUESTION);
        } else if (phase == QUESTION && found("Please enter a roomnumber from 1 to ") &&
                   seen.back() == ' ' && seen[seen.size() - 2] == ':') {
            totype += std::to_string(room) + "\r";
            next(ANSWER);
        }
    }

    // The game went quiet before it came where it should (an error, a
    // question of its own): the builder gets it from here on, with what
    // was held.
    void giveup()
    {
        if (phase == PASS)
            return;
        toshow += held;
        held.clear();
        phase = PASS;
    }
};

// What the builder typed, as the lines the game took: the game's own key
// decoder and line editor are fed the same bytes, so that escapes, editing
// and the history give the line the game got.
struct recorder {
    std::vector<typedline> *lines = nullptr;
    lineedit e = {};
    char line[LE_MAX] = "";
    keydecoder d;         // a decoder of its own: the editor's terminal's is left as it is
    uint64_t mark = 0;    // when the last line ended, or the recording began; 0: not yet

    void start(int master)
    {
        e.buf = line;
        e.size = sizeof line;
        e.prompt = nullptr;
        e.keys = true;
        e.enter = "";
        le_start(&e);
        mark = now_ms();
        // The game's erase key is that of its terminal.
        termios tio;
        if (tcgetattr(master, &tio) == 0 && tio.c_cc[VERASE] != _POSIX_VDISABLE)
            d.erase = tio.c_cc[VERASE];
    }

    void key(int k)
    {
        if (!le_key(&e, k))
            return;
        uint64_t t = now_ms();
        lines->push_back({line, (int)((t - mark) / 1000)});
        mark = t;
        le_start(&e);
    }

    void keys()
    {
        for (int i = 0; i < d.nkeys; i++)
            key(d.keys[i]);
    }

    // The game reads a lone Escape as one once nothing follows for a moment.
    void bytes(const char *buf, size_t n)
    {
        decode_expire(d);
        keys();
        for (size_t i = 0; i < n; i++) {
            decode_byte(d, (unsigned char)buf[i]);
            keys();
        }
    }
};

// All of s to a terminal or the trial's pty, which may be non-blocking: unlike
// the files' writeall, it waits for room, and no test fault reaches it.
bool writeterm(int fd, const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

void copysize(int from, int to)
{
    winsize ws;
    if (ioctl(from, TIOCGWINSZ, &ws) == 0)
        ioctl(to, TIOCSWINSZ, &ws);
}

}  // namespace

namespace {

std::string self_path;  // this program, as set_self found it

// The program `name` where the shell would find it on PATH; "" when nowhere.
std::string on_path(const std::string &name)
{
    const char *path = getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= p.size()) {
        size_t e = p.find(':', at);
        if (e == std::string::npos)
            e = p.size();
        std::string d = e > at ? p.substr(at, e - at) : ".";
        if (executable(d + "/" + name))
            return d + "/" + name;
        at = e + 1;
    }
    return "";
}

// A program beside this one (in a build), in the games folder once
// installed, or on PATH; "" when there is none.
std::string find_program(const char *name)
{
    // Where this program is: the system's word for it, else how it was started.
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string me = self_path;
    if (n > 0) {
        self[n] = '\0';
        me = self;
    }
    if (!me.empty()) {
        std::string dir = me.substr(0, me.rfind('/'));
        for (const std::string &at : {dir, dir + "/" + ORLESK_GAME_FROM_BIN})
            if (executable(at + "/" + name))
                return at + "/" + name;
    }
    return on_path(name);
}

}  // namespace

void set_self(const char *argv0)
{
    std::string at = strchr(argv0, '/') ? std::string(argv0) : on_path(argv0);
    char full[PATH_MAX];
    if (!at.empty() && realpath(at.c_str(), full))
        self_path = full;
}

std::string find_game() { return find_program("orlesk"); }
std::string find_checker() { return find_program("orlesk-check"); }

std::string trial_player()
{
    // A new character's values, as the game makes one, named for the trial.
    return std::string("Builder\n") + levtitle[1] + "\n27,90,80,0,0,20000,1\n";
}

namespace {

// A trial under way: what its steps share.
struct trial {
    int master = -1;           // the builder's end of the game's terminal
    std::string slave;         // the game's end, by name
    termios saved = {};        // the builder's terminal as it was
    termios raw = {};          // and as it is while the game plays
    cc_t susp = 0;             // the suspend key; 0: none
    pid_t pid = -1;
    filter f;
    recorder rec;              // the builder's lines, when they are recorded
    bool ended = false;        // the game has left
    bool outdone = false;      // all it wrote is read
    int st = 0;                // its wait status
    uint64_t hungup = 0;       // when it was sent a hang-up; 0: not yet
};

struct handlers {
    struct sigaction winch, chld, term, hup, intr, quit;
};

// The game's terminal. "" or why not.
std::string open_terminal(trial &t)
{
    t.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (t.master < 0 || grantpt(t.master) != 0 || unlockpt(t.master) != 0) {
        if (t.master >= 0)
            close(t.master);
        return std::string("cannot make a terminal for the game: ") + strerror(errno);
    }
    t.slave = ptsname(t.master);
    return "";
}

// The pipe through which a signal wakes the loop's poll. "" or why not.
std::string open_wake(int master)
{
    if (pipe(wake) != 0) {
        close(master);
        return std::string("cannot start the game: ") + strerror(errno);
    }
    fcntl(wake[0], F_SETFL, O_NONBLOCK);
    fcntl(wake[1], F_SETFL, O_NONBLOCK);
    fcntl(wake[0], F_SETFD, FD_CLOEXEC);
    fcntl(wake[1], F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    return "";
}

void catch_signals(handlers &old)
{
    struct sigaction sa = {};
    sa.sa_handler = onsignal;
    sigemptyset(&sa.sa_mask);
    got_winch = 0;
    got_chld = 0;
    got_end = 0;
    sigaction(SIGWINCH, &sa, &old.winch);
    sigaction(SIGCHLD, &sa, &old.chld);
    sigaction(SIGTERM, &sa, &old.term);
    sigaction(SIGHUP, &sa, &old.hup);
    sigaction(SIGINT, &sa, &old.intr);
    sigaction(SIGQUIT, &sa, &old.quit);
}

void restore_signals(const handlers &old)
{
    sigaction(SIGWINCH, &old.winch, nullptr);
    sigaction(SIGCHLD, &old.chld, nullptr);
    sigaction(SIGTERM, &old.term, nullptr);
    sigaction(SIGHUP, &old.hup, nullptr);
    sigaction(SIGINT, &old.intr, nullptr);
    sigaction(SIGQUIT, &old.quit, nullptr);
}

// The forked child: the game's own session, with the new terminal as its own.
[[noreturn]] void run_game(const std::string &game, const std::string &dir, const std::string &slave)
{
    setsid();
    int s = open(slave.c_str(), O_RDWR);
    if (s < 0)
        _exit(127);
    ioctl(s, TIOCSCTTY, 0);
    dup2(s, 0);
    dup2(s, 1);
    dup2(s, 2);
    // Nothing of the editor's (its lock, its journal) goes with the game.
    long top = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (top > 0 && top < 4096 ? top : 4096); fd++)
        close(fd);
    for (int sig : {SIGWINCH, SIGCHLD, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGPIPE})
        signal(sig, SIG_DFL);
    if (chdir(dir.c_str()) != 0)
        _exit(127);
    execl(game.c_str(), "orlesk", (char *)nullptr);
    _exit(127);
}

// What the signals and the clock ask for before the next poll.
void mind(trial &t)
{
    if (got_winch) {
        got_winch = 0;
        copysize(0, t.master);
    }
    if (got_end && !t.hungup) {
        // The builder's terminal or session is going: the game leaves as on a hang-up.
        kill(t.pid, SIGHUP);
        t.hungup = now_ms();
    }
    if (t.hungup && !t.ended && now_ms() - t.hungup > 3000)
        kill(t.pid, SIGKILL);
    if (!t.ended && waitpid(t.pid, &t.st, WNOHANG) == t.pid)
        t.ended = true;
    if (t.f.phase != filter::PASS && now_ms() - t.f.since > 5000)
        t.f.giveup();
}

void drain_wake()
{
    char buf[4096];
    while (read(wake[0], buf, sizeof buf) > 0) {
    }
}

// The game's output, after a poll that returned r with these events on its terminal.
void from_game(trial &t, short revents, int r)
{
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[4096];
        ssize_t n = read(t.master, buf, sizeof buf);
        if (n > 0) {
            t.f.feed(buf, (size_t)n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            // Every copy of the game's terminal is closed: it has left.
            t.outdone = true;
        }
    } else if (t.ended && r == 0) {
        t.outdone = true;
    }
}

void flush(trial &t)
{
    if (!t.f.toshow.empty()) {
        writeterm(1, t.f.toshow);
        t.f.toshow.clear();
    }
    if (!t.f.totype.empty()) {
        writeterm(t.master, t.f.totype);
        t.f.totype.clear();
    }
}

// Stops the editor, game and all, until both are resumed.
void suspend(trial &t)
{
    tcsetattr(0, TCSADRAIN, &t.saved);
    struct sigaction dfl = {}, was;
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &dfl, &was);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &was, nullptr);
    tcsetattr(0, TCSADRAIN, &t.raw);
    copysize(0, t.master);
    // Running again: the game redraws as after its own resume.
    kill(t.pid, SIGCONT);
}

// The builder's keys, passed to the game.
void from_builder(trial &t)
{
    char buf[4096];
    ssize_t n = read(0, buf, sizeof buf);
    if (n > 0) {
        // The game is in a session of its own, where a stop is
        // discarded: the suspend key stops the editor, game and all.
        std::string keys(buf, (size_t)n);
        size_t z = t.susp ? keys.find((char)t.susp) : std::string::npos;
        writeterm(t.master, keys.substr(0, z));
        // What was typed before the warp was answered is no line of the builder's.
        if (t.rec.lines && t.f.phase == filter::PASS) {
            if (!t.rec.mark)
                t.rec.start(t.master);
            std::string k = keys.substr(0, z);
            t.rec.bytes(k.data(), k.size());
        }
        if (z != std::string::npos) {
            suspend(t);
            writeterm(t.master, keys.substr(z + 1));
        }
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        got_end = -1;  // no more keys: the game leaves as on a hang-up
}

// Until the game has left and all it wrote is shown.
void pass_through(trial &t)
{
    while (!t.outdone || !t.ended) {
        mind(t);
        pollfd p[3] = {{t.master, POLLIN, 0}, {0, POLLIN, 0}, {wake[0], POLLIN, 0}};
        // Once the editor is to end, the builder's keys are no longer read.
        int np = got_end ? 1 : 2;
        p[np] = {wake[0], POLLIN, 0};
        int r = poll(p, (nfds_t)np + 1, t.ended ? 50 : 500);
        if (r < 0 && errno != EINTR)
            break;
        if (p[np].revents & POLLIN)
            drain_wake();
        from_game(t, p[0].revents, r);
        if (t.ended && t.outdone)
            t.f.giveup();
        flush(t);
        if (np == 2 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)))
            from_builder(t);
    }
}

// The builder's terminal and signals as they were before the trial.
void finish(trial &t, const handlers &old)
{
    close(t.master);
    tcsetattr(0, TCSADRAIN, &t.saved);
    close(wake[0]);
    close(wake[1]);
    wake[0] = wake[1] = -1;
    restore_signals(old);
}

}  // namespace

std::string play_game(const std::string &game, const std::string &dir, int room, int *status,
                      int *sig, std::vector<typedline> *record)
{
    *status = -1;
    *sig = 0;
    if (!isatty(0) || !isatty(1))
        return "play needs a terminal: the game is played with keys";
    trial t;
    std::string why = open_terminal(t);
    if (!why.empty())
        return why;
    tcgetattr(0, &t.saved);
    copysize(0, t.master);
    why = open_wake(t.master);
    if (!why.empty())
        return why;
    handlers old;
    catch_signals(old);

    fflush(stdout);
    t.pid = fork();
    if (t.pid == 0)
        run_game(game, dir, t.slave);
    if (t.pid < 0)
        why = std::string("cannot start the game: ") + strerror(errno);

    // The builder's keys go to the game as they come.
    t.raw = t.saved;
    cfmakeraw(&t.raw);
    t.susp = (t.saved.c_lflag & ISIG) ? t.saved.c_cc[VSUSP] : 0;
    if (t.pid > 0)
        tcsetattr(0, TCSADRAIN, &t.raw);

    t.f.room = room;
    t.f.since = now_ms();
    t.rec.lines = record;
    t.ended = t.outdone = t.pid < 0;
    pass_through(t);
    finish(t, old);

    if (t.ended)
        *status = WIFEXITED(t.st) ? WEXITSTATUS(t.st) : 128 + WTERMSIG(t.st);
    if (t.ended && WIFEXITED(t.st) && WEXITSTATUS(t.st) == 127 && t.f.held.empty() && why.empty())
        why = "the game " + game + " could not be started";
    // A signal that would have ended the editor: the caller cleans up, then lets it.
    if (got_end > 0)
        *sig = got_end;
    return why;
}

namespace {

// The checker on the transcript at `file` and the world in `dir`, its
// output kept in `log`; its exit status, or -1 when it could not run.
int runcheck(const std::string &checker, const std::string &file, const std::string &dir, bool update,
             const std::string &log)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<std::string> args = {"orlesk-check", "--play", file};
    if (update)
        args.push_back("--update");
    args.push_back(dir);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int e = posix_spawn(&pid, checker.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (e != 0)
        return -1;
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

std::string record_transcript(const std::string &file, const std::string &dir, int room,
                              const std::vector<typedline> &lines)
{
    // A new character, as --play starts one: the game's waits for a key
    // (no colour on a pipe, the banner), the name, the key after it; then
    // the warp that brings it where the trial began.
    std::string t = "# A trial of the world, recorded by orlesk-build's play from room " + std::to_string(room) +
                    ".\n# Play it again with: orlesk-check --play " + file + " DIR\n>\n>\n> Builder\n>\n";
    if (room != 1)
        t += "> warp\n> " + std::to_string(room) + "\n";
    for (const typedline &l : lines) {
        // A pause long enough for a heartbeat is kept; the rest is typing.
        if (l.seconds >= 4)
            t += "@wait " + std::to_string(l.seconds) + "\n";
        t += l.text.empty() ? ">\n" : "> " + l.text + "\n";
    }
    // Whole or not at all, as any file the editor writes; a transcript is for sharing.
    mode_t mask = umask(0);
    umask(mask);
    std::string e = safe_write(file, t, (int)(0666 & ~mask));
    if (!e.empty())
        return e;
    std::string checker = find_checker();
    if (checker.empty())
        return "the typed lines are in " + file + ", but orlesk-check is neither beside orlesk-build nor on "
               "PATH to fill in what the game prints: run orlesk-check --play " + file + " --update DIR";
    std::string log = dir + "/.check-output";
    if (runcheck(checker, file, dir, true, log) != 0 || runcheck(checker, file, dir, false, log) != 0) {
        std::string said;
        FILE *l = fopen(log.c_str(), "r");
        char buf[512];
        size_t n = l ? fread(buf, 1, sizeof buf - 1, l) : 0;
        if (l)
            fclose(l);
        said.assign(buf, n);
        while (!said.empty() && said.back() == '\n')
            said.pop_back();
        return "the typed lines are in " + file + ", but the checker could not play them" +
               (said.empty() ? "" : ": " + said);
    }
    return "";
}
