// The real machine: a Unix terminal in raw mode standing in for the PC
// console, with the keys translated as the old keyboard gave them.
#include "platform/platform.h"
#include "platform/audio.h"
#include "platform/utf8.h"
#include "platform/filestamp.h"
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int ESC_WAIT_MS = 25;      // tells a lone Escape from a key's sequence
constexpr int CPR_WAIT_MS = 300;     // how long a terminal may take to report the cursor
constexpr long CPR_BUDGET_MS = 450;  // all the reports of start-up together
constexpr int KQSIZE = 512;          // keys read but not yet taken
constexpr int READMAX = 256;         // bytes taken from the terminal at once
constexpr long QUIT_WRITE_MS = 500;  // how long a terminal may hold up output once the game must end
constexpr long TICK_NS = 50000000;   // how often a write it holds up is woken to look at the time

bool ready;            // setup has run
bool tty_in, tty_out;
termios cooked;        // the modes we found; every way out puts them back
int erase_char = -1;   // the terminal's own erase key, -1 when it has none

// Who owns the terminal's modes: the key reader (raw), a numeric answer
// (the terminal's own line editing), or nobody (a shell, or the way out).
enum termmode { M_OFF, M_RAW, M_LINE };
termmode mode = M_OFF;

// Set by the handlers, acted on by the key wait. A hang-up also ends the game.
volatile sig_atomic_t sig_quit, sig_hup, sig_tstp, sig_cont;
sigset_t caught;       // the signals above

// Once the game must end, a timer interrupts any write the terminal will not
// take, so the way out (and the save on it) is never held up for ever.
timer_t tick;
bool tick_made;
volatile sig_atomic_t ticking;
bool quit_noted;       // the first write after the quit signal has looked at the time
timespec quit_at;

bool hung;             // the terminal is gone: write nothing more
bool ended;            // no more keys: the input ended or a signal ends the game

char outbuf[8192];
size_t outlen;

// The output since the last line end: the question a numeric answer is typed
// after, shown again on resume.
char lastline[128];
size_t lastlen;
bool lastlong;         // it did not fit, so it is not shown again

int keyq[KQSIZE];
int kq_head, kq_len;
bool probing;          // waiting for a cursor report: nothing read is a key

enum { NORMAL, GOT_ESC, IN_SEQ, LINUX_FN } esc_state = NORMAL;
bool seq_csi;          // CSI (ESC [) rather than SS3 (ESC O)
bool seq_meta;         // Escape twice: the key that follows is an Alt key
timespec esc_last;     // when the last byte of the sequence came
char seq_param[16];
int seq_len;
bool seq_over;         // the parameters did not fit
bool last_cr;

bool cpr_seen;
int cpr_row, cpr_col;

enum { ANSI_UNKNOWN, ANSI_YES, ANSI_NO } ansi = ANSI_UNKNOWN;

void on_signal(int sig)
{
    switch (sig) {
    case SIGTSTP: sig_tstp = 1; break;
    case SIGCONT: sig_cont = 1; break;
    case SIGHUP: sig_hup = 1; sig_quit = 1; break;
    default: sig_quit = 1; break;
    }
    if (sig_quit && tick_made && !ticking) {
        int e = errno;
        ticking = 1;
        itimerspec every = {{0, TICK_NS}, {0, TICK_NS}};
        timer_settime(tick, 0, &every, nullptr);
        errno = e;
    }
}

void catchsig(int sig)
{
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);  // no SA_RESTART: a signal ends the wait at once
}

// A delay while nothing sounds is owed rather than slept: nobody can see or
// hear the difference until something shows, so the next wait for a key
// serves it, and it is waited out before a write, a key taken or a shell.
timespec owed;
bool owing;

bool passed(const timespec &t, const timespec &now)
{
    return now.tv_sec > t.tv_sec || (now.tv_sec == t.tv_sec && now.tv_nsec >= t.tv_nsec);
}

void owe(int ms)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!owing || passed(owed, now))
        owed = now;
    owed.tv_nsec += (long)ms % 1000 * 1000000L;
    owed.tv_sec += ms / 1000 + owed.tv_nsec / 1000000000L;
    owed.tv_nsec %= 1000000000L;
    owing = true;
}

void pay()
{
    if (!owing)
        return;
    owing = false;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (passed(owed, now))
        return;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &owed, nullptr) == EINTR && !sig_quit) {
    }
}

