// Readers of the five data files and the room listings.
#pragma once
#include "game/limits.h"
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
    long at;          // where in the file the next character is, as ftell says without asking
    int nul;          // where the last piece rd_gets read has a NUL byte, or -1
};
// Opens a data file; a failure is reported (without the hook: nothing) and
// leaves errno as plat_fopen set it. `loss` says what the player loses
// when the file is missing, for a file the game plays without (null: it
// cannot, and a missing file is an error).
bool rd_open(rdfile *r, const char *name, const char *loss = nullptr);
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
// from 0; text: null), called while the record still holds the file's room
// and, for a type, while maxnpc is the last NPC the types before it made.
extern void (*world_mark)(const char *file, int line, int index, const char *text);
// Formats a report on r's file through the hook. Dropped without the hook,
// and once r is shifted.
void rd_report(rdfile *r, int line, int severity, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
// What the white space after a numbers line would swallow, looked at
// without reading it (the checker only).
enum { RD_END_CLEAN, RD_END_TEXT, RD_END_EMPTY, RD_END_BLANKS, RD_END_EOF };
int rd_peekend(rdfile *r);
// The numbers on the rest of the line, looked at without reading them.
int rd_peeknumbers(rdfile *r);
// The character c named for a message: "x" in quotes, "the line end",
// "byte 0x01" or "the end of the file".
const char *rd_charname(int c, char *buf, int size);
// The column after showing s from column col: a tab to the next multiple
// of 8, a UTF-8 sequence as one character, the line end as nothing.
int rd_width(const char *s, int col);
// Reports a shown line of `width` characters that the screen cannot hold.
void rd_linewidth(rdfile *r, int line, int width);
// Reports synonym k of `owner` ("object 3", "NPC type 2"), read from
// `line`, when it is empty or no word a player types can match it.
void rd_synonym(rdfile *r, int line, int k, const char *syn, const char *owner);
// The six text lines of an object or NPC record, each without its line end:
// title, short name and synonyms 1 to 4 (the line of each synonym into
// synline[1..4]). `next` names what follows the record, null for nothing.
// False when the file ends before them.
bool rd_texts(rdfile *r, char *title, char *small, char (*syn)[SYNSIZE], int synline[NSYNS],
              const char *next);
// Reports the numbers line of `owner`, begun on line `at`, from which rd_scan
// made `made` of its `count` numbers, named in `names`; `before` names the
// record before it ("object 1 (from line 9)"), null for the first. False when
// the line is cut short: the record is read out of place from there on.
bool rd_numbers(rdfile *r, int at, const char *owner, const char *before, int made, int count,
                const char *const names[]);
// Reports text (c, not yet read, begins it) where `what` should begin, with
// `before`, the record before it, as the likely cause: a line short or long.
// False, and nothing reported, when c begins no text or no record is before.
bool rd_outofplace(rdfile *r, int c, const char *what, const char *before);
// Where a piece read with rd_gets stands in its line of the file: a line
// longer than one read comes in pieces, and the readers see each as a line.
struct rdline {
    bool cont = false;     // this piece continues a line longer than one read
    bool contsep = false;  // ... and that line is a separator
    bool shown = false;    // the line is shown as text
    int width = 0;         // its characters so far, as the screen counts them
};
// Reports piece `show`, read from line `at`, when it continues a long line
// yet begins with "~" (`sep` names what it is then taken as) or "_", or when
// it is the rest of a separator line (`rest` says what becomes of that).
// Returns the first character of a piece so taken for a marker, else 0.
int rd_longline(rdfile *r, const rdline *l, int at, const char *show, const char *sep,
                const char *rest);
// Counts piece `show` into its line, and reports a line the screen cannot
// hold; `shown` says whether a line that begins with it is shown as text.
void rd_piece(rdfile *r, rdline *l, int at, const char *show, bool shown);

// ---- rooms ----
void countrooms();
// Prints the text of room `room`: its first line only when brief is 1.
// A room outside the file prints nothing.
void roomdesc(int room, int brief);
// Forgets where the rooms start, as at program start.
void roomreset();
// After a count made with the report hook set: the bytes of the file that
// room's text is read from, from just past its separator to where the next
// separator begins. The text shown depends on those bytes alone, so a tool
// holding the file can tell which rooms an edit left as they were.
bool roomspan(int room, long *from, long *to);

// ---- exits ----
void initways();

// ---- the six directions ----
// dirs[k] is exit column k of `way` and the k-th value of a ways.dat row,
// 1 to 6; dirs[0] is no direction.
constexpr int NDIRS = 6;
struct direction {
    const char *name;    // "north": the word that walks, and the checker's name
    const char *letter;  // "n": the letter that walks when typed alone
    int opposite;        // the column of the way back
    const char *to;      // "to the north.\n": where a leaver or a fleer goes
    const char *from;    // "the south.\n": where an arriver comes from
};
extern const direction dirs[NDIRS + 1];

// ---- objects ----
extern const char *const objnumname[OBJNUMBERS];
void initobj();
void showobj();

// ---- NPCs ----
extern const char *const npcnumname[NPCNUMBERS];
void initnpc();
void shownpc();

// ---- help ----
// The topics the short help screen names, then the one its text invites.
constexpr int NHELPTOPICS = 20;
extern const char *const helptopics[NHELPTOPICS];
void help();
void longhelp();
