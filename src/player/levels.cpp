// Levels earned by experience, and the score report.
#include "player/player.h"
#include "game/state.h"
#include "console/console.h"
#include "combat/combat.h"
#include <cstring>

void advance()
{
    while (pl.level >= 0 && pl.level < MAXLEVEL && pl.exp >= levexp[pl.level]) {
        outs("You rise a level!\n");
        // Saturated: a maximum wrapped negative would start every later run dead.
        int grown = pl.maxhit + number_range(7, 12);
        pl.maxhit = (int16_t)(grown > 32767 ? 32767 : grown);
        pl.level++;
        strcpy(pl.title, levtitle[pl.level]);
    }
}

next score()
{
    if (!cmd(response, "score", 5))
        return PASS;
    outs("Your Score:\n");
    outf("You have %d(%d) hit, %d(%d) mana and %d(%d) movement points.\n", pl.hit, pl.maxhit,
         pl.mana, pl.maxmana, pl.move, pl.maxmove);
    outf("Your armor class is %d/10; your alignment is: %d\n", pl.ac, pl.alignment);
    outs("Your regeneration factors are:  H: 0     M: 0     V: 0\n");
    outf("You have scored %lu exp, and have %d gold coins.\n", (unsigned long)pl.exp, pl.gold);
    if (pl.level >= 0 && pl.level < MAXLEVEL)
        outf("You need %lu exp to reach your next level.\n",
             (unsigned long)(uint32_t)(levexp[pl.level] - pl.exp));
    else
        outs("You're already at the highest level possible!\n");
    uint32_t played = plat_time() - starttime;
    pl.sec = (int16_t)((int16_t)played + pl.min);
    // The true seconds, however long the play: the 16-bit field wraps after 9 hours.
    outf("You have been playing for %lu seconds.\n", (unsigned long)(uint32_t)(played + (uint32_t)pl.min));
    outf("This ranks you as %s %s (level %d)\n", pl.name, pl.title, pl.level);
    outf("You are %s.\n", posname(pl.pos));
    return TOP;
}
