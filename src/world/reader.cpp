// Reading data files as the old text mode did, with bounds on everything:
// line ends of any kind count as one "\n", numbers saturate instead of
// overflowing, and no read writes past its buffer.
#include "world/world.h"
#include "platform/platform.h"
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <strings.h>

// Gives the loaders characters, lines and numbers from a data file while keeping count of the line
// they stand on. Reading goes through rd_getc and its one-character pushback, on which the line,
// field and number readers are built. The peeking functions look ahead and then restore the file,
// the line count and the pushback together. Problems pass through rd_report, which is silent
// without this hook and after r->shifted is set, so a misaligned record is reported once and not
// again for everything behind it.
void (*world_report)(const char *file, int line, int severity, const char *msg);
// Callers test it for null. The loaders call it right after a record's numbers are read, while a
// room of 0 still stands as the file gave it.
void (*world_mark)(const char *file, int line, int index, const char *text);

bool rd_open(rdfile *r, const char *name, const char *loss)
{
    r->f = plat_fopen(name, "rb");
    r->name = name;
    r->line = 1;
    r->pushback = -1;
    r->shifted = false;
    r->at = 0;
    r->nul = -1;
    if (!r->f) {
        int e = errno;  // the caller may want to know why
        // Something other than a file in a world's folder is a mistake even
        // where a missing file is not: it blocks or spins whatever copies it.
        if (e == EISDIR)
            rd_report(r, 0, REPORT_ERROR,
                      "cannot open the file: it is no plain file but a folder, a FIFO or a "
                      "device, which the game refuses as if it were missing");
        else if (loss)
            rd_report(r, 0, REPORT_WARNING, "cannot open the file (missing or unreadable): %s",
                      loss);
        else
            rd_report(r, 0, REPORT_ERROR, "cannot open the file (missing or unreadable)");
        errno = e;
    }
    return r->f != nullptr;
}

