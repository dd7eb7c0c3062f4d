// The editor's hold on the terminal, built with the game's terminal code
// (whose plat_ verbs are named term_ here): raw keys only while a line is
// typed, Ctrl-C dropping the line rather than ending the editor, and the
// modes put back on every way out.
#include "editor/term.h"
#include "platform/platform.h"
#include "platform/compat.h"
#include "platform/tty.h"
#include <csignal>
#include <initializer_list>
#include <termios.h>
#include <unistd.h>

using namespace tty;

namespace {
volatile sig_atomic_t interrupted;
bool opened;  // term_open found a person at a terminal
lentsigs lentwith;  // the handlers while the terminal is lent

void onint(int)
{
    interrupted = 1;
    compat::wake();
}

// The game ends on a signal as quit does; the editor's journal already
// holds every edit, so it ends as the signal would, the modes put back.
void ending(int sig)
{
    if (tty_in)
        tcsetattr(0, TCSANOW, &cooked);
    signal(sig, SIG_DFL);
    raise(sig);
}

void handle(int sig, void (*fn)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);  // no SA_RESTART: a Ctrl-C ends the key wait
}
}  // namespace

bool term_open()
{
    // The first question sets the terminal up: its modes, signals and keys.
    if (!plat_interactive() || !isatty(1))
        return false;
    // Every signal number a system has (NSIG is not strict POSIX): past the
    // last, sigismember answers -1.
    for (int s = 1; s < 129; s++)
        if (sigismember(&caught, s) == 1 && s != SIGINT && s != SIGTSTP && s != SIGCONT && s != SIGWINCH)
            handle(s, ending);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        handle(s, ending);
    handle(SIGINT, onint);
    opened = true;
    return true;
}

void term_raw(bool on)
{
    if (on)
        setraw();
    else
        setcooked(M_OFF);
}

bool term_interrupted()
{
    bool was = interrupted;
    interrupted = 0;
    return was;
}

void term_lend(bool lent)
{
    if (!opened)
        return;
    if (lent) {
        plat_flush();
        setcooked(M_OFF);
        lendsignals(&lentwith);
        return;
    }
    takesignals(&lentwith);
    sig_tstp = 0;
    sig_cont = 0;
    interrupted = 0;
}
