// The status prompt shown before every command line.
#include "console/console.h"
#include "game/state.h"
#include <cstdio>

void showprompt()
{
    // A maximum of 0 can only come from an edited file: show 0% rather than divide by it.
    double pct = pl.maxhit != 0 ? (double)pl.hit / (double)pl.maxhit * 100.0 : 0.0;
    // The buffer holds 39 characters; unusual values are cut to fit.
    snprintf(prompt, sizeof prompt, "<%dhp %dm %dmv leader: %.0f%%> ", pl.hit, pl.mana, pl.move, pct);
    outs(prompt);
}