long ms_since(const timespec &t)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - t.tv_sec) * 1000 + (now.tv_nsec - t.tv_nsec) / 1000000;
}

// After a quit signal the terminal has a moment to take the last output;
// then what it will not take is dropped, and nothing more is tried.
bool quit_overdue()
{
    if (!sig_quit)
        return false;
    if (!quit_noted) {
        quit_noted = true;
        clock_gettime(CLOCK_MONOTONIC, &quit_at);
    }
    return ms_since(quit_at) >= QUIT_WRITE_MS;
}

void rawwrite(int fd, const char *s, size_t n)
{
    pay();
    while (n > 0 && !hung) {
        if (sig_hup || quit_overdue()) {
            hung = true;
            return;
        }
        ssize_t w = write(fd, s, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                // Someone left the descriptor non-blocking: wait for room.
                pollfd p = {fd, POLLOUT, 0};
                poll(&p, 1, 1000);
                continue;
            }
            hung = true;  // EIO, EPIPE: nobody is reading any more
            return;
        }
        s += w;
        n -= (size_t)w;
    }
}

// Raw keys without echo. ISIG stays, so Ctrl-C, Ctrl-\ and Ctrl-Z still
// signal; OPOST stays, so a line end still returns the carriage.
void setraw()
{
    if (!tty_in)
        return;
    termios t = cooked;
    t.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    t.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &t);
    mode = M_RAW;
}

void setcooked(termmode m)
{
    if (tty_in)
        tcsetattr(0, TCSANOW, &cooked);
    mode = m;
}

void restore_at_exit()
{
    if (tty_in && mode != M_OFF)
        tcsetattr(0, TCSANOW, &cooked);
}

bool pushkey(int k)
{
    if (probing && k >= 0)
        return true;  // typed or garbage while the terminal was asked: thrown away
    if (kq_len >= KQSIZE)
        return false;
    keyq[(kq_head + kq_len) % KQSIZE] = k;
    kq_len++;
    return true;
}

int popkey()
{
    int k = keyq[kq_head];
    kq_head = (kq_head + 1) % KQSIZE;
    kq_len--;
    return k;
}

// A cursor-position report: CSI row ; col R. Numbers are read with a cap,
// never with a conversion that could overflow.
void cpr_report()
{
    if (seq_over)
        return;
    int v[2] = {0, 0};
    bool digits[2] = {false, false};
    int i = 0;
    for (int j = 0; j < seq_len; j++) {
        char c = seq_param[j];
        if (c == ';') {
            if (++i > 1)
                return;
        } else if (c >= '0' && c <= '9') {
            if (v[i] < 10000)
                v[i] = v[i] * 10 + (c - '0');
            digits[i] = true;
        } else {
            return;
        }
    }
    if (i != 1 || !digits[0] || !digits[1])
        return;
    cpr_row = v[0] > 0 ? v[0] - 1 : 0;
    cpr_col = v[1] > 0 ? v[1] - 1 : 0;
    cpr_seen = true;
}

// The key a complete escape sequence stands for: CSI (ESC [) or SS3 (ESC O)
// parameters and final byte. Cursor reports and other answers of the
// terminal are no keys at all (0).
int seqkey(bool csi, const char *param, int len, char final)
{
    if (seq_over)
        return KEY_OTHER;
    if (csi && final == 'R') {
        cpr_report();
        return 0;
    }
    if (len > 0 && (param[0] == '?' || param[0] == '>' || param[0] == '<' || param[0] == '='))
        return 0;
    // A plain key has no parameter or "1"; with a modifier (";5") it is another key.
    bool plain = len == 0 || (len == 1 && param[0] == '1');
    switch (final) {
    case 'A': return plain ? KEY_UP : KEY_OTHER;
    case 'B': return plain ? KEY_DOWN : KEY_OTHER;
    case 'C': return plain ? KEY_RIGHT : KEY_OTHER;
    case 'D': return plain ? KEY_LEFT : KEY_OTHER;
    case 'H': return plain ? KEY_HOME : KEY_OTHER;
    case 'F': return plain ? KEY_END : KEY_OTHER;
    case 'M': return !csi && len == 0 ? 13 : KEY_OTHER;  // the keypad's Enter
    case '~':
        if (csi && len == 1) {
            switch (param[0]) {
            case '1': case '7': return KEY_HOME;
            case '4': case '8': return KEY_END;
            case '3': return KEY_DELETE;
            }
        }
        return KEY_OTHER;
    }
    return KEY_OTHER;
}

