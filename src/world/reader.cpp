// Reading data files as the old text mode did, with bounds on everything:
// line ends of any kind count as one "\n", numbers saturate instead of
// overflowing, and no read writes past its buffer.
#include "world/world.h"
#include "platform/platform.h"
#include <cstdarg>
#include <cstring>

void (*world_report)(const char *file, int line, int severity, const char *msg);

bool rd_open(rdfile *r, const char *name)
{
    r->f = plat_fopen(name, "rb");
    r->line = 1;
    r->pushback = -1;
    return r->f != nullptr;
}

void rd_close(rdfile *r)
{
    if (r->f)
        fclose(r->f);
    r->f = nullptr;
}

int rd_getc(rdfile *r)
{
    int c;
    if (r->pushback >= 0) {
        c = r->pushback;
        r->pushback = -1;
    } else {
        c = getc(r->f);
        if (c == '\r') {
            int d = getc(r->f);
            if (d != '\n' && d != EOF)
                ungetc(d, r->f);
            c = '\n';
        }
    }
    if (c == '\n')
        r->line++;
    return c;
}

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
    while (i < limit - 1) {
        int c = rd_getc(r);
        if (c == EOF)
            break;
        buf[i++] = (char)c;
        if (c == '\n')
            break;
    }
    buf[i] = '\0';
    return i > 0 ? buf : nullptr;
}

bool rd_field(rdfile *r, char *buf, int limit)
{
    if (!rd_gets(r, buf, limit)) {
        buf[0] = '\0';
        return false;
    }
    // The old readers drop the last character whatever it is; a line that
    // starts with a NUL has nothing to drop.
    size_t len = strlen(buf);
    if (len > 0)
        buf[len - 1] = '\0';
    return true;
}

static bool isws(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads an optionally signed decimal number, saturating at the bounds.
static bool rd_number(rdfile *r, long long lo, long long hi, long long *out)
{
    int c = rd_getc(r);
    while (isws(c))
        c = rd_getc(r);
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

int rd_scan(rdfile *r, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int made = 0;
    for (const char *p = fmt; *p; p++) {
        if (isws((unsigned char)*p)) {
            int c = rd_getc(r);
            while (isws(c))
                c = rd_getc(r);
            rd_ungetc(r, c);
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
            rd_ungetc(r, c);
            break;
        }
    }
    va_end(ap);
    return made;
}
