// What orlesk-build hands to other programs: the map to Graphviz, a trial
// of the world to the game.
#pragma once
#include "tools/check.h"
#include <string>
#include <vector>

// Writes the checker's map of w, room `here` marked, to path: DOT for .dot,
// Graphviz's dot makes .svg and .png. The file is replaced whole or not at
// all. "" or what went wrong, with what to do.
std::string write_mapfile(const worldview &w, int here, const std::string &path);

// The game beside this program, or on PATH; "" when there is none.
std::string find_game();
// How this program was started (argv[0]), from main before any chdir: where
// it is, for find_game on a system without /proc/self/exe.
void set_self(const char *argv0);
// The checker, found the same way.
std::string find_checker();
// A character for a trial: the player file's three lines.
std::string trial_player();
// Runs the game in dir on this terminal, with the character brought to
// room `room` through the game's own warp before the builder sees it.
// Returns "" or what went wrong; *status gets the game's exit status, *sig
// a signal that came to end the editor meanwhile (0: none), for the caller
// to take once the trial is cleaned up.
// With record, the lines the builder typed once the character stood there
// are added to it, each with the seconds since the line before.
struct typedline {
    std::string text;
    int seconds;
};
std::string play_game(const std::string &game, const std::string &dir, int room, int *status,
                      int *sig, std::vector<typedline> *record = nullptr);

// Writes the recorded lines of a trial from `room` as a transcript at file,
// from a new character in room 1 as orlesk-check --play starts one, then
// has the checker fill in what the game prints on the world in dir and
// play it once to see it pass. "" or what went wrong.
std::string record_transcript(const std::string &file, const std::string &dir, int room,
                              const std::vector<typedline> &lines);
