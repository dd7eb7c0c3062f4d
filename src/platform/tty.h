// What the files of the terminal platform share among themselves (the game
// never includes this): the terminal's modes, the state of the ways out,
// and the few helpers more than one of them calls. Each record is defined
// in the file named above it.
#pragma once
#include <csignal>
#include <cstddef>
#include <ctime>
#include <sys/types.h>
#include <termios.h>

namespace tty {

// ---- terminal.cpp: the terminal, its modes, the output ----
extern bool tty_in, tty_out;
extern termios cooked;       // the modes we found; every way out puts them back

// Who owns the terminal's modes: the key reader (raw), or nobody (a shell,
// or the way out).
enum termmode { M_OFF, M_RAW };
extern termmode mode;

extern bool hung;            // the terminal is gone: write nothing more

enum ansistate { ANSI_UNKNOWN, ANSI_YES, ANSI_NO };
extern ansistate ansi;       // what the start-up detection found

void setup();                // on first use: the modes, the signals, the keys
void setraw();
void setcooked(termmode m);
bool output_waiting();       // written but not yet flushed
void pay();                  // waits out a delay still owed (see plat_delay)
// The terminal's own colours back, where escapes work or the game has sent
// any (a player may switch colour on where none was found).
void colour_reset();
long ms_since(const timespec &t);
// The calendar clock, read and checked: where it cannot be read, the last
// reading carried on by the monotonic clock.
void calendar(timespec &now);

// ---- keys.cpp: the keyboard ----
extern bool ended;           // no more keys: the input ended or a signal ends the game
bool pushkey(int k);
void drop_keys();

// ---- escapes.cpp: bytes from the terminal into keys ----
extern bool cpr_seen;        // a cursor report came
extern int cpr_row, cpr_col; // what it said, 0-based
void keyinit();              // from setup: the terminal's own erase key
void feed(unsigned char b);  // one byte read
// A lone Escape, or a sequence cut short, once nothing more came for a moment.
void expire_escape();
long escape_left();          // ms until a pending Escape stands alone; -1: none pending
void escape_reset();         // forgets a sequence begun (the keys are dropped)

// ---- signals.cpp: signals, job control, the ways out ----
// Set by the handlers, acted on by the key wait. A hang-up also ends the game.
extern volatile sig_atomic_t sig_quit, sig_hup, sig_tstp, sig_cont, sig_winch;
extern sigset_t caught;      // the signals above
void catchsignals();         // from setup
// The keyboard's signals lent to a program the terminal is lent to, as
// system() does: Ctrl-C and Ctrl-\ are its, Ctrl-Z stops both; then taken back.
struct lentsigs { struct sigaction intr, quit, tstp; };
void lendsignals(lentsigs *saved);
void takesignals(const lentsigs *saved);
void checksignals();         // acts on the flags; never called with them blocked
bool quit_overdue();         // a quit came and the terminal had its moment

// ---- links.cpp: the link walk ----
// The file a name stands for, with every link on the way followed, in the
// folders of the path as at its end, each under the kernel's rule for shared
// folders. Fills out (PATH_MAX bytes) with a path that holds no link (its
// last part need not exist yet).
bool walk(const char *name, char *out);

// ---- host.cpp: the shell ----
// A shell still running after a quit signal ended its wait: the terminal is
// its own, so output is held until the way out has waited for it.
extern pid_t shell_pid;

}  // namespace tty
