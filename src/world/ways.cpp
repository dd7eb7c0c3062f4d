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
namespace {
struct wayscan {
    int first = 0;      // line of the first value of the previous row
    int last = 0;       // line of its last value
    int firstcount = 0; // its values on its first line
    int line = 0;       // line of the value just read
    int online = 0;     // values read on that line so far
};
}  // namespace

// The row of room - 1 did not end its line: the row of room begins on it.
static void shortrow(rdfile *r, const wayscan *s, int room)
{
    if (s->first == s->line)
        rd_report(r, s->first, REPORT_ERROR,
                  "the row of room %d holds %d numbers where a row needs 6: the 7th is read as "
                  "the first exit of room %d, and the rows after it shift",
                  room - 1, s->online + rd_peeknumbers(r), room);
    else
        rd_report(r, s->first, REPORT_ERROR,
                  "the row of room %d holds %d numbers where a row needs 6: the rest is read "
                  "from line %d, and the rows after it shift",
                  room - 1, s->firstcount, s->line);
    r->shifted = true;
}

// Rows after the last room: in a world that lost a room, or a row too many.
static void extrarows(rdfile *r)
{
    int line = r->line, values = 0;
    int16_t v;
    while (rd_scan(r, " %d,", &v) == 1)
        values++;
    if (values > 0)
        rd_report(r, line, REPORT_WARNING,
                  "room.dat holds %d room%s, but ways.dat has %d rows: the rows after the row "
                  "of room %d are never read",
                  totalrooms, totalrooms == 1 ? "" : "s", totalrooms + (values + 5) / 6,
                  totalrooms);
    else
        rd_report(r, line, REPORT_WARNING,
                  "text after the row of room %d, the last room, is never read", totalrooms);
}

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
                      "the file ends after the row of room %d, but room.dat holds %d rooms: "
                      "room %d gets no exits",
                      room - 1, totalrooms, room);
        else if (c == EOF && k == 1)
            rd_report(r, r->line, REPORT_ERROR,
                      "the file ends after the row of room %d, but room.dat holds %d rooms: "
                      "rooms %d to %d get no exits",
                      room - 1, totalrooms, room, totalrooms);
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
    s->online = line == s->line ? s->online + 1 : 1;
    s->line = line;
    s->firstcount += k > 1 && line == s->first;
    if (k == 1) {
        if (world_mark)
            world_mark(r->name, line, room, nullptr);
        if (room > 1 && line == s->last)
            shortrow(r, s, room);
        s->first = line;
        s->firstcount = 1;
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
    if (world_report && rd_nextchar(&r) != EOF)
        extrarows(&r);
    rd_close(&r);
    // An exit outside the world would lead nowhere: treat it as no exit.
    for (int room = 1; room <= totalrooms; room++)
        for (int k = 1; k <= NDIRS; k++)
            if (outside(way[room][k]))
                way[room][k] = NOEXIT;
}
