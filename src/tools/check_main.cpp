// orlesk-check: finds the mistakes of a world before anyone plays it, draws
// its map, and plays its transcripts.
#include "tools/check.h"
#include "tools/play.h"
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Turns the command line into a single run and that run's outcome into the exit status. The
// options are gathered first, then judged together, and the folder is tested last before work
// starts. A transcript is handed whole to play_transcript, whose result becomes the status;
// otherwise check_world runs once, and its worldview supplies the problem lines, the map and the
// status in that order. Status 2 marks a request that could not be run, apart from the 1 of a
// world with errors.
static const char usage[] =
    "Usage: orlesk-check [--map | --text-map] [DIR]\n"
    "       orlesk-check --play TRANSCRIPT [--update] [DIR]\n"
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
    "  --text-map write the whole world's map as text on standard output,\n"
    "             fitted to the terminal's width (80 columns on a pipe)\n"
    "  --play TRANSCRIPT\n"
    "             play the world from a new character in room 1, typing the\n"
    "             transcript's \"> \" lines, and compare what the game prints\n"
    "             with the transcript's other lines; differences are shown as\n"
    "             diffs, and the exit status is 1 when there is one. The clock\n"
    "             moves only at \"@wait SECONDS\"; \"@player FILE\" at the top\n"
    "             starts from that player file; \"#\" lines are comments\n"
    "  --update   with --play: rewrite the transcript's expected lines with\n"
    "             what the game printed\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

int main(int argc, char **argv)
{
    bool map = false, textmap = false, update = false;
    const char *dir = nullptr, *transcript = nullptr;
    // Arguments act in order: --help ends the run at once, but an unknown option before it has
    // already returned 2.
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
        } else if (strcmp(argv[i], "--text-map") == 0) {
            textmap = true;
        } else if (strcmp(argv[i], "--update") == 0) {
            update = true;
        } else if (strcmp(argv[i], "--play") == 0) {
            if (i + 1 == argc || transcript) {
                std::cerr << "orlesk-check: --play takes one transcript\n" << usage;
                return 2;
            }
            // The next word is taken whatever it looks like, so "--play --update" names a
            // transcript "--update". Stepping i keeps the loop from reading it again as the
            // folder.
            transcript = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            // A lone "-" does not come here; it is taken as a folder name.
            std::cerr << "orlesk-check: unknown option '" << argv[i] << "'\n" << usage;
            return 2;
        } else if (dir) {
            std::cerr << "orlesk-check: only one folder can be checked\n" << usage;
            return 2;
        } else {
            dir = argv[i];
        }
    }
    if (!dir)
        dir = ".";
    // Tested after the loop because --update may stand before --play.
    if (update && !transcript) {
        std::cerr << "orlesk-check: --update goes with --play\n" << usage;
        return 2;
    }
    // Flags are summed, not occurrences: "--map --map" gives 1 and passes, "--map --play t" gives
    // 2 and is refused.
    if ((int)map + (int)textmap + (transcript != nullptr) > 1) {
        std::cerr << "orlesk-check: --map, --text-map and --play are runs of their own\n" << usage;
        return 2;
    }
    struct stat st;
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::cerr << "orlesk-check: " << dir << ": no such folder\n";
        return 2;
    }

    // Returns before check_world below, since play_transcript makes that call itself.
    if (transcript)
        return play_transcript(transcript, dir, update, std::cout, std::cerr);

    worldview w = check_world(dir);
    // With a map on standard output, problem lines there would break the graph piped to dot.
    std::ostream &report = map || textmap ? std::cerr : std::cout;
    for (const diagnostic &d : w.diags)
        report << diagline(d) << "\n";
    if (map && w.rooms)
        write_map(w, std::cout);
    if (textmap && w.rooms) {
        winsize ws;
        // The order matters: ws is filled only once ioctl succeeds. A width of 0 must not get
        // through, as text_map reads it as no limit.
        int columns = isatty(1) && ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
        std::cout << text_map(w, 0, 0, columns);
    }
    // A map drawn despite an error still ends in 1.
    return has_errors(w) ? 1 : 0;
}
