// Bytes from the terminal into keys: cursor and function keys sent as
// escape sequences become one key each, line ends and the erase keys are
// told apart, and the terminal's cursor reports are picked out.
#include "platform/platform.h"
#include "platform/escapes.h"
#include "platform/tty.h"
#include <ctime>
#include <termios.h>
#include <unistd.h>  // _POSIX_VDISABLE

using namespace tty;

namespace tty {

bool cpr_seen;
int cpr_row, cpr_col;

}  // namespace tty

namespace {

// How long the rest of a key's sequence may take, as readline waits: a slow
// link may split it; a lone Escape is known when nothing follows meanwhile.
constexpr int ESC_WAIT_MS = 500;

enum { NORMAL, GOT_ESC, IN_SEQ, LINUX_FN };

keydecoder term;       // the terminal's own

void push(keydecoder &d, int k)
{
    d.keys[d.nkeys++] = k;
}

// A cursor-position report: CSI row ; col R. Numbers are read with a cap,
// never with a conversion that could overflow.
void cpr_report(keydecoder &d)
{
    if (d.over)
        return;
    int v[2] = {0, 0};
    bool digits[2] = {false, false};
    int i = 0;
    for (int j = 0; j < d.len; j++) {
        char c = d.param[j];
        if (c == ';') {
            if (++i > 1)
                return;
        } else if (c >= '0' && c <= '9') {
            if (v[i] < 10000)
                v[i] = v[i] * 10 + (c - '0');
            digits[i] = true;
        } else {
            return;
        }
    }
    if (i != 1 || !digits[0] || !digits[1])
        return;
    d.cpr_row = v[0] > 0 ? v[0] - 1 : 0;
    d.cpr_col = v[1] > 0 ? v[1] - 1 : 0;
    d.cpr_seen = true;
}

// The key a complete escape sequence stands for: CSI (ESC [) or SS3 (ESC O)
// parameters and final byte. Cursor reports and other answers of the
// terminal are no keys at all (0).
int seqkey(keydecoder &d, char final)
{
    bool csi = d.csi;
    const char *param = d.param;
    int len = d.len;
    if (d.over)
        return KEY_OTHER;
    if (csi && final == 'R') {
        cpr_report(d);
        return 0;
    }
    if (len > 0 && (param[0] == '?' || param[0] == '>' || param[0] == '<' || param[0] == '='))
        return 0;
    // A plain key has no parameter or "1"; with a modifier (";5") it is another key.
    bool plain = len == 0 || (len == 1 && param[0] == '1');
    // Ctrl with an arrow: "1;5" (xterm), "5" (older ones), SS3 c and d (rxvt).
    bool ctrl = (len == 3 && param[0] == '1' && param[1] == ';' && param[2] == '5') ||
                (len == 1 && param[0] == '5');
    if (ctrl && (final == 'C' || final == 'D'))
        return final == 'C' ? KEY_CRIGHT : KEY_CLEFT;
    if (!csi && len == 0 && (final == 'c' || final == 'd'))
        return final == 'c' ? KEY_CRIGHT : KEY_CLEFT;
    switch (final) {
    case 'A': return plain ? KEY_UP : KEY_OTHER;
    case 'B': return plain ? KEY_DOWN : KEY_OTHER;
    case 'C': return plain ? KEY_RIGHT : KEY_OTHER;
    case 'D': return plain ? KEY_LEFT : KEY_OTHER;
    case 'H': return plain ? KEY_HOME : KEY_OTHER;
    case 'F': return plain ? KEY_END : KEY_OTHER;
    case 'M': return !csi && len == 0 ? 13 : KEY_OTHER;  // the keypad's Enter
    case '~':
        if (csi && len == 1) {
            switch (param[0]) {
            case '1': case '7': return KEY_HOME;
            case '4': case '8': return KEY_END;
            case '3': return KEY_DELETE;
            }
        }
        return KEY_OTHER;
    }
    return KEY_OTHER;
}


// The byte after an Escape: a sequence begins, or an Alt key is whole.
// False when the Escape stands alone and the byte counts as itself.
bool afteresc(keydecoder &d, unsigned char b)
{
    if (b == '[' || b == 'O') {
        d.state = IN_SEQ;
        d.csi = b == '[';
        d.len = 0;
        d.over = false;
        clock_gettime(CLOCK_MONOTONIC, &d.last);
        return true;
    }
    if (b == 27 && !d.meta) {
        d.meta = true;  // ESC ESC [ A: Alt with a cursor key
        clock_gettime(CLOCK_MONOTONIC, &d.last);
        return true;
    }
    d.state = NORMAL;
    if (b == 8 || b == 127 || (int)b == d.erase) {
        push(d, KEY_META + 8);  // Alt-Backspace
        return true;
    }
    if (b >= 0x20 && b < 0x7f) {
        push(d, KEY_META + b);  // an Alt key
        return true;
    }
    push(d, 27);  // Escape, then the key as itself
    return false;
}

// A byte within a sequence: a parameter, or the last byte that makes the
// key. False when it cannot belong to one and counts as itself.
bool inseq(keydecoder &d, unsigned char b)
{
    if (b >= 0x20 && b <= 0x3f) {
        if (d.len < (int)sizeof d.param)
            d.param[d.len++] = (char)b;
        else
            d.over = true;
        clock_gettime(CLOCK_MONOTONIC, &d.last);
        return true;
    }
    d.state = NORMAL;
    if (b < 0x40 || b > 0x7e)
        return false;
    // The Linux console's F1 to F5 are ESC [ [ and one letter more.
    if (d.csi && b == '[' && d.len == 0 && !d.over) {
        d.state = LINUX_FN;
        clock_gettime(CLOCK_MONOTONIC, &d.last);
        return true;
    }
    int k = seqkey(d, (char)b);
    // Alt with an arrow moves a word, as Ctrl does.
    if (d.meta && k != 0)
        k = k == KEY_LEFT ? KEY_CLEFT : k == KEY_RIGHT ? KEY_CRIGHT : KEY_OTHER;
    if (k != 0)
        push(d, k);
    return true;
}

// The terminal's keys into its queue, its cursor report into tty's.
void deliver()
{
    for (int i = 0; i < term.nkeys; i++)
        pushkey(term.keys[i]);
    term.nkeys = 0;
    if (term.cpr_seen) {
        cpr_seen = true;
        cpr_row = term.cpr_row;
        cpr_col = term.cpr_col;
        term.cpr_seen = false;
    }
}

}  // namespace

