// Formatted output: every line the game prints passes through here, and
// here the column the cursor stands in is kept, as a terminal counts it.
#include "console/console.h"
#include <cstdarg>
#include <cstring>

static int column;        // screen columns since the last line end
static int escape;        // 0 text, 1 after ESC, 2 inside ESC [ ... final
static unsigned long written;  // bytes written so far
static char row[128];     // what was printed since the last line end
static size_t rowlen;
static bool rowlong;      // it did not fit

void outreset()
{
    column = 0;
    escape = 0;
    written = 0;
    rowlen = 0;
    rowlong = false;
}

static void track(const char *s, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)s[i];
        if (escape == 1) {
            escape = c == '[' ? 2 : 0;
        } else if (escape == 2) {
            if (c >= 0x40 && c <= 0x7e)
                escape = 0;
        } else if (c == 27) {
            escape = 1;
        } else if (c == '\r' || c == '\n') {
            column = 0;  // the terminal turns "\n" into a carriage return and a line feed
        } else if (c == '\b') {
            if (column > 0)
                column--;
        } else if (c == '\t') {
            column = (column / 8 + 1) * 8;
        } else if ((c >= 0x20 && c < 0x7f) || c >= 0xc0) {
            column++;  // a UTF-8 character counts once, at its first byte
        }
    }
    written += n;
}

static void keeprow(const char *s, size_t n)
{
    size_t from = 0;
    for (size_t i = n; i > 0; i--) {
        if (s[i - 1] == '\n' || s[i - 1] == '\r') {
            from = i;
            rowlen = 0;
            rowlong = false;
            break;
        }
    }
    if (rowlen + (n - from) > sizeof row) {
        rowlong = true;
        return;
    }
    memcpy(row + rowlen, s + from, n - from);
    rowlen += n - from;
}

void outwrite(const char *s, size_t n)
{
    track(s, n);
    keeprow(s, n);
    plat_write(s, n);
}

void outf(const char *fmt, ...)
{
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (n >= (int)sizeof buf)
        n = sizeof buf - 1;
    outwrite(buf, (size_t)n);
}

void outs(const char *s)
{
    outwrite(s, strlen(s));
}

int outcol()
{
    return column;
}

void setoutcol(int c)
{
    column = c;
    escape = 0;
    // The cursor was put there, not printed there: what the row held before is not known.
    rowlen = 0;
    rowlong = false;
}

unsigned long outcount()
{
    return written;
}

size_t outrow(char *buf, size_t size)
{
    if (rowlong || rowlen > size)
        return 0;
    memcpy(buf, row, rowlen);
    return rowlen;
}
