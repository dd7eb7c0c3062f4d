// The exit file: six exits per room, read as "%d," numbers.
#include "world/world.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"

void initways()
{
    rdfile r;
    if (!rd_open(&r, "ways.dat")) {
        outs("\n\aError, cannot open WAYS.DAT exit data file.\n\n");
        game_fatal(true);
    }
    for (int room = 1; room <= totalrooms; room++) {
        for (int k = 1; k <= 6; k++)
            rd_scan(&r, " %d,", &way[room][k]);
        rd_scan(&r, "\n");
    }
    rd_close(&r);
    // An exit outside the world would lead nowhere: treat it as no exit.
    for (int room = 1; room <= totalrooms; room++)
        for (int k = 1; k <= 6; k++)
            if (way[room][k] != BLOCKED && (way[room][k] < 0 || way[room][k] > totalrooms))
                way[room][k] = NOEXIT;
}
