// Reciting scrolls; a recall scroll carries the player home to room 1.
#include "items/items.h"
#include "game/state.h"
#include "console/console.h"
#include <cstring>

// Uses up each carried object that the word names and whose magic is not 0, moving it to location
// 0, and closes the gaps in inv afterwards.
next recite()
{
    if (!cmd(response, "recite", 6))
        return PASS;
    if (strlen(response) < 8) {
        outs("Recite what?\n");
        return TOP;
    }
    char item[WORDSIZE];
    argword(item, 6);
    next result = TOP;
    bool done = false;
    int e;
    for (int a = carried(0, item, &e); a >= 0; a = carried(a + 1, item, &e)) {
        if (obj[a].magic == 0)
            continue;
        inv[e] = -1;
        outf("You recite %s which dissolves.\n", obj[a].small);
        done = true;
        obj[a].curloc = 0;
        // The loop goes on after this, so later matches dissolve too and the result stays
        // DESCRIBE.
        if (obj[a].magic == 1) {
            pl.curloc = 1;
            result = DESCRIBE;
        }
    }
    if (!done) {
        outs("You can't recite that!\n");
        return TOP;
    }
    packinv();
    return result;
}
