// The line editor: one key at a time into a line, with its echo, readline's
// editing keys and a history of the lines entered.
#include "console/console.h"
#include <cstring>

// ---- the line on the screen ----

static void printed(lineedit *e)
{
    e->mine = outcount();
}

// The cursor has moved on by printing to position `to`.
static void printedto(lineedit *e, int to)
{
    e->at = to;
    e->pending = e->width > 0 && (e->base + e->at) % e->width == 0;
    printed(e);
}

static void put(lineedit *e, int to)
{
    if (to <= e->at)
        return;
    outwrite(e->buf + e->at, (size_t)(to - e->at));
    printedto(e, to);
}

static void blanks(lineedit *e, int n)
{
    if (n <= 0)
        return;
    for (int i = 0; i < n; i++)
        outs(" ");
    printedto(e, e->at + n);
}

// Moves the terminal's cursor to position `to`. Within a row Backspace goes
// left and printing the characters again goes right, which any console
// understands; across rows it takes the cursor escapes.
static void moveto(lineedit *e, int to)
{
    if (to == e->at)
        return;
    int r0 = 0, r1 = 0, c1 = 0;
    int w = e->width;
    bool rows = w > 0 && escapes() && !e->lost;
    if (rows) {
        // While the terminal waits to wrap, its cursor is still on the row before.
        r0 = (e->base + e->at) / w - (e->pending ? 1 : 0);
        r1 = (e->base + to) / w;
        c1 = (e->base + to) % w;
    }
    if (!rows || (r0 == r1 && !e->pending)) {
        if (to > e->at) {
            put(e, to);
            return;
        }
        for (int i = to; i < e->at; i++)
            outs("\b");
        e->at = to;
        e->pending = false;
        printed(e);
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
    e->at = to;
    e->pending = false;
    printed(e);
}

void le_show(lineedit *e)
{
    if (e->prompt)
        e->prompt();
    e->base = outcol();
    e->width = plat_columns();
    e->at = 0;
    e->pending = false;
    e->lost = false;
    printed(e);
    put(e, e->count);
    moveto(e, e->cur);
}

void le_leave(lineedit *e)
{
    moveto(e, e->count);
}

static void insert(lineedit *e, char c)
{
    memmove(e->buf + e->cur + 1, e->buf + e->cur, (size_t)(e->count - e->cur));
    e->buf[e->cur] = c;
    e->count++;
    e->buf[e->count] = '\0';
    put(e, e->count);
    e->cur++;
    moveto(e, e->cur);
}

// Takes n characters out from position from, and the screen with them.
static void erase(lineedit *e, int from, int n)
{
    if (n <= 0)
        return;
    memmove(e->buf + from, e->buf + from + n, (size_t)(e->count - from - n));
    e->count -= n;
    e->buf[e->count] = '\0';
    moveto(e, from);
    put(e, e->count);
    blanks(e, n);
    e->cur = from;
    moveto(e, e->cur);
}

// Puts text in place of the whole line, the cursor at its end.
static void replace(lineedit *e, const char *text)
{
    int old = e->count;
    moveto(e, 0);
    snprintf(e->buf, (size_t)e->size, "%s", text);
    e->count = (int)strlen(e->buf);
    put(e, e->count);
    blanks(e, old - e->count);
    e->cur = e->count;
    moveto(e, e->cur);
}

// The word before the cursor, with the blanks after it, as Ctrl-W takes it.
static int wordstart(const lineedit *e)
{
    int i = e->cur;
    while (i > 0 && e->buf[i - 1] == ' ')
        i--;
    while (i > 0 && e->buf[i - 1] != ' ')
        i--;
    return i;
}

// ---- history: the lines entered, newest first ----

void le_forget(lineedit *e)
{
    e->nhist = 0;
}

static void remember(lineedit *e)
{
    const char *line = e->buf;
    if (line[0] == '\0' || (e->nhist > 0 && strcmp(e->hist[0], line) == 0))
        return;
    int keep = e->nhist < LE_HIST ? e->nhist : LE_HIST - 1;
    memmove(e->hist[1], e->hist[0], (size_t)keep * sizeof e->hist[0]);
    snprintf(e->hist[0], sizeof e->hist[0], "%s", line);
    e->nhist = keep + 1;
}

static void recall(lineedit *e, int to)
{
    if (to < -1 || to >= e->nhist || to == e->hpos)
        return;
    if (e->hpos == -1)
        snprintf(e->draft, sizeof e->draft, "%s", e->buf);
    e->hpos = to;
    replace(e, to == -1 ? e->draft : e->hist[to]);
}

// ---- the keys ----

// The editing keys, as readline binds them. True when k was one of them.
static bool edit(lineedit *e, int k)
{
    switch (k) {
    case KEY_LEFT: case 2:   // Ctrl-B
        if (e->cur > 0)
            moveto(e, --e->cur);
        return true;
    case KEY_RIGHT: case 6:  // Ctrl-F
        if (e->cur < e->count)
            moveto(e, ++e->cur);
        return true;
    case KEY_HOME: case 1:   // Ctrl-A
        e->cur = 0;
        moveto(e, e->cur);
        return true;
    case KEY_END: case 5:    // Ctrl-E
        e->cur = e->count;
        moveto(e, e->cur);
        return true;
    case KEY_DELETE: case 4: // Ctrl-D: on an empty line it does nothing
        if (e->cur < e->count)
            erase(e, e->cur, 1);
        return true;
    case 11:                 // Ctrl-K
        erase(e, e->cur, e->count - e->cur);
        return true;
    case 21:                 // Ctrl-U
        erase(e, 0, e->cur);
        return true;
    case 23: {               // Ctrl-W
        int from = wordstart(e);
        erase(e, from, e->cur - from);
        return true;
    }
    case 12:                 // Ctrl-L
        cls();
        le_show(e);
        return true;
    case KEY_UP: case 16:    // Ctrl-P
        recall(e, e->hpos + 1);
        return true;
    case KEY_DOWN: case 14:  // Ctrl-N
        recall(e, e->hpos - 1);
        return true;
    }
    return false;
}

void le_start(lineedit *e)
{
    e->count = e->cur = e->at = 0;
    e->hpos = -1;
    e->buf[0] = '\0';
    e->base = outcol();
    e->width = plat_columns();
    e->pending = e->lost = false;
    printed(e);
}

bool le_key(lineedit *e, int k)
{
    // A warning printed straight into the line leaves the rows unknown.
    if (outcount() != e->mine)
        e->lost = true;
    if (k == KEY_REDRAW) {
        outs("\n");
        le_show(e);
        return false;
    }
    if (e->keys && edit(e, k))
        return false;
    if (k > 255 || k < 0)
        return false;  // other function keys
    signed char ch = (signed char)k;
    if (ch != 13 && ch != 8 && ch < 32)
        return false;
    if (ch == 8) {
        if (e->cur > 0)
            erase(e, e->cur - 1, 1);
        return false;
    }
    if (ch == 13) {
        moveto(e, e->count);
        outs(e->enter);
        remember(e);
        return true;
    }
    // The buffer is full: further keys are ignored without echo.
    if (e->count >= e->size - 1)
        return false;
    insert(e, ch);
    return false;
}
