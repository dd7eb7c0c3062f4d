// Help: the short screen, and entries looked up in help.dat by topic.
#include "world/world.h"
#include "game/state.h"
#include "console/console.h"
#include <cstdio>
#include <cstring>

const char *const helptopics[NHELPTOPICS] = {
    "!", "COLOR", "BRIEF", "DONATE", "DROP", "EQUIPMENT", "GET", "HOLD", "INVENTORY", "LOOK",
    "RECITE", "REMOVE", "ROOMNUM", "SHELL", "VERBOSE", "WARP", "WAYS", "WEAR", "WIELD", "QUICK",
};

void help()
{
    outs("HELP\n");
    outf(" For a quick summary screen type %s.  To display more\n", helptopics[NHELPTOPICS - 1]);
    outs("detailed help, type HELP SUBJECT.\n\n");
    // The topics fill the screen's lines, a comma after all but the last.
    const char *lead = "Some help topics are:  ";
    outs(lead);
    int col = (int)strlen(lead);
    for (int i = 0; i < NHELPTOPICS - 1; i++) {
        bool last = i == NHELPTOPICS - 2;
        int w = (int)strlen(helptopics[i]) + (last ? 0 : 1);
        if (i > 0) {
            bool wrap = col + 1 + w > SCREENLINE;
            outs(wrap ? "\n" : " ");
            col = wrap ? 0 : col + 1;
        }
        outf("%s%s", helptopics[i], last ? "" : ",");
        col += w;
    }
    outs("\n");
}

// What the checker is told while the file is read.
namespace {
struct helpscan {
    rdline l;           // the line the piece read belongs to
    bool open = false;  // text stands since the last separator
    int at = 1;         // line of the piece read
};
}  // namespace

static void helpnote(rdfile *r, helpscan *s, const char *show)
{
    rd_longline(r, &s->l, s->at, show, "a separator", "its rest is read as help text");
    if (show[0] == '_' && s->open)
        rd_report(r, s->at, REPORT_ERROR,
                  "the last entry is not closed by a \"~\" line: the end marker would be shown "
                  "as part of it");
    s->open = show[0] == '~' ? false : s->open || show[0] != '_';
    rd_piece(r, &s->l, s->at, show, true);
    s->at = r->line;
}

void longhelp()
{
    rdfile r;
    if (!rd_open(&r, "help.dat",
                 "the game plays without it, but every HELP SUBJECT answers only that it cannot "
                 "open HELP.DAT (HELP alone still shows the short screen)")) {
        outs("\n\aError, cannot open HELP.DAT help data file.\n\n");
        return;
    }
    // The topic buffer holds 24 characters; a longer topic is cut to fit.
    char item[25] = "";
    if (strlen(response) > 5)
        snprintf(item, sizeof item, "%.24s", response + 5);
    size_t n = strlen(item);
    char show[TEXTREAD + 1];
    bool found = false, ended = false;
    helpscan s;
    // A file without an end marker stops at its end.
    while (rd_gets(&r, show, TEXTREAD)) {
        if (world_report)
            helpnote(&r, &s, show);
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
        rd_report(&r, s.at, REPORT_WARNING, "no end marker: the search ends at the end of the file");
    if (!found)
        outs("Help could not be found for that topic.\n");
    rd_close(&r);
}
