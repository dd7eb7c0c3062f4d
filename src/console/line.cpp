// The typed line's helpers: the command test W/n, the clean-up of the line's
// front, and the word after a verb.
#include "console/console.h"
#include "game/state.h"
#include <cstdio>
#include <cstring>

bool cmd(const char *line, const char *word, int n)
{
    for (int i = 0; i < n; i++) {
        unsigned char a = (unsigned char)line[i], b = (unsigned char)word[i];
        if (a >= 'A' && a <= 'Z')
            a += 'a' - 'A';
        if (b >= 'A' && b <= 'Z')
            b += 'a' - 'A';
        if (a != b)
            return false;
        if (a == '\0')
            return true;
    }
    return true;
}

void striplead()
{
    while (response[0] == ' ' || response[0] == '\t' || response[0] == '\n' ||
           response[0] == '\v' || response[0] == '\f' || response[0] == '\r')
        memmove(response, response + 1, strlen(response));
}

void argword(char *item, int verblen)
{
    // The word holds 19 characters; a longer one is cut to fit.
    size_t len = strlen(response);
    const char *from = (size_t)verblen + 1 <= len ? response + verblen + 1 : "";
    snprintf(item, WORDSIZE, "%.*s", WORDSIZE - 1, from);
}
