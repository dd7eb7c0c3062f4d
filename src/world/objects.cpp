// The object file and the listing of the objects in the player's room.
#include "world/world.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"
#include "combat/combat.h"
#include "items/items.h"
#include <cstring>

// Random rooms for objects never include the last room; a one-room world
// has no such room, so they go to room 1.
static int16_t objroom()
{
    if (totalrooms < 2)
        return 1;
    return (int16_t)number_range(1, totalrooms - 1);
}

// ---- what the checker is told ----
static const char *const objnums[8] = {"curloc", "ac", "hitroll", "damroll",
                                       "food", "water", "magic", "worn"};

// The numbers line of object a was read with `made` numbers, from line `at`.
static void objnumbers(rdfile *r, int a, int made, int at)
{
    if (made < 8) {
        rd_report(r, r->line, REPORT_ERROR,
                  "the numbers line of object %d ends after %d of its 8 numbers (%s is missing)",
                  a, made, objnums[made]);
        r->shifted = true;
        return;
    }
    int end = rd_peekend(r);
    if (end == RD_END_TEXT) {
        rd_report(r, at, REPORT_ERROR,
                  "the numbers line of object %d goes on after its 8 numbers: the rest is "
                  "taken as its title",
                  a);
        r->shifted = true;
    } else if (end == RD_END_EMPTY) {
        rd_report(r, at + 1, REPORT_WARNING,
                  "the title line of object %d is empty or blank: the game swallows it and takes the "
                  "next line as the title",
                  a);
        r->shifted = true;
    } else if (end == RD_END_BLANKS) {
        rd_report(r, at + 1, REPORT_WARNING,
                  "the title line of object %d begins with blanks: the game swallows them", a);
    }
    const o *x = &obj[a];
    if (x->curloc == 0 && totalrooms < 2)
        rd_report(r, at, REPORT_WARNING,
                  "object %d asks for a random room in a one-room world: it goes to room 1", a);
    else if (x->curloc < 0 || x->curloc > totalrooms)
        rd_report(r, at, REPORT_ERROR,
                  "object %d is placed in room %d, which does not exist (rooms are 1 to %d; "
                  "0 asks for a random one)",
                  a, x->curloc, totalrooms);
    if (x->worn < 0 || x->worn > 17)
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
                  a, x->magic != 0 ? "recited" : x->worn == 16 ? "wielded"
                                                 : x->worn == 17 ? "held" : "worn");
}

void initobj()
{
    rdfile r;
    if (!rd_open(&r, "obj.dat")) {
        outs("\n\aError, cannot open OBJ.DAT object data file.\n\n");
        game_fatal(true);
    }
    int16_t last = 0;
    if (rd_scan(&r, "TYPES OF OBJ'S: %d\n", &last) < 1) {
        rd_report(&r, 1, REPORT_ERROR,
                  "the first line must be the header TYPES OF OBJ'S: N, where N is the "
                  "number of the last object (objects count from 0)");
        r.shifted = true;
    }
    if (last > OBJSIZE - 1) {
        rd_report(&r, 1, REPORT_ERROR, "the header announces %d objects; at most %d fit",
                  last + 1, OBJSIZE);
        rd_close(&r);
        outf("\n\aError, OBJ.DAT names %d objects; at most %d fit.\n\n", last + 1, OBJSIZE);
        game_fatal(true);
    }
    maxobj = last;
    for (int a = 0; a <= maxobj; a++) {
        o *x = &obj[a];
        // A file shorter than its header ends the records at its end.
        if (rd_nextchar(&r) == EOF) {
            rd_report(&r, 1, REPORT_ERROR,
                      "the header announces %d objects, but the file holds %d", maxobj + 1, a);
            maxobj = (int16_t)(a - 1);
            break;
        }
        int at = r.line;
        int made = rd_scan(&r, "%d,%d,%d,%d,%d,%d,%d,%d", &x->curloc, &x->ac, &x->hitroll,
                           &x->damroll, &x->food, &x->water, &x->magic, &x->worn);
        if (world_report)
            objnumbers(&r, a, made, at);
        // Before a room is drawn: the editor learns the file's own value.
        if (world_mark)
            world_mark(r.name, at, a, nullptr);
        // The "\n" that closes the numbers swallows all white space after them.
        if (made == 8)
            rd_scan(&r, "\n");
        x->num = (int16_t)a;
        if (x->curloc == 0)
            x->curloc = objroom();
        int synline[5] = {0, 0, 0, 0, 0};
        static const char *const syns[6] = {"", "first synonym", "second synonym",
                                            "third synonym", "fourth synonym",
                                            "next object's numbers line"};
        bool whole = rd_field(&r, x->title, 80, "title", "short name") &&
                     rd_field(&r, x->small, 40, "short name", "first synonym");
        for (int k = 1; k <= 4 && whole; k++) {
            synline[k] = r.line;
            whole = rd_field(&r, x->syn[k], 30, syns[k], k < 4 || a < maxobj ? syns[k + 1] : nullptr);
        }
        // A record the file cuts short is none: its missing synonyms would
        // be empty, and an empty synonym matches every word.
        if (!whole) {
            *x = o{};
            maxobj = (int16_t)(a - 1);
            break;
        }
        if (world_report)
            objtexts(&r, a, synline);
    }
    if (world_report) {
        if (rd_nextchar(&r) != EOF)
            rd_report(&r, 1, REPORT_ERROR,
                      "the header announces %d objects, but more follow from line %d", maxobj + 1,
                      r.line);
    }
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
