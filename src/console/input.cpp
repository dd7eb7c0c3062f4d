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

// The calendar clock may be stepped either way; the boot-time clock cannot.
// Play time never runs ahead of it: `owed` is the real time that passed
// and play time has not yet had (a step back or a second's rounding).
static uint32_t upseen;   // plat_uptime at the last look
static uint32_t owed;     // seconds, at most MAXLEAP
static bool upknown;

void clockreset()
{
    upseen = owed = 0;
    upknown = false;
}

void clockstep()
{
    uint32_t now = plat_time();
    uint32_t up = plat_uptime();
    uint32_t real = up - upseen;
    upseen = up;
    // The first look after the start may bring what the clock says, as far as a day.
    bool first = !upknown;
    upknown = true;
    owed = first || real >= MAXLEAP - owed ? MAXLEAP : owed + real;
    uint32_t t = now - starttime;
    uint32_t moved = t - tmptime;
    if (moved >= 0x80000000u) {
        // The clock was set back: no time passed, and the rules go on from
        // the new time (play time is kept by moving the start).
        starttime = now - tmptime;
        t = tmptime;
    } else if (moved > owed) {
        // Stepped on further than real time went: only what really passed.
        starttime = now - (tmptime + owed);
        t = tmptime + owed;
    }
    owed = first ? 0 : owed - (t - tmptime);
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

// ---- resizes in a reader's mode ----

// A screen reader speaks every redraw: in a reader's mode a resize is drawn
// only once its burst is over, and only when the width changed.
static bool resizing;  // a resize came that is not drawn yet
static bool fresh;     // another came since the last look that found no key
static int drawnfor;   // the width the line was last drawn for

bool resizelater(int k)
{
    if (k != KEY_RESIZE || !plat_reader())
        return false;
    resizing = fresh = true;
    return true;
}

bool resizedue(bool idle)
{
    if (!resizing)
        return false;
    if (idle && fresh) {
        fresh = false;  // the burst may go on: one more quiet look first
        return false;
    }
    resizing = false;
    int w = plat_columns();
    if (w == drawnfor)
        return false;
    drawnfor = w;
    return true;
}

uint32_t keywake(uint32_t step)
{
    uint32_t w = clockwake(step), soon = plat_time() + 1;
    return resizing && (int32_t)(soon - w) < 0 ? soon : w;
}

// ---- the command line ----

static lineedit cmdline;
static bool typing;   // input is reading a line: cmdline is on the screen
static bool left;     // text was printed into the line (inputleave): it is shown again below

void inputreset()
{
    typing = left = false;
    le_forget(&cmdline);
    resizing = fresh = false;
    drawnfor = 0;
}

// ---- the keys a player who cannot see the screen asks for ----

// A line of its own above the line being typed, then the prompt and the line again.
static void aside(lineedit *e, const char *text)
{
    le_leave(e);
    if (outcol() > 0)
        outs("\n");
    outf("%s", text);
    if (outcol() > 0)
        outs("\n");
    le_show(e);
}

// Alt-1 to Alt-9 print the latest messages again, Alt-0 the switches:
// keys the game otherwise ignores. True when k was one of them.
static bool readerkey(lineedit *e, int k)
{
    if (!e->keys)
        return false;
    char s[48];
    if (k > KEY_META + '0' && k <= KEY_META + '9') {
        int n = k - KEY_META - '0';
        const char *m = qheard(n);
        if (!m)
            snprintf(s, sizeof s, "(no message %d)", n);
        aside(e, m ? m : s);
        return true;
    }
    if (k == KEY_META + '0') {
        snprintf(s, sizeof s, "colour %s, sound %s, %s", setcolor == 1 ? "on" : "off",
                 soundfx == 1 ? "on" : "off", run.brief ? "brief" : "verbose");
        aside(e, s);
        return true;
    }
    return false;
}

// Feeds one key to the command line; true when the line is done.
static bool cmdkey(lineedit *e, int k)
{
    if (k == KEY_EOF) {
        le_leave(e);  // the way out ends the line below all of it
        typing = false;
        game_quit();
    }
    if (resizelater(k))
        return false;
    if (resizedue(false))
        le_key(e, KEY_RESIZE);
    if (k == KEY_REDRAW)
        color(1);
    if (readerkey(e, k))
        return false;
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
    drawnfor = e->width;
    typing = true;
    left = false;
    for (;;) {
        clock();
        if (left) {
            // What was printed into the line ended its own row: the
            // prompt and the line again on the next, as after news.
            left = false;
            le_show(e);
        }
        if (q_waiting > 0) {
            le_leave(e);
            outs("\n");
            qrelease();
            outs("\n");
            le_show(e);
        }
        if (!plat_kbhit(keywake(step))) {
            if (resizedue(true))
                le_key(e, KEY_RESIZE);
            continue;
        }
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
    if (typing && !left)
        le_leave(&cmdline);
    left = typing;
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
    drawnfor = e->width;
    for (;;) {
        int k = plat_getch();
        if (k == KEY_EOF) {
            le_leave(e);
            return -1;
        }
        if (resizelater(k))
            continue;
        if (resizedue(false))
            le_key(e, KEY_RESIZE);
        if (k == KEY_REDRAW)
            color(1);
        if (le_key(e, k))
            return e->count;
    }
}

bool asknum(int64_t *value)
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
    // Saturate instead of overflowing on absurd answers; in 64 bits, so
    // that a 32-bit machine reads the same answers.
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; s++)
        if (v < INT64_C(100000000000))
            v = v * 10 + (*s - '0');
    *value = neg ? -v : v;
    return true;
}
