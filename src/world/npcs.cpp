// The NPC file: types copied into the NPC table, and the room listing.
#include "world/world.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"
#include "combat/combat.h"
#include <cstring>
#include <strings.h>

const char *const npcnumname[NPCNUMBERS] = {
    "curloc", "mobility", "maxhit", "maxmana", "maxmove", "ac",      "alignment",
    "exp",    "gold",     "level",  "pos",     "hitroll", "damroll", "bonus"};

// ---- what the checker is told ----
// The type before type t, whose record began on line `prev` (0: there is none).
static const char *npcbefore(char *buf, size_t size, int t, int prev)
{
    snprintf(buf, size, "NPC type %d (from line %d)", t, prev);
    return prev ? buf : nullptr;
}

// The count line of type t, from line `at`, where rd_scan made `made` numbers.
static void npccount(rdfile *r, int t, int made, int at, int prev)
{
    char buf[48];
    const char *before = npcbefore(buf, sizeof buf, t, prev);
    int c = rd_getc(r);
    rd_ungetc(r, c);
    char what[40];
    snprintf(what, sizeof what, "the count of NPC type %d", t + 1);
    if (made < 1) {
        if (!rd_outofplace(r, c, what, before)) {
            char ch[24];
            rd_report(r, r->line, REPORT_ERROR, "%s where %s should be",
                      rd_charname(c, ch, sizeof ch), what);
            r->shifted = true;
        }
    } else if (c == ',' && before) {
        rd_report(r, at, REPORT_ERROR,
                  "a numbers line where %s should be: %s is probably a line short (or has a "
                  "line too many)",
                  what, before);
        r->shifted = true;
    } else if (rd_peekend(r) == RD_END_TEXT) {
        rd_report(r, at, REPORT_ERROR,
                  "the count line of NPC type %d goes on after its number: the rest is read as "
                  "its numbers",
                  t + 1);
        r->shifted = true;
    }
}

// Where the numbers line of type t, from line `at`, placed it.
static void npcplace(rdfile *r, int t, int at)
{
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

// ---- the reader ----
// Reads the numbers and texts of type t into the buffer record; `prev` is
// the line of the type before, 0 for none. False when the file cuts it short.
static bool npcrecord(rdfile *r, int t, int prev)
{
    n *b = &npc[NPCBUF];
    int at = r->line;
    int made = rd_scan(r, "%d,%d,%d,%d,%d,%d,%d,%lu,%d,%d,%d,%d,%d,%d", &b->curloc, &b->mobility,
                       &b->maxhit, &b->maxmana, &b->maxmove, &b->ac, &b->alignment, &b->exp,
                       &b->gold, &b->level, &b->pos, &b->hitroll, &b->damroll, &b->bonus);
    if (world_report) {
        char owner[24], buf[48];
        snprintf(owner, sizeof owner, "NPC type %d", t + 1);
        const char *before = npcbefore(buf, sizeof buf, t, prev);
        if (rd_numbers(r, at, owner, before, made, NPCNUMBERS, npcnumname))
            npcplace(r, t, at);
    }
    // The buffer still holds the file's room: the editor reads it here.
    if (world_mark)
        world_mark(r->name, at, t, nullptr);
    // The "\n" that closes the numbers swallows all white space after them.
    if (made == NPCNUMBERS)
        rd_scan(r, "\n");
    b->hit = b->maxhit;
    b->mana = b->maxmana;
    b->move = b->maxmove;
    int synline[5] = {0, 0, 0, 0, 0};
    bool whole = rd_texts(r, b->title, b->small, b->syn, synline,
                          t + 1 < filenpc ? "next NPC type's count line" : nullptr);
    if (whole && world_report)
        npctexts(r, t, synline);
    return whole;
}

// Makes `count` NPCs of the type in the buffer record, numbered from *next.
// Ends the game when they do not fit.
static void npcmake(rdfile *r, int t, int count, int countline, int *next)
{
    if (*next + count > NPCBUF) {
        rd_report(r, countline, REPORT_ERROR, "NPC type %d brings the NPCs to %d; at most %d fit",
                  t + 1, *next + count, NPCBUF);
        rd_close(r);
        outf("\n\aError, NPC.DAT makes more than %d NPCs.\n\n", NPCBUF);
        game_fatal(true);
    }
    const n *b = &npc[NPCBUF];
    for (int i = 0; i < count; i++) {
        n *x = &npc[(*next)++];
        *x = *b;
        x->min = x->sec = 0;
        x->syn[0][0] = '\0';
        if (b->curloc == 0)
            x->curloc = (int16_t)number_range(1, totalrooms);
    }
    // Kept as the copies are made: a mark of the next type sees how many are.
    maxnpc = (int16_t)(*next - 1);
}

void initnpc()
{
    maxnpc = -1;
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
    int next = 0, t = 0, prev = 0;
    for (; t < filenpc; t++) {
        // White space the count's "%d" would skip anyway, passed first to know its line.
        rd_nextchar(&r);
        int countline = r.line;
        int16_t count = 0;
        int made = rd_scan(&r, "%d", &count);
        if (made < 1 && rd_nextchar(&r) == EOF)
            break;  // the file ends before its header says
        if (world_report)
            npccount(&r, t, made, countline, prev);
        if (made == 1)
            rd_scan(&r, "\n");
        // A type the file cuts short makes no NPCs, as for objects.
        if (!npcrecord(&r, t, prev))
            break;
        prev = countline;
        if (count < 0) {
            rd_report(&r, countline, REPORT_WARNING,
                      "NPC type %d has the count %d: it makes no NPC", t + 1, count);
            count = 0;
        }
        npcmake(&r, t, count, countline, &next);
    }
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
