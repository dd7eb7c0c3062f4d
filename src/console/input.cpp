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

// ---- history: the lines entered this run, newest first ----

constexpr int HISTMAX = 50;
static char hist[HISTMAX][sizeof response];
static int nhist;

void histreset()
{
    nhist = 0;
}

static void remember(const char *line)
{
    if (line[0] == '\0' || (nhist > 0 && strcmp(hist[0], line) == 0))
        return;
    int keep = nhist < HISTMAX ? nhist : HISTMAX - 1;
    memmove(hist[1], hist[0], (size_t)keep * sizeof hist[0]);
    strcpy(hist[0], line);
    nhist = keep + 1;
}

// ---- the line on the screen ----
// The line is response[0..count) with the cursor before response[cur].
// Positions count from the line's first character, which stands `base`
// columns from the start of the screen row the prompt began on. `at` is the
// position the terminal's cursor is at; `pending` tells that the last
// character printed filled its row, so the terminal waits to wrap.

static int count, cur, at, base;
static int width;                 // the window's columns, read once a line; 0 unknown
static bool pending;
static bool lost;                 // something else was printed meanwhile: rows are unknown
static unsigned long mine;        // output count after our own last write

static void printed()
{
    mine = outcount();
}

// The cursor has moved on by printing to position `to`.
static void printedto(int to)
{
    at = to;
    pending = width > 0 && (base + at) % width == 0;
    printed();
}

static void put(int to)
{
    if (to <= at)
        return;
    outwrite(response + at, (size_t)(to - at));
    printedto(to);
}

static void blanks(int n)
{
    if (n <= 0)
        return;
    for (int i = 0; i < n; i++)
        outs(" ");
    printedto(at + n);
}

// Moves the terminal's cursor to position `to`. Within a row Backspace goes
// left and printing the characters again goes right, which any console
// understands; across rows it takes the cursor escapes.
static void moveto(int to)
{
    if (to == at)
        return;
    int r0 = 0, r1 = 0, c1 = 0;
    bool rows = width > 0 && escapes() && !lost;
    if (rows) {
        // While the terminal waits to wrap, its cursor is still on the row before.
        r0 = (base + at) / width - (pending ? 1 : 0);
        r1 = (base + to) / width;
        c1 = (base + to) % width;
    }
    if (!rows || (r0 == r1 && !pending)) {
        if (to > at) {
            put(to);
            return;
        }
        for (int i = to; i < at; i++)
            outs("\b");
        at = to;
        pending = false;
        printed();
        return;
    }
    // A carriage return also ends the wait to wrap.
    outs("\r");
    if (r1 < r0)
        plat_move(r1 - r0, 0);
    for (int r = r0; r < r1; r++)
        outs("\n");  // a line feed, unlike a cursor move, makes the row if it is not there yet
    if (c1 > 0)
        plat_move(0, c1);
    at = to;
    pending = false;
    printed();
}

// Shows the prompt and the whole line again, the cursor where it was.
static void reshow()
{
    showprompt();
    base = outcol();
    width = plat_columns();
    at = 0;
    pending = false;
    lost = false;
    printed();
    put(count);
    moveto(cur);
}

static void insert(char c)
{
    memmove(response + cur + 1, response + cur, (size_t)(count - cur));
    response[cur] = c;
    count++;
    response[count] = '\0';
    put(count);
    cur++;
    moveto(cur);
}

// Takes n characters out from position from, and the screen with them.
static void erase(int from, int n)
{
    if (n <= 0)
        return;
    memmove(response + from, response + from + n, (size_t)(count - from - n));
    count -= n;
    response[count] = '\0';
    moveto(from);
    put(count);
    blanks(n);
    cur = from;
    moveto(cur);
}

// Puts text in place of the whole line, the cursor at its end.
static void replace(const char *text)
{
    int old = count;
    moveto(0);
    snprintf(response, sizeof response, "%s", text);
    count = (int)strlen(response);
    put(count);
    blanks(old - count);
    cur = count;
    moveto(cur);
}

// The word before the cursor, with the blanks after it, as Ctrl-W takes it.
static int wordstart()
{
    int i = cur;
    while (i > 0 && response[i - 1] == ' ')
        i--;
    while (i > 0 && response[i - 1] != ' ')
        i--;
    return i;
}

static int hpos;                  // -1: the line being typed; else the history entry shown
static char draft[sizeof response];

static void recall(int to)
{
    if (to < -1 || to >= nhist || to == hpos)
        return;
    if (hpos == -1)
        memcpy(draft, response, sizeof draft);
    hpos = to;
    replace(to == -1 ? draft : hist[to]);
}

// The editing keys, as readline binds them. True when k was one of them.
static bool edit(int k)
{
    switch (k) {
    case KEY_LEFT: case 2:   // Ctrl-B
        if (cur > 0)
            moveto(--cur);
        return true;
    case KEY_RIGHT: case 6:  // Ctrl-F
        if (cur < count)
            moveto(++cur);
        return true;
    case KEY_HOME: case 1:   // Ctrl-A
        cur = 0;
        moveto(cur);
        return true;
    case KEY_END: case 5:    // Ctrl-E
        cur = count;
        moveto(cur);
        return true;
    case KEY_DELETE: case 4: // Ctrl-D: on an empty line it does nothing
        if (cur < count)
            erase(cur, 1);
        return true;
    case 11:                 // Ctrl-K
        erase(cur, count - cur);
        return true;
    case 21:                 // Ctrl-U
        erase(0, cur);
        return true;
    case 23: {               // Ctrl-W
        int from = wordstart();
        erase(from, cur - from);
        return true;
    }
    case 12:                 // Ctrl-L
        cls();
        reshow();
        return true;
    case KEY_UP: case 16:    // Ctrl-P
        recall(hpos + 1);
        return true;
    case KEY_DOWN: case 14:  // Ctrl-N
        recall(hpos - 1);
        return true;
    }
    return false;
}

void input()
{
    count = cur = at = 0;
    hpos = -1;
    response[0] = '\0';
    base = outcol();
    width = plat_columns();
    pending = lost = false;
    printed();
    bool editing = plat_interactive();
    for (;;) {
        clockstep();
        if (q_waiting > 0) {
            outs("\n");
            qrelease();
            outs("\n");
            reshow();
        }
        // A warning printed straight into the line leaves the rows unknown.
        if (outcount() != mine)
            lost = true;
        if (!plat_kbhit(clockwake(4)))
            continue;
        int k = plat_getch();
        if (k == KEY_EOF)
            game_quit();
        if (k == KEY_REDRAW) {
            color(1);
            outs("\n");
            reshow();
            continue;
        }
        if (editing && edit(k))
            continue;
        if (k > 255)
            continue;  // other function keys
        signed char ch = (signed char)k;
        if (ch != 13 && ch != 8 && ch < 32)
            continue;
        if (ch == 8) {
            if (cur > 0)
                erase(cur - 1, 1);
            continue;
        }
        if (ch == 13) {
            moveto(count);
            outs("\r\n");
            remember(response);
            return;
        }
        // The buffer is full: further keys are ignored without echo.
        if (count >= (int)sizeof response - 1)
            continue;
        insert(ch);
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
