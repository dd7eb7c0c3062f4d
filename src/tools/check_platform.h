// The machine the world checker gives the game's readers: files from one
// folder, output captured, and leaving the program turned into a return.
#pragma once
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
