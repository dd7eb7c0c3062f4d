// Readers of the five data files and the room listings.
#pragma once
#include <cstdio>
#include <cstdint>

// ---- text-mode reading ----
// A data file read as on the old system: CR LF and lone CR count as one line
// end. Tracks the line number for diagnostics.
struct rdfile {
    FILE *f;
    int line;         // 1-based line of the next character
    int pushback;     // one character put back, or -1
};
bool rd_open(rdfile *r, const char *name);
void rd_close(rdfile *r);
int rd_getc(rdfile *r);
void rd_ungetc(rdfile *r, int c);
// fgets: at most limit-1 characters, stopping after a line end. NULL at the end.
char *rd_gets(rdfile *r, char *buf, int limit);
// fgets followed by removing the last character (the line end), never
// indexing before the buffer. At the end of the file: buf empty, false.
bool rd_field(rdfile *r, char *buf, int limit);
// A scanf subset: %d into int16_t (clamped), %lu into uint32_t (clamped),
// literal characters, and white space that skips any white space.
// Returns the number of conversions made.
int rd_scan(rdfile *r, const char *fmt, ...);

// Optional hook for diagnostics while loading (the world checker sets it).
// severity: 0 warning, 1 error.
extern void (*world_report)(const char *file, int line, int severity, const char *msg);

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
