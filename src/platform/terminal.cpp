// The real machine: a Unix terminal in raw mode standing in for the PC
// console. This file: the terminal's modes, the output and the screen, the
// speaker; keys.cpp reads the keys, signals.cpp keeps the ways out,
// files.cpp the files and the save, host.cpp the shell and the host's facts.
#include "platform/platform.h"
#include "platform/audio.h"
#include "platform/compat.h"
#include "platform/tty.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace tty;

namespace tty {

bool tty_in, tty_out;
termios cooked;
termmode mode = M_OFF;
bool hung;
ansistate ansi = ANSI_UNKNOWN;

}  // namespace tty

namespace {

bool ready;            // setup has run
bool tinted;           // an escape was written (not the cursor question): colours may be set

char outbuf[8192];
size_t outlen;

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

void restore_at_exit()
{
    if (tty_in && mode != M_OFF)
        tcsetattr(0, TCSANOW, &cooked);
}

}  // namespace

namespace tty {

void pay()
{
    if (!owing)
        return;
    owing = false;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (passed(owed, now))
        return;
    while (compat::sleep_until(owed) == EINTR && !sig_quit) {
    }
}

long ms_since(const timespec &t)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - t.tv_sec) * 1000 + (now.tv_nsec - t.tv_nsec) / 1000000;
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

// The terminal is left alone until the game first uses it, so that
// `orlesk --version` never touches its modes.
void setup()
{
    if (ready)
        return;
    ready = true;
    tty_in = isatty(0) && tcgetattr(0, &cooked) == 0;
    tty_out = isatty(1);
    keyinit();
    catchsignals();
    atexit(restore_at_exit);
    setraw();
}

bool output_waiting()
{
    return outlen > 0;
}

void colour_reset()
{
    if (ansi == ANSI_YES || tinted)
        plat_write("\x1b[0m", 4);
}

}  // namespace tty

void plat_write(const char *s, size_t n)
{
    setup();
    if (hung || sig_hup)
        return;
    // The cursor question is no colour: a terminal that never answers it
    // shows escapes as text, and must get no reset on the way out.
    if (!tinted && memchr(s, 27, n) && !(n == 4 && memcmp(s, "\x1b[6n", 4) == 0))
        tinted = true;
    while (n > 0) {
        if (outlen == sizeof outbuf)
            plat_flush();
        if (outlen == sizeof outbuf)
            return;  // held while a shell has the terminal and the game is ending: the rest is dropped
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
    if (shell_pid > 0)
        return;
    if (outlen > 0)
        rawwrite(1, outbuf, outlen);
    outlen = 0;
}

namespace tty {

void calendar(timespec &now)
{
    static timespec cal, mono;  // the last good reading, and the monotonic clock then
    static bool known;
    timespec m = {};
    clock_gettime(CLOCK_MONOTONIC, &m);
    if (clock_gettime(CLOCK_REALTIME, &now) == 0) {
        cal = now;
        mono = m;
        known = true;
        return;
    }
    // A calendar a 32-bit time cannot hold (past 2038): the last one read,
    // carried on by the clock that still counts.
    if (!known) {
        now = m;
        return;
    }
    now.tv_sec = cal.tv_sec + (m.tv_sec - mono.tv_sec);
    now.tv_nsec = cal.tv_nsec + (m.tv_nsec - mono.tv_nsec);
    if (now.tv_nsec < 0) {
        now.tv_nsec += 1000000000L;
        now.tv_sec--;
    } else if (now.tv_nsec >= 1000000000L) {
        now.tv_nsec -= 1000000000L;
        now.tv_sec++;
    }
}

}  // namespace tty

uint32_t plat_time()
{
    // The same clock the key wait sleeps by: time() may lag it by a tick,
    // and the loop would spin through that tick waiting for the second.
    timespec now;
    calendar(now);
    return (uint32_t)now.tv_sec;
}

uint32_t plat_uptime()
{
    timespec t = {};
#ifdef CLOCK_BOOTTIME
    if (clock_gettime(CLOCK_BOOTTIME, &t) == 0)
        return (uint32_t)t.tv_sec;
#endif
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)t.tv_sec;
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

void plat_set_ansi(bool on)
{
    ansi = on ? ANSI_YES : ANSI_NO;
}

bool plat_no_color()
{
    const char *v = getenv("NO_COLOR");
    return v && *v;
}

bool plat_reader()
{
    const char *term = getenv("TERM"), *v = getenv("ORLESK_READER");
    return (term && strcmp(term, "dumb") == 0) || (v && *v);
}

static bool heard;  // the last delay played its tone

void plat_sound(int hz) { audio_tone_on(hz); }
void plat_delay(int ms)
{
    plat_flush();
    heard = audio_play(ms);
    if (!heard)
        owe(ms);
}
bool plat_heard() { return heard; }
void plat_nosound() { audio_tone_off(); }

