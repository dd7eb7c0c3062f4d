// Signals, job control and the ways out of the terminal platform: every
// signal that would end the game ends it as quit does, Ctrl-Z gives the
// shell its terminal back, and leaving puts the terminal's modes back.
#include "platform/platform.h"
#include "platform/audio.h"
#include "platform/tty.h"
#include <cerrno>
#include <csignal>
#include <ctime>
#include <termios.h>
#include <unistd.h>

using namespace tty;

namespace tty {

volatile sig_atomic_t sig_quit, sig_hup, sig_tstp, sig_cont, sig_winch;
sigset_t caught;

}  // namespace tty

namespace {

constexpr long QUIT_WRITE_MS = 500;  // how long a terminal may hold up output once the game must end
constexpr long TICK_NS = 50000000;   // how often a write it holds up is woken to look at the time

// Once the game must end, a timer interrupts any write the terminal will not
// take, so the way out (and the save on it) is never held up for ever.
timer_t tick;
bool tick_made;
volatile sig_atomic_t ticking;
bool quit_noted;       // the first write after the quit signal has looked at the time
timespec quit_at;

void on_signal(int sig)
{
    switch (sig) {
    case SIGTSTP: sig_tstp = 1; break;
    case SIGCONT: sig_cont = 1; break;
    case SIGWINCH: sig_winch = 1; break;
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

// Puts back the modes the game had before a stop: the shell may have
// changed them meanwhile.
void resume_modes()
{
    if (mode == M_RAW)
        setraw();
}

void suspend()
{
    sig_tstp = 0;
    // The shell gets its own colours back; the game sets cyan again on resume.
    colour_reset();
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

}  // namespace

namespace tty {

void catchsignals()
{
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
    // A resize is told to the key reader, which shows the line again.
    sigaddset(&caught, SIGWINCH);
    catchsig(SIGWINCH);
    signal(SIGPIPE, SIG_IGN);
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
    if (sig_winch) {
        sig_winch = 0;
        if (mode == M_RAW)
            pushkey(KEY_RESIZE);
    }
    if (sig_cont) {
        // Stopped by something we could not catch, then continued.
        sig_cont = 0;
        if (mode != M_OFF) {
            resume_modes();
            pushkey(KEY_REDRAW);
        }
    }
}

}  // namespace tty

void plat_exit(int status)
{
    // The terminal's own colours, whatever the game set last.
    colour_reset();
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

