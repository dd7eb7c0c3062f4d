// The builder's keyboard: the terminal in raw mode only while a line is
// typed, its bytes turned into the line editor's keys, and its modes put
// back on every way out (the end of a line, a signal, the program's end).
#include "editor/editor.h"
#include "console/console.h"
#include "platform/platform.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
termios found;          // the modes the terminal had
bool have = false;      // stdin and stdout are a terminal, modes known
bool raw = false;
volatile sig_atomic_t sig_int, sig_cont;

void restore()
{
    if (have && raw)
        tcsetattr(0, TCSADRAIN, &found);
    raw = false;
}

void setraw()
{
    if (!have || raw)
        return;
    termios t = found;
    t.c_lflag &= ~(tcflag_t)(ICANON | ECHO | IEXTEN);
    t.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IXON);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(0, TCSADRAIN, &t);
    raw = true;
}

// A signal that ends the program puts the modes back first, then ends it as
// the signal would have.
void ending(int sig)
{
    if (have)
        tcsetattr(0, TCSANOW, &found);
    signal(sig, SIG_DFL);
    raise(sig);
}

void onint(int) { sig_int = 1; }

void onstop(int)
{
    bool was = raw;
    if (have)
        tcsetattr(0, TCSANOW, &found);
    signal(SIGTSTP, SIG_DFL);
    // The signal is blocked while its handler runs: let this one through.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Resumed.
    signal(SIGTSTP, onstop);
    if (was) {
        termios t;
        tcgetattr(0, &t);
        found = t;
        raw = false;
        setraw();
    }
    sig_cont = 1;
}

void catchall()
{
    struct sigaction sa = {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = ending;
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(s, &sa, nullptr);
    sa.sa_handler = onint;  // no SA_RESTART: the key read returns
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = onstop;
    sigaction(SIGTSTP, &sa, nullptr);
}

int byte(int wait_ms)
{
    if (wait_ms >= 0) {
        pollfd p = {0, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0)
            return -1;
    }
    unsigned char c;
    for (;;) {
        ssize_t n = read(0, &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && errno == EINTR) {
            if (sig_int || sig_cont)
                return -3;
            continue;
        }
        return -2;  // the end of input
    }
}

// The keys a terminal sends as escape sequences.
int sequence()
{
    int c = byte(50);
    if (c != '[' && c != 'O')
        return KEY_OTHER;
    char param[16];
    int n = 0;
    for (;;) {
        int d = byte(50);
        if (d < 0)
            return KEY_OTHER;
        if (d >= 0x40 && d <= 0x7e) {
            param[n] = '\0';
            switch (d) {
            case 'A': return KEY_UP;
            case 'B': return KEY_DOWN;
            case 'C': return KEY_RIGHT;
            case 'D': return KEY_LEFT;
            case 'H': return KEY_HOME;
            case 'F': return KEY_END;
            case '~':
                switch (atoi(param)) {
                case 1: case 7: return KEY_HOME;
                case 4: case 8: return KEY_END;
                case 3: return KEY_DELETE;
                }
            }
            return KEY_OTHER;
        }
        if (n < (int)sizeof param - 1)
            param[n++] = (char)d;
    }
}

constexpr int KEY_INTR = -10;

int getkey()
{
    int c = byte(-1);
    if (c == -2)
        return KEY_EOF;
    if (c == -3) {
        bool intr = sig_int;
        sig_int = 0;
        sig_cont = 0;
        return intr ? KEY_INTR : KEY_REDRAW;
    }
    if (c == 27)
        return sequence();
    if (c == 127)
        return 8;
    if (c == '\n')
        return 13;
    return c;
}

lineedit commands, answers;  // static: their histories live in them
char linebuf[LE_MAX];
std::string shown;  // the prompt of the line being typed

void printprompt() { outs(shown.c_str()); }
}  // namespace

bool keys_start()
{
    have = isatty(0) && isatty(1) && tcgetattr(0, &found) == 0;
    if (have) {
        catchall();
        atexit(restore);
    }
    return have;
}

// One line typed at the terminal with the game's line editing and history.
bool keys_line(const std::string &prompt, std::string &out, bool command)
{
    sig_int = 0;  // a Ctrl-C meant for $EDITOR, not for this line
    sig_cont = 0;
    lineedit &editor = command ? commands : answers;
    edplat_show(true);
    shown = prompt;
    fflush(stdout);
    setoutcol(0);
    outs(prompt.c_str());
    editor.buf = linebuf;
    editor.size = LE_MAX;
    editor.prompt = printprompt;
    editor.keys = true;
    editor.enter = "\n";
    le_start(&editor);
    plat_flush();
    setraw();
    bool got = true;
    for (;;) {
        int k = getkey();
        if (k == KEY_EOF || (k == 4 && editor.count == 0)) {
            got = false;
            break;
        }
        if (k == KEY_INTR) {
            // Ctrl-C drops the line being typed, as a shell does.
            outs("^C\n");
            setoutcol(0);
            outs(prompt.c_str());
            le_start(&editor);
            plat_flush();
            continue;
        }
        bool done = le_key(&editor, k);
        plat_flush();
        if (done)
            break;
    }
    restore();
    edplat_show(false);
    out = got ? linebuf : "";
    return got;
}
