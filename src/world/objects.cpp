// The object file and the listing of the objects in the player's room.
#include "world/world.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"
#include "combat/combat.h"
#include <cstring>

// Random rooms for objects never include the last room; a one-room world
// has no such room, so they go to room 1.
static int16_t objroom()
{
    if (totalrooms < 2)
        return 1;
    return (int16_t)number_range(1, totalrooms - 1);
}

void initobj()
{
    rdfile r;
    if (!rd_open(&r, "obj.dat")) {
        outs("\n\aError, cannot open OBJ.DAT object data file.\n\n");
        game_fatal(true);
    }
    int16_t last = 0;
    rd_scan(&r, "TYPES OF OBJ'S: %d\n", &last);
    if (last > OBJSIZE - 1) {
        rd_close(&r);
        outf("\n\aError, OBJ.DAT names %d objects; at most %d fit.\n\n", last + 1, OBJSIZE);
        game_fatal(true);
    }
    maxobj = last;
    for (int a = 0; a <= maxobj; a++) {
        o *x = &obj[a];
        int c = rd_getc(&r);
        while (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f')
            c = rd_getc(&r);
        // A file shorter than its header ends the records at its end.
        if (c == EOF) {
            maxobj = (int16_t)(a - 1);
            break;
        }
        rd_ungetc(&r, c);
        rd_scan(&r, "%d,%d,%d,%d,%d,%d,%d,%d\n", &x->curloc, &x->ac, &x->hitroll,
                &x->damroll, &x->food, &x->water, &x->magic, &x->worn);
        x->num = (int16_t)a;
        if (x->curloc == 0)
            x->curloc = objroom();
        bool whole = rd_field(&r, x->title, 80) && rd_field(&r, x->small, 40);
        for (int k = 1; k <= 4 && whole; k++)
            whole = rd_field(&r, x->syn[k], 30);
        // A record the file cuts short is none: its missing synonyms would
        // be empty, and an empty synonym matches every word.
        if (!whole) {
            *x = o{};
            maxobj = (int16_t)(a - 1);
            break;
        }
    }
    rd_close(&r);
}

void showobj()
{
    for (int a = 0; a <= maxobj; a++) {
        if (obj[a].curloc == pl.curloc) {
            color(2);
            outf("%s\n", obj[a].title);
            color(1);
        }
    }
}