// One byte from the keyboard, through the escape-sequence decoder. Cursor
// and function keys (CSI and SS3 sequences) are read to their last byte and
// become one key; a byte that cannot belong to a sequence cuts it short and
// counts as itself.
void feed(unsigned char b)
{
    if (esc_state == GOT_ESC) {
        if (b == '[' || b == 'O') {
            esc_state = IN_SEQ;
            seq_csi = b == '[';
            seq_len = 0;
            seq_over = false;
            clock_gettime(CLOCK_MONOTONIC, &esc_last);
            return;
        }
        if (b == 27 && !seq_meta) {
            seq_meta = true;  // ESC ESC [ A: Alt with a cursor key
            clock_gettime(CLOCK_MONOTONIC, &esc_last);
            return;
        }
        esc_state = NORMAL;
        if (b >= 0x20 && b <= 0x7f) {
            pushkey(KEY_OTHER);  // an Alt key
            return;
        }
        pushkey(27);  // Escape, then the key as itself
    } else if (esc_state == IN_SEQ) {
        if (b >= 0x20 && b <= 0x3f) {
            if (seq_len < (int)sizeof seq_param)
                seq_param[seq_len++] = (char)b;
            else
                seq_over = true;
            clock_gettime(CLOCK_MONOTONIC, &esc_last);
            return;
        }
        if (b >= 0x40 && b <= 0x7e) {
            // The Linux console's F1 to F5 are ESC [ [ and one letter more.
            if (seq_csi && b == '[' && seq_len == 0 && !seq_over) {
                esc_state = LINUX_FN;
                clock_gettime(CLOCK_MONOTONIC, &esc_last);
                return;
            }
            esc_state = NORMAL;
            int k = seqkey(seq_csi, seq_param, seq_len, (char)b);
            if (k != 0)
                pushkey(seq_meta ? KEY_OTHER : k);
            return;
        }
        esc_state = NORMAL;
    } else if (esc_state == LINUX_FN) {
        esc_state = NORMAL;
        pushkey(KEY_OTHER);
        return;
    }
    bool after_cr = last_cr;
    last_cr = false;
    if (b == 27) {
        esc_state = GOT_ESC;
        seq_meta = false;
        clock_gettime(CLOCK_MONOTONIC, &esc_last);
        return;
    }
    if (b == '\n' && after_cr)
        return;  // CR LF is one Enter
    if (b == '\r' || b == '\n') {
        last_cr = b == '\r';
        pushkey(13);
    } else if (b == 8 || b == 127 || (int)b == erase_char) {
        pushkey(8);
    } else {
        pushkey(b);
    }
}

// An Escape with nothing after it for a moment was pressed alone; a
// sequence that stops half way is dropped.
void expire_escape()
{
    if (esc_state == NORMAL || ms_since(esc_last) < ESC_WAIT_MS)
        return;
    if (esc_state == GOT_ESC)
        pushkey(27);
    esc_state = NORMAL;
}

void drop_keys()
{
    kq_head = kq_len = 0;
    esc_state = NORMAL;
}

// Puts back the modes the game had before a stop: the shell may have
// changed them meanwhile.
void resume_modes()
{
    if (mode == M_RAW)
        setraw();
    else if (mode == M_LINE)
        setcooked(M_LINE);
}

void suspend()
{
    sig_tstp = 0;
    // The shell gets its own colours back; the game sets cyan again on resume.
    if (ansi == ANSI_YES)
        plat_write("\x1b[0m", 4);
    plat_flush();
    termmode was = mode;
    setcooked(M_OFF);  // the shell gets the terminal as we found it
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    // Running again (at once, when nobody could resume us).
    catchsig(SIGTSTP);
    sig_cont = 0;
    mode = was;
    resume_modes();
    pushkey(KEY_REDRAW);
}

// Acts on the flags the signal handlers set. Never called with them blocked.
void checksignals()
{
    if (sig_hup)
        hung = true;
    if (sig_quit || hung) {
        // The game ends now, not after the keys still waiting.
        ended = true;
        drop_keys();
        return;
    }
    if (sig_tstp)
        suspend();
    if (sig_cont) {
        // Stopped by something we could not catch, then continued.
        sig_cont = 0;
        if (mode != M_OFF) {
            resume_modes();
            pushkey(KEY_REDRAW);
        }
    }
}

