// Line input with the world clock: keys are echoed and edited here, and
// between keys the heartbeat runs every 4 seconds of play.
#include "console/console.h"
#include "game/state.h"
#include "game/game.h"
#include "combat/combat.h"
#include <cstring>

void clockstep()
{
    uint32_t now = plat_time();
    tmptime = now - starttime;
    // The clock was set back below the start: count it as no time passed.
    if (tmptime > 0x80000000u) {
        starttime = now - onetime;
        tmptime = onetime;
    }
    if ((tmptime & 3) == 0 && tmptime > onetime) {
        uint32_t b = (tmptime - onetime) >> 2;
        onetime = tmptime;
        for (uint32_t i = 0; i < b; i++)
            heartbeat();
    }
}

uint32_t clockwake(uint32_t step)
{
    return starttime + (tmptime / step + 1) * step;
}

// ---- the command line ----

static lineedit cmdline;

void histreset()
{
    le_forget(&cmdline);
}

void input()
{
    lineedit *e = &cmdline;
    e->buf = response;
    e->size = sizeof response;
    e->prompt = showprompt;
    e->keys = plat_interactive();
    e->enter = "\r\n";
    le_start(e);
    for (;;) {
        clockstep();
        if (q_waiting > 0) {
            outs("\n");
            qrelease();
            outs("\n");
            le_show(e);
        }
        if (!plat_kbhit(clockwake(4)))
            continue;
        int k = plat_getch();
        if (k == KEY_EOF)
            game_quit();
        if (k == KEY_REDRAW)
            color(1);
        if (le_key(e, k))
            return;
    }
}

int waitkey()
{
    for (;;) {
        int k = plat_getch();
        if (k == KEY_EOF)
            game_quit();
        if (k != KEY_REDRAW)
            return k;
    }
}

bool asknum(long *value)
{
    char line[80];
    const char *s;
    for (;;) {
        if (plat_readline(line, sizeof line) < 0)
            game_quit();
        setoutcol(0);  // the answer's echo ended the line
        s = line;
        while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\v' || *s == '\f')
            s++;
        if (*s)
            break;
    }
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = (*s++ == '-');
    if (*s < '0' || *s > '9')
        return false;
    // Saturate instead of overflowing on absurd answers.
    long v = 0;
    for (; *s >= '0' && *s <= '9'; s++)
        if (v < 100000000000L)
            v = v * 10 + (*s - '0');
    *value = neg ? -v : v;
    return true;
}
