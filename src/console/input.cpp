// Line input with the world clock: keys are echoed and edited here, and
// between keys the heartbeat runs every 4 seconds of play.
#include "console/console.h"
#include "game/state.h"
#include "game/game.h"
#include "combat/combat.h"
#include <cstring>

// The most play time one look at the clock may bring: a day, 21600
// heartbeats, caught up in a moment. A clock moved on further (corrected
// by years, or a machine that slept) skips the rest, as a machine asleep.
constexpr uint32_t MAXLEAP = 86400;

void clockstep()
{
    uint32_t now = plat_time();
    uint32_t t = now - starttime;
    uint32_t moved = t - tmptime;
    if (moved >= 0x80000000u) {
        // The clock was set back: no time passed, and the rules go on from
        // the new time (play time is kept by moving the start).
        starttime = now - tmptime;
        t = tmptime;
    } else if (moved > MAXLEAP) {
        starttime = now - (tmptime + MAXLEAP);
        t = tmptime + MAXLEAP;
    }
    tmptime = t;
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
static bool typing;   // input is reading a line: cmdline is on the screen

void inputreset()
{
    typing = false;
    le_forget(&cmdline);
}

// Feeds one key to the command line; true when the line is done.
static bool cmdkey(lineedit *e, int k)
{
    if (k == KEY_EOF) {
        le_leave(e);  // the way out ends the line below all of it
        typing = false;
        game_quit();
    }
    if (k == KEY_REDRAW)
        color(1);
    if (!le_key(e, k))
        return false;
    typing = false;
    return true;
}

void inputwith(void (*clock)(), uint32_t step)
{
    lineedit *e = &cmdline;
    e->buf = response;
    e->size = sizeof response;
    e->prompt = showprompt;
    e->keys = plat_interactive();
    e->enter = "\r\n";
    le_start(e);
    typing = true;
    for (;;) {
        clock();
        if (q_waiting > 0) {
            le_leave(e);
            outs("\n");
            qrelease();
            outs("\n");
            le_show(e);
        }
        if (!plat_kbhit(clockwake(step)))
            continue;
        int k = plat_getch();
        // A resume or a resize is no key of the line.
        if (k != KEY_REDRAW && k != KEY_RESIZE) {
            clock = clockstep;
            step = 4;
        }
        if (cmdkey(e, k))
            return;
    }
}

void input()
{
    inputwith(clockstep, 4);
}

void inputleave()
{
    if (typing)
        le_leave(&cmdline);
}

int waitkey()
{
    char asked[128];  // the row that asks for the key, shown again on resume
    size_t n = outrow(asked, sizeof asked);
    for (;;) {
        int k = plat_getch();
        if (k == KEY_EOF)
            game_quit();
        if (k == KEY_REDRAW) {
            color(1);
            outs("\n");
            outwrite(asked, n);
        } else if (k != KEY_RESIZE) {
            return k;
        }
    }
}

// ---- questions ----

static lineedit reply;
static char question[128];   // shown again on resume
static size_t qlen;

static void askagain()
{
    outwrite(question, qlen);
}

int askline(char *buf, int size)
{
    lineedit *e = &reply;
    e->buf = buf;
    e->size = size;
    e->prompt = askagain;
    e->keys = plat_interactive();
    e->answer = true;
    e->enter = "\n";
    qlen = outrow(question, sizeof question);
    le_start(e);
    for (;;) {
        int k = plat_getch();
        if (k == KEY_EOF) {
            le_leave(e);
            return -1;
        }
        if (k == KEY_REDRAW)
            color(1);
        if (le_key(e, k))
            return e->count;
    }
}

bool asknum(long *value)
{
    char line[80];
    const char *s;
    for (;;) {
        if (askline(line, sizeof line) < 0)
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
