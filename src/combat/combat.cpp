// Picking a fight: the fight loop with its clock and combat tick, and fleeing.
#include "combat/combat.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"
#include "items/items.h"
#include <cstring>

void battletick()
{
    plat_sound(500);
    plat_delay(30);
    plat_nosound();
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

static int flee(int f)
{
    int here = pl.curloc;
    if (!hasexit(here)) {
        outf("\a\a\aRoom %d has no exits!!!\n", pl.curloc);
        waitkey();
        return 0;
    }
    int r;
    do
        r = number_range(1, 6);
    while (way[here][r] == NOEXIT);
    outf("You flee %s", departs[r]);
    pl.curloc = way[here][r];
    pl.pos = POS_STANDING;
    npc[f].pos = POS_STANDING;
    return 2;
}

int kill()
{
    if (!cmd(response, "kill", 4))
        return 0;
    if (strlen(response) < 6) {
        outs("Kill who?\n");
        return 1;
    }
    char item[20];
    argword(item, 4);
    int f = -1;
    for (int i = 0; i <= maxnpc && f < 0; i++) {
        if (npc[i].curloc != pl.curloc || nullword(item))
            continue;
        for (int k = 1; k <= 4; k++) {
            if (cmd(item, npc[i].syn[k], (int)strlen(npc[i].syn[k]))) {
                f = i;
                break;
            }
        }
    }
    if (f < 0) {
        outs("You do not see them here.\n");
        return 1;
    }
    if (isnull(npc[f].syn[4])) {
        outs("You can't kill them!\n");
        return 1;
    }
    for (;;) {
        pl.pos = POS_FIGHTING;
        npc[f].pos = POS_FIGHTING;
        int k;
        for (;;) {
            fightclock();
            if (q_waiting > 0) {
                outs("\n");
                qrelease();
                outs("\n");
                showprompt();
            }
            if (!plat_kbhit(clockwake(2)))
                continue;
            k = plat_getch();
            if (k != KEY_REDRAW && k != KEY_RESIZE)
                break;
            // A resume or a resize is no key: the prompt again, and the fight's clock goes on.
            if (k == KEY_REDRAW)
                color(1);
            outs("\n");
            showprompt();
        }
        inputkey(k);
        if (strlen(response) > 55) {
            showprompt();
            continue;
        }
        striplead();
        if (cmd(response, "flee", 4))
            return flee(f);
        showprompt();
    }
}
