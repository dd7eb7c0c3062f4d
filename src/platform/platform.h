// The machine, as the game sees it: keys, clock, screen, speaker, files,
// the command interpreter and the facts the info report shows.
// Four implementations are linked in alternatively: the terminal's files of
// this folder for the real game, fake.cpp for the tests, fuzz targets and
// benchmarks (virtual clock, scripted keys, captured output), the checker's
// own (src/tools/check_platform.cpp: the checked folder, no keys), which
// the world editor's builds on (src/editor/platform.cpp: the texts being
// edited, output shown when a room is).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Key codes besides 0..255 that plat_getch can return.
constexpr int KEY_EOF = -1;     // input ended, the terminal hung up or a quit signal came
constexpr int KEY_REDRAW = -2;  // resumed after Ctrl-Z: the caller shows its line again
constexpr int KEY_RESIZE = -3;  // the window changed its size: the caller shows its line again
// Keys the terminal sends as escape sequences, each decoded whole.
constexpr int KEY_UP = 0x101, KEY_DOWN = 0x102, KEY_RIGHT = 0x103, KEY_LEFT = 0x104,
              KEY_HOME = 0x105, KEY_END = 0x106, KEY_DELETE = 0x107,
              KEY_CLEFT = 0x108, KEY_CRIGHT = 0x109;  // Ctrl-Left, Ctrl-Right
// An Alt key: KEY_META + its byte (Alt-B is KEY_META + 'b'); Alt-Backspace is KEY_META + 8.
constexpr int KEY_META = 0x200;
constexpr int KEY_OTHER = 0x1ff;  // any other function or Alt key: one key, no text

// ---- console output ----
// Raw bytes to the screen; buffered until the next wait or plat_flush.
void plat_write(const char *s, size_t n);
// Like plat_write but for the unbuffered error stream (ANSI detection writes here).
void plat_write_err(const char *s, size_t n);
void plat_flush();
// A line for the user on standard error, whatever the screen is: how to
// start the game when it cannot find its world.
void plat_note(const char *s);

// ---- keyboard ----
// Is a key waiting? May sleep until a key arrives, a signal comes or the
// calendar second `wake` begins: the next moment the caller's clock rules
// can act (0: none). Output written so far is shown before any sleep.
bool plat_kbhit(uint32_t wake);
// One key without echo: 0..255, a decoded key, KEY_EOF, KEY_REDRAW or
// KEY_RESIZE. Blocks until one comes.
int plat_getch();
// Keys come from a person at a terminal (not a script), so the line
// editing keys apply.
bool plat_interactive();

// ---- clock ----
// Calendar time in seconds (modulo 2^32: compare by difference).
uint32_t plat_time();
// Seconds of a clock nobody can set (since boot, sleep included): how much
// time really passed while the calendar clock may have been stepped.
uint32_t plat_uptime();

// ---- screen ----
void plat_cls();                    // clear the 80x25 screen, cursor to 0,0
void plat_locate(int row, int col);  // 0-based
// Moves the cursor by rows (negative: up) and columns (negative: left),
// never scrolling; prints nothing where escapes are not understood.
void plat_move(int rows, int cols);
// Width of the screen in columns; 0 when unknown (no terminal).
int plat_columns();
// Cursor position as the terminal reports it; false when it does not answer.
bool plat_get_rc(int *row, int *col);
// Tells the platform whether escapes are interpreted (after detection), so
// clearing and placing print nothing where they would show as text.
void plat_set_ansi(bool on);
// The user asked for no colour (NO_COLOR is set).
bool plat_no_color();
// The player asked for a screen reader's mode (TERM=dumb, or ORLESK_READER
// set): the screen is drawn as a linear stream.
bool plat_reader();

// ---- speaker ----
void plat_sound(int hz);   // tone on
void plat_delay(int ms);   // wait; a tone that is on sounds meanwhile
void plat_nosound();       // tone off
// The last delay with a tone on was heard through a sound device.
bool plat_heard();

// ---- files, all relative to the game's data directory ----
// fopen for reading or writing; only plain files (never a folder or a FIFO).
// Links are followed as the kernel's rule for shared folders would allow
// (in a sticky folder everyone may write, only the player's own or the
// folder owner's). A file read is locked against a rewrite in place until
// it is closed. On failure errno says why, and is ENOENT only when there
// is no such file.
FILE *plat_fopen(const char *name, const char *mode);
// Safe replacement. plat_create refuses what opening `name` for writing
// would refuse, then makes a scratch file of a name no other file has beside
// the file `name` stands for (its links followed as plat_fopen follows them),
// under a name nobody can foresee, with that file's mode and
// owner; plat_commit flushes it to disk and renames it over that file (then
// syncs the folder). It returns 0 on success; on failure the old file is
// untouched and no scratch file stays. Where the folder takes no scratch
// file but the file may be written, the file is rewritten in place instead:
// the new text first, then the rest of a longer old one cut off, so a crash
// in between leaves the new text followed by old lines; the file is locked
// meanwhile, so two games never rewrite it at once.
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
// No key will ever come: the input ended, the terminal hung up or a quit
// signal came. Looks without waiting; keys typed meanwhile stay queued.
bool plat_ended();
