// The room file: counted once at start-up, read again for every description.
#include "world/world.h"
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"
#include "platform/platform.h"
#include <cstring>

// Where the scans found each separator, so that a look reads only its own
// room. They hold only for the file as it was stamped; any other file, or
// one that may have changed unseen, is scanned from its start again.
static long roomat[MAXROOMS + 2];  // [k]: just past the separator that begins room k
static int knownseps;               // roomat[1..knownseps] are known
// For the tools, whose counts report: [k] where separator k's line begins,
// so that a room's text is known to lie between two offsets.
static long sepat[MAXROOMS + 2];
static int spans;                   // sepat[1..spans] are known
static filestamp roomstamp;
static bool roomtrust;              // roomstamp was settled when taken

void roomreset()
{
    knownseps = 0;
    spans = 0;
    roomstamp = {};
    roomtrust = false;
}

bool roomspan(int room, long *from, long *to)
{
    if (room < 1 || room + 1 > spans || room + 1 > knownseps)
        return false;
    *from = roomat[room];
    *to = sepat[room + 1];
    return true;
}

static void noteroom(int k, FILE *f)
{
    if (k == knownseps + 1 && k <= MAXROOMS + 1) {
        roomat[k] = ftell(f);
        knownseps = roomat[k] < 0 ? knownseps : k;
    }
}

static bool samefile(const filestamp &a, const filestamp &b)
{
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime_ns == b.mtime_ns &&
           a.ctime_ns == b.ctime_ns;
}

// Puts a scan of r for room `want` at the last known separator at or before
// it and returns that room's number; 0 when it must start from the beginning
// (the table then starts afresh for the file as it is now).
static int roomstart(rdfile *r, int want)
{
    filestamp now = {};
    bool stamped = plat_stamp(r->f, &now);
    if (!stamped || !roomtrust || !samefile(now, roomstamp)) {
        knownseps = 0;
        spans = 0;
        roomstamp = now;
        roomtrust = stamped && now.settled;
        return 0;
    }
    int k = want < knownseps ? want : knownseps;
    if (k <= 0 || fseek(r->f, roomat[k], SEEK_SET) != 0)
        return 0;
    r->at = roomat[k];
    return k;
}

// What the checker is told while the rooms are counted. The game sees every
// piece of a long line as a line of its own; for the checks a text line
// stays one line, but the rest of a separator line becomes room text.
namespace {
struct roomscan {
    rdline l;              // the line the piece read belongs to
    int begin = 0;         // line of the current room's separator
    int lines = 0;         // text lines of the current room so far
    int first = 0;         // line of its first text line
    bool inked = false;    // some line of it is not blank
    int over = 0;          // line of the separator that begins room 201
    bool cutend = false;   // the end marker came from the rest of a long line
};
}  // namespace

static void roomnote(rdfile *r, roomscan *s, int at, const char *show, int room)
{
    size_t len = strlen(show);
    bool whole = len > 0 && show[len - 1] == '\n';
    bool piece = s->l.cont && !s->l.contsep;  // more of a text line already seen
    // Said only of the rest of a long separator line: formatted for every
    // line it would cost a tenth of a count.
    char rest[64] = "";
    if (s->l.cont && s->l.contsep)
        snprintf(rest, sizeof rest, "its rest is shown as a line of room %d", room);
    if (int c = rd_longline(r, &s->l, at, show, "a room separator", rest))
        s->cutend = c == '_';
    if (show[0] == '~') {
        if (room >= 1 && s->lines == 0)
            rd_report(r, s->begin, REPORT_WARNING, "room %d has no text", room);
        char text[TEXTREAD + 1];
        strcpy(text, show + 1);
        text[strcspn(text, "\n")] = '\0';
        if (world_mark)
            world_mark(r->name, at, room + 1, text);
        s->begin = at;
        s->lines = 0;
        s->inked = false;
        if (room + 1 == MAXROOMS + 1)
            s->over = at;
    } else if (show[0] != '_' && room >= 1 && !piece) {
        if (s->lines == 0) {
            s->first = at;
            if (show[0] == '\n')
                rd_report(r, at, REPORT_WARNING,
                          "the first line of room %d, its brief form, is empty", room);
            else if (!whole)
                rd_report(r, at, REPORT_WARNING,
                          "the first line of room %d is longer than 78 characters: brief mode "
                          "shows only its first 79, without a line end",
                          room);
        }
        s->lines++;
        s->inked |= strspn(show, " \t\n") < len;
    }
    // The first line has its own warning.
    rd_piece(r, &s->l, at, show, room >= 1 && s->lines > 1);
}

