// Entry point of the orlesk binary.
#include "game/game.h"
#include "console/console.h"
#include <cstring>

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--help") == 0) {
        printf("Usage: orlesk [--help] [--version]\n"
               "A single-player text adventure. Start it in the directory that holds\n"
               "room.dat, ways.dat, obj.dat, npc.dat and help.dat; your character is\n"
               "kept in player.dat there. Type 'help' in the game for the commands.\n");
        return 0;
    }
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        printf("orlesk %s\n", ORLESK_VERSION);
        return 0;
    }
    game_main(argc, argv);
}
