// The deferred-message queue: heartbeat news held back until the screen can take it.
#include "console/console.h"
#include "game/state.h"
#include <cstring>

// The last messages shown, newest at `newest`, for a player who missed one.
constexpr int HEARD = 9;
static char heard[HEARD][QWIDTH];
static int nheard, newest;

void qforget()
{
    nheard = newest = 0;
}

const char *qheard(int n)
{
    if (n < 1 || n > nheard)
        return nullptr;
    return heard[(newest - (n - 1) + HEARD) % HEARD];
}

void qprintf(const char *qstring)
{
    if (q_next >= QLINES)
        return;
    // A text too long for a line is cut to fit; no producer makes one.
    strncpy(msgqueue[q_next], qstring, QWIDTH - 1);
    msgqueue[q_next][QWIDTH - 1] = '\0';
    q_next++;
    q_waiting++;
}

void qrelease()
{
    for (int i = 0; i < q_waiting && i < QLINES; i++) {
        outf("%s", msgqueue[i]);
        newest = nheard == 0 ? 0 : (newest + 1) % HEARD;
        memcpy(heard[newest], msgqueue[i], QWIDTH);
        if (nheard < HEARD)
            nheard++;
    }
    q_next = 0;
    q_waiting = 0;
}
