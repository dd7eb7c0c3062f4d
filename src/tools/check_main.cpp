// orlesk-check: finds the mistakes of a world before anyone plays it, and
// draws its map.
#include "tools/check.h"
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>

// Runs a check from the command line: the arguments are read left to right, the folder is
// confirmed with stat, check_world runs once on it, and its diagnostics are printed one per line.
// The map, when asked for, is written after them. Exit status 2 is kept for a bad command line or
// folder, apart from the 0 or 1 that gives the outcome of a check.
static const char usage[] =
    "Usage: orlesk-check [--map] [DIR]\n"
    "       orlesk-check --help | --version\n";

static const char helptext[] =
    "Checks the world in DIR (the current directory by default): room.dat,\n"
    "ways.dat, obj.dat, npc.dat and help.dat, read by the game's own readers.\n"
    "Every problem is reported as FILE:LINE: error|warning: message; the exit\n"
    "status is 1 when there is an error, 0 otherwise.\n"
    "\n"
    "  --map      write the world's map as a Graphviz DOT graph on standard\n"
    "             output (problems go to standard error), e.g.\n"
    "             orlesk-check --map data | dot -Tsvg > map.svg\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

int main(int argc, char **argv)
{
    bool map = false;
    const char *dir = nullptr;
    // --help and --version act as soon as they are reached, so with "--bad --help" the unknown
    // option is met first and the status is 2.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0) {
            std::cout << usage << "\n" << helptext;
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            std::cout << "orlesk-check " << ORLESK_VERSION << "\n";
            return 0;
        }
        if (strcmp(argv[i], "--map") == 0) {
            map = true;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::cerr << "orlesk-check: unknown option '" << argv[i] << "'\n" << usage;
            return 2;
        } else if (dir) {
            std::cerr << "orlesk-check: only one folder can be checked\n" << usage;
            return 2;
        } else {
            // A lone "-" also lands here and is taken as a folder name.
            dir = argv[i];
        }
    }
    if (!dir)
        dir = ".";
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::cerr << "orlesk-check: " << dir << ": no such folder\n";
        return 2;
    }

    worldview w = check_world(dir);
    std::ostream &report = map ? std::cerr : std::cout;
    for (const diagnostic &d : w.diags)
        report << diagline(d) << "\n";
    // When room.dat did not load there is no map, and standard output stays empty.
    if (map && w.rooms)
        write_map(w, std::cout);
    return has_errors(w) ? 1 : 0;
}
