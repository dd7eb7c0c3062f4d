// The machine the world checker gives the game's readers: files from one
// folder, output captured, and leaving the program turned into a return.
// The editor's machine is this one with two things put in its place: where
// the files come from, and where output goes while it is shown.
#pragma once
#include "platform/platform.h"
#include <cstdint>
#include <string>
#include <vector>

// The folder the data files are read from.
void checkplat_dir(const std::string &dir);
// Everything the game printed since the last clear.
std::string &checkplat_output();
// Runs one of the game's loaders; false when it ended the program, as the
// loaders do on a fatal data-file error.
bool checkplat_run(void (*fn)());
// How many times a loader has ended the program so far.
unsigned long checkplat_ends();

// ---- a game played from a script (orlesk-check --play) ----
// One step of the script: keys typed at once, or seconds let pass.
struct checkplat_step {
    std::string keys;  // typed; empty for a pause
    int wait = 0;      // seconds of the pause
};
// From now on the keys and the clock come from the steps, the clock starting
// at `start` and moving only in their pauses; player.dat reads `player`
// (none: no such file) and a save is kept in memory instead. Output is
// captured as it is by the checker.
void checkplat_script(const std::vector<checkplat_step> &steps, uint32_t start,
                      const std::string *player);
// Where in the output each step began: the output's length when the game
// first looked for that step's keys or seconds; npos for a step it never
// came to.
const std::vector<size_t> &checkplat_starts();

// ---- for a machine built on this one (the editor's) ----
// A data file opened for reading as the game opens one: only a plain file,
// never waiting for a FIFO's writer. Null with errno set.
FILE *checkplat_open(const std::string &path);
// Where the files come from instead of the folder: opens a data file by its
// name, null with errno set; and the stamp of a file it opened (false: not
// one of its own). Null: the folder.
struct checkplat_source {
    FILE *(*open)(const char *name);
    bool (*stamp)(FILE *f, filestamp *s);
};
void checkplat_from(const checkplat_source *src);
// Output shown instead of captured: the screen's own verbs take the
// output, its escapes and questions. Null: captured again.
struct checkplat_screen {
    void (*write)(const char *s, size_t n);
    void (*write_err)(const char *s, size_t n);
    void (*flush)();
    void (*cls)();
    void (*locate)(int row, int col);
    void (*move)(int rows, int cols);
    int (*columns)();
    bool (*get_rc)(int *row, int *col);
    void (*set_ansi)(bool on);
    bool (*no_color)();
};
void checkplat_show(const checkplat_screen *s);
