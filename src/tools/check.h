// The world checker: the five data files read by the game's own loaders,
// problems collected from their reports, the loaded tables checked, and the
// map of the world.
#pragma once
#include <ostream>
#include <string>
#include <vector>

struct diagnostic {
    std::string file;   // data file name, e.g. "room.dat"
    int line;           // 1-based; 0 for the file as a whole
    int severity;       // REPORT_WARNING or REPORT_ERROR
    std::string msg;
};

// What a check learnt about the world, enough to draw it.
struct worldview {
    bool rooms = false;              // room.dat loaded: the map can be drawn
    int nrooms = 0;
    std::vector<std::string> brief;  // [room], as brief mode shows it, line end removed
    std::vector<std::string> note;   // [room], text after "~" on its separator line
    std::vector<int> sepline;        // [room], line of its separator in room.dat
    std::vector<int> rowline;        // [room], line of its row in ways.dat, or 0
    std::vector<std::vector<int>> exits;  // [room][1..6], as the game loaded them
    std::vector<bool> reached;       // [room], reachable on foot from room 1
    std::vector<diagnostic> diags;   // in file order, then line order
};

// Checks the world in dir. Not reentrant: it runs the game's loaders on
// the game's global tables.
worldview check_world(const std::string &dir);

// "FILE:LINE: error: message"
std::string diagline(const diagnostic &d);
bool has_errors(const worldview &w);

// The rooms and exits as a Graphviz DOT graph; room `here` (0: none) is
// marked as the one a builder stands in.
void write_map(const worldview &w, std::ostream &out, int here = 0);

// The rooms and exits drawn as text, on a grid of compass steps: around
// room `here` within `steps` steps (0: as many as fit), or with here 0 the
// whole world, a grid from room 1 and one from each room the grids before
// left out. Fitted to `columns` (0: any width); whatever a grid cannot
// show (up and down, exits that bend, rooms that would share a cell) is
// listed after it.
std::string text_map(const worldview &w, int here, int steps, int columns);
