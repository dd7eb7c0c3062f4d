// The real machine: a Unix terminal in raw mode standing in for the PC
// console, with the keys translated as the old keyboard gave them.
#include "platform/platform.h"
#include "platform/audio.h"
#include "platform/filestamp.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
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

enum { NORMAL, GOT_ESC, IN_SEQ } esc_state = NORMAL;
bool seq_csi;          // CSI (ESC [) rather than SS3 (ESC O)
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
}

void catchsig(int sig)
{
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);  // no SA_RESTART: a signal ends the wait at once
}

long ms_since(const timespec &t)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - t.tv_sec) * 1000 + (now.tv_nsec - t.tv_nsec) / 1000000;
}

void rawwrite(int fd, const char *s, size_t n)
{
    while (n > 0 && !hung) {
        if (sig_hup) {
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

// One byte from the keyboard, through the escape-sequence filter. Cursor
// and function keys (CSI and SS3 sequences) are read to their last byte and
// dropped; a byte that cannot belong to a sequence cuts it short and counts.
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
        esc_state = NORMAL;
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
        esc_state = NORMAL;
        if (b >= 0x40 && b <= 0x7e) {
            if (seq_csi && b == 'R')
                cpr_report();
            return;
        }
    }
    bool after_cr = last_cr;
    last_cr = false;
    if (b == 27) {
        esc_state = GOT_ESC;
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
    static const int sigs[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
    sigemptyset(&caught);
    for (int s : sigs) {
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

void plat_flush()
{
    if (outlen > 0)
        rawwrite(1, outbuf, outlen);
    outlen = 0;
}

bool plat_kbhit()
{
    setup();
    plat_flush();
    checksignals();
    expire_escape();
    if (kq_len > 0 || ended)
        return true;
    // Sleep until a key, just past the next calendar second, or the end of
    // an Escape wait.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int ms = (int)((1000000000L - now.tv_nsec) / 1000000L) + 1;
    if (esc_state != NORMAL) {
        long left = ESC_WAIT_MS - ms_since(esc_last);
        if (left < 0)
            left = 0;
        if (left < ms)
            ms = (int)left;
    }
    readsome(ms);
    expire_escape();
    return kq_len > 0 || ended;
}

int plat_getch()
{
    while (!plat_kbhit()) {
    }
    if (kq_len == 0)
        return KEY_EOF;
    return popkey();
}

int plat_readline(char *buf, int size)
{
    setup();
    plat_flush();
    char question[sizeof lastline];
    size_t qlen = lastlong ? 0 : lastlen;
    memcpy(question, lastline, qlen);
    int len = 0;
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
                    len--;
                    plat_write("\b \b", 3);
                }
                continue;
            }
            if (k < 32 || k > 126 || len >= size - 1)
                continue;
            buf[len++] = (char)k;
            plat_write(&buf[len - 1], 1);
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
                len--;  // came before the terminal's editing was on
            else if (k >= 32 && k <= 126 && len < size - 1)
                buf[len++] = (char)k;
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
    return (uint32_t)time(nullptr);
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
    if (!cpr_seen)
        return false;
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
    audio_delay(ms);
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

static void scratchname(char *out, size_t size, const char *name)
{
    snprintf(out, size, "%s.new", name);
}

FILE *plat_create(const char *name)
{
    char tmp[256];
    scratchname(tmp, sizeof tmp, name);
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        unlink(tmp);
    }
    return f;
}

int plat_commit(FILE *f, const char *name)
{
    char tmp[256];
    scratchname(tmp, sizeof tmp, name);
    bool ok = fflush(f) == 0 && !ferror(f) && fsync(fileno(f)) == 0;
    ok = (fclose(f) == 0) && ok;
    if (ok)
        ok = rename(tmp, name) == 0;
    if (!ok) {
        unlink(tmp);
        return -1;
    }
    // The rename itself must reach the disk too.
    int dir = open(".", O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 0;
}


int plat_shell()
{
    setup();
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

bool plat_stamp(FILE *f, filestamp *s) { return stat_stamp(f, s); }
