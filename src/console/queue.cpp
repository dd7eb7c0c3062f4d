// The deferred-message queue: heartbeat news held back until the screen can take it.
#include "console/console.h"
#include "game/state.h"
#include <cstring>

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
    for (int i = 0; i < q_waiting && i < QLINES; i++)
        outf("%s", msgqueue[i]);
    q_next = 0;
    q_waiting = 0;
}
