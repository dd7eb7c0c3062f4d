// The NPC file: types copied into the NPC table, and the room listing.
#include "world/world.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"
#include "combat/combat.h"
#include <cstring>
#include <strings.h>

// ---- what the checker is told ----
static const char *const npcnums[14] = {"curloc", "mobility", "maxhit", "maxmana", "maxmove",
                                        "ac", "alignment", "exp", "gold", "level", "pos",
                                        "hitroll", "damroll", "bonus"};

// The numbers line of type t was read with `made` numbers, from line `at`.
static void npcnumbers(rdfile *r, int t, int made, int at)
{
    if (made < 14) {
        rd_report(r, r->line, REPORT_ERROR,
                  "the numbers line of NPC type %d ends after %d of its 14 numbers (%s is missing)",
                  t + 1, made, npcnums[made]);
        r->shifted = true;
        return;
    }
    int end = rd_peekend(r);
    if (end == RD_END_TEXT) {
        rd_report(r, at, REPORT_ERROR,
                  "the numbers line of NPC type %d goes on after its 14 numbers: the rest is "
                  "taken as its title",
                  t + 1);
        r->shifted = true;
    } else if (end == RD_END_EMPTY) {
        rd_report(r, at + 1, REPORT_WARNING,
                  "the title line of NPC type %d is empty or blank: the game swallows it and "
                  "takes the next line as the title",
                  t + 1);
        r->shifted = true;
    } else if (end == RD_END_BLANKS) {
        rd_report(r, at + 1, REPORT_WARNING,
                  "the title line of NPC type %d begins with blanks: the game swallows them",
                  t + 1);
    }
    int room = npc[NPCBUF].curloc;
    // The heartbeat complains about NPCs in room 0 or 200 even in a world of 200 rooms.
    if (room != 0 && (room < 1 || room > totalrooms || room == BLOCKED))
        rd_report(r, at, REPORT_ERROR,
                  "NPC type %d is placed in room %d, which %s (rooms are 1 to %d; 0 asks for "
                  "random ones)",
                  t + 1, room, room == BLOCKED ? "no NPC may be in" : "does not exist",
                  totalrooms);
}

static void npctexts(rdfile *r, int t, const int synline[5])
{
    const n *b = &npc[NPCBUF];
    char owner[24];
    snprintf(owner, sizeof owner, "NPC type %d", t + 1);
    for (int k = 1; k <= 4; k++)
        rd_synonym(r, synline[k], k, b->syn[k], owner);
    // The first synonym names a wanderer in the news of its comings and goings.
    if (b->mobility != 0 && strcasecmp(b->syn[1], "null") == 0)
        rd_report(r, synline[1], REPORT_WARNING,
                  "NPC type %d wanders, and its first synonym, its name in the news, is null: "
                  "\"The null has arrived from ...\"",
                  t + 1);
}

void initnpc()
{
    rdfile r;
    if (!rd_open(&r, "npc.dat")) {
        outs("\n\aError, cannot open NPC.DAT object data file.\n\n");
        game_fatal(true);
    }
    if (rd_scan(&r, "TYPES OF NPC'S: %d\n", &filenpc) < 1) {
        rd_report(&r, 1, REPORT_ERROR,
                  "the first line must be the header TYPES OF NPC'S: N, where N is the "
                  "number of NPC types");
        r.shifted = true;
    }
    int next = 0;
    n *b = &npc[NPCBUF];
    int t = 0;
    for (; t < filenpc; t++) {
        int16_t count = 0;
        // White space the count's "%d" would skip anyway, passed first to know its line.
        rd_nextchar(&r);
        int countline = r.line;
        if (rd_scan(&r, "%d\n", &count) < 1) {
            int c = rd_getc(&r);
            if (c == EOF)
                break;  // the file ends before its header says
            rd_ungetc(&r, c);
            char what[24];
            rd_report(&r, r.line, REPORT_ERROR,
                      "%s where the count of NPC type %d should be", rd_charname(c, what, sizeof what),
                      t + 1);
            r.shifted = true;
        }
        int at = r.line;
        int made = rd_scan(&r, "%d,%d,%d,%d,%d,%d,%d,%lu,%d,%d,%d,%d,%d,%d", &b->curloc,
                           &b->mobility, &b->maxhit, &b->maxmana, &b->maxmove, &b->ac,
                           &b->alignment, &b->exp, &b->gold, &b->level, &b->pos, &b->hitroll,
                           &b->damroll, &b->bonus);
        if (world_report)
            npcnumbers(&r, t, made, at);
        // The buffer still holds the file's room: the editor reads it here.
        if (world_mark)
            world_mark(r.name, at, t, nullptr);
        // The "\n" that closes the numbers swallows all white space after them.
        if (made == 14)
            rd_scan(&r, "\n");
        b->hit = b->maxhit;
        b->mana = b->maxmana;
        b->move = b->maxmove;
        int synline[5] = {0, 0, 0, 0, 0};
        static const char *const syns[6] = {"", "first synonym", "second synonym",
                                            "third synonym", "fourth synonym",
                                            "next NPC type's count line"};
        bool whole = rd_field(&r, b->title, 80, "title", "short name") &&
                     rd_field(&r, b->small, 40, "short name", "first synonym");
        for (int k = 1; k <= 4 && whole; k++) {
            synline[k] = r.line;
            whole = rd_field(&r, b->syn[k], 30, syns[k], k < 4 || t + 1 < filenpc ? syns[k + 1] : nullptr);
        }
        // A type the file cuts short makes no NPCs, as for objects.
        if (!whole)
            break;
        if (world_report)
            npctexts(&r, t, synline);
        if (count < 0) {
            rd_report(&r, countline, REPORT_WARNING,
                      "NPC type %d has the count %d: it makes no NPC", t + 1, count);
            count = 0;
        }
        if (next + count > NPCBUF) {
            rd_report(&r, countline, REPORT_ERROR,
                      "NPC type %d brings the NPCs to %d; at most %d fit", t + 1, next + count,
                      NPCBUF);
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
    if (world_report) {
        int c = rd_nextchar(&r);
        if (t < filenpc)
            rd_report(&r, 1, REPORT_ERROR,
                      "the header announces %d NPC types, but the file holds %d", filenpc, t);
        else if (c != EOF)
            rd_report(&r, 1, REPORT_ERROR,
                      "the header announces %d NPC types, but more follow from line %d", filenpc,
                      r.line);
    }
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
