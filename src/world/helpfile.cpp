// Help: the short screen, and entries looked up in help.dat by topic.
#include "world/world.h"
#include "game/state.h"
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
    bool ended = false;
    // For the checker: the piece read continues a long line (of a separator),
    // and text stands since the last separator.
    bool cont = false, contsep = false, open = false;
    // ... and the width of the line so far, and whether it is shown as text.
    int width = 0;
    bool text = false;
    int at = r.line;
    // A file without an end marker stops at its end.
    while (rd_gets(&r, show, 80)) {
        if (world_report) {
            size_t len = strlen(show);
            if (cont && (show[0] == '~' || show[0] == '_'))
                rd_report(&r, at, REPORT_ERROR,
                          "line longer than 78 characters: its piece from character 80 begins "
                          "with \"%c\" and is taken as %s",
                          show[0], show[0] == '~' ? "a separator" : "the end marker");
            else if (cont && contsep)
                rd_report(&r, at, REPORT_ERROR,
                          "separator line longer than 78 characters: its rest is read as help text");
            if (show[0] == '_' && open)
                rd_report(&r, at, REPORT_ERROR,
                          "the last entry is not closed by a \"~\" line: the end marker "
                          "would be shown as part of it");
            open = show[0] == '~' ? false : open || show[0] != '_';
            if (!cont)
                width = 0;
            text = (cont ? text : true) && show[0] != '~' && show[0] != '_';
            width = rd_width(show, width);
            if (len > 0 && show[len - 1] == '\n' && text)
                rd_linewidth(&r, at, width);
            contsep = cont ? contsep : show[0] == '~';
            cont = len > 0 && show[len - 1] != '\n';
            at = r.line;
        }
        if (show[0] != '~') {
            if (cmd(show, item, (int)n))
                found = true;
            if (found)
                outf("%s", show);
        }
        if (show[0] == '~' && found)
            break;
        if (show[0] == '_') {
            ended = true;
            break;
        }
    }
    if (world_report && !ended && !found)
        rd_report(&r, at, REPORT_WARNING, "no end marker: the search ends at the end of the file");
    if (!found)
        outs("Help could not be found for that topic.\n");
    rd_close(&r);
}
