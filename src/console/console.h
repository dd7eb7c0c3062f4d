// Console services: formatted output, the deferred-message queue, line input
// with the world clock, the status prompt, screen and colour, the info report.
#pragma once
#include "platform/platform.h"
#include "platform/utf8.h"

// ---- output ----
// All game output goes through here. Text from players or files is passed
// as an argument to "%s", never as the format.
void outf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void outs(const char *s);
void outwrite(const char *s, size_t n);
// The column the cursor stands in, counted from the last line end as a
// terminal counts it (escapes take none). Set where the screen is cleared,
// the cursor placed or the platform itself ended the line; the row then
// starts afresh for outrow.
int outcol();
void setoutcol(int c);
// Bytes written so far: tells whether anything was printed meanwhile.
unsigned long outcount();
void outreset();     // column, escape state, count and row as at program start
// Copies what was printed since the last line end (a question, to be asked
// again); its length, 0 when it is longer than size.
size_t outrow(char *buf, size_t size);

// ---- message queue ----
void qprintf(const char *qstring);   // append; dropped when 25 wait
void qrelease();                     // print all waiting, then empty
// The nth latest message qrelease printed, 1 to 9 (1: the latest); null
// when fewer were printed.
const char *qheard(int n);
void qforget();                      // no message printed yet, as at program start

// ---- the typed line ----
// Case-insensitive test W/n: the first n characters of line equal those of
// word (a shorter line or word ends the test at its end, which must match).
bool cmd(const char *line, const char *word, int n);
// Removes white space from the front of response.
void striplead();
// Copies the argument after a verb of length verblen (skipping one
// character) of response into item[20].
void argword(char *item, int verblen);

// ---- the line editor ----
// One line typed at the keyboard, edited with readline's keys and echoed so
// that the screen always shows it right. The editor takes keys and never
// waits: a host loop reads them, runs its own clock between them if it has
// one, and feeds them in one at a time:
//
//     static lineedit e;            // static: the history lives in it
//     e.buf = line; e.size = sizeof line; e.prompt = myprompt;
//     e.keys = plat_interactive(); e.enter = "\r\n";
//     myprompt();                   // the host prints the prompt, then
//     le_start(&e);
//     for (;;) {
//         int k = plat_getch();
//         if (k == KEY_EOF) ...     // the end of input is the host's
//         if (le_key(&e, k)) break; // Enter: the line is in line[]
//     }
//
// To print above the line while it is typed, the host calls le_leave, prints
// from a fresh row, then calls le_show.
constexpr int LE_MAX = 256;   // the longest line an editor holds, terminator included
constexpr int LE_HIST = 50;   // lines a history keeps
constexpr int LE_UNDO = 32;   // edits Ctrl-_ can take back

struct lineedit {
    // Set by the host before le_start.
    char *buf;             // the line, always terminated
    int size;              // buf's size, at most LE_MAX: size-1 bytes are stored
    void (*prompt)();      // prints the prompt again; null: nothing is printed before the line
    bool keys;             // a person types: the editing keys apply (a script gets Backspace only)
    // A short answer: only the keys that move and erase, no history, and
    // whole UTF-8 letters kept besides printable ASCII (a line takes 32..127).
    bool answer;
    const char *enter;     // printed when Enter ends the line