// Sleeps until input is waiting, ms pass (no limit when negative) or a
// caught signal comes. The signals are blocked from the last look at their
// flags until the sleep begins, so one that comes in that gap still wakes it.
int waitin(int ms)
{
    sigset_t old;
    sigprocmask(SIG_BLOCK, &caught, &old);
    int r = -1;
    if (!sig_quit && !sig_tstp && !sig_cont) {
        pollfd p = {0, POLLIN, 0};
        timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
        r = ppoll(&p, 1, ms < 0 ? nullptr : &ts, &old);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return r;
}

// Reads what is waiting, waiting at most ms. Reads only as much as the key
// queue has room for, so a long paste waits in the terminal, never dropped.
bool readsome(int ms)
{
    int room = (KQSIZE - 2 - kq_len) / 2;  // a byte gives at most two keys
    if (room <= 0)
        return false;
    if (waitin(ms) <= 0) {
        checksignals();
        return false;
    }
    unsigned char buf[READMAX];
    ssize_t n = read(0, buf, room < READMAX ? (size_t)room : (size_t)READMAX);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        checksignals();
        return false;
    }
    if (n <= 0) {
        if (n < 0 && tty_in)
            hung = true;  // EIO: the terminal was closed
        ended = true;
        return true;
    }
    for (ssize_t i = 0; i < n; i++)
        feed(buf[i]);
    return true;
}

// The terminal is left alone until the game first uses it, so that
// `orlesk --version` never touches its modes.
void setup()
{
    if (ready)
        return;
    ready = true;
    tty_in = isatty(0) && tcgetattr(0, &cooked) == 0;
    tty_out = isatty(1);
    if (tty_in && cooked.c_cc[VERASE] != _POSIX_VDISABLE)
        erase_char = cooked.c_cc[VERASE];
    sigevent ev = {};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGALRM;
    tick_made = timer_create(CLOCK_MONOTONIC, &ev, &tick) == 0;
    // Every signal that would end the game unasked ends it as quit does;
    // faults (SIGSEGV and the like) are left to end it at once.
    static const int sigs[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGTSTP, SIGCONT,
                               SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU,
                               SIGXFSZ, SIGIO,   SIGPWR,    SIGSTKFLT};
    sigemptyset(&caught);
    for (int s : sigs) {
        sigaddset(&caught, s);
        catchsig(s);
    }
    for (int s = SIGRTMIN; s <= SIGRTMAX; s++) {
        sigaddset(&caught, s);
        catchsig(s);
    }
    signal(SIGPIPE, SIG_IGN);
    atexit(restore_at_exit);
    setraw();
}

}  // namespace

void plat_write(const char *s, size_t n)
{
    setup();
    if (hung || sig_hup)
        return;
    const char *nl = (const char *)memrchr(s, '\n', n);
    if (nl) {
        lastlen = 0;
        lastlong = false;
    }
    const char *rest = nl ? nl + 1 : s;
    size_t restn = n - (size_t)(rest - s);
    if (lastlen + restn < sizeof lastline) {
        memcpy(lastline + lastlen, rest, restn);
        lastlen += restn;
    } else {
        lastlong = true;
    }
    while (n > 0) {
        if (outlen == sizeof outbuf)
            plat_flush();
        size_t room = sizeof outbuf - outlen;
        size_t k = n < room ? n : room;
        memcpy(outbuf + outlen, s, k);
        outlen += k;
        s += k;
        n -= k;
    }
}

void plat_write_err(const char *s, size_t n)
{
    plat_flush();
    rawwrite(isatty(2) ? 2 : 1, s, n);
}

void plat_note(const char *s)
{
    plat_flush();
    rawwrite(2, s, strlen(s));
}

void plat_flush()
{
    if (outlen > 0)
        rawwrite(1, outbuf, outlen);
    outlen = 0;
}

