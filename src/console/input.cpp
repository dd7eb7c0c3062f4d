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

static void reshow(int count)
{
    showprompt();
    plat_write(response, (size_t)count);
}

void input()
{
    int count = 0;
    response[0] = '\0';
    for (;;) {
        clockstep();
        if (q_waiting > 0) {
            outs("\n");
            qrelease();
            outs("\n");
            reshow(count);
        }
        if (!plat_kbhit())
            continue;
        int k = plat_getch();
        if (k == KEY_EOF)
            game_quit();
        if (k == KEY_REDRAW) {
            color(1);
            outs("\n");
            reshow(count);
            continue;
        }
        signed char ch = (signed char)k;
        if (ch != 13 && ch != 8 && ch < 32)
            continue;
        if (ch == 8 && count == 0)
            continue;
        // The buffer is full: further keys are ignored without echo.
        if (ch != 8 && ch != 13 && count >= (int)sizeof response - 1)
            continue;
        outf("%c", ch);
        if (ch == 8) {
            outs(" \b");
            count--;
            response[count] = '\0';
            continue;
        }
        if (ch == 13) {
            response[count] = '\0';
            outs("\n");
            return;
        }
        response[count++] = ch;
        response[count] = '\0';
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
