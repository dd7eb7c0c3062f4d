// The line editor: one key at a time into a line, with its echo, readline's
// editing keys, a history of the lines entered, the kills, undo and the
// incremental search.
#include "console/console.h"
#include <cstring>

static bool isword(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

static bool follows(char c)
{
    return ((unsigned char)c & 0xc0) == 0x80;  // the second byte of a UTF-8 letter or later
}

// Screen columns of the line up to position pos; past the end each position is one.
static int col(const lineedit *e, int pos)
{
    int n = 0, end = pos < e->count ? pos : e->count;
    for (int i = 0; i < end; i++)
        n += follows(e->buf[i]) ? 0 : 1;
    return n + (pos > e->count ? pos - e->count : 0);
}

static int prevch(const lineedit *e, int pos)
{
    return pos > 0 ? utf8_back(e->buf, pos) : 0;
}

static int nextch(const lineedit *e, int pos)
{
    if (pos >= e->count)
        return e->count;
    pos++;
    while (pos < e->count && follows(e->buf[pos]))
        pos++;
    return pos;
}

// ---- the line on the screen, in rows ----

static bool inrows(const lineedit *e)
{
    return e->width > 0 && escapes() && !e->lost;
}

static void printed(lineedit *e)
{
    e->mine = outcount();
}

// The cursor has moved on by printing to position `to`.
static void printedto(lineedit *e, int to)
{
    e->at = to;
    e->pending = e->width > 0 && (e->base + col(e, e->at)) % e->width == 0;
    printed(e);
}

static void put(lineedit *e, int to)
{
    if (e->side || to <= e->at)
        return;
    outwrite(e->buf + e->at, (size_t)(to - e->at));
    printedto(e, to);
}

static void blanks(lineedit *e, int n)
{
    for (int i = 0; i < n; i++)
        outs(" ");
    printedto(e, e->at + n);
}

// Moves the terminal's cursor to position `to`. Within a row Backspace goes
// left and printing the characters again goes right, which any console
// understands; across rows it takes the cursor escapes.
static void moveto(lineedit *e, int to)
{
    if (e->side || to == e->at)
        return;
    int r0 = 0, r1 = 0, c1 = 0;
    int w = e->width;
    bool rows = inrows(e);
    if (rows) {
        // While the terminal waits to wrap, its cursor is still on the row before.
        r0 = (e->base + col(e, e->at)) / w - (e->pending ? 1 : 0);
        r1 = (e->base + col(e, to)) / w;
        c1 = (e->base + col(e, to)) % w;
    }
    if (!rows || (r0 == r1 && !e->pending)) {
        if (to > e->at) {
            put(e, to);
            return;
        }
        for (int i = col(e, to); i < col(e, e->at); i++)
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
    setoutcol(c1);  // the column the way out looks at to end the line
    e->at = to;
    e->pending = false;
    printed(e);
}

// After the line's end, k columns of an older, longer line are still on the
// screen. Where escapes work they are erased, not overwritten with blanks,
// so a terminal that reflows never takes them for part of a wrapped line;
// one character is blanked as the text's Backspace blanks it.
static void clearto(lineedit *e, int k)
{
    if (e->side || k <= 0)
        return;
    if (!escapes() || e->lost || (k == 1 && !e->pending)) {
        blanks(e, k);
        return;
    }
    if (e->pending) {
        outs("\r\n");  // to the next row's start, where the cursor belongs
        e->pending = false;
    }
    int w = e->width, c = e->base + col(e, e->at);
    bool onerow = w == 0 || (c + k - 1) / w == c / w;
    outs(onerow ? "\x1b[K" : "\x1b[J");
    printed(e);
}

// ---- the line on the screen, sliding sideways ----

// The columns the window has on its row; the last column stays free, so nothing wraps.
static int span(const lineedit *e)
{
    int w = e->width - 1 - e->base % e->width;
    return w < 1 ? 1 : w;
}

// Makes the row show the window of the line around the cursor, writing only
// from the first column that changed. The window jumps by half its width
// when the cursor passes an edge, as readline's horizontal mode does: a key
// typed writes one character, and a jump, which rewrites the row, is rare.
static void rowagain(lineedit *e);

static void slide(lineedit *e)
{
    if (!e->side)
        return;
    int w = span(e);
    // The last row of a whole line shown again holds no prompt: a jump
    // there draws the prompt and the window over it, a row like any other.
    if (e->cont && (e->cur < e->off || e->cur - e->off > w)) {
        rowagain(e);
        return;
    }
    if (e->cur - e->off > w) {
        e->off = e->cur - w / 2;
    } else if (e->cur < e->off) {
        // Going left, the window stays full: Backspace from the line's end
        // jumps a window's width at a time.
        e->off = e->cur - w / 2 < e->count - w ? e->cur - w / 2 : e->count - w;
        if (e->off < 0)
            e->off = 0;
    }
    const char *v = e->buf + e->off;
    int nv = e->count - e->off < w ? e->count - e->off : w;
    if (nv < 0)
        nv = 0;
    int d = 0;
    while (d < nv && d < e->nshown && v[d] == e->shown[d])
        d++;
    int t = e->cur - e->off;
    if (d == nv && nv >= e->nshown) {
        // Nothing on the row changes: the cursor alone moves, a character
        // a column, so an arrow key is not the row's rest spoken again.
        if (t < e->scol)
            for (int i = t; i < e->scol; i++)
                outs("\b");
        else
            outwrite(v + e->scol, (size_t)(t - e->scol));
        e->nshown = nv;
        e->scol = t;
        printed(e);
        return;
    }
    if (e->scol > d) {
        for (int i = d; i < e->scol; i++)
            outs("\b");
    } else {
        outwrite(e->shown + e->scol, (size_t)(d - e->scol));
    }
    outwrite(v + d, (size_t)(nv - d));
    int c = nv;
    for (; c < e->nshown; c++)
        outs(" ");
    if (t < c) {
        for (int i = t; i < c; i++)
            outs("\b");
    } else {
        outwrite(v + c, (size_t)(t - c));
    }
    memcpy(e->shown, v, (size_t)nv);
    e->nshown = nv;
    e->scol = t;
    printed(e);
}

// The whole line where it slides: the rows it fills in full, each ended, and
// the rest left to the window, on the last row, where editing goes on.
static void slideall(lineedit *e)
{
    if (!e->side)
        return;
    for (int w = span(e); e->count - e->off > w; w = span(e)) {
        outwrite(e->buf + e->off, (size_t)w);
        outs("\n");
        e->off += w;
        e->base = 0;
        e->cont = true;
    }
    printed(e);
    slide(e);
}

static void head(lineedit *e)
{
    if (e->searching)
        outf("(%sreverse-i-search)`%s': ", e->failed ? "failed " : "", e->query);
    else if (e->prompt)
        e->prompt();
}

// Where the line slides, its row drawn again over itself from the row's
// start, head and all: the search's head changes with every key.
static void rowagain(lineedit *e)
{
    int had = e->base + e->nshown;  // the columns the row held
    e->cont = false;
    outs("\r");
    head(e);
    e->base = outcol() % e->width;
    // What the row held after the new head is written over, or blanked.
    int n = had - e->base;
    n = n < 0 ? 0 : n > (int)sizeof e->shown ? (int)sizeof e->shown : n;
    memset(e->shown, 0, (size_t)n);
    e->nshown = n;
    e->scol = 0;
    slide(e);
}

void le_show(lineedit *e)
{
    head(e);
    e->width = plat_columns();
    e->side = e->width > 0 && !escapes();
    e->base = e->side ? outcol() % e->width : outcol();
    e->at = 0;
    e->pending = false;
    e->lost = false;
    e->off = e->nshown = e->scol = 0;
    e->cont = false;
    printed(e);
    put(e, e->count);
    moveto(e, e->cur);
    slideall(e);
}

void le_again(lineedit *e)
{
    if (outcol() > 0)
        outs("\n");
    le_show(e);
}

void le_leave(lineedit *e)
{
    moveto(e, e->count);
}

// Takes the prompt and the line off the screen, the cursor where they
// began, before they are drawn again with le_show; where the cursor cannot
// go back up, it goes to a fresh row below them instead.
static void unshow(lineedit *e)
{
    if (e->side)
        return;  // rowagain draws over the row
    if (inrows(e)) {
        moveto(e, 0);
        outs("\r");
        if (e->base / e->width > 0)
            plat_move(-(e->base / e->width), 0);
        outs("\x1b[J");
    } else {
        le_leave(e);
        outs("\n");
    }
}

// The search's head and line again, after unshow.
static void reshow(lineedit *e)
{
    if (e->side)
        rowagain(e);
    else
        le_show(e);
}

// ---- changes to the line ----

// Remembers the line before an edit, and where Ctrl-_ puts the cursor back.
static void keep(lineedit *e, int cur, int run)
{
    if (e->nundo == LE_UNDO) {
        memmove(&e->undos[0], &e->undos[1], sizeof e->undos[0] * (LE_UNDO - 1));
        e->nundo--;
    }
    lineedit::undo *u = &e->undos[e->nundo++];
    memcpy(u->text, e->buf, (size_t)e->count + 1);
    u->cur = cur;
    u->run = run;
}

// Puts text of n bytes in at the cursor, as much of it as fits.
static void insertn(lineedit *e, const char *text, int n)
{
    if (n > e->size - 1 - e->count)
        n = e->size - 1 - e->count;
    if (n <= 0)
        return;
    memmove(e->buf + e->cur + n, e->buf + e->cur, (size_t)(e->count - e->cur));
    memcpy(e->buf + e->cur, text, (size_t)n);
    e->count += n;
    e->buf[e->count] = '\0';
    put(e, e->count);
    e->cur += n;
    moveto(e, e->cur);
}

// A typed letter. Letters typed in a row, up to twenty, are taken back
// together, as readline takes them.
static void typed(lineedit *e, const char *text, int n)
{
    if (e->count + n > e->size - 1)
        return;  // the buffer is full: ignored without echo
    lineedit::undo *u = e->nundo > 0 ? &e->undos[e->nundo - 1] : nullptr;
    int len = u ? e->count - (int)strlen(u->text) : 0;
    if (!u || u->run < 0 || e->cur != u->run + len || len >= 20)
        keep(e, e->cur, e->cur);
    insertn(e, text, n);
}

// Takes the bytes [from, to) out, and the screen with them.
static void cut(lineedit *e, int from, int to)
{
    if (to <= from)
        return;
    int gone = col(e, to) - col(e, from);
    moveto(e, from);
    memmove(e->buf + from, e->buf + to, (size_t)(e->count - to));
    e->count -= to - from;
    e->buf[e->count] = '\0';
    e->at = from;
    put(e, e->count);
    clearto(e, gone);
    e->cur = from;
    moveto(e, e->cur);
}

// An edit that removes [from, to): Ctrl-_ puts it back with the cursor after it.
static void erase(lineedit *e, int from, int to)
{
    if (to <= from)
        return;
    keep(e, to, -1);
    cut(e, from, to);
}

// A kill: the text goes to what Ctrl-Y puts back, added to it after another kill.
static void killtext(lineedit *e, int from, int to)
{
    if (to <= from)
        return;
    char k[LE_MAX];
    int n = to - from, had = e->killing ? (int)strlen(e->killed) : 0;
    if (had > LE_MAX - 1 - n)
        had = LE_MAX - 1 - n;
    if (from < e->cur) {  // backwards: in front of what was killed before
        memcpy(k, e->buf + from, (size_t)n);
        memcpy(k + n, e->killed, (size_t)had);
    } else {
        memcpy(k, e->killed, (size_t)had);
        memcpy(k + had, e->buf + from, (size_t)n);
    }
    k[n + had] = '\0';
    memcpy(e->killed, k, sizeof k);
    erase(e, from, to);
}

// Puts text in place of the whole line, the cursor at `cur`.
static void replace(lineedit *e, const char *text, int cur)
{
    int old = col(e, e->count);
    moveto(e, 0);
    snprintf(e->buf, (size_t)e->size, "%s", text);
    e->count = (int)strlen(e->buf);
    e->at = 0;
    put(e, e->count);
    clearto(e, old - col(e, e->count));
    e->cur = cur < e->count ? cur : e->count;
    moveto(e, e->cur);
}

static void undo(lineedit *e)
{
    if (e->nundo == 0)
        return;
    lineedit::undo *u = &e->undos[--e->nundo];
    replace(e, u->text, u->cur);
}

// Ctrl-T: the character before the cursor goes over the one at it; at the
// end of the line the last two change places.
static void transpose(lineedit *e)
{
    if (e->cur == 0 || e->count < 2)
        return;
    int p = e->cur == e->count ? prevch(e, e->cur) : e->cur;
    int a = prevch(e, p), b = nextch(e, p);
    keep(e, p, -1);
    char t[8];
    int n = p - a;
    memcpy(t, e->buf + a, (size_t)n);
    moveto(e, a);
    memmove(e->buf + a, e->buf + p, (size_t)(b - p));
    memcpy(e->buf + a + (b - p), t, (size_t)n);
    e->at = a;
    put(e, b);
    e->cur = b;
    moveto(e, e->cur);
}

// ---- words ----

// Where Alt-F goes: the end of the next word (letters and digits).
static int wordend(const lineedit *e)
{
    int i = e->cur;
    while (i < e->count && !isword(e->buf[i]))
        i++;
    while (i < e->count && isword(e->buf[i]))
        i++;
    return i;
}

// Where Alt-B goes: the start of this word or the one before.
static int wordback(const lineedit *e)
{
    int i = e->cur;
    while (i > 0 && !isword(e->buf[i - 1]))
        i--;
    while (i > 0 && isword(e->buf[i - 1]))
        i--;
    return i;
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

// Entry i. The entries stand the line's size apart, not LE_MAX: the game's
// lines of 60 bytes keep their history in a quarter of the table's pages.
static char *entry(lineedit *e, int i)
{
    return e->hist + (size_t)i * (size_t)e->size;
}

static void remember(lineedit *e)
{
    const char *line = e->buf;
    if (e->answer || line[0] == '\0' || (e->nhist > 0 && strcmp(entry(e, 0), line) == 0))
        return;
    int keep = e->nhist < LE_HIST ? e->nhist : LE_HIST - 1;
    memmove(entry(e, 1), entry(e, 0), (size_t)keep * (size_t)e->size);
    snprintf(entry(e, 0), (size_t)e->size, "%s", line);
    e->nhist = keep + 1;
}

static void recall(lineedit *e, int to)
{
    if (to < -1 || to >= e->nhist || to == e->hpos)
        return;
    if (e->hpos == -1)
        snprintf(e->draft, sizeof e->draft, "%s", e->buf);
    e->hpos = to;
    e->nundo = 0;  // a line recalled is a fresh start
    replace(e, to == -1 ? e->draft : entry(e, to), LE_MAX);
}

// ---- Ctrl-R, the incremental search ----

// From entry `from` back, the first that holds the query; shown with the
// cursor at its last match, as a search backwards meets it. A search that
// finds nothing keeps what it showed.
static void seek(lineedit *e, int from)
{
    for (int i = from; i < e->nhist; i++) {
        const char *m = strstr(entry(e, i), e->query);
        for (const char *n = m; n && *e->query; n = strstr(n + 1, e->query))
            m = n;
        if (m) {
            e->found = i;
            e->failed = false;
            snprintf(e->buf, (size_t)e->size, "%s", entry(e, i));
            e->count = (int)strlen(e->buf);
            e->cur = (int)(m - entry(e, i));
            return;
        }
    }
    e->failed = true;
}

static void endsearch(lineedit *e, bool keepit)
{
    unshow(e);
    e->searching = false;
    snprintf(e->lastquery, sizeof e->lastquery, "%s", e->query);
    if (!keepit) {
        snprintf(e->buf, (size_t)e->size, "%s", e->saved);
        e->count = (int)strlen(e->buf);
        e->cur = e->savedcur;
    } else if (e->found >= 0) {
        if (e->hpos == -1)
            snprintf(e->draft, sizeof e->draft, "%s", e->saved);
        e->hpos = e->found;
        e->nundo = 0;
    }
    reshow(e);
}

// A key while searching. True when it was the search's own; any other key
// ends the search, keeping the line found, and is then taken as usual.
static bool searchkey(lineedit *e, int k)
{
    int n = (int)strlen(e->query);
    bool own = k == 18 || k == 7 || k == 27 || k == 8 || (k >= 32 && k < 127);
    if (!own) {
        endsearch(e, true);
        return false;
    }
    if (k == 7 || k == 27) {
        endsearch(e, false);
        return true;
    }
    unshow(e);  // before the line under the cursor changes
    if (k == 18) {  // Ctrl-R: further back, or the last search again
        if (n == 0 && e->lastquery[0])
            snprintf(e->query, sizeof e->query, "%s", e->lastquery);
        seek(e, e->found + 1);
    } else if (k == 8) {
        if (n > 0)
            e->query[n - 1] = '\0';
        seek(e, e->found < 0 ? 0 : e->found);
    } else if (n < e->size - 1) {
        e->query[n] = (char)k;
        e->query[n + 1] = '\0';
        seek(e, e->found < 0 ? 0 : e->found);
    }
    reshow(e);
    return true;
}

static void search(lineedit *e)
{
    unshow(e);
    snprintf(e->saved, sizeof e->saved, "%s", e->buf);
    e->savedcur = e->cur;
    e->searching = true;
    e->failed = false;
    e->query[0] = '\0';
    e->found = -1;
    reshow(e);
}

// ---- the keys ----

// The keys of a short answer: moving and erasing. True when k was one of them.
static bool move(lineedit *e, int k)
{
    switch (k) {
    case KEY_LEFT: case 2:   // Ctrl-B
        e->cur = prevch(e, e->cur);
        break;
    case KEY_RIGHT: case 6:  // Ctrl-F
        e->cur = nextch(e, e->cur);
        break;
    case KEY_HOME: case 1:   // Ctrl-A
        e->cur = 0;
        break;
    case KEY_END: case 5:    // Ctrl-E
        e->cur = e->count;
        break;
    case KEY_DELETE: case 4: // Ctrl-D: on an empty line it does nothing
        erase(e, e->cur, nextch(e, e->cur));
        break;
    case 11:                 // Ctrl-K
        killtext(e, e->cur, e->count);
        break;
    case 21:                 // Ctrl-U
        killtext(e, 0, e->cur);
        break;
    default:
        return false;
    }
    moveto(e, e->cur);
    return true;
}

// The further keys of a command line, as readline binds them. True when k was one of them.
static bool edit(lineedit *e, int k)
{
    switch (k) {
    case KEY_CLEFT: case KEY_META + 'b': case KEY_META + 'B':
        e->cur = wordback(e);
        break;
    case KEY_CRIGHT: case KEY_META + 'f': case KEY_META + 'F':
        e->cur = wordend(e);
        break;
    case KEY_META + 'd': case KEY_META + 'D':
        killtext(e, e->cur, wordend(e));
        break;
    case KEY_META + 8:       // Alt-Backspace
        killtext(e, wordback(e), e->cur);
        break;
    case 23:                 // Ctrl-W
        killtext(e, wordstart(e), e->cur);
        break;
    case 25:                 // Ctrl-Y
        if (e->killed[0] && e->count < e->size - 1) {
            keep(e, e->cur, -1);
            insertn(e, e->killed, (int)strlen(e->killed));
        }
        break;
    case 20:                 // Ctrl-T
        transpose(e);
        break;
    case 31:                 // Ctrl-_
        undo(e);
        break;
    case 18:                 // Ctrl-R
        search(e);
        break;
    case 12:                 // Ctrl-L
        cls();
        le_show(e);
        break;
    case KEY_UP: case 16:    // Ctrl-P
        recall(e, e->hpos + 1);
        break;
    case KEY_DOWN: case 14:  // Ctrl-N
        recall(e, e->hpos - 1);
        break;
    default:
        return false;
    }
    moveto(e, e->cur);
    return true;
}

static bool kills(int k)
{
    return k == 11 || k == 21 || k == 23 || k == KEY_META + 'd' || k == KEY_META + 'D' || k == KEY_META + 8;
}

void le_start(lineedit *e)
{
    e->count = e->cur = e->at = 0;
    e->hpos = -1;
    e->buf[0] = '\0';
    e->nundo = 0;
    e->searching = false;
    e->part = utf8in();
    e->width = plat_columns();
    e->side = e->width > 0 && !escapes();
    e->base = e->side ? outcol() % e->width : outcol();
    e->pending = e->lost = false;
    e->off = e->nshown = e->scol = 0;
    e->cont = false;
    printed(e);
}

// What a key does to the line; true for Enter.
static bool linekey(lineedit *e, int k)
{
    if (e->searching && searchkey(e, k))
        return false;
    if (e->keys && !e->answer && edit(e, k))
        return false;
    if (e->keys && move(e, k))
        return false;
    if (k > 255 || k < 0)
        return false;  // other function keys
    if (e->answer && k == 127)
        k = 8;
    if (k == 8) {
        erase(e, prevch(e, e->cur), e->cur);
        return false;
    }
    if (k == 13) {
        moveto(e, e->count);
        outs(e->enter);
        remember(e);
        return true;
    }
    if (e->answer) {
        int n = utf8_feed(&e->part, (unsigned char)k);
        if (n > 1 || (n == 1 && k >= 32 && k < 127))
            typed(e, (const char *)e->part.b, n);
        return false;
    }
    signed char ch = (signed char)k;
    if (ch < 32)
        return false;
    // The buffer is full: further keys are ignored without echo.
    typed(e, (const char *)&ch, 1);
    return false;
}

bool le_key(lineedit *e, int k)
{
    // A warning printed straight into the line leaves the rows unknown.
    if (outcount() != e->mine) {
        e->lost = true;
        // A window that slides sideways is shown again below it.
        if (e->side)
            le_again(e);
    }
    if (k == KEY_REDRAW || k == KEY_RESIZE) {
        // A resized window has put its rows elsewhere: the end of the line is
        // reached by printing the rest of it over itself. After a stop the
        // cursor is wherever the shell left it, off the line.
        if (k == KEY_RESIZE) {
            e->lost = true;
            le_leave(e);
        }
        outs("\n");
        le_show(e);
        return false;
    }
    bool done = linekey(e, k);
    e->killing = kills(k);
    if (!done)
        slide(e);
    return done;
}