// Waits for a key until the calendar second `wake` begins (0: no limit).
// What was written goes out only when no key is waiting any more, so typed
// ahead or piped lines get each answer in one write, while a person's key
// is still echoed at once.
static bool keywait(uint32_t wake)
{
    setup();
    checksignals();
    expire_escape();
    if (kq_len > 0 || ended) {
        pay();
        return true;
    }
    // Only output that waits needs the look at what else was typed.
    if (outlen > 0 && readsome(0) && (kq_len > 0 || ended)) {
        pay();
        return true;
    }
    plat_flush();
    long ms = -1;
    if (wake != 0) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        long secs = (long)wake - (long)now.tv_sec;
        ms = secs <= 0 ? 0 : secs * 1000 - now.tv_nsec / 1000000L + 1;
        if (ms > 3600000L)
            ms = 3600000L;  // a clock set far back is looked at again within the hour
    }
    // A lone Escape is known only when nothing follows it for a moment.
    if (esc_state != NORMAL) {
        long left = ESC_WAIT_MS - ms_since(esc_last);
        if (left < 0)
            left = 0;
        if (ms < 0 || left < ms)
            ms = left;
    }
    readsome((int)ms);
    expire_escape();
    if (kq_len > 0)
        pay();  // what was owed and is not over yet
    return kq_len > 0 || ended;
}

bool plat_kbhit(uint32_t wake)
{
    return keywait(wake);
}

int plat_getch()
{
    while (!keywait(0)) {
    }
    if (kq_len == 0)
        return KEY_EOF;
    return popkey();
}

bool plat_interactive()
{
    setup();
    return tty_in;
}

int plat_readline(char *buf, int size)
{
    setup();
    pay();
    plat_flush();
    char question[sizeof lastline];
    size_t qlen = lastlong ? 0 : lastlen;
    memcpy(question, lastline, qlen);
    int len = 0;
    utf8in u;
    // Keys that came before the question belong to its answer.
    if (tty_in && kq_len == 0 && !ended)
        readsome(0);
    if (!tty_in || kq_len > 0 || ended) {
        // Our own echo and Backspace, over keys already read or not from a terminal.
        for (;;) {
            int k = plat_getch();
            if (k == KEY_EOF)
                return -1;
            if (k == KEY_REDRAW) {
                plat_write("\n", 1);
                plat_write(question, qlen);
                plat_write(buf, (size_t)len);
                continue;
            }
            if (k == 13) {
                plat_write("\n", 1);
                break;
            }
            if (k == 8) {
                if (len > 0) {
                    len = utf8_back(buf, len);
                    plat_write("\b \b", 3);
                }
                continue;
            }
            int n = utf8_keep(buf, &len, size, &u, k);
            plat_write(buf + len - n, (size_t)n);
        }
        buf[len] = '\0';
        return len;
    }
    // The terminal's own line editing and echo; the bytes of the finished
    // line still go through the key filter.
    setcooked(M_LINE);
    last_cr = false;
    for (;;) {
        while (kq_len > 0) {
            int k = popkey();
            if (k == 13) {
                setraw();
                buf[len] = '\0';
                return len;
            }
            if (k == KEY_REDRAW) {
                // What was typed before the stop cannot be shown again: drop it
                // and ask afresh.
                tcflush(0, TCIFLUSH);
                len = 0;
                plat_write("\n", 1);
                plat_write(question, qlen);
                plat_flush();
                continue;
            }
            if (k == 8 && len > 0)
                len = utf8_back(buf, len);  // came before the terminal's editing was on
            else
                utf8_keep(buf, &len, size, &u, k);
        }
        if (ended)
            break;
        readsome(-1);
    }
    setraw();
    return -1;
}

uint32_t plat_time()
{
    // The same clock the key wait sleeps by: time() may lag it by a tick,
    // and the loop would spin through that tick waiting for the second.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (uint32_t)now.tv_sec;
}

void plat_cls()
{
    if (ansi != ANSI_NO)
        plat_write("\x1b[H\x1b[2J", 7);
}

void plat_locate(int row, int col)
{
    if (ansi == ANSI_NO)
        return;
    char s[32];
    int n = snprintf(s, sizeof s, "\x1b[%d;%dH", row + 1, col + 1);
    plat_write(s, (size_t)n);
}

void plat_move(int rows, int cols)
{
    if (ansi == ANSI_NO)
        return;
    char s[32];
    int n;
    if (rows != 0) {
        n = snprintf(s, sizeof s, "\x1b[%d%c", rows < 0 ? -rows : rows, rows < 0 ? 'A' : 'B');
        plat_write(s, (size_t)n);
    }
    if (cols != 0) {
        n = snprintf(s, sizeof s, "\x1b[%d%c", cols < 0 ? -cols : cols, cols < 0 ? 'D' : 'C');
        plat_write(s, (size_t)n);
    }
}

