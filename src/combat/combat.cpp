// Picking a fight: the fight loop with its clock and combat tick, and fleeing.
#include "combat/combat.h"
#include "game/state.h"
#include "console/console.h"
#include "items/items.h"
#include "world/world.h"
#include <cstring>

void battletick()
{
    plat_sound(500);
    plat_delay(30);
    plat_nosound();
    // A reader's mode makes the fight heard where no sound device plays the tick.
    if (plat_reader() && !plat_heard())
        outs("\a");
}

// The clock of the fight: the 4-second rule, then the 2-second rule, on one mark.
static void fightclock()
{
    clockstep();
    if ((tmptime & 1) == 0 && tmptime > onetime) {
        uint32_t b = (tmptime - onetime) / 2;
        onetime = tmptime;
        for (uint32_t i = 0; i < b; i++)
            if (soundbudget())
                battletick();
    }
}

static next flee(int f)
{
    int here = pl.curloc;
    if (!hasexit(here)) {
        outf("\a\a\aRoom %d has no exits!!!\n", pl.curloc);
        waitkey();
        // The fight ends with "flee" still in the line, which the rows after
        // kill's refuse: "What!?!".
        return PASS;
    }
    int r;
    do
        r = number_range(1, NDIRS);
    while (way[here][r] == NOEXIT);
    outf("You flee %s", dirs[r].to);
    pl.curloc = way[here][r];
    pl.pos = POS_STANDING;
    npc[f].pos = POS_STANDING;
    return DESCRIBE;
}

next kill()
{
    if (!cmd(response, "kill", 4))
        return PASS;
    if (strlen(response) < 6) {
        outs("Kill who?\n");
        return TOP;
    }
    char item[WORDSIZE];
    argword(item, 4);
    int f = nullword(item) ? -1 : npcnamed(item, pl.curloc);
    if (f < 0) {
        outs("You do not see them here.\n");
        return TOP;
    }
    if (isnull(npc[f].syn[4])) {
        outs("You can't kill them!\n");
        return TOP;
    }
    for (;;) {
        pl.pos = POS_FIGHTING;
        npc[f].pos = POS_FIGHTING;
        // The fight's clock runs until a key comes, then the line's.
        inputwith(fightclock, 2);
        if (strlen(response) > LINELONG) {
            showprompt();
            continue;
        }
        striplead();
        if (cmd(response, "flee", 4))
            return flee(f);
        showprompt();
    }
}