// One byte through the escape-sequence decoder. Cursor and function keys
// (CSI and SS3 sequences) are read to their last byte and become one key;
// a byte that cannot belong to a sequence cuts it short and counts as itself.
void decode_byte(keydecoder &d, unsigned char b)
{
    d.nkeys = 0;
    if (d.state == GOT_ESC && afteresc(d, b))
        return;
    if (d.state == IN_SEQ && inseq(d, b))
        return;
    if (d.state == LINUX_FN) {
        d.state = NORMAL;
        push(d, KEY_OTHER);
        return;
    }
    bool after_cr = d.last_cr;
    d.last_cr = false;
    if (b == 27) {
        d.state = GOT_ESC;
        d.meta = false;
        clock_gettime(CLOCK_MONOTONIC, &d.last);
        return;
    }
    if (b == '\n' && after_cr)
        return;  // CR LF is one Enter
    if (b == '\r' || b == '\n') {
        d.last_cr = b == '\r';
        push(d, 13);
    } else if (b == 8 || b == 127 || (int)b == d.erase) {
        push(d, 8);
    } else {
        push(d, b);
    }
}

// An Escape with nothing after it for a moment was pressed alone; a
// sequence that stops half way is dropped.
void decode_expire(keydecoder &d)
{
    d.nkeys = 0;
    if (d.state == NORMAL || ms_since(d.last) < ESC_WAIT_MS)
        return;
    if (d.state == GOT_ESC)
        push(d, 27);
    d.state = NORMAL;
}

long decode_left(const keydecoder &d)
{
    if (d.state == NORMAL)
        return -1;
    long left = ESC_WAIT_MS - ms_since(d.last);
    return left < 0 ? 0 : left;
}

namespace tty {

void feed(unsigned char b)
{
    decode_byte(term, b);
    deliver();
}

void expire_escape()
{
    decode_expire(term);
    deliver();
}

long escape_left()
{
    return decode_left(term);
}

void escape_reset()
{
    term.state = NORMAL;
}

void keyinit()
{
    if (tty_in && cooked.c_cc[VERASE] != _POSIX_VDISABLE)
        term.erase = cooked.c_cc[VERASE];
}

}  // namespace tty
