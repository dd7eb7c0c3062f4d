// The real machine: a Unix terminal in raw mode standing in for the PC
// console, with the keys translated as the old keyboard gave them.
#include "platform/platform.h"
#include "platform/audio.h"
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

constexpr int ESC_WAIT_MS = 25;     // tells a lone Escape from a key's sequence
constexpr int CPR_WAIT_MS = 300;    // how long a terminal may take to report the cursor

bool tty_in, tty_out;
bool raw_on;
termios cooked;
unsigned char erase_char = 127;

volatile sig_atomic_t sig_quit, sig_hup, sig_tstp;
bool hung;        // the terminal is gone: write nothing more
bool ended;       // the end of input was reached

char outbuf[8192];
size_t outlen;

int keyq[512];
int kq_head, kq_len;

enum { NORMAL, GOT_ESC, IN_CSI, IN_SS3 } esc_state = NORMAL;
timespec esc_since;
char csi_param[16];
int csi_len;
bool last_cr;

bool cpr_seen;
int cpr_row, cpr_col;

enum { ANSI_UNKNOWN, ANSI_YES, ANSI_NO } ansi = ANSI_UNKNOWN;

void on_signal(int sig)
{
    if (sig == SIGHUP)
        sig_hup = 1;
    if (sig == SIGTSTP)
        sig_tstp = 1;
    else
        sig_quit = 1;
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
        ssize_t w = write(fd, s, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            hung = true;  // EIO, EPIPE: nobody is reading any more
            return;
        }
        s += w;
        n -= (size_t)w;
    }
}

void setraw()
{
    if (!tty_in || raw_on)
        return;
    termios t = cooked;
    t.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    t.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &t);
    raw_on = true;
}

void setcooked()
{
    if (!tty_in || !raw_on)
        return;
    tcsetattr(0, TCSANOW, &cooked);
    raw_on = false;
}

void pushkey(int k)
{
    if (kq_len >= (int)(sizeof keyq / sizeof keyq[0]))
        return;  // a paste beyond the queue is dropped, never stored past it
    keyq[(kq_head + kq_len) % (sizeof keyq / sizeof keyq[0])] = k;
    kq_len++;
}

int popkey()
{
    int k = keyq[kq_head];
    kq_head = (kq_head + 1) % (int)(sizeof keyq / sizeof keyq[0]);
    kq_len--;
    return k;
}

// A cursor-position report: CSI row ; col R.
void csi_done(unsigned char final)
{
    if (final != 'R')
        return;
    csi_param[csi_len] = '\0';
    int r = 0, c = 0;
    if (sscanf(csi_param, "%d;%d", &r, &c) == 2) {
        cpr_row = r - 1;
        cpr_col = c - 1;
        cpr_seen = true;
    }
}

// One byte from the keyboard, through the escape-sequence filter.
void feed(unsigned char b)
{
    switch (esc_state) {
    case GOT_ESC:
        if (b == '[') {
            esc_state = IN_CSI;
            csi_len = 0;
            return;
        }
        if (b == 'O') {
            esc_state = IN_SS3;
            return;
        }
        esc_state = NORMAL;
        break;  // Escape then a key: the key counts
    case IN_CSI:
        if (b >= 0x40 && b <= 0x7e) {
            esc_state = NORMAL;
            csi_done(b);
        } else if (b < 0x20 || b > 0x3f) {
            esc_state = NORMAL;  // not a sequence after all
        } else if (csi_len < (int)sizeof csi_param - 1) {
            csi_param[csi_len++] = (char)b;
        }
        return;
    case IN_SS3:
        esc_state = NORMAL;
        return;
    case NORMAL:
        break;
    }
    if (b == 27) {
        esc_state = GOT_ESC;
        clock_gettime(CLOCK_MONOTONIC, &esc_since);
        return;
    }
    if (b == '\n' && last_cr) {
        last_cr = false;
        return;  // CR LF is one Enter
    }
    last_cr = b == '\r';
    if (b == '\r' || b == '\n')
        pushkey(13);
    else if (b == 127 || b == 8 || (tty_in && b == erase_char))
        pushkey(8);
    else
        pushkey(b);
}

void suspend()
{
    sig_tstp = 0;
    plat_flush();
    bool was_raw = raw_on;
    setcooked();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    // Running again.
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    if (was_raw)
        setraw();
    pushkey(KEY_REDRAW);
}

// Acts on the flags the signal handlers set.
void checksignals()
{
    if (sig_hup)
        hung = true;
    if (sig_quit && !ended) {
        ended = true;
        pushkey(KEY_END);
    }
    if (sig_tstp)
        suspend();
}

