// The keyboard of the terminal platform: the keys read raw (escapes.cpp
// decodes them), the key wait with its clock and the terminal's cursor report.
#include "platform/platform.h"
#include "platform/compat.h"
#include "platform/tty.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <termios.h>
#include <unistd.h>

using namespace tty;

namespace {

constexpr int CPR_WAIT_MS = 300;     // how long a terminal may take to report the cursor
constexpr long CPR_BUDGET_MS = 450;  // all the reports of start-up together
constexpr int KQSIZE = 512;          // keys read but not yet taken
constexpr int READMAX = 256;         // bytes taken from the terminal at once

int keyq[KQSIZE];
int kq_head, kq_len;
bool probing;          // waiting for a cursor report: nothing read is a key

}  // namespace

namespace tty {

bool ended;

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

void drop_keys()
{
    kq_head = kq_len = 0;
    escape_reset();
}

}  // namespace tty

namespace {

int popkey()
{
    int k = keyq[kq_head];
    kq_head = (kq_head + 1) % KQSIZE;
    kq_len--;
    return k;
}

// Sleeps until input is waiting, ms pass (no limit when negative) or a
// caught signal comes. The signals are blocked from the last look at their
// flags until the sleep begins, so one that comes in that gap still wakes it.
int waitin(int ms)
{
    sigset_t old;
    sigprocmask(SIG_BLOCK, &caught, &old);
    int r = -1;
    if (!sig_quit && !sig_tstp && !sig_cont && !sig_winch)
        r = compat::wait_input(0, ms, &old);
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

// Waits for a key until the calendar second `wake` begins (0: no limit).
// What was written goes out only when no key is waiting any more, so typed
// ahead or piped lines get each answer in one write, while a person's key
// is still echoed at once.
bool keywait(uint32_t wake)
{
    setup();
    checksignals();
    expire_escape();
    if (kq_len > 0 || ended) {
        pay();
        return true;
    }
    // Only output that waits needs the look at what else was typed.
    if (output_waiting() && readsome(0) && (kq_len > 0 || ended)) {
        pay();
        return true;
    }
    plat_flush();
    long ms = -1;
    if (wake != 0) {
        timespec now;
        calendar(now);
        // In the width of plat_time, so the wait holds past 2106 too.
        long secs = (int32_t)(wake - (uint32_t)now.tv_sec);
        ms = secs <= 0 ? 0 : secs * 1000 - now.tv_nsec / 1000000L + 1;
        if (ms > 3600000L)
            ms = 3600000L;  // a clock set far back is looked at again within the hour
    }
    // A lone Escape is known only when nothing follows it for a moment.
    long left = escape_left();
    if (left >= 0 && (ms < 0 || left < ms))
        ms = left;
    readsome((int)ms);
    expire_escape();
    if (kq_len > 0)
        pay();  // what was owed and is not over yet
    return kq_len > 0 || ended;
}

}  // namespace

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


bool plat_ended()
{
    setup();
    checksignals();
    // An input that has ended says so to a read that does not wait.
    if (!ended && kq_len == 0)
        readsome(0);
    return ended;
}