int plat_columns()
{
    setup();
    winsize w;
    if (!tty_out || ioctl(1, TIOCGWINSZ, &w) != 0)
        return 0;
    return w.ws_col;
}

bool plat_get_rc(int *row, int *col)
{
    setup();
    static long budget = CPR_BUDGET_MS;
    const char *term = getenv("TERM");
    if (!tty_in || !tty_out || ansi == ANSI_NO || !term || !*term || strcmp(term, "dumb") == 0)
        return false;
    if (budget <= 0 || ended)
        return false;
    cpr_seen = false;
    plat_write("\x1b[6n", 4);
    plat_flush();
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    long wait = budget < CPR_WAIT_MS ? budget : CPR_WAIT_MS;
    // Whatever else comes meanwhile is the terminal's noise or keys pressed
    // before anything was asked: neither is an answer to a question.
    probing = true;
    while (!cpr_seen && !ended && !hung) {
        long left = wait - ms_since(start);
        if (left <= 0)
            break;
        readsome((int)left);
    }
    probing = false;
    budget -= ms_since(start);
    if (!cpr_seen) {
        // A console that shows the question as text ("^[[6n") gets it blanked out.
        plat_write("\r      \r", 8);
        return false;
    }
    *row = cpr_row;
    *col = cpr_col;
    return true;
}

void plat_set_ansi(bool on)
{
    ansi = on ? ANSI_YES : ANSI_NO;
}

bool plat_no_color()
{
    const char *v = getenv("NO_COLOR");
    return v && *v;
}

void plat_sound(int hz) { audio_tone_on(hz); }
void plat_delay(int ms)
{
    plat_flush();
    if (!audio_play(ms))
        owe(ms);
}
void plat_nosound() { audio_tone_off(); }

FILE *plat_fopen(const char *name, const char *mode)
{
    // Only plain files: a folder reads as nothing, and a FIFO would block the open.
    int fd = open(name, (mode[0] == 'r' ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC) | O_NONBLOCK, 0644);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = fdopen(fd, mode);
    if (!f)
        close(fd);
    return f;
}