// The file read to its end marker (or to its end, on line `noend`) with
// `seps` separators.
static void roomsend(rdfile *r, const roomscan *s, int seps, int noend)
{
    // Blank lines before the end marker are harmless.
    if (seps >= 1 && s->inked && !s->cutend)
        rd_report(r, s->first, REPORT_ERROR,
                  "text after the last separator is no room: close the last room with a \"~\" "
                  "line");
    if (noend)
        rd_report(r, noend, REPORT_WARNING, "no end marker: the rooms end at the end of the file");
    if (seps - 1 > MAXROOMS)
        rd_report(r, s->over, REPORT_ERROR,
                  "room %d begins here: the file holds %d rooms, at most %d fit", MAXROOMS + 1,
                  seps - 1, MAXROOMS);
    if (seps - 1 < 1)
        rd_report(r, 1, REPORT_ERROR,
                  "no rooms: each room is the text between two lines that begin with \"~\"");
}

void countrooms()
{
    rdfile r;
    if (!rd_open(&r, "room.dat")) {
        outs("\n\aError, cannot open ROOM.DAT room data file.\n\n");
        plat_note("orlesk plays in its data files' folder; orlesk-play plays the installed world.\n");
        game_fatal(false);
    }
    char show[TEXTREAD + 1];
    int counter = 0;
    bool ended = false;
    roomscan s;
    int at = r.line;
    // Each count starts the table afresh, whatever file it held before.
    roomtrust = false;
    roomstart(&r, 0);
    long piece = 0;
    // Stops at the end marker, or at the end of a file that has none.
    while (rd_gets(&r, show, TEXTREAD)) {
        if (world_report)
            roomnote(&r, &s, at, show, counter);
        at = r.line;
        if (show[0] == '~') {
            counter++;
            if (world_report && counter == spans + 1 && counter <= MAXROOMS + 1) {
                sepat[counter] = piece;
                spans = counter;
            }
            noteroom(counter, r.f);
        }
        piece = r.at;
        if (show[0] == '_') {
            ended = true;
            break;
        }
    }
    rd_close(&r);
    if (world_report)
        roomsend(&r, &s, counter, ended ? 0 : at);
    if (counter - 1 > MAXROOMS) {
        outf("\n\aError, ROOM.DAT holds %d rooms; at most %d fit.\n\n", counter - 1, MAXROOMS);
        game_fatal(false);
    }
    if (counter - 1 < 1) {
        outs("\n\aError, ROOM.DAT holds no rooms.\n\n");
        game_fatal(false);
    }
    totalrooms = (int16_t)(counter - 1);
}

void roomdesc(int want, int brief)
{
    rdfile r;
    if (!rd_open(&r, "room.dat")) {
        outs("\n\aError, cannot open ROOM.DAT room description data file.\n\n");
        game_fatal(true);
    }
    char show[TEXTREAD + 1];
    // Read from the start, or from a separator already seen: the same lines follow.
    int room = roomstart(&r, want);
    bool printed = false;
    while (rd_gets(&r, show, TEXTREAD)) {
        if (show[0] == '~' && printed)
            break;
        // The end marker closes the world, as it does for the count: a room
        // past the last one (a flee may take an exit of 200) shows nothing.
        if (show[0] == '_')
            break;
        if (show[0] == '~') {
            room++;
            noteroom(room, r.f);
        } else if (room == want) {
            outf("%s", show);
            if (brief == 1)
                break;
            printed = true;
        }
    }
    rd_close(&r);
}
