// Entry point of the orlesk binary.
#include "game/game.h"
#include "console/console.h"
#include <cstring>

// Settles the command line before handing over to game_main. The first argument decides the whole
// run: a known option prints to standard output and returns 0, anything else is reported on
// standard error with status 2. The game itself therefore starts only when no argument was given.
static const char usage[] = "Usage: orlesk [--help] [--version]\n";

int main(int argc, char **argv)
{
    // Each path in the body returns, so --version --help prints the version alone.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0) {
            printf("%s", usage);
            printf("A single-player text adventure. Start it in the directory that holds\n"
                   "room.dat, ways.dat, obj.dat, npc.dat and help.dat; your character is\n"
                   "kept in player.dat there. Type 'help' in the game for the commands.\n"
                   "\n"
                   "To play the installed world from any folder, run orlesk-play: it keeps\n"
                   "your character and your copy of the world in $XDG_DATA_HOME/orlesk\n"
                   "(~/.local/share/orlesk by default). See orlesk(6) and orlesk-play(6).\n");
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            printf("orlesk %s\n", ORLESK_VERSION);
            return 0;
        }
        // The game takes nothing else: a typo must not start it as if unsaid.
        if (argv[i][0] == '-')
            fprintf(stderr, "orlesk: unknown option '%s'\n%s", argv[i], usage);
        else
            fprintf(stderr, "orlesk: unexpected argument '%s'\n%s", argv[i], usage);
        return 2;
    }
    // No return follows, so by the C++ rule for main the exit status is 0 if game_main returns.
    game_main(argc, argv);
}
