// Bytes from the terminal into keys: cursor and function keys sent as
// escape sequences become one key each, line ends and the erase keys are
// told apart, and the terminal's cursor reports are picked out.
#include "platform/platform.h"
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

int erase_char = -1;   // the terminal's own erase key, -1 when it has none

enum { NORMAL, GOT_ESC, IN_SEQ, LINUX_FN } esc_state = NORMAL;
bool seq_csi;          // CSI (ESC [) rather than SS3 (ESC O)
bool seq_meta;         // Escape twice: the key that follows is an Alt key
timespec esc_last;     // when the last byte of the sequence came
char seq_param[16];
int seq_len;
bool seq_over;         // the parameters did not fit
bool last_cr;

// A cursor-position report: CSI row ; col R. Numbers are read with a cap,
// never with a conversion that could overflow.
void cpr_report()
{
    if (seq_over)
        return;
    int v[2] = {0, 0};
    bool digits[2] = {false, false};
    int i = 0;
    for (int j = 0; j < seq_len; j++) {
        char c = seq_param[j];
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
    cpr_row = v[0] > 0 ? v[0] - 1 : 0;
    cpr_col = v[1] > 0 ? v[1] - 1 : 0;
    cpr_seen = true;
}

// The key a complete escape sequence stands for: CSI (ESC [) or SS3 (ESC O)
// parameters and final byte. Cursor reports and other answers of the
// terminal are no keys at all (0).
int seqkey(bool csi, const char *param, int len, char final)
{
    if (seq_over)
        return KEY_OTHER;
    if (csi && final == 'R') {
        cpr_report();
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

}  // namespace

namespace tty {

// The byte after an Escape: a sequence begins, or an Alt key is whole.
// False when the Escape stands alone and the byte counts as itself.
static bool afteresc(unsigned char b)
{
    if (b == '[' || b == 'O') {
        esc_state = IN_SEQ;
        seq_csi = b == '[';
        seq_len = 0;
        seq_over = false;
        clock_gettime(CLOCK_MONOTONIC, &esc_last);
        return true;
    }
    if (b == 27 && !seq_meta) {
        seq_meta = true;  // ESC ESC [ A: Alt with a cursor key
        clock_gettime(CLOCK_MONOTONIC, &esc_last);
        return true;
    }
    esc_state = NORMAL;
    if (b == 8 || b == 127 || (int)b == erase_char) {
        pushkey(KEY_META + 8);  // Alt-Backspace
        return true;
    }
    if (b >= 0x20 && b < 0x7f) {
        pushkey(KEY_META + b);  // an Alt key
        return true;
    }
    pushkey(27);  // Escape, then the key as itself
    return false;
}

// A byte within a sequence: a parameter, or the last byte that makes the
// key. False when it cannot belong to one and counts as itself.
static bool inseq(unsigned char b)
{
    if (b >= 0x20 && b <= 0x3f) {
        if (seq_len < (int)sizeof seq_param)
            seq_param[seq_len++] = (char)b;
        else
            seq_over = true;
        clock_gettime(CLOCK_MONOTONIC, &esc_last);
        return true;
    }
    esc_state = NORMAL;
    if (b < 0x40 || b > 0x7e)
        return false;
    // The Linux console's F1 to F5 are ESC [ [ and one letter more.
    if (seq_csi && b == '[' && seq_len == 0 && !seq_over) {
        esc_state = LINUX_FN;
        clock_gettime(CLOCK_MONOTONIC, &esc_last);
        return true;
    }
    int k = seqkey(seq_csi, seq_param, seq_len, (char)b);
    // Alt with an arrow moves a word, as Ctrl does.
    if (seq_meta && k != 0)
        k = k == KEY_LEFT ? KEY_CLEFT : k == KEY_RIGHT ? KEY_CRIGHT : KEY_OTHER;
    if (k != 0)
        pushkey(k);
    return true;
}

// One byte from the keyboard, through the escape-sequence decoder. Cursor
// and function keys (CSI and SS3 sequences) are read to their last byte and
// become one key; a byte that cannot belong to a sequence cuts it short and
// counts as itself.
void feed(unsigned char b)
{
    if (esc_state == GOT_ESC && afteresc(b))
        return;
    if (esc_state == IN_SEQ && inseq(b))
        return;
    if (esc_state == LINUX_FN) {
        esc_state = NORMAL;
        pushkey(KEY_OTHER);
        return;
    }
    bool after_cr = last_cr;
    last_cr = false;
    if (b == 27) {
        esc_state = GOT_ESC;
        seq_meta = false;
        clock_gettime(CLOCK_MONOTONIC, &esc_last);
        return;
    }
    if (b == '\n' && after_cr)
        return;  // CR LF is one Enter
    if (b == '\r' || b == '\n') {
        last_cr = b == '\r';
        pushkey(13);
    } else if (b == 8 || b == 127 || (int)b == erase_char) {
        pushkey(8);
    } else {
        pushkey(b);
    }
}

// An Escape with nothing after it for a moment was pressed alone; a
// sequence that stops half way is dropped.
void expire_escape()
{
    if (esc_state == NORMAL || ms_since(esc_last) < ESC_WAIT_MS)
        return;
    if (esc_state == GOT_ESC)
        pushkey(27);
    esc_state = NORMAL;
}

long escape_left()
{
    if (esc_state == NORMAL)
        return -1;
    long left = ESC_WAIT_MS - ms_since(esc_last);
    return left < 0 ? 0 : left;
}

void escape_reset()
{
    esc_state = NORMAL;
}

void keyinit()
{
    if (tty_in && cooked.c_cc[VERASE] != _POSIX_VDISABLE)
        erase_char = cooked.c_cc[VERASE];
}

}  // namespace tty
