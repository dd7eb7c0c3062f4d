// The room file: counted once at start-up, scanned again for every description.
#include "world/world.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"

void countrooms()
{
    rdfile r;
    if (!rd_open(&r, "room.dat")) {
        outs("\n\aError, cannot open ROOM.DAT room data file.\n\n");
        game_fatal(false);
    }
    char show[81];
    int counter = 0;
    // Stops at the end marker, or at the end of a file that has none.
    while (rd_gets(&r, show, 80)) {
        if (show[0] == '~')
            counter++;
        if (show[0] == '_')
            break;
    }
    rd_close(&r);
    if (counter - 1 > MAXROOMS) {
        outf("\n\aError, ROOM.DAT holds %d rooms; at most %d fit.\n\n", counter - 1, MAXROOMS);
        game_fatal(false);
    }
    if (counter - 1 < 1) {
        outs("\n\aError, ROOM.DAT holds no rooms.\n\n");
        game_fatal(false);
    }
    totalrooms = (int16_t)(counter - 1);
}

void roomdesc(int brief)
{
    rdfile r;
    if (!rd_open(&r, "room.dat")) {
        outs("\n\aError, cannot open ROOM.DAT room description data file.\n\n");
        game_fatal(true);
    }
    char show[81];
    int room = 0;
    bool printed = false;
    while (rd_gets(&r, show, 80)) {
        if (show[0] == '~' && printed)
            break;
        // The end marker closes the world, as it does for the count: a room
        // past the last one (a flee may take an exit of 200) shows nothing.
        if (show[0] == '_')
            break;
        if (show[0] == '~') {
            room++;
        } else if (room == pl.curloc) {
            outf("%s", show);
            if (brief == 1)
                break;
            printed = true;
        }
    }
    rd_close(&r);
}