namespace {

// The save in progress. One at a time: plat_create fills these, plat_commit uses them.
char save_target[PATH_MAX];   // the file replaced, its links followed
char save_dir[PATH_MAX];      // the folder that holds it
char save_base[NAME_MAX + 1]; // its own name in that folder
char save_scratch[PATH_MAX];  // the scratch file beside it
bool save_inplace;            // no scratch file: the old file is rewritten where it is
unsigned save_seq;            // numbers the scratch files of this run
bool swept;                   // leftovers of killed games were looked for

// dir + "/" + name, or name alone in the current folder (so the calls name
// the file as the game does). False when it does not fit.
bool joinpath(char *out, const char *dir, const char *name)
{
    int n = strcmp(dir, ".") == 0   ? snprintf(out, PATH_MAX, "%s", name)
            : strcmp(dir, "/") == 0 ? snprintf(out, PATH_MAX, "/%s", name)
                                    : snprintf(out, PATH_MAX, "%s/%s", dir, name);
    return n >= 0 && n < PATH_MAX;
}

// The file a name stands for: symbolic links followed to their end, which
// need not exist yet. Splits it into folder and name.
bool resolve(const char *name)
{
    char p[PATH_MAX], link[PATH_MAX];
    if (snprintf(p, sizeof p, "%s", name) >= (int)sizeof p)
        return false;
    for (int hops = 0;; hops++) {
        struct stat st;
        if (lstat(p, &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        if (hops == 40) {
            errno = ELOOP;
            return false;
        }
        ssize_t n = readlink(p, link, sizeof link - 1);
        if (n < 0)
            return false;
        link[n] = '\0';
        const char *slash = strrchr(p, '/');
        if (link[0] != '/' && slash) {
            // Relative to the folder that holds the link.
            int keep = (int)(slash - p) + 1;
            if (keep + n >= (int)sizeof p) {
                errno = ENAMETOOLONG;
                return false;
            }
            memcpy(p + keep, link, (size_t)n + 1);
        } else {
            memcpy(p, link, (size_t)n + 1);
        }
    }
    const char *slash = strrchr(p, '/');
    const char *base = slash ? slash + 1 : p;
    if (strlen(base) > NAME_MAX || !*base) {
        errno = ENAMETOOLONG;
        return false;
    }
    strcpy(save_base, base);
    if (!slash)
        strcpy(save_dir, ".");
    else if (slash == p)
        strcpy(save_dir, "/");
    else
        snprintf(save_dir, sizeof save_dir, "%.*s", (int)(slash - p), p);
    strcpy(save_target, p);
    return true;
}

// A scratch file of this game's own naming: <name>.<pid>.<n>.new. Returns
// the pid, or 0 when the name is not one.
long scratchpid(const char *entry)
{
    size_t bl = strlen(save_base);
    if (strncmp(entry, save_base, bl) != 0 || entry[bl] != '.')
        return 0;
    const char *s = entry + bl + 1;
    long pid = 0;
    int digits = 0;
    for (; *s >= '0' && *s <= '9' && digits < 10; s++, digits++)
        pid = pid * 10 + (*s - '0');
    if (digits == 0 || *s++ != '.')
        return 0;
    for (digits = 0; *s >= '0' && *s <= '9' && digits < 10; s++)
        digits++;
    if (digits == 0 || strcmp(s, ".new") != 0 || pid <= 0 || pid > INT_MAX)
        return 0;
    return pid;
}

constexpr long LEFTOVER_AGE = 60;  // seconds: no save of a live game takes so long

// Removes the scratch files that killed games left beside the file: only
// regular files of this naming, the player's own and no other file's links,
// whose game is gone and which have not been touched for a minute (a game
// on another machine or in another process space may be saving meanwhile).
void sweep_leftovers()
{
    DIR *d = opendir(save_dir);
    if (!d)
        return;
    time_t now = time(nullptr);
    while (dirent *e = readdir(d)) {
        long pid = scratchpid(e->d_name);
        if (pid == 0 || pid == (long)getpid())
            continue;
        if (kill((pid_t)pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 ||
            now - st.st_mtime < LEFTOVER_AGE)
            continue;
        unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

}  // namespace

FILE *plat_create(const char *name)
{
    if (!resolve(name))
        return nullptr;
    // The save may go where opening the file for writing may, and no further.
    struct stat st;
    int old = open(save_target, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (old >= 0 && (fstat(old, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(old);
        errno = EISDIR;
        return nullptr;
    }
    if (old < 0 && errno != ENOENT)
        return nullptr;
    // A name no other file has, made here and now: never a file or link
    // that was there before.
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; tries++) {
        char scratch[NAME_MAX + 1];
        int n = snprintf(scratch, sizeof scratch, "%s.%ld.%u.new", save_base, (long)getpid(), ++save_seq);
        if (n >= (int)sizeof scratch || !joinpath(save_scratch, save_dir, scratch)) {
            errno = ENAMETOOLONG;
            break;
        }
        fd = open(save_scratch, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    save_inplace = false;
    if (fd < 0) {
        // A folder the player may not write, with a file the player may:
        // the file is rewritten where it is, as opening it for writing would.
        if (old < 0 || (errno != EACCES && errno != EPERM)) {
            if (old >= 0)
                close(old);
            return nullptr;
        }
        fd = old;
        old = -1;
        save_inplace = true;
    } else if (old >= 0) {
        // The old file's owner and its mode, whatever the umask.
        if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not ours to give away (only root may): the new file is the player's.
        }
        if (fchmod(fd, st.st_mode & 07777) != 0) {
            close(fd);
            close(old);
            unlink(save_scratch);
            return nullptr;
        }
    }
    if (old >= 0)
        close(old);
    FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        if (!save_inplace)
            unlink(save_scratch);
    }
    return f;
}

int plat_commit(FILE *f, const char *)
{
    int fd = fileno(f);
    bool ok = fflush(f) == 0 && !ferror(f);
    // In place, the end of a longer old text is cut off only once the new
    // text is whole: a kill in between leaves the new text, then old lines.
    if (save_inplace && ok)
        ok = ftruncate(fd, ftello(f)) == 0;
    ok = ok && fsync(fd) == 0;
    ok = (fclose(f) == 0) && ok;
    if (save_inplace)
        return ok ? 0 : -1;
    if (ok)
        ok = rename(save_scratch, save_target) == 0;
    if (!ok) {
        unlink(save_scratch);
        return -1;
    }
    // The rename itself must reach the disk too.
    int dir = open(save_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    if (!swept) {
        swept = true;
        sweep_leftovers();
    }
    return 0;
}

int plat_shell()
{
    setup();
    pay();
    plat_flush();
    if (hung)
        return -1;
    const char *sh = getenv("SHELL");
    if (!sh || !*sh || access(sh, X_OK) != 0)
        sh = "/bin/sh";
    setcooked(M_OFF);
    // As the C library's system() does, Ctrl-C and Ctrl-\ belong to the
    // shell meanwhile; Ctrl-Z stops the game with it, in normal mode.
    struct sigaction ign = {}, dfl = {}, old_int, old_quit, old_tstp;
    ign.sa_handler = SIG_IGN;
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&ign.sa_mask);
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGINT, &ign, &old_int);
    sigaction(SIGQUIT, &ign, &old_quit);
    sigaction(SIGTSTP, &dfl, &old_tstp);
    int status = -1;
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        execl(sh, sh, (char *)nullptr);
        _exit(127);
    }
    if (pid > 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGTSTP, &old_tstp, nullptr);
    sig_cont = 0;
    setraw();
    return status;
}

// Where the current directory lives: the mount point that holds it.
static void mountplace(char *out, size_t size)
{
    char cwd[1024];
    snprintf(out, size, "/");
    if (!getcwd(cwd, sizeof cwd))
        return;
    FILE *f = fopen("/proc/self/mountinfo", "r");
    if (!f)
        return;
    char line[2048];
    size_t best = 0;
    while (fgets(line, sizeof line, f)) {
        char mnt[1024];
        if (sscanf(line, "%*s %*s %*s %*s %1023s", mnt) != 1)
            continue;
        size_t len = strlen(mnt);
        bool under = strncmp(cwd, mnt, len) == 0 &&
                     (cwd[len] == '/' || cwd[len] == '\0' || (len == 1 && mnt[0] == '/'));
        if (under && len >= best) {
            best = len;
            // A mount point longer than the report's field is cut short.
            size_t k = len < size ? len : size - 1;
            memcpy(out, mnt, k);
            out[k] = '\0';
        }
    }
    fclose(f);
}

static bool haspointer()
{
    FILE *f = fopen("/proc/bus/input/devices", "r");
    if (!f)
        return false;
    char line[512];
    bool found = false;
    while (!found && fgets(line, sizeof line, f))
        if (strncmp(line, "H: Handlers=", 12) == 0 && strstr(line, "mouse"))
            found = true;
    fclose(f);
    return found;
}

void plat_sysfacts(sysfacts *f)
{
    memset(f, 0, sizeof *f);
    f->dos_major = -1;
    utsname u;
    if (uname(&u) == 0) {
        snprintf(f->osname, sizeof f->osname, "%.31s", u.sysname);
        // The release numbers only: 6.1.0-18-amd64 shows as 6.1.
        int a = 0, b = 0;
        if (sscanf(u.release, "%d.%d", &a, &b) == 2)
            snprintf(f->osrelease, sizeof f->osrelease, "%d.%d", a, b);
        else
            snprintf(f->osrelease, sizeof f->osrelease, "%.31s", u.release);
    }
    mountplace(f->place, sizeof f->place);
    f->mouse = haspointer();
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    f->hour = tm.tm_hour;
    f->min = tm.tm_min;
    f->sec = tm.tm_sec;
    f->hund = (int)(ts.tv_nsec / 10000000);
    f->wday = tm.tm_wday;
    f->month = tm.tm_mon + 1;
    f->mday = tm.tm_mday;
}

void plat_exit(int status)
{
    // The terminal's own colours, whatever the game set last.
    if (ansi == ANSI_YES)
        plat_write("\x1b[0m", 4);
    plat_flush();
    // The modes as we found them, whatever a shell did meanwhile.
    if (tty_in)
        tcsetattr(0, TCSANOW, &cooked);
    mode = M_OFF;
    audio_close();
    _exit(status);
}

bool plat_hungup()
{
    setup();
    checksignals();
    return hung;
}

bool plat_ended()
{
    setup();
    checksignals();
    // An input that has ended says so to a read that does not wait.
    if (!ended && kq_len == 0)
        readsome(0);
    return ended;
}

bool plat_stamp(FILE *f, filestamp *s) { return stat_stamp(f, s); }
