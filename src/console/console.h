// Console services: formatted output, the deferred-message queue, line input
// with the world clock, the status prompt, screen and colour, the info report.
#pragma once
#include "platform/platform.h"

// ---- output ----
// All game output goes through here. Text from players or files is passed
// as an argument to "%s", never as the format.
void outf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void outs(const char *s);
void outwrite(const char *s, size_t n);
// The column the cursor stands in, counted from the last line end as a
// terminal counts it (escapes take none). Set where the screen is cleared or
// the platform itself ended the line.
int outcol();
void setoutcol(int c);
// Bytes written so far: tells whether anything was printed meanwhile.
unsigned long outcount();
void outreset();     // column, escape state and count as at program start

// ---- message queue ----
void qprintf(const char *qstring);   // append; dropped when 25 wait
void qrelease();                     // print all waiting, then empty

// ---- the typed line ----
// Case-insensitive test W/n: the first n characters of line equal those of
// word (a shorter line or word ends the test at its end, which must match).
bool cmd(const char *line, const char *word, int n);
// Removes white space from the front of response.
void striplead();
// Copies the argument after a verb of length verblen (skipping one
// character) of response into item[20].
void argword(char *item, int verblen);

// ---- line input and clock ----
// Reads one line into response, running the heartbeat clock; at a terminal
// the editing keys and the history of this run's lines apply.
void input();
void histreset();    // forgets the history (a new game)
void clockstep();    // the 4-second rule, once
// The calendar second at which a clock rule of `step` seconds can act next,
// after the play time clockstep last saw: the polling loops sleep till then.
uint32_t clockwake(uint32_t step);
// Reads a key that is not part of a typed line; the end of input ends the game.
int waitkey();
// Reads one echoed answer line and takes the decimal number at its start.
// Empty lines are passed over. Returns false when the line holds no number.
bool asknum(long *value);

// ---- status prompt ----
void showprompt();

// ---- screen and colour ----
void cls();
bool escapes();      // the console interprets cursor escapes, as detected at start-up
void locate(int x, int y);
void get_rc(int *row, int *col);
int is_ansi_loaded();
void screenreset();  // escape support unknown again, as at program start
void color(int a);

// ---- system information ----
void info();
// The five lines of the report from given facts (the terminal and the tests).
void infofacts(const sysfacts *f);
