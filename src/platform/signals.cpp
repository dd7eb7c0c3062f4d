// Signals, job control and the ways out of the terminal platform: every
// signal that would end the game ends it as quit does, Ctrl-Z gives the
// shell its terminal back, and leaving puts the terminal's modes back.
#include "platform/platform.h"
#include "platform/audio.h"
#include "platform/compat.h"
#include "platform/tty.h"
#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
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
    if (sig_quit)
        compat::tick_from_handler();
    compat::wake();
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
    // Under make the shell sees make stop first and takes the terminal back
    // at once; SIGTTOU must not stop us here, a step before the SIGTSTP below,
    // which would then come after fg's SIGCONT and stop us for good.
    struct sigaction ign = {}, old_ttou;
    ign.sa_handler = SIG_IGN;
    sigaction(SIGTTOU, &ign, &old_ttou);
    colour_reset();
    plat_flush();
    termmode was = mode;
    setcooked(M_OFF);  // the shell gets the terminal as we found it
    sigaction(SIGTTOU, &old_ttou, nullptr);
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
    compat::tick_init(TICK_NS);
    compat::wake_init();
    // Every signal that would end the game unasked ends it as quit does;
    // faults (SIGSEGV and the like) are left to end it at once. Beyond
    // POSIX's own, each only where the system has it (not every Linux
    // architecture has SIGSTKFLT or SIGPWR).
    static const int sigs[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGTSTP,   SIGCONT,
                               SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                               SIGXFSZ,
#ifdef SIGIO
                               SIGIO,
#endif
#ifdef SIGPWR
                               SIGPWR,
#endif
#ifdef SIGSTKFLT
                               SIGSTKFLT,
#endif
    };
    sigemptyset(&caught);
    for (int s : sigs) {
        sigaddset(&caught, s);
        catchsig(s);
    }
#if ORLESK_HAVE_SIGRT
    for (int s = SIGRTMIN; s <= SIGRTMAX; s++) {
        sigaddset(&caught, s);
        catchsig(s);
    }
#endif
    // A resize is told to the key reader, which shows the line again.
    sigaddset(&caught, SIGWINCH);
    catchsig(SIGWINCH);
    signal(SIGPIPE, SIG_IGN);
}

void lendsignals(lentsigs *saved)
{
    struct sigaction ign = {}, dfl = {};
    ign.sa_handler = SIG_IGN;
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&ign.sa_mask);
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGINT, &ign, &saved->intr);
    sigaction(SIGQUIT, &ign, &saved->quit);
    sigaction(SIGTSTP, &dfl, &saved->tstp);
}

void takesignals(const lentsigs *saved)
{
    sigaction(SIGINT, &saved->intr, nullptr);
    sigaction(SIGQUIT, &saved->quit, nullptr);
    sigaction(SIGTSTP, &saved->tstp, nullptr);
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
        compat::tick_start();  // where the handler could not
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
    // Ended by a signal while in the shell: the character is saved; the
    // terminal is the shell's until it ends, then the game's last words.
    if (shell_pid > 0) {
        while (waitpid(shell_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        shell_pid = 0;
        quit_noted = false;
    }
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

