// The object file and the listing of the objects in the player's room.
#include "world/world.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"
#include "combat/combat.h"
#include "items/items.h"
#include <cstring>

// Random rooms for objects never include the last room; a one-room world
// has no such room: the range of 1 to 0 rings its bell and gives room 1.
static int16_t objroom()
{
    return (int16_t)number_range(1, totalrooms - 1);
}

const char *const objnumname[OBJNUMBERS] = {"curloc", "ac",    "hitroll", "damroll",
                                             "food",   "water", "magic",   "worn"};

// ---- what the checker is told ----
// The room and slot of object a, as its numbers line (from line `at`) gave them.
static void objplace(rdfile *r, int a, int at)
{
    const o *x = &obj[a];
    if (x->curloc == 0 && totalrooms < 2)
        rd_report(r, at, REPORT_WARNING,
                  "object %d asks for a random room in a one-room world: it goes to room 1", a);
    else if (x->curloc < 0 || x->curloc > totalrooms)
        rd_report(r, at, REPORT_ERROR,
                  "object %d is placed in room %d, which does not exist (rooms are 1 to %d; "
                  "0 asks for a random one)",
                  a, x->curloc, totalrooms);
    if (x->worn < 0 || x->worn > HELD)
        rd_report(r, at, REPORT_WARNING,
                  "object %d has worn %d, no equipment slot (0 to 17): it can never be equipped",
                  a, x->worn);
}

// The texts of object a, read with the synonyms from line `synline`.
static void objtexts(rdfile *r, int a, const int synline[5])
{
    const o *x = &obj[a];
    char owner[24];
    snprintf(owner, sizeof owner, "object %d", a);
    for (int k = 1; k <= 4; k++)
        rd_synonym(r, synline[k], k, x->syn[k], owner);
    if ((x->worn != 0 || x->magic != 0) && isnull(x->syn[4]))
        rd_report(r, synline[4], REPORT_WARNING,
                  "object %d can be %s but its fourth synonym begins with null, so it can "
                  "never be taken",
                  a, x->magic != 0 ? "recited" : x->worn == WIELDED ? "wielded"
                                                 : x->worn == HELD ? "held" : "worn");
}

// ---- the reader ----
// The header, into maxobj. Ends the game when more objects than fit.
static void objheader(rdfile *r)
{
    int16_t last = 0;
    if (rd_scan(r, "TYPES OF OBJ'S: %d\n", &last) < 1) {
        rd_report(r, 1, REPORT_ERROR,
                  "the first line must be the header TYPES OF OBJ'S: N, where N is the "
                  "number of the last object (objects count from 0)");
        r->shifted = true;
    }
    if (last > OBJSIZE - 1) {
        rd_report(r, 1, REPORT_ERROR, "the header announces %d objects; at most %d fit", last + 1,
                  OBJSIZE);
        rd_close(r);
        outf("\n\aError, OBJ.DAT names %d objects; at most %d fit.\n\n", last + 1, OBJSIZE);
        game_fatal(true);
    }
    maxobj = last;
}

// Reads the record of object a, whose numbers line begins on line `at`;
// `prev` is the line of the record before, 0 for none. False when the
// file cuts the record short.
static bool objrecord(rdfile *r, int a, int at, int prev)
{
    o *x = &obj[a];
    int made = rd_scan(r, "%d,%d,%d,%d,%d,%d,%d,%d", &x->curloc, &x->ac, &x->hitroll,
                       &x->damroll, &x->food, &x->water, &x->magic, &x->worn);
    if (world_report) {
        char owner[24], before[48];
        snprintf(owner, sizeof owner, "object %d", a);
        snprintf(before, sizeof before, "object %d (from line %d)", a - 1, prev);
        if (rd_numbers(r, at, owner, prev ? before : nullptr, made, OBJNUMBERS, objnumname))
            objplace(r, a, at);
    }
    // Before a room is drawn: the editor learns the file's own value.
    if (world_mark)
        world_mark(r->name, at, a, nullptr);
    // The "\n" that closes the numbers swallows all white space after them.
    if (made == OBJNUMBERS)
        rd_scan(r, "\n");
    x->num = (int16_t)a;
    if (x->curloc == 0)
        x->curloc = objroom();
    int synline[5] = {0, 0, 0, 0, 0};
    bool whole = rd_texts(r, x->title, x->small, x->syn, synline,
                          a < maxobj ? "next object's numbers line" : nullptr);
    if (whole && world_report)
        objtexts(r, a, synline);
    return whole;
}

void initobj()
{
    rdfile r;
    if (!rd_open(&r, "obj.dat")) {
        outs("\n\aError, cannot open OBJ.DAT object data file.\n\n");
        game_fatal(true);
    }
    objheader(&r);
    int prev = 0;
    for (int a = 0; a <= maxobj; a++) {
        // A file shorter than its header ends the records at its end.
        if (rd_nextchar(&r) == EOF) {
            rd_report(&r, 1, REPORT_ERROR,
                      "the header announces %d objects, but the file holds %d", maxobj + 1, a);
            maxobj = (int16_t)(a - 1);
            break;
        }
        int at = r.line;
        // A record the file cuts short is none: its missing synonyms would
        // be empty, and an empty synonym matches every word.
        if (!objrecord(&r, a, at, prev)) {
            obj[a] = o{};
            maxobj = (int16_t)(a - 1);
            break;
        }
        prev = at;
    }
    if (world_report && rd_nextchar(&r) != EOF)
        rd_report(&r, 1, REPORT_ERROR,
                  "the header announces %d objects, but more follow from line %d", maxobj + 1,
                  r.line);
    rd_close(&r);
}

void showobj()
{
    for (int a = 0; a <= maxobj; a++) {
        if (obj[a].curloc == pl.curloc) {
            color(2);
            outf("%s\n", obj[a].title);
            color(1);
        }
    }
}
