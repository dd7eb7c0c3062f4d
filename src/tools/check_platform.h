// The machine the world checker gives the game's readers: files from one
// folder, output captured, and leaving the program turned into a return.
// The editor's machine is this one with two things put in its place: where
// the files come from, and output shown on the terminal.
#pragma once
#include "platform/platform.h"
#include <string>

// The folder the data files are read from.
void checkplat_dir(const std::string &dir);
// Everything the game printed since the last clear.
std::string &checkplat_output();
// Runs one of the game's loaders; false when it ended the program, as the
// loaders do on a fatal data-file error.
bool checkplat_run(void (*fn)());
// How many times a loader has ended the program so far.
unsigned long checkplat_ends();

// ---- for a machine built on this one ----
// A data file opened for reading as the game opens one: only a plain file,
// never waiting for a FIFO's writer. Null with errno set.
FILE *checkplat_open(const std::string &path);
// Where the files come from instead of the folder: opens a data file by
// its name, null with errno set; and the stamp of a file it opened (false:
// not one of its own). Both null: the folder.
struct checkplat_source {
    FILE *(*open)(const char *name);
    bool (*stamp)(FILE *f, filestamp *s);
};
void checkplat_from(const checkplat_source *src);
// Output shown on the terminal instead of captured: clearing and moving the
// cursor then print their escapes, and the width is the terminal's.
void checkplat_show(bool on);
