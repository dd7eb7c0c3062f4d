// Help: the short screen, and entries looked up in help.dat by topic.
#include "world/world.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"
#include <cstdio>
#include <cstring>

void help()
{
    outs("HELP\n");
    outs(" For a quick summary screen type QUICK.  To display more\n");
    outs("detailed help, type HELP SUBJECT.\n\n");
    outs("Some help topics are:  !, COLOR, BRIEF, DONATE, DROP, EQUIPMENT, GET, HOLD,\n");
    outs("INVENTORY, LOOK, RECITE, REMOVE, ROOMNUM, SHELL, VERBOSE, WARP, WAYS, WEAR,\n");
    outs("WIELD\n");
}

void longhelp()
{
    rdfile r;
    if (!rd_open(&r, "help.dat")) {
        outs("\n\aError, cannot open HELP.DAT help data file.\n\n");
        return;
    }
    // The topic buffer holds 24 characters; a longer topic is cut to fit.
    char item[25] = "";
    if (strlen(response) > 5)
        snprintf(item, sizeof item, "%.24s", response + 5);
    size_t n = strlen(item);
    char show[81];
    bool found = false;
    // A file without an end marker stops at its end.
    while (rd_gets(&r, show, 80)) {
        if (show[0] != '~') {
            if (cmd(show, item, (int)n))
                found = true;
            if (found)
                outf("%s", show);
        }
        if (show[0] == '~' && found)
            break;
        if (show[0] == '_')
            break;
    }
    if (!found)
        outs("Help could not be found for that topic.\n");
    rd_close(&r);
}