// Reads what is waiting, waiting at most timeout ms. False on nothing new.
bool readsome(int timeout)
{
    pollfd p = {0, POLLIN, 0};
    int r = poll(&p, 1, timeout);
    if (r < 0) {
        checksignals();
        return false;
    }
    if (r == 0)
        return false;
    unsigned char buf[256];
    ssize_t n = read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) {
        checksignals();
        return false;
    }
    if (n <= 0) {
        if (n < 0)
            hung = true;  // EIO: the terminal was closed
        if (!ended) {
            ended = true;
            pushkey(KEY_END);
        }
        return true;
    }
    for (ssize_t i = 0; i < n; i++)
        feed(buf[i]);
    return true;
}

void setup()
{
    static bool done;
    if (done)
        return;
    done = true;
    tty_in = isatty(0);
    tty_out = isatty(1);
    if (tty_in && tcgetattr(0, &cooked) == 0)
        erase_char = cooked.c_cc[VERASE];
    else
        tty_in = false;
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    static const int sigs[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
    for (int s : sigs)
        sigaction(s, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    setraw();
}

struct init {
    init() { setup(); }
} init_once;

}  // namespace

void plat_write(const char *s, size_t n)
{
    if (hung)
        return;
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
    plat_flush();
    checksignals();
    if (kq_len > 0)
        return true;
    if (ended)
        return true;
    // Sleep until a key, the next calendar second, or the end of an Escape wait.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int timeout = (int)(1000 - now.tv_nsec / 1000000) + 1;
    if (esc_state != NORMAL) {
        long left = ESC_WAIT_MS - ms_since(esc_since);
        if (left <= 0) {
            esc_state = NORMAL;  // a lone Escape, or a sequence cut short
            left = 0;
        }
        if (left < timeout)
            timeout = (int)left;
    }
    readsome(timeout);
    return kq_len > 0;
}

int plat_getch()
{
    while (!plat_kbhit()) {
    }
    if (kq_len == 0)
        return KEY_END;
    return popkey();
}

int plat_readline(char *buf, int size)
{
    plat_flush();
    int len = 0;
    if (!tty_in || kq_len > 0) {
        // Our own echo and Backspace over keys already read.
        for (;;) {
            int k = plat_getch();
            if (k == KEY_END)
                return -1;
            if (k == KEY_REDRAW)
                continue;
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
            if (k < 32 || k > 126)
                continue;
            if (len < size - 1) {
                buf[len++] = (char)k;
                plat_write((const char *)&buf[len - 1], 1);
            }
        }
        buf[len] = '\0';
        return len;
    }
    setcooked();
    for (;;) {
        char c;
        ssize_t n = read(0, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (sig_tstp) {
                sig_tstp = 0;
                signal(SIGTSTP, SIG_DFL);
                raise(SIGTSTP);
                struct sigaction sa = {};
                sa.sa_handler = on_signal;
                sigemptyset(&sa.sa_mask);
                sigaction(SIGTSTP, &sa, nullptr);
            }
            if (sig_quit || sig_hup)
                break;
            continue;
        }
        if (n <= 0) {
            if (n < 0)
                hung = true;
            break;
        }
        if (c == '\n') {
            buf[len] = '\0';
            setraw();
            return len;
        }
        // The rest of an over-long line is read and dropped.
        if (len < size - 1)
            buf[len++] = c;
    }
    setraw();
    checksignals();
    ended = true;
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
    static long budget = 450;  // start-up may wait this long in all
    const char *term = getenv("TERM");
    if (!tty_in || !tty_out || ansi == ANSI_NO || !term || !*term || strcmp(term, "dumb") == 0)
        return false;
    if (budget <= 0)
        return false;
    cpr_seen = false;
    plat_write("\x1b[6n", 4);
    plat_flush();
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    long wait = budget < CPR_WAIT_MS ? budget : CPR_WAIT_MS;
    while (!cpr_seen && !ended) {
        long left = wait - ms_since(start);
        if (left <= 0)
            break;
        readsome((int)left);
    }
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
    FILE *f = fopen(name, mode);
    if (!f)
        return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        fclose(f);
        errno = EISDIR;
        return nullptr;
    }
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
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

void plat_abandon(FILE *f, const char *name)
{
    char tmp[256];
    scratchname(tmp, sizeof tmp, name);
    fclose(f);
    unlink(tmp);
}

int plat_shell()
{
    plat_flush();
    if (hung)
        return -1;
    const char *sh = getenv("SHELL");
    if (!sh || !*sh || access(sh, X_OK) != 0)
        sh = "/bin/sh";
    bool was_raw = raw_on;
    setcooked();
    struct sigaction ign = {}, old_int, old_quit;
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGINT, &ign, &old_int);
    sigaction(SIGQUIT, &ign, &old_quit);
    int status = -1;
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGTSTP, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        execl(sh, sh, (char *)nullptr);
        _exit(127);
    }
    if (pid > 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    if (was_raw)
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
            snprintf(out, size, "%s", mnt);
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
    setcooked();
    audio_close();
    _exit(status);
}

bool plat_hungup()
{
    checksignals();
    return hung;
}
