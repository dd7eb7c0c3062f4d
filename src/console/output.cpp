// Formatted output: every line the game prints passes through here.
#include "console/console.h"
#include <cstdarg>
#include <cstring>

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
    plat_write(buf, (size_t)n);
}

void outs(const char *s)
{
    plat_write(s, strlen(s));
}
