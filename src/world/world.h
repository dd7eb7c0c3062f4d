// Readers of the five data files and the room listings.
#pragma once
#include <cstdio>
#include <cstdint>

// ---- text-mode reading ----
// A data file read as on the old system: CR LF and lone CR count as one line
// end. Tracks the line number for diagnostics.
struct rdfile {
    FILE *f;
    const char *name; // the file's name, for diagnostics
    int line;         // 1-based line of the next character
    int pushback;     // one character put back, or -1
    bool shifted;     // a fault displaced what follows: later reports would echo it
};
// Opens a data file; a failure is reported (without the hook: nothing) and
// leaves errno as plat_fopen set it.
bool rd_open(rdfile *r, const char *name);
void rd_close(rdfile *r);
int rd_getc(rdfile *r);
void rd_ungetc(rdfile *r, int c);
// Skips white space and returns the character after it, left unread (EOF at the end).
int rd_nextchar(rdfile *r);
// fgets: at most limit-1 characters, stopping after a line end. NULL at the end.
char *rd_gets(rdfile *r, char *buf, int limit);
// fgets followed by removing the last character (the line end), never
// indexing before the buffer. At the end of the file: buf empty, false.
// `field` names what is read and `next` what the rest of a line too long
// for it shifts into (null: it is never read); only the diagnostics use them.
bool rd_field(rdfile *r, char *buf, int limit, const char *field = nullptr,
              const char *next = nullptr);
// A scanf subset: %d into int16_t (clamped), %lu into uint32_t (clamped),
// literal characters, and white space that skips any white space.
// Returns the number of conversions made.
int rd_scan(rdfile *r, const char *fmt, ...);

// ---- diagnostics for the world checker ----
// Optional hook for problems met while loading; null in the game, so the
// readers print and do exactly the same with or without it. line 0 is the
// file as a whole.
constexpr int REPORT_WARNING = 0, REPORT_ERROR = 1;
extern void (*world_report)(const char *file, int line, int severity, const char *msg);
// Optional hook telling where the entries of a file begin, so that checks
// made on the loaded tables can name a line: every room separator of
// room.dat (index: the room it begins; text: the rest of the line, line end
// removed) and every row of ways.dat (index: the room; text: null); the
// numbers line of every object of obj.dat and NPC type of npc.dat (index:
// from 0; text: null), called while the record still holds the file's room.
extern void (*world_mark)(const char *file, int line, int index, const char *text);
// Formats a report on r's file through the hook. Dropped without the hook,
// and once r is shifted.
void rd_report(rdfile *r, int line, int severity, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
// What the white space after a numbers line would swallow, looked at
// without reading it (the checker only).
enum { RD_END_CLEAN, RD_END_TEXT, RD_END_EMPTY, RD_END_BLANKS, RD_END_EOF };
int rd_peekend(rdfile *r);
// The character c named for a message: "x" in quotes, "the line end",
// "byte 0x01" or "the end of the file".
const char *rd_charname(int c, char *buf, int size);
// A screen line holds 79 characters; the terminal wraps a longer one mid-word.
constexpr int SCREENLINE = 79;
// The column after showing s from column col: a tab to the next multiple
// of 8, a UTF-8 sequence as one character, the line end as nothing.
int rd_width(const char *s, int col);
// Reports a shown line of `width` characters that the screen cannot hold.
void rd_linewidth(rdfile *r, int line, int width);
// Reports synonym k of `owner` ("object 3", "NPC type 2"), read from
// `line`, when it is empty or no word a player types can match it.
void rd_synonym(rdfile *r, int line, int k, const char *syn, const char *owner);

// ---- rooms ----
void countrooms();
void roomdesc(int brief);

// ---- exits ----
void initways();

// ---- objects ----
void initobj();
void showobj();

// ---- NPCs ----
void initnpc();
void shownpc();

// ---- help ----
void help();
void longhelp();
