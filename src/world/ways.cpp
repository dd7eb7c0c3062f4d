// The exit file: six exits per room, read as "%d," numbers.
#include "world/world.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"

const direction dirs[NDIRS + 1] = {
    {"", "", 0, "", ""},
    {"north", "n", 2, "to the north.\n", "the south.\n"},
    {"south", "s", 1, "to the south.\n", "the north.\n"},
    {"west", "w", 4, "to the west.\n", "the east.\n"},
    {"east", "e", 3, "to the east.\n", "the west.\n"},
    {"up", "u", 6, "up.\n", "below.\n"},
    {"down", "d", 5, "down.\n", "above.\n"},
};

// An exit that leads nowhere in this world (200 is a blocked exit, not a room).
static bool outside(int v)
{
    return v != BLOCKED && (v < 0 || v > totalrooms);
}

// Where the rows stood, for the checker.
struct wayscan {
    int first = 0;  // line of the first value of the previous row
    int last = 0;   // line of its last value
};

// One value just read (made: 1 when it was a number).
static void waynote(rdfile *r, wayscan *s, int room, int k, int made)
{
    if (made == 0) {
        int c = rd_getc(r);
        rd_ungetc(r, c);
        char what[24];
        if (c == EOF && k == 1 && room == 1)
            rd_report(r, r->line, REPORT_ERROR, "the file holds no rows: no room gets exits");
        else if (c == EOF && k == 1 && room == totalrooms)
            rd_report(r, r->line, REPORT_ERROR,
                      "the file ends after the row of room %d: room %d gets no exits", room - 1,
                      room);
        else if (c == EOF && k == 1)
            rd_report(r, r->line, REPORT_ERROR,
                      "the file ends after the row of room %d: rooms %d to %d get no exits",
                      room - 1, room, totalrooms);
        else if (c == EOF)
            rd_report(r, r->line, REPORT_ERROR,
                      "the file ends inside the row of room %d, before its %s exit", room,
                      dirs[k].name);
        else
            rd_report(r, r->line, REPORT_ERROR,
                      "%s where the %s exit of room %d should be: reading stops here and "
                      "every later exit stays 0",
                      rd_charname(c, what, sizeof what), dirs[k].name, room);
        r->shifted = true;
        return;
    }
    int line = r->line;
    if (k == 1) {
        if (world_mark)
            world_mark(r->name, line, room, nullptr);
        if (room > 1 && line == s->last) {
            rd_report(r, s->first, REPORT_ERROR,
                      "the row of room %d does not hold six values: the row of room %d "
                      "begins on line %d, where it ends",
                      room - 1, room, line);
            r->shifted = true;
        }
        s->first = line;
    }
    if (k == NDIRS)
        s->last = line;
    int v = way[room][k];
    if (outside(v))
        rd_report(r, line, REPORT_ERROR,
                  "the %s exit of room %d leads to room %d, which does not exist (rooms are "
                  "1 to %d; 0 is no exit, 200 a blocked one)",
                  dirs[k].name, room, v, totalrooms);
}

void initways()
{
    rdfile r;
    if (!rd_open(&r, "ways.dat")) {
        outs("\n\aError, cannot open WAYS.DAT exit data file.\n\n");
        game_fatal(true);
    }
    wayscan s;
    for (int room = 1; room <= totalrooms; room++) {
        for (int k = 1; k <= NDIRS; k++) {
            int made = rd_scan(&r, " %d,", &way[room][k]);
            if (world_report)
                waynote(&r, &s, room, k, made);
        }
        rd_scan(&r, "\n");
    }
    if (world_report) {
        if (rd_nextchar(&r) != EOF)
            rd_report(&r, r.line, REPORT_WARNING,
                      "rows after the row of room %d, the last room, are never read", totalrooms);
    }
    rd_close(&r);
    // An exit outside the world would lead nowhere: treat it as no exit.
    for (int room = 1; room <= totalrooms; room++)
        for (int k = 1; k <= NDIRS; k++)
            if (outside(way[room][k]))
                way[room][k] = NOEXIT;
}
