// The key decoder: bytes from a keyboard into keys. The terminal platform
// keeps one for its own terminal (escapes.cpp); a tool that watches the
// bytes a person types into another program (the editor's recorded trial)
// keeps one of its own, so that both read the keys alike.
#pragma once
#include <ctime>

struct keydecoder {
    int state = 0;         // escapes.cpp's: outside a sequence, after ESC, ...
    bool csi = false;      // CSI (ESC [) rather than SS3 (ESC O)
    bool meta = false;     // Escape twice: the key that follows is an Alt key
    timespec last = {};    // when the last byte of the sequence came
    char param[16] = {};
    int len = 0;
    bool over = false;     // the parameters did not fit
    bool last_cr = false;
    int erase = -1;        // the terminal's own erase key, -1 when it has none
    int keys[2] = {};      // what the last byte (or expiry) made: at most two keys
    int nkeys = 0;
    bool cpr_seen = false; // a cursor report came: row and column, 0-based
    int cpr_row = 0, cpr_col = 0;
};

// One byte: d.keys holds the keys it completes (cursor reports are none).
void decode_byte(keydecoder &d, unsigned char b);
// A lone Escape, or a sequence cut short, once nothing more came for a
// moment: d.keys holds the Escape, if any.
void decode_expire(keydecoder &d);
// Milliseconds until a pending Escape stands alone; -1: none pending.
long decode_left(const keydecoder &d);
