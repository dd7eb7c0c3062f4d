// Typed text beyond ASCII: the bytes of one UTF-8 character are gathered
// and kept whole, or dropped whole when they do not form one. Shared by the
// platforms' line reading, so a name like "Zoë" is kept as it was typed.
#pragma once
#include <cstring>

struct utf8in {
    unsigned char b[4];
    int have = 0, need = 0;
};

// Takes one byte; returns the length of the character now complete in u->b
// (1 to 4), or 0 while one is incomplete or the bytes formed none.
inline int utf8_feed(utf8in *u, unsigned char c)
{
    if (u->need > 0) {
        bool ok = c >= 0x80 && c <= 0xbf;
        // The second byte rules out overlong forms, surrogates and values past U+10FFFF.
        if (ok && u->have == 1) {
            unsigned char l = u->b[0];
            ok = !(l == 0xe0 && c < 0xa0) && !(l == 0xed && c > 0x9f) && !(l == 0xf0 && c < 0x90) &&
                 !(l == 0xf4 && c > 0x8f);
        }
        if (ok) {
            u->b[u->have++] = c;
            if (u->have < u->need)
                return 0;
            u->need = 0;
            return u->have;
        }
        u->need = 0;  // broken off: the byte starts afresh
    }
    u->b[0] = c;
    u->have = 1;
    if (c < 0x80)
        return 1;
    if (c >= 0xc2 && c <= 0xdf)
        u->need = 2;
    else if (c >= 0xe0 && c <= 0xef)
        u->need = 3;
    else if (c >= 0xf0 && c <= 0xf4)
        u->need = 4;
    return 0;
}

// The start of the last character of s[0..len): where Backspace cuts.
inline int utf8_back(const char *s, int len)
{
    int i = len - 1;
    while (i > 0 && ((unsigned char)s[i] & 0xc0) == 0x80)
        i--;
    return i < 0 ? 0 : i;
}

// Adds a typed key to a line being read into buf (size bytes with the
// terminator): printable ASCII, and UTF-8 characters kept whole, never cut
// at the end of the buffer; control bytes, key codes and broken sequences
// are dropped. Returns how many bytes were added.
inline int utf8_keep(char *buf, int *len, int size, utf8in *u, int k)
{
    if (k < 0 || k > 255)
        return 0;
    int n = utf8_feed(u, (unsigned char)k);
    if (n == 0 || (n == 1 && (k < 32 || k > 126)) || *len + n > size - 1)
        return 0;
    memcpy(buf + *len, u->b, (size_t)n);
    *len += n;
    return n;
}
