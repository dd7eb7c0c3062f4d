// The machine, as the game sees it: keys, clock, screen, speaker, files,
// the command interpreter and the facts the info report shows.
// Two implementations are linked in alternatively: terminal.cpp for the
// real game, fake.cpp for tests (virtual clock, scripted keys, captured output).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Key codes besides 0..255 that plat_getch can return.
constexpr int KEY_EOF = -1;     // input ended, the terminal hung up or a quit signal came
constexpr int KEY_REDRAW = -2;  // resumed after Ctrl-Z: the caller shows its line again

// ---- console output ----
// Raw bytes to the screen; buffered until the next wait or plat_flush.
void plat_write(const char *s, size_t n);
// Like plat_write but for the unbuffered error stream (ANSI detection writes here).
void plat_write_err(const char *s, size_t n);
void plat_flush();

// ---- keyboard ----
// Is a key waiting? May sleep until a key arrives or the next calendar
// second begins, so the clock rules still see every second.
bool plat_kbhit();
// One key without echo: 0..255, KEY_EOF or KEY_REDRAW. Blocks until one comes.
int plat_getch();
// One echoed line with the terminal's own editing, for numeric answers and
// the new player's name. Stores at most size-1 characters (the rest of a long
// line is discarded). Returns the length, or -1 at the end of input.
int plat_readline(char *buf, int size);

// ---- clock ----
// Calendar time in seconds.
uint32_t plat_time();

// ---- screen ----
void plat_cls();                    // clear the 80x25 screen, cursor to 0,0
void plat_locate(int row, int col);  // 0-based
// Cursor position as the terminal reports it; false when it does not answer.
bool plat_get_rc(int *row, int *col);
// Tells the platform whether escapes are interpreted (after detection), so
// clearing and placing print nothing where they would show as text.
void plat_set_ansi(bool on);
// The user asked for no colour (NO_COLOR is set).
bool plat_no_color();

// ---- speaker ----
void plat_sound(int hz);   // tone on
void plat_delay(int ms);   // wait; a tone that is on sounds meanwhile
void plat_nosound();       // tone off

// ---- files, all relative to the game's data directory ----
// fopen for reading or writing; only plain files (never a folder or a FIFO).
FILE *plat_fopen(const char *name, const char *mode);
// Safe replacement: plat_create opens a scratch file beside `name`;
// plat_commit flushes it to disk and renames it over `name` (then syncs the
// folder). Returns 0 on success; on failure the old file is untouched.
FILE *plat_create(const char *name);
int plat_commit(FILE *f, const char *name);
// What tells one state of an open file from another: where it lives, its
// size, its modification and change times. settled: it last changed long
// enough ago that any later change will show in these. False when the
// platform can't tell.
struct filestamp {
    uint64_t dev, ino;
    int64_t size;
    int64_t mtime_ns, ctime_ns;
    bool settled;
};
bool plat_stamp(FILE *f, filestamp *s);

// ---- command interpreter ----
// Runs the user's shell with the terminal in its normal mode.
int plat_shell();

// ---- system facts for the info report ----
struct sysfacts {
    int dos_major, dos_minor;  // a DOS version, or dos_major < 0 when the host is not DOS
    char osname[32];           // host system name and release, when not DOS
    char osrelease[32];
    char drive;                // drive letter, or 0 when the host has none
    char place[64];            // where the current directory lives, when no drive letter
    bool mouse;
    int hour, min, sec, hund;
    int wday, month, mday;     // 0 = Sunday; 1..12; 1..31
};
void plat_sysfacts(sysfacts *f);

// ---- leaving ----
// Restores the terminal and ends the program.
[[noreturn]] void plat_exit(int status);
// The terminal is gone: nothing more may be written and no question asked.
bool plat_hungup();