void rd_report(rdfile *r, int line, int severity, const char *fmt, ...)
{
    // Callers report first and set shifted afterwards; the other order would mute their own
    // message.
    if (!world_report || r->shifted)
        return;
    char msg[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    world_report(r->name, line, severity, msg);
}

// Returns buf so that the call can stand among the arguments of rd_report. A byte taken from a
// char array must be cast to unsigned char first, or 0xff could pass for EOF.
const char *rd_charname(int c, char *buf, int size)
{
    if (c == EOF)
        snprintf(buf, (size_t)size, "the end of the file");
    else if (c == '\n')
        snprintf(buf, (size_t)size, "the line end");
    else if (c >= 0x20 && c < 0x7f)
        snprintf(buf, (size_t)size, "\"%c\"", c);
    else
        snprintf(buf, (size_t)size, "byte 0x%02x", c & 0xff);
    return buf;
}

int rd_width(const char *s, int col)
{
    // Run by run between tabs: the count of a run is a loop the compiler
    // can widen, and every line of a room file is counted.
    for (;;) {
        size_t n = strcspn(s, "\t");
        int k = 0;
        for (size_t i = 0; i < n; i++) {
            unsigned char c = (unsigned char)s[i];
            k += c != '\n' && (c & 0xc0) != 0x80;
        }
        col += k;
        if (s[n] == '\0')
            return col;
        col = col / 8 * 8 + 8;
        s += n + 1;
    }
}

void rd_linewidth(rdfile *r, int line, int width)
{
    if (width > SCREENLINE)
        rd_report(r, line, REPORT_WARNING,
                  "line %d characters wide, more than the %d of a screen line: the terminal "
                  "wraps it mid-word",
                  width, SCREENLINE);
}

void rd_synonym(rdfile *r, int line, int k, const char *syn, const char *owner)
{
    size_t len = strlen(syn);
    if (len == 0) {
        rd_report(r, line, REPORT_WARNING, "synonym %d of %s is empty, so every word names it", k,
                  owner);
        return;
    }
    if (strcasecmp(syn, "null") == 0)
        return;
    // The line input keeps printable ASCII only, and the typed word has 19 characters at most.
    for (size_t i = 0; i < len; i++) {
        if (syn[i] < 0x20 || syn[i] > 0x7e) {
            char what[24];
            rd_report(r, line, REPORT_WARNING,
                      "synonym %d of %s holds %s, which the game's line input drops: no typed "
                      "word matches it",
                      k, owner, rd_charname((unsigned char)syn[i], what, sizeof what));
            return;
        }
    }
    if (syn[0] == ' ' || syn[len - 1] == ' ')
        rd_report(r, line, REPORT_WARNING,
                  "synonym %d of %s %s with a blank: the word as a player types it never matches",
                  k, owner, syn[0] == ' ' ? "begins" : "ends");
    if (len > WORDSIZE - 1)
        rd_report(r, line, REPORT_WARNING,
                  "synonym %d of %s has %d characters: a typed word is cut to 19, so none "
                  "matches it",
                  k, owner, (int)len);
}

// Begins c the text of a line that holds no numbers?
static bool istext(int c)
{
    return c != EOF && c != '\n' && c != ',' && c != '+' && c != '-' && (c < '0' || c > '9');
}

bool rd_outofplace(rdfile *r, int c, const char *what, const char *before)
{
    if (!before || !istext(c))
        return false;
    rd_report(r, r->line, REPORT_ERROR,
              "text where %s should be: %s is probably a line short (or has a line too many)",
              what, before);
    r->shifted = true;
    return true;
}

// Call it right after rd_scan, before the line end is consumed. It returns false only when numbers
// are missing; the other cases return true because all values were read.
bool rd_numbers(rdfile *r, int at, const char *owner, const char *before, int made, int count,
                const char *const names[])
{
    if (made < count) {
        // rd_scan left the offending character unread, so it can be looked at and put back. With 3
        // of an object's 8 numbers made, names[3] is the missing one, reported as number 4.
        int c = rd_getc(r);
        rd_ungetc(r, c);
        char what[48], ch[24];
        snprintf(what, sizeof what, "the numbers line of %s", owner);
        if (c == '\n' || c == EOF)
            rd_report(r, r->line, REPORT_ERROR, "%s ends after %d of its %d numbers (%s is missing)",
                      what, made, count, names[made]);
        else if (made > 0 || !rd_outofplace(r, c, what, before))
            rd_report(r, r->line, REPORT_ERROR,
                      "%s holds %s where %s, number %d of its %d, should be: it and the numbers "
                      "after it are not read",
                      what, rd_charname(c, ch, sizeof ch), names[made], made + 1, count);
        r->shifted = true;
        return false;
    }
    int end = rd_peekend(r);
    if (end == RD_END_TEXT) {
        rd_report(r, at, REPORT_ERROR,
                  "the numbers line of %s goes on after its %d numbers: the rest is taken as its "
                  "title",
                  owner, count);
        r->shifted = true;
    } else if (end == RD_END_EMPTY) {
        rd_report(r, at + 1, REPORT_WARNING,
                  "the title line of %s is empty or blank: the game swallows it and takes the "
                  "next line as the title",
                  owner);
        r->shifted = true;
    } else if (end == RD_END_BLANKS) {
        rd_report(r, at + 1, REPORT_WARNING,
                  "the title line of %s begins with blanks: the game swallows them", owner);
    }
    return true;
}

// Must run before rd_piece for the same piece, since it needs the state the previous piece left in
// l. Returns the marker character that a continuation is mistaken for, or 0.
int rd_longline(rdfile *r, const rdline *l, int at, const char *show, const char *sep,
                const char *rest)
{
    if (l->cont && (show[0] == '~' || show[0] == '_')) {
        rd_report(r, at, REPORT_ERROR,
                  "line longer than 78 characters: its piece from character 80 begins with "
                  "\"%c\" and is taken as %s",
                  show[0], show[0] == '~' ? sep : "the end marker");
        return show[0];
    }
    if (l->cont && l->contsep)
        rd_report(r, at, REPORT_ERROR, "separator line longer than 78 characters: %s", rest);
    return 0;
}

// The NUL byte of the piece just read, told to the checker.
static void rd_nulnote(rdfile *r, int at)
{
    if (r->nul == 0)
        rd_report(r, at, REPORT_WARNING, "line begins with a NUL byte: the game shows nothing of it");
    else if (r->nul > 0)
        rd_report(r, at, REPORT_WARNING,
                  "NUL byte after character %d: the game shows the line cut short there", r->nul);
}

void rd_piece(rdfile *r, rdline *l, int at, const char *show, bool shown)
{
    rd_nulnote(r, at);
    size_t len = strlen(show);
    bool whole = len > 0 && show[len - 1] == '\n';
    bool marker = show[0] == '~' || show[0] == '_';
    // A piece taken for a marker has been reported already.
    if (!l->cont) {
        l->width = 0;
        l->shown = shown && !marker;
    } else if (marker) {
        l->shown = false;
    }
    l->width = rd_width(show, l->width);
    if (whole && l->shown)
        rd_linewidth(r, at, l->width);
    l->contsep = l->cont ? l->contsep : show[0] == '~';
    // A piece that begins with a NUL byte is taken as a whole line, and so
    // is one cut short by a NUL: the file's next line is a line of its own.
    l->cont = len > 0 && !whole && r->nul < 0;
}

int rd_peekend(rdfile *r)
{
    // Read ahead, then put the file back exactly where it was.
    long at = ftell(r->f), taken = r->at;
    int line = r->line, pushback = r->pushback;
    int c = rd_getc(r);
    while (c == ' ' || c == '\t')
        c = rd_getc(r);
    int what = RD_END_CLEAN;
    if (c == EOF) {
        what = RD_END_EOF;
    } else if (c != '\n') {
        what = RD_END_TEXT;
    } else {
        // The line after: the directive goes on through blanks and line ends.
        int blanks = 0;
        c = rd_getc(r);
        while (c == ' ' || c == '\t') {
            blanks++;
            c = rd_getc(r);
        }
        if (c == '\n')
            what = RD_END_EMPTY;
        else if (c == EOF)
            what = RD_END_EOF;
        else if (blanks > 0)
            what = RD_END_BLANKS;
    }
    fseek(r->f, at, SEEK_SET);
    r->at = taken;
    r->line = line;
    r->pushback = pushback;
    return what;
}

int rd_peeknumbers(rdfile *r)
{
    long at = ftell(r->f), taken = r->at;
    int line = r->line, pushback = r->pushback;
    int count = 0;
    bool digit = false;
    for (int c = rd_getc(r); c != '\n' && c != EOF; c = rd_getc(r)) {
        count += c >= '0' && c <= '9' && !digit;
        digit = c >= '0' && c <= '9';
    }
    fseek(r->f, at, SEEK_SET);
    r->at = taken;
    r->line = line;
    r->pushback = pushback;
    return count;
}

void rd_close(rdfile *r)
{
    if (r->f)
        fclose(r->f);
    // Cleared so that a second close does nothing.
    r->f = nullptr;
}

// Inlined into the loop of rd_gets too: a room file of hundreds of
// megabytes is read through it, character by character.
static inline __attribute__((always_inline)) int getch(rdfile *r)
{
    int c;
    if (r->pushback >= 0) {
        c = r->pushback;
        r->pushback = -1;
    } else {
        // The stream is the reader's alone: no lock is needed, and the
        // unlocked form is inlined, which counts at hundreds of megabytes.
        c = getc_unlocked(r->f);
        r->at += c != EOF;
        if (c == '\r') {
            int d = getc_unlocked(r->f);
            if (d == '\n')
                r->at++;
            else if (d != EOF)
                ungetc(d, r->f);
            c = '\n';
        }
    }
    if (c == '\n')
        r->line++;
    return c;
}

int rd_getc(rdfile *r) { return getch(r); }

// There is one slot, so a second call without a read between them overwrites the first character.
// EOF is accepted and ignored, which lets callers put back whatever they got.
void rd_ungetc(rdfile *r, int c)
{
    if (c == EOF)
        return;
    if (c == '\n')
        r->line--;
    r->pushback = c;
}

char *rd_gets(rdfile *r, char *buf, int limit)
{
    int i = 0;
    // The game's strings end at a NUL byte: what follows it is never shown.
    int nul = -1;
    while (i < limit - 1) {
        int c = getch(r);
        if (c == EOF)
            break;
        if (c == '\0' && nul < 0)
            nul = i;
        buf[i++] = (char)c;
        if (c == '\n')
            break;
    }
    buf[i] = '\0';
    r->nul = nul;
    return i > 0 ? buf : nullptr;
}

bool rd_field(rdfile *r, char *buf, int limit, const char *field, const char *next)
{
    int at = r->line;
    if (!rd_gets(r, buf, limit)) {
        buf[0] = '\0';
        if (field) {
            rd_report(r, at, REPORT_ERROR, "the file ends before the %s", field);
            r->shifted = true;
        }
        return false;
    }
    if (field)
        rd_nulnote(r, at);
    // The old readers drop the last character whatever it is; a line that
    // starts with a NUL has nothing to drop.
    size_t len = strlen(buf);
    if (field && len > 0 && buf[len - 1] != '\n') {
        if ((int)len < limit - 1) {
            rd_report(r, at, REPORT_ERROR,
                      "the %s line has no line end: its last character is lost", field);
        } else {
            if (next)
                rd_report(r, at, REPORT_ERROR,
                          "line longer than the %d characters of the %s: the rest shifts into the %s",
                          limit - 2, field, next);
            else
                rd_report(r, at, REPORT_ERROR,
                          "line longer than the %d characters of the %s: it loses its last "
                          "character and the rest is never read",
                          limit - 2, field);
            r->shifted = true;
        }
    }
    if (len > 0)
        buf[len - 1] = '\0';
    return true;
}

bool rd_texts(rdfile *r, char *title, char *small, char (*syn)[SYNSIZE], int synline[NSYNS],
              const char *next)
{
    static const char *const syns[6] = {"", "first synonym", "second synonym", "third synonym",
                                        "fourth synonym", nullptr};
    bool whole = rd_field(r, title, TITLEREAD, "title", "short name") &&
                 rd_field(r, small, SMALLREAD, "short name", "first synonym");
    for (int k = 1; k <= 4 && whole; k++) {
        synline[k] = r->line;
        whole = rd_field(r, syn[k], SYNREAD, syns[k], k < 4 ? syns[k + 1] : next);
    }
    return whole;
}

static bool isws(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips white space, line ends included, and returns the next character still unread. r->line is
// then that character's line, which the loaders record as the start of a record.
int rd_nextchar(rdfile *r)
{
    int c = rd_getc(r);
    while (isws(c))
        c = rd_getc(r);
    rd_ungetc(r, c);
    return c;
}

// Reads an optionally signed decimal number, saturating at the bounds.
static bool rd_number(rdfile *r, long long lo, long long hi, long long *out)
{
    rd_nextchar(r);
    int c = rd_getc(r);
    bool neg = false;
    if (c == '+' || c == '-') {
        neg = c == '-';
        int d = rd_getc(r);
        if (d < '0' || d > '9') {
            // scanf would have consumed the sign; we keep it simple and drop it too.
            rd_ungetc(r, d);
            return false;
        }
        c = d;
    }
    if (c < '0' || c > '9') {
        rd_ungetc(r, c);
        return false;
    }
    long long v = 0;
    while (c >= '0' && c <= '9') {
        // Further digits are consumed but no longer added, so v cannot overflow, yet it is already
        // beyond every bound rd_scan passes: 99999 for "%d" becomes 32767.
        if (v < 10000000000LL)
            v = v * 10 + (c - '0');
        c = rd_getc(r);
    }
    rd_ungetc(r, c);
    if (neg)
        v = -v;
    *out = v < lo ? lo : v > hi ? hi : v;
    return true;
}

// Returns how many numbers were stored and stops at the first mismatch, leaving later arguments
// untouched. "%d" needs an int16_t pointer and "%lu" a uint32_t pointer; other characters must
// match exactly, so "5 ,7" against "%d,%d" makes one number and stops at the blank.
int rd_scan(rdfile *r, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int made = 0;
    for (const char *p = fmt; *p; p++) {
        if (isws((unsigned char)*p)) {
            // White space in the format matches any amount, even none, and runs across blank
            // lines.
            rd_nextchar(r);
            continue;
        }
        if (p[0] == '%' && p[1] == 'd') {
            long long v;
            if (!rd_number(r, -32768, 32767, &v))
                break;
            *va_arg(ap, int16_t *) = (int16_t)v;
            made++;
            p++;
            continue;
        }
        if (p[0] == '%' && p[1] == 'l' && p[2] == 'u') {
            long long v;
            // A negative number for an unsigned field is taken as 0.
            if (!rd_number(r, 0, 0xffffffffLL, &v))
                break;
            *va_arg(ap, uint32_t *) = (uint32_t)v;
            made++;
            p += 2;
            continue;
        }
        int c = rd_getc(r);
        if (c != (unsigned char)*p) {
            // Put back so that the caller can name the character that stopped the scan.
            rd_ungetc(r, c);
            break;
        }
    }
    va_end(ap);
    return made;
}