    // The editor's own. Positions are bytes of buf. `at` is where the
    // terminal's cursor stands; `base` the column the line starts in, counted
    // from the start of the prompt's row; `pending` tells that the last
    // character printed filled its row, so the terminal waits to wrap.
    int count, cur, at, base;
    int width;             // the window's columns, read once a line; 0 unknown
    bool pending;
    bool lost;             // something else was printed into the line: its rows are unknown
    unsigned long mine;    // output count after the editor's own last write
    // Where the terminal cannot move its cursor up, a line longer than the
    // row is shown through a window that slides sideways: shown[0..nshown)
    // is on the screen from the line's position `off`, the cursor `scol` in.
    // After news the whole line is shown, the last row of it, which holds
    // no prompt (`cont`), the window.
    bool side, cont;
    int off, nshown, scol;
    char shown[LE_MAX];
    utf8in part;           // a UTF-8 letter of an answer, not complete yet
    int hpos;              // -1: the line being typed; else the history entry shown
    char draft[LE_MAX];    // the line being typed, while a history entry is shown
    char hist[LE_HIST * LE_MAX];  // the lines entered, newest first, `size` apart: keep one size
    int nhist;
    char killed[LE_MAX];   // what the last kills removed, for Ctrl-Y
    bool killing;          // the last key was a kill: the next one adds to it
    struct undo {
        char text[LE_MAX]; // the line before the edit
        int cur;           // the cursor after taking it back
        int run;           // a run of typed letters from this position, else -1
    } undos[LE_UNDO];
    int nundo;
    // Ctrl-R: the history searched backwards for `query`; the line shown is
    // entry `found` (-1: none yet), `saved` the line to give back.
    bool searching, failed;
    char query[LE_MAX], lastquery[LE_MAX];
    int found, savedcur;
    char saved[LE_MAX];
};

void le_start(lineedit *e);      // an empty line; the cursor stands after the prompt
// Takes one key from plat_getch (KEY_REDRAW and KEY_RESIZE included, not
// KEY_EOF). True when it was Enter: the line is in buf and in the history.
bool le_key(lineedit *e, int k);
void le_leave(lineedit *e);      // the cursor past the line's end, for text printed next
// The prompt and the whole line again, the cursor in its place: after
// news, a resize, or text printed into the line. le_again first ends the
// row that text left unfinished.
void le_show(lineedit *e);
void le_again(lineedit *e);
void le_forget(lineedit *e);     // empties the history

// ---- line input and clock ----
// Reads one line into response, running the heartbeat clock; at a terminal
// the editing keys and the history of this run's lines apply.
void input();
// As input, but until the line's first key comes the clock is `clock`,
// looked at every `step` seconds: the fight's, with its combat tick.
void inputwith(void (*clock)(), uint32_t step);
void inputreset();   // no line being read, no history, no resize held back (a new game)
// The cursor past the end of the line input is reading, if it is: for what
// the clock prints straight away rather than through the queue, which must
// end its own row; input then shows the prompt and the line again below.
void inputleave();
// In a reader's mode a resize is drawn once its burst is over and only when
// the width changed. resizelater: k is such a resize, held back. resizedue:
// one held back is to be drawn now; idle, no key came (the burst may go on),
// else a key came, to be taken after it. keywake: clockwake(step), or the
// next second while a resize is held.
bool resizelater(int k);
bool resizedue(bool idle);
uint32_t keywake(uint32_t step);
void clockstep();    // the 4-second rule, once
void clockreset();   // no real time seen yet (a new game)
// The calendar second at which a clock rule of `step` seconds can act next,
// after the play time clockstep last saw: the polling loops sleep till then.
uint32_t clockwake(uint32_t step);
// Reads a key that is not part of a typed line; the end of input ends the game.
int waitkey();
// Reads the answer to the question just printed, with the editing keys of
// a short answer and no clock: printable characters and whole UTF-8 letters,
// at most size-1 bytes. Returns its length, or -1 at the end of input.
int askline(char *buf, int size);
// Reads one echoed answer line and takes the decimal number at its start.
// Empty lines are passed over. Returns false when the line holds no number.
bool asknum(int64_t *value);

// ---- status prompt ----
void showprompt();

// ---- screen and colour ----
void cls();
bool escapes();      // the console interprets cursor escapes, as detected at start-up
void locate(int x, int y);
void get_rc(int *row, int *col);
int is_ansi_loaded();
void screenreset();  // escape support unknown again, as at program start
// Gives back what a check found after a reset forgot it (the world editor
// resets the game between its lines, which are read on the checked terminal).
void setescapes(bool on);
void color(int a);

// ---- system information ----
void info();
// The five lines of the report from given facts (the terminal and the tests).
void infofacts(const sysfacts *f);
