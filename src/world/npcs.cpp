// The NPC file: types copied into the NPC table, and the room listing.
#include "world/world.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"
#include "combat/combat.h"
#include <cstring>

void initnpc()
{
    rdfile r;
    if (!rd_open(&r, "npc.dat")) {
        outs("\n\aError, cannot open NPC.DAT object data file.\n\n");
        game_fatal(true);
    }
    rd_scan(&r, "TYPES OF NPC'S: %d\n", &filenpc);
    int next = 0;
    n *b = &npc[NPCBUF];
    for (int t = 0; t < filenpc; t++) {
        int16_t count = 0;
        if (rd_scan(&r, "%d\n", &count) < 1) {
            int c = rd_getc(&r);
            if (c == EOF)
                break;  // the file ends before its header says
            rd_ungetc(&r, c);
        }
        rd_scan(&r, "%d,%d,%d,%d,%d,%d,%d,%lu,%d,%d,%d,%d,%d,%d\n", &b->curloc,
                &b->mobility, &b->maxhit, &b->maxmana, &b->maxmove, &b->ac,
                &b->alignment, &b->exp, &b->gold, &b->level, &b->pos, &b->hitroll,
                &b->damroll, &b->bonus);
        b->hit = b->maxhit;
        b->mana = b->maxmana;
        b->move = b->maxmove;
        bool whole = rd_field(&r, b->title, 80) && rd_field(&r, b->small, 40);
        for (int k = 1; k <= 4 && whole; k++)
            whole = rd_field(&r, b->syn[k], 30);
        // A type the file cuts short makes no NPCs, as for objects.
        if (!whole)
            break;
        if (count < 0)
            count = 0;
        if (next + count > NPCBUF) {
            rd_close(&r);
            outf("\n\aError, NPC.DAT makes more than %d NPCs.\n\n", NPCBUF);
            game_fatal(true);
        }
        for (int i = 0; i < count; i++) {
            n *x = &npc[next++];
            *x = *b;
            x->min = x->sec = 0;
            x->syn[0][0] = '\0';
            if (b->curloc == 0)
                x->curloc = (int16_t)number_range(1, totalrooms);
        }
    }
    maxnpc = (int16_t)(next - 1);
    rd_close(&r);
}

static void listnpcs(bool mobile)
{
    for (int i = 0; i <= maxnpc; i++) {
        if (npc[i].curloc == pl.curloc && (npc[i].mobility != 0) == mobile) {
            color(2);
            outf("%s\n", npc[i].title);
            color(1);
        }
    }
}

void shownpc()
{
    listnpcs(false);
    listnpcs(true);
}
