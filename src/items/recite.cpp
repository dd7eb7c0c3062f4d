// Reciting scrolls; a recall scroll carries the player home to room 1.
#include "items/items.h"
#include "game/state.h"
#include "console/console.h"
#include <cstring>

int recite()
{
    if (!cmd(response, "recite", 6))
        return 0;
    if (strlen(response) < 8) {
        outs("Recite what?\n");
        return 1;
    }
    char item[20];
    argword(item, 6);
    int result = 1;
    bool done = false;
    for (int a = 0; a <= maxobj; a++) {
        if (!objmatch(a, item) || obj[a].magic == 0)
            continue;
        int e = ininv(a);
        if (e < 0)
            continue;
        inv[e] = -1;
        outf("You recite %s which dissolves.\n", obj[a].small);
        done = true;
        obj[a].curloc = 0;
        if (obj[a].magic == 1) {
            pl.curloc = 1;
            result = 2;
        }
    }
    if (!done) {
        outs("You can't recite that!\n");
        return 1;
    }
    packinv();
    return result;
}
