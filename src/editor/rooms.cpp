// Rooms and exits: walking the world, digging, naming, describing, linking
// and deleting rooms, each edit a change of the files' texts.
#include "editor/editor.h"
#include "editor/text.h"
#include "world/world.h"
#include "game/state.h"
#include "console/console.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace {

using exittable = std::vector<std::vector<int>>;

// Where a number stands in a text: [at, at+len).
struct tok {
    // at and len cover the sign and digits but neither the white space before them nor the comma
    // after, so putting new digits in this span keeps the layout of the line.
    size_t at = 0, len = 0;
    int value = 0;
};

// Reads one value as "%d," does, from `i`: white space, a number, a comma.
bool readnum(const std::string &t, size_t &i, tok &out)
{
    // White space here includes line ends, so a value may stand on a later line than the one
    // reading began on. The cast matters because isspace is undefined for a negative char.
    while (i < t.size() && isspace((unsigned char)t[i]))
        i++;
    size_t a = i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        i++;
    // d marks where the digits begin, after any sign, so a lone "-" with no digit behind it leaves
    // i equal to d and is refused below.
    size_t d = i;
    long v = 0;
    // Nine digits at most keep the value under 1000000000, which fits an int and also a 32-bit
    // long, so neither the sum nor the cast can overflow.
    while (i < t.size() && isdigit((unsigned char)t[i]) && i - d < 9)
        v = v * 10 + (t[i++] - '0');
    if (i == d)
        return false;
    // From " -12,7" with i at 0 this gives at 1, len 3 and value -12; the comma is then skipped
    // and i ends at 5, on the 7, ready for the next call.
    out = {a, i - a, (int)(t[a] == '-' ? -v : v)};
    // The comma is optional, so the last number of a file may lack one. White space before a comma
    // is not skipped.
    if (i < t.size() && t[i] == ',')
        i++;
    return true;
}

// The six values of each room's row, where ways.dat holds them. "" or why not.
// Each row starts on the line the ways reader marked (rowline); within it
// the bytes of each number are ours to find, as the reader says only the
// line, and an exit edit rewrites those bytes alone. Every value must be
// what the reader loaded, or the edit is refused.
std::string waytokens(const std::string &t, const meaning &m, std::vector<std::array<tok, 7>> &rows,
                      std::vector<size_t> &rowend)
{
    const worldview &w = m.w;
    std::vector<size_t> ls = linestarts(t);
    // Rooms and directions both count from 1, so entry 0 of the rows and column 0 of each row stay
    // unused. The extra slot spares an offset at each use.
    rows.assign(w.nrooms + 1, {});
    rowend.assign(w.nrooms + 1, 0);
    for (int r = 1; r <= w.nrooms; r++) {
        // The line number is checked before it indexes ls, since a room without a row would
        // otherwise be looked up outside the table.
        if (w.rowline[r] < 1 || w.rowline[r] > nlines(ls))
            return "ways.dat has no row for room " + std::to_string(r) +
                   " (type check to see why; mend the file by hand first)";
        // Two rows may share a line, and then the second starts where the first ended. If rooms 3
        // and 4 are both marked on a line that begins at byte 40 and row 3 ended at 52, row 4 is
        // read from 52 and not from 40 again.
        size_t i = r > 1 && rowend[r - 1] > ls[w.rowline[r] - 1] ? rowend[r - 1] : ls[w.rowline[r] - 1];
        // Each value is compared with the loaded exit as it is found. A mismatch means the offsets
        // may belong to other numbers, and writing through them would change the wrong exit.
        for (int k = 1; k <= 6; k++)
            if (!readnum(t, i, rows[r][k]) || rows[r][k].value != w.exits[r][k])
                return "the row of room " + std::to_string(r) +
                       " in ways.dat is not as the game reads it (type check; mend it by hand first)";
        // This is the byte just past the sixth number and its comma, still before the line end.
        // The next row's start, digrow's insertion point and delrows' last cut are all worked out
        // from it.
        rowend[r] = i;
    }
    return "";
}

// Replacements in a text, made from the last to the first so that offsets hold.
struct change {
    // Offsets count in the text before any change is made. A len of 0 inserts, and an empty `with`
    // deletes.
    size_t at, len;
    std::string with;
};
std::string applychanges(const std::string &t, std::vector<change> ch)
{
    // With changes at 10 and 50, the one at 50 goes first, so a replacement of another length
    // there leaves 10 where it was. The spans must not overlap, because a later replacement would
    // then cut into text already put in; callers have to see to that.
    std::sort(ch.begin(), ch.end(), [](const change &a, const change &b) { return a.at > b.at; });
    std::string s = t;
    for (const change &c : ch)
        s.replace(c.at, c.len, c.with);
    return s;
}

// An entry that is not set reads as an empty text. The result refers to the string the entry
// holds, so callers finish reading it before they assign a new text to the same entry.
const std::string &text_of(const texts &t, int f)
{
    static const std::string none;
    return t.f[f] ? *t.f[f] : none;
}

// ---- one-way notes ----
// The tool writes "one-way: DIR to N" clauses into a room's note and keeps
// them true: a clause whose exit changed or got a way back is dropped.
std::string clause(int k, int to) { return "one-way: " + std::string(dirs[k].name) + " to " + std::to_string(to); }

// Any of the six exits counts as a way back, not just the opposite one. The range test also lets
// callers pass 0 or the void's 200, which may lie outside the table.
bool hasway(const exittable &e, int from, int to)
{
    if (from < 1 || from >= (int)e.size())
        return false;
    for (int k = 1; k <= 6; k++)
        if (e[from][k] == to)
            return true;
    return false;
}

// One "; " goes with the clause so that the rest stay joined by a single separator. Taking
// "one-way: up to 5" out of " one-way: up to 5; one-way: down to 6" leaves " one-way: down to 6".
// A note without the clause comes back unchanged.
std::string dropclause(std::string note, const std::string &c)
{
    size_t at = note.find(c);
    if (at == std::string::npos)
        return note;
    size_t from = at, to = at + c.size();
    if (from >= 2 && note.compare(from - 2, 2, "; ") == 0)
        from -= 2;
    else if (to + 2 <= note.size() && note.compare(to, 2, "; ") == 0)
        to += 2;
    note.erase(from, to - from);
    // A first clause is written after one blank, and that blank would be left over when the clause
    // goes. Clearing it brings the separator line back to a bare "~".
    if (note == " ")
        note.clear();
    return note;
}

// Room 4's "one-way: up to 9" is kept while e leads up from 4 to 9 and no exit of 9 leads to 4;
// otherwise it is dropped. For each direction the first such clause is looked at. The table passed
// in must hold the exits as they will be after the edit, not as they are now.
std::string trueclauses(const std::string &note, int room, const exittable &e)
{
    std::string n = note;
    for (int k = 1; k <= 6; k++) {
        std::string pre = "one-way: " + std::string(dirs[k].name) + " to ";
        size_t at = n.find(pre);
        if (at == std::string::npos)
            continue;
        int to = atoi(n.c_str() + at + pre.size());
        if (e[room][k] != to || hasway(e, to, room)) {
            // The clause ends with its digits, so words that the builder wrote after it stay in
            // the note.
            size_t end = at + pre.size();
            while (end < n.size() && isdigit((unsigned char)n[end]))
                end++;
            n = dropclause(n, n.substr(at, end - at));
        }
    }
    return n;
}

// A clause already present is not added twice. Trailing blanks go first, so " cliff " becomes "
// cliff; one-way: up to 7", and an empty note becomes " one-way: up to 7", with the leading blank
// that c_note writes too.
std::string addclause(const std::string &note, const std::string &c)
{
    if (note.find(c) != std::string::npos)
        return note;
    std::string n = note;
    while (!n.empty() && n.back() == ' ')
        n.pop_back();
    return n.empty() ? " " + c : n + "; " + c;
}

// ---- the two files an exit edit changes ----

// Rewrites the exits and the separator notes of the rooms that differ from
// what m holds, touching only those numbers and lines. "" or why not.
std::string rewrite(const meaning &m, const exittable &exits, const std::vector<std::string> &notes, texts &out)
{
    // out starts as the present texts, so a file without a change keeps its entry. This assignment
    // replaces everything in out, so a caller with more changes to make has to make them after
    // this call.
    out = ed_world();
    const worldview &w = m.w;
    // With unchanged exits ways.dat is not read at all, so a note can still be edited when
    // waytokens would refuse the file. c_dig relies on this branch too, passing the present exits
    // and leaving the new row to digrow.
    if (exits != w.exits) {
        const std::string &t = text_of(out, F_WAYS);
        std::vector<std::array<tok, 7>> rows;
        std::vector<size_t> ends;
        std::string why = waytokens(t, m, rows, ends);
        if (!why.empty())
            return why;
        std::vector<change> ch;
        for (int r = 1; r <= w.nrooms; r++)
            for (int k = 1; k <= 6; k++)
                if (exits[r][k] != w.exits[r][k])
                    ch.push_back({rows[r][k].at, rows[r][k].len, num(exits[r][k])});
        out.f[F_WAYS] = maketext(applychanges(t, ch));
    }
    std::vector<change> ch;
    const std::string &rt = text_of(out, F_ROOM);
    std::vector<size_t> ls = linestarts(rt);
    for (int r = 1; r <= w.nrooms; r++) {
        // Rooms whose note stays are passed over, so their separator lines keep their exact bytes.
        if (notes[r] == w.note[r])
            continue;
        std::string line = "~" + notes[r];
        // The "~" takes one of the line's characters. A note of 78 makes a line of 79 and is
        // refused, and the message takes the "~" off again to report 78.
        if (line.size() > TEXTMAX)
            return "the note of room " + std::to_string(r) + " would be " + std::to_string(line.size() - 1) +
                   " characters, more than a separator line holds (77); shorten it with note";
        int at = w.sepline[r];
        std::string old = line_at(rt, ls, at);
        // The new line carries no line end and the old length counts none, so the line end in the
        // file stays, and with it the number of lines in room.dat.
        ch.push_back({ls[at - 1], old.size(), line});
    }
    if (!ch.empty())
        out.f[F_ROOM] = maketext(applychanges(rt, ch));
    return "";
}

// What an exit edit must read back as.
std::function<std::string(const meaning &, const meaning &)> expect(exittable exits, std::vector<std::string> notes)
{
    // The function is called after expect has returned, so it holds its own copies of both tables.
    // Everything but exits and notes is taken from `before`, so an unintended change elsewhere
    // shows up as a difference.
    return [exits, notes](const meaning &before, const meaning &after) {
        meaning want = before;
        want.w.exits = exits;
        want.w.note = notes;
        return differs(want, after);
    };
}

// Keeps every tool-written one-way clause true for the exits as they will be.
void keepnotes(const exittable &e, std::vector<std::string> &notes)
{
    // Every room is gone through, not just the edited one: a new exit from 9 to 4 makes a clause
    // "to 9" in room 4's note untrue. notes must have an entry for each index of e.
    for (int r = 1; r < (int)e.size(); r++)
        notes[r] = trueclauses(notes[r], r, e);
}

// The notes are put right first, so rewrite and the read-back check get the same tables. Nothing
// is handed to apply_edit until rewrite has succeeded, so a refusal leaves the world as it was.
bool exitedit(const exittable &e, std::vector<std::string> notes, const std::string &line)
{
    keepnotes(e, notes);
    texts next;
    std::string why = rewrite(ed.m, e, notes, next);
    if (!why.empty())
        return fail("Not done: %s.", why.c_str());
    return apply_edit(next, line, expect(e, notes));
}

std::string roomname(int r)
{
    // The callers here name what an exit leads to, so 200 is the void even in a world that has a
    // room 200.
    if (r == BLOCKED)
        return "200, the void";
    if (r < 1 || r > ed.m.w.nrooms)
        return std::to_string(r);
    return std::to_string(r) + " (" + brief_of(r) + ")";
}

// A room number typed. Room 200 of a world of 200 rooms can be visited,
// but no exit can lead there: an exit of 200 is the void.
bool needroom(const std::string &s, int &n, bool visit = false)
{
    char *end = nullptr;
    long v = strtol(s.c_str(), &end, 10);
    // strtol stops at the first character that is no digit, so "12x" leaves end on the x. An empty
    // string leaves end on its terminator as well and needs a test of its own.
    if (s.empty() || *end != '\0')
        return fail("%s is not a room number.", s.c_str());
    if (v == BLOCKED && !(visit && ed.m.w.nrooms >= BLOCKED))
        return fail("200 is no room: an exit of 200 is the void (see: help void).");
    // A number too large for strtol comes back as the largest or smallest long and fails here as
    // well, so the cast below meets only values from 1 to nrooms.
    if (v < 1 || v > ed.m.w.nrooms)
        return fail("There is no room %ld: the rooms are 1 to %d.", v, ed.m.w.nrooms);
    n = (int)v;
    return true;
}

bool needrooms()
{
    if (!ed.m.w.rooms || ed.m.w.nrooms < 1)
        return fail("The world has no rooms to edit.");
    return true;
}

void moveto(int r)
{
    // Going to the room one is already in leaves ed.before alone. Because a real move swaps the
    // two, back typed twice returns to the starting point: from 5, having come from 3, it goes to
    // 3 and then to 5.
    if (r != ed.here)
        ed.before = ed.here;
    ed.here = r;
    showroom(r);
}

// ---- walking and looking ----

bool c_go(const std::string &args)
{
    int k = dirnum(args);
    if (!k)
        return fail("%s is no direction: north, south, west, east, up or down (n s w e u d).", args.c_str());
    if (!needrooms())
        return false;
    // The stored value is NOEXIT, BLOCKED or a room number. The first two are turned away below
    // before the value is used as a room.
    int t = ed.m.w.exits[ed.here][k];
    if (t == NOEXIT)
        return fail("Room %d has no %s exit (dig %s makes one).", ed.here, dirs[k].name, dirs[k].name);
    if (t == BLOCKED)
        return fail("The %s exit of room %d is the void (200): only a fleeing player takes it.", dirs[k].name, ed.here);
    moveto(t);
    return true;
}

bool c_look(const std::string &args)
{
    // needroom writes r on success, so without an argument the room one stands in is shown. look
    // does not call moveto, so neither ed.here nor ed.before changes.
    int r = ed.here;
    if (!args.empty() && !needroom(args, r, true))
        return false;
    showroom(r);
    return true;
}

bool c_goto(const std::string &args)
{
    int r;
    if (args.empty())
        return fail("Usage: goto N");
    if (!needroom(args, r, true))
        return false;
    moveto(r);
    return true;
}

bool c_back(const std::string &)
{
    int r = ed.before;
    // ed.before may name no existing room, so a number outside the world falls back to room 1.
    if (r < 1 || r > ed.m.w.nrooms)
        r = 1;
    moveto(r);
    return true;
}

std::string exitsummary(int r)
{
    std::string s;
    for (int k = 1; k <= 6; k++) {
        int t = ed.m.w.exits[r][k];
        // The result reads like "n:12 u:200": the first letter of each direction, then the number,
        // with the void shown as plain 200.
        if (t != NOEXIT)
            s += std::string(s.empty() ? "" : " ") + dirs[k].name[0] + ":" + std::to_string(t);
    }
    return s.empty() ? "no exits" : s;
}

bool c_rooms(const std::string &args)
{
    if (!needrooms())
        return false;
    std::string want = lower(args);
    int shown = 0;
    for (int r = 1; r <= ed.m.w.nrooms; r++) {
        // Both sides are put in lower case, so the search ignores case. A room is listed when
        // either its text or its note holds the words, and with no words every room is listed.
        if (!want.empty() && lower(bodytext(ed.m.body[r])).find(want) == std::string::npos &&
            lower(ed.m.w.note[r]).find(want) == std::string::npos)
            continue;
        // The brief line is padded or cut to 44 characters so that the exits line up in a column.
        say("%4d  %-44.44s %s\n", r, brief_of(r).c_str(), exitsummary(r).c_str());
        shown++;
    }
    if (shown == 0)
        say("No room holds \"%s\".\n", args.c_str());
    return true;
}

// ---- rooms ----

std::string checkline(const std::string &s, int maxlen, const std::string &what)
{
    // The last argument only changes the advice for a line that is too long: a brief line or a
    // note cannot be broken in two.
    std::string why = check_roomline(s, maxlen, true);
    return why.empty() ? "" : what + ": " + why;
}

// dig's direction and brief line (the words after DIR, or "A new room.").
bool digargs(const std::string &args, int &k, bool &oneway, std::string &brief)
{
    std::vector<std::string> w = words(args);
    k = w.empty() ? 0 : dirnum(w[0]);
    if (!k)
        return fail("Usage: dig DIR [one-way] [BRIEF LINE], DIR one of north, south, west, east, up, down.");
    // Positions are found in the original args, not rebuilt from the words, so blanks inside the
    // brief line survive. For "up one-way  A steep slide", from is 2 after "up" and 10 after
    // "one-way", and the brief becomes "A steep slide" once its leading blanks are cut.
    size_t from = std::min(args.size(), args.find(w[0]) + w[0].size());
    // The word counts as the flag only in second place; further on it is part of the brief line.
    oneway = w.size() > 1 && w[1] == "one-way";
    if (oneway)
        from = args.find(w[1], from) + w[1].size();
    brief = args.substr(from);
    // When nothing but blanks is left the whole rest is erased, so the default brief applies just
    // as it does when no words follow the direction.
    brief.erase(0, brief.find_first_not_of(" \t") == std::string::npos ? brief.size() : brief.find_first_not_of(" \t"));
    if (brief.empty())
        brief = "A new room.";
    std::string why = checkline(brief, TEXTMAX, "the brief line");
    if (!why.empty())
        return fail("%s", why.c_str());
    return true;
}

// A room can be dug through the free exit k of `here` while there is a
// room number left for it.
bool candig(int here, int k)
{
    const worldview &v = ed.m.w;
    int n = v.nrooms;
    // The new room takes number n + 1, which has to stay below BLOCKED: with 198 rooms one more
    // fits as 199, and with 199 the next would be 200.
    if (n >= BLOCKED - 1)
        return fail("The world holds %d rooms, the most there can be: the exit value 200 means the void, "
                    "so there is no room 200.", n);
    // An exit to the void is not NOEXIT, so it counts as taken too.
    if (v.exits[here][k] != NOEXIT)
        return fail("The %s exit of room %d already leads to %s; dig another way, or type unlink %s first.",
                    dirs[k].name, here, roomname(v.exits[here][k]).c_str(), dirs[k].name);
    // sepline[n + 1] is the separator after the last room's text, and 0 means there is none.
    // digtext counts from that line, so a 0 would put the new room at the top of room.dat.
    if (v.sepline[n + 1] == 0)
        return fail("Not done: the last room of room.dat is not closed by a separator line (type check).");
    return true;
}

// The new room's text goes after the separator that closes the last room,
// and a separator of its own closes it.
void digtext(texts &next, const std::string &brief)
{
    const worldview &v = ed.m.w;
    int n = v.nrooms;
    const std::string &rt = text_of(next, F_ROOM);
    // The lines are indexed in next, where rewrite may already have lengthened a note. The byte
    // offsets differ from the old text then, but the line numbers in sepline still hold, because
    // rewrite changes lines without adding or removing any.
    std::vector<size_t> ls = linestarts(rt);
    std::string nl = eol_of(rt);
    // Start and end are the same line, so nothing is replaced and the text is inserted there, with
    // the line ends the file already uses.
    next.f[F_ROOM] = maketext(splice_lines(rt, ls, v.sepline[n + 1] + 1, v.sepline[n + 1] + 1, brief + nl + "~" + nl));
}

// The new room's row of exits right after the last room's row, its way back
// leading to `here` unless it is dug one way, and the exit k of `here`
// leading to it. "" or why not.
std::string digrow(texts &next, int here, int k, bool oneway)
{
    int n = ed.m.w.nrooms;
    const std::string &wt = text_of(next, F_WAYS);
    std::vector<std::array<tok, 7>> rows;
    std::vector<size_t> ends;
    // waytokens compares the file with ed.m, so this has to run while next still holds ways.dat
    // with its old exits.
    std::string why = waytokens(wt, ed.m, rows, ends);
    if (!why.empty())
        return why;
    std::string wnl = eol_of(wt);
    std::string row;
    // Digging from room 7 writes 7 in the column of the opposite direction and 0 in the other
    // five; dug one way, the row is "0,0,0,0,0,0,".
    for (int j = 1; j <= 6; j++)
        row += std::to_string(j == dirs[k].opposite && !oneway ? here : 0) + ",";
    std::vector<size_t> wl = linestarts(wt);
    // This offset is still on the last row's line, so the first line start beyond it belongs to
    // the line after. Anything that follows the numbers on the last row's line stays there, ahead
    // of the new row.
    size_t at = ends[n];
    // After the line end of the last row, or at the end of a file without one.
    auto after = std::upper_bound(wl.begin(), wl.end(), at);
    size_t ins = after == wl.end() ? wt.size() : *after;
    std::string add = row + wnl;
    // If the last line has no line end, the new row would run on from the old one. Another line
    // end in front puts it on a line of its own.
    if (ins == wt.size() && !wt.empty() && wt.back() != '\n' && wt.back() != '\r')
        add = wnl + row + wnl;
    // Both offsets were taken from the unchanged wt, so the row and the exit have to go through
    // applychanges together. Done one after the other, the second would need its place found
    // again.
    std::vector<change> ch = {{ins, 0, add}, {rows[here][k].at, rows[here][k].len, num(n + 1)}};
    next.f[F_WAYS] = maketext(applychanges(wt, ch));
    return "";
}

bool c_dig(const std::string &args)
{
    if (!needrooms())
        return false;
    int k = 0;
    bool oneway = false;
    std::string brief;
    if (!digargs(args, k, oneway, brief))
        return false;
    int here = ed.here, n = ed.m.w.nrooms;
    if (!candig(here, k))
        return false;
    // A drop or a slide: the note says so, as link ... one-way writes it.
    std::vector<std::string> notes = ed.m.w.note;
    // The clause names n + 1, the number the room will get. The note is complete before rewrite so
    // that its length is checked before any other part of the edit is made.
    if (oneway)
        notes[here] = addclause(notes[here], clause(k, n + 1));
    texts next;
    // rewrite fills next from the present texts and adds the note, so it comes first; digtext and
    // digrow then work on that same next.
    std::string why = rewrite(ed.m, ed.m.w.exits, notes, next);
    if (why.empty()) {
        digtext(next, brief);
        why = digrow(next, here, k, oneway);
    }
    if (!why.empty())
        return fail("Not done: %s.", why.c_str());
    std::string line = "dig " + std::string(dirs[k].name) + (oneway ? " one-way " : " ") + brief;
    bool ok = apply_edit(next, line, [=](const meaning &before, const meaning &after) {
        meaning want = before;
        want.w.nrooms = n + 1;
        // exits holds entries 0 to n, so this push makes index n + 1 exist before the way back is
        // written to it.
        want.w.exits.push_back(std::vector<int>(7, 0));
        want.w.exits[here][k] = n + 1;
        if (!oneway)
            want.w.exits[n + 1][dirs[k].opposite] = here;
        want.w.note = notes;
        // The text expected goes through bodyof with a plain "\n", whatever line ends room.dat
        // uses.
        want.body.push_back(bodyof(brief + "\n"));
        return differs(want, after);
    });
    if (ok && oneway)
        say("Dug room %d %s of room %d, one way (noted on room %d's separator line).\n", n + 1, dirs[k].name,
            here, here);
    else if (ok)
        say("Dug room %d %s of room %d, with its way back %s.\n", n + 1, dirs[k].name, here, dirs[dirs[k].opposite].name);
    // showroom takes the new room's exits and note from ed.m, so the move waits for the edit to
    // succeed.
    if (ok)
        moveto(n + 1);
    return ok;
}

// The lines of room r's text in room.dat: [first, end).
void textlines(int r, int &first, int &end)
{
    first = ed.m.w.sepline[r] + 1;
    end = ed.m.w.sepline[r + 1];
}

// Where room r's text lines lie in room.dat as it stands, bytes [a, b):
// the room index's span, when each end begins a line. It spares indexing
// every line of a file of hundreds of megabytes; false: count the lines.
static bool textbytes(int r, size_t &a, size_t &b)
{
    // The span holds offsets into one particular text. Comparing ed.m.rooms with the present text
    // shows whether the index was made from it; for another text the offsets could point anywhere.
    // A negative first also means there is no usable span.
    const ftext &t = ed_world().f[F_ROOM];
    if (!t || ed.m.rooms != t || r < 1 || r >= (int)ed.m.span.size() || ed.m.span[r].first < 0)
        return false;
    a = (size_t)ed.m.span[r].first;
    b = (size_t)ed.m.span[r].second;
    const std::string &s = *t;
    // A position begins a line at the start of the text, after "\n", or after a "\r" that no "\n"
    // follows. Between the two bytes of "\r\n" it does not, so a cut there is refused and the
    // caller counts lines.
    auto begins = [&s](size_t i) {
        return i == 0 || s[i - 1] == '\n' || (s[i - 1] == '\r' && (i >= s.size() || s[i] != '\n'));
    };
    return a <= b && b <= s.size() && begins(a) && begins(b);
}

bool settext(int r, const std::vector<std::string> &lines, const std::string &line, const std::string &done)
{
    int first, end;
    textlines(r, first, end);
    // Without a closing separator there is no end to replace up to, so the edit is refused before
    // any text is built.
    if (end == 0)
        return fail("Not done: room %d is not closed by a separator line (type check).", r);
    texts next = ed_world();
    const std::string &rt = text_of(next, F_ROOM);
    // Two forms are built: `with` goes into the file with the file's own line ends, and `body`
    // with plain "\n" is what the read-back is compared to.
    std::string nl = eol_of(rt), with, body;
    for (const std::string &l : lines) {
        with += l + nl;
        body += l + "\n";
    }
    size_t a, b;
    // Both branches put `with` in place of the room's lines. This one copies the bytes before a
    // and from b on, so the two separators around the text stay as they are.
    if (textbytes(r, a, b)) {
        std::string t;
        // The final size is known, so the large string is allocated once and does not grow piece
        // by piece.
        t.reserve(rt.size() - (b - a) + with.size());
        t.append(rt, 0, a);
        t += with;
        t.append(rt, b, std::string::npos);
        next.f[F_ROOM] = maketext(std::move(t));
    } else {
        next.f[F_ROOM] = maketext(splice_lines(rt, linestarts(rt), first, end, with));
    }
    bool ok = apply_edit(next, line, [=](const meaning &before, const meaning &after) {
        meaning want = before;
        // Just this room's text may differ afterwards. If new lines were read as a separator or
        // ran into another room, the comparison would show it.
        want.body[r] = bodyof(body);
        return differs(want, after);
    });
    if (ok)
        say("%s\n", done.c_str());
    return ok;
}

// These are the lines as the file has them, brief line first, so callers can change some and hand
// the rest back to settext unaltered.
std::vector<std::string> rawlines(int r)
{
    int first, end;
    textlines(r, first, end);
    const std::string &rt = text_of(ed_world(), F_ROOM);
    std::vector<std::string> out;
    size_t a, b;
    if (textbytes(r, a, b)) {
        std::string t = rt.substr(a, b - a);
        // t holds only the room's lines, so they count from 1 here and not from their line number
        // in room.dat.
        std::vector<size_t> ls = linestarts(t);
        for (int i = 1; i <= nlines(ls); i++)
            out.push_back(line_at(t, ls, i));
        return out;
    }
    std::vector<size_t> ls = linestarts(rt);
    // When no separator closes the room, end is 0 and this loop adds nothing; a caller that goes
    // on to store then meets settext's refusal.
    for (int i = first; i < end; i++)
        out.push_back(line_at(rt, ls, i));
    return out;
}

bool c_name(const std::string &args)
{
    if (!needrooms())
        return false;
    if (args.empty())
        return fail("Usage: name TEXT (the room's brief line).");
    std::string why = checkline(args, TEXTMAX, "the brief line");
    if (!why.empty())
        return fail("%s", why.c_str());
    std::vector<std::string> lines = rawlines(ed.here);
    // A room without lines gets the brief line as its whole text; otherwise the first line is
    // replaced and the others are written back as read.
    if (lines.empty())
        lines.push_back(args);
    else
        lines[0] = args;
    return settext(ed.here, lines, "name " + args, "Room " + std::to_string(ed.here) + " is now: " + args);
}

std::string checklines(const std::vector<std::string> &lines)
{
    for (size_t i = 0; i < lines.size(); i++) {
        std::string why = check_roomline(lines[i]);
        if (!why.empty())
            return "line " + std::to_string(i + 1) + " of the text: " + why;
    }
    return "";
}

// A text as paragraphs: each run of lines between blank lines filled at
// blanks into lines of at most 78, one blank line kept between them.
std::vector<std::string> filled(const std::vector<std::string> &lines)
{
    return fillparagraphs(lines, TEXTMAX, "");
}

// A room line held to the limits as it is typed.
static std::string typed_roomline(const std::string &l)
{
    std::string why = check_roomline(l);
    return why.empty() ? "" : "of the text: " + why;
}

// The new text after the brief line: from a file, from $EDITOR or typed
// line by line, filled as paragraphs when asked. False: nothing to store.
static bool newtext(int r, bool fill, const std::string &from, std::vector<std::string> &rest)
{
    // The same step shapes the text for checking and for storing, so what is stored is what was
    // checked. A line over the limit passes if filling breaks it.
    auto made = [fill](const std::vector<std::string> &l) { return fill ? filled(l) : l; };
    if (!from.empty()) {
        bool ok = false;
        std::string t = read_file(from, ok);
        if (!ok)
            return fail("Cannot read %s: %s.", from.c_str(), strerror(errno));
        rest = made(editedlines(t));
    } else if (has_editor()) {
        std::string t;
        // The editor opens on the room's present text, which the caller has put in rest.
        for (const std::string &l : rest)
            t += l + "\n";
        bool given = false;
        edit_text(t, [&made](const std::string &s) { return checklines(made(editedlines(s))); }, given,
                  fill ? "desc fill from" : "desc from");
        // Without a text given back, rest is not touched and the false result keeps c_desc from
        // storing anything.
        if (!given)
            return fail("The text of room %d is unchanged.", r);
        rest = made(editedlines(t));
        return true;  // the editor's check has passed it
    } else {
        // A script or a replay feeds the lines itself, so the prompt is left out.
        if (!ed.script && !ed.replaying)
            say("The text of room %d after its brief line, ending with a line holding only \".\"%s:\n", r,
                fill ? " (paragraphs, filled to 78 columns; a blank line between two)" : "");
        // With fill there is no check per line, since a typed line may be longer than the limit
        // and is broken afterwards; checklines below judges the result. Without fill, a bad line
        // is caught as it is typed.
        if (!readlines(rest, fill ? nullptr : typed_roomline))
            return fail("The input ended before the line holding only \".\": nothing stored.");
        rest = made(rest);
    }
    std::string why = checklines(rest);
    if (!why.empty())
        return fail("%s; nothing stored, type desc again.", why.c_str());
    return true;
}

// Stores rest as the text of room r after its brief line.
static bool storetext(int r, const std::string &brief, const std::vector<std::string> &rest)
{
    // The edit is recorded with its final text, not with "fill" or "from FILE", so carrying it out
    // again needs neither the file nor a second filling.
    std::string line = "desc";
    // A lone "." ends the text, so each line that begins with a dot gets one more: "." is written
    // as ".." and ".5 miles" as "..5 miles".
    for (const std::string &l : rest)
        line += "\n" + (l.size() > 0 && l[0] == '.' ? "." + l : l);
    line += "\n.";
    std::vector<std::string> all = {brief};
    all.insert(all.end(), rest.begin(), rest.end());
    return settext(r, all, line, "The text of room " + std::to_string(r) + " is stored.");
}

bool c_desc(const std::string &args)
{
    if (!needrooms())
        return false;
    std::string rest_args = trim(args), from;
    // The whole word is needed: "fill" and "fill from x" match, while "filler" falls through to
    // the usage message.
    bool fill = rest_args == "fill" || rest_args.rfind("fill ", 0) == 0;
    if (fill)
        rest_args = trim(rest_args.substr(4));
    if (rest_args.rfind("from ", 0) == 0)
        from = trim(rest_args.substr(5));
    else if (!rest_args.empty())
        return fail("Usage: desc [fill] [from FILE] (then the text; name sets the first line).");
    int r = ed.here;
    std::vector<std::string> lines = rawlines(r);
    std::string brief = lines.empty() ? "A new room." : lines[0];
    // The brief line is kept apart, so desc does not change it. An empty list has no first line to
    // skip, and stepping past its begin would be undefined.
    std::vector<std::string> rest(lines.begin() + (lines.empty() ? 0 : 1), lines.end());
    if (!newtext(r, fill, from, rest) || !storetext(r, brief, rest))
        return false;
    // A text taken back from the editor's scratch file is stored now.
    if (!from.empty() && from.rfind(tooldir(ed.dir) + "/edit-", 0) == 0)
        unlink(from.c_str());
    return true;
}

bool c_fill(const std::string &args)
{
    if (!needrooms())
        return false;
    if (!args.empty())
        return fail("Usage: fill (this room's text, after its brief line).");
    std::vector<std::string> lines = rawlines(ed.here);
    if (lines.size() < 2)
        return fail("Room %d has no text after its brief line to fill.", ed.here);
    // The brief line is left out, so filling cannot join it with the paragraph below it.
    std::vector<std::string> rest = filled(std::vector<std::string>(lines.begin() + 1, lines.end()));
    // Filled lines still need the check: new breaks can bring a word that starts with "~" or "_"
    // to the front of a line, and a word with no blank in it may be longer than the limit.
    std::string why = checklines(rest);
    if (!why.empty())
        return fail("Not done: filled, %s.", why.c_str());
    return storetext(ed.here, lines[0], rest);
}

bool c_note(const std::string &args)
{
    if (!needrooms())
        return false;
    // 76 leaves room for the blank and the "~" put in front: 76 + 1 + 1 is 78, the longest line
    // rewrite accepts.
    std::string why = check_roomline(args, 76, true);
    if (!why.empty() && !args.empty())
        return fail("the note: %s", why.c_str());
    std::vector<std::string> notes = ed.m.w.note;
    notes[ed.here] = args.empty() ? "" : " " + args;
    // The note goes straight to rewrite and not through exitedit, so a one-way clause typed by
    // hand stays as typed here. The next link, unlink or void runs keepnotes and drops it if it is
    // not true.
    texts next;
    why = rewrite(ed.m, ed.m.w.exits, notes, next);
    if (!why.empty())
        return fail("Not done: %s.", why.c_str());
    bool ok = apply_edit(next, "note " + args, expect(ed.m.w.exits, notes));
    if (ok && args.empty())
        say("Note of room %d cleared.\n", ed.here);
    else if (ok)
        say("Note of room %d: %s\n", ed.here, args.c_str());
    return ok;
}

// ---- deleting a room ----

// A number in a note that names a room: the room's own number at its start,
// and "to N" in a one-way note.
std::string renumbernote(const std::string &note, int own, int gone)
{
    // The deleted number itself is passed through unchanged; the one-way loop below treats it
    // separately. With room 5 gone, 6 becomes 5, while 4 and 200 stay.
    auto renum = [gone](int v) { return v > gone && v != BLOCKED ? v - 1 : v; };
    std::string n = note;
    size_t i = n.find_first_not_of(' ');
    // Only the room's own old number counts. With room 5 gone, room 8's " 8 cellar" becomes " 7
    // cellar", but " 12 steps" stays because 12 is not 8, and " 8th cellar" stays because a letter
    // follows the digits.
    if (i != std::string::npos && isdigit((unsigned char)n[i])) {
        size_t e = i;
        while (e < n.size() && isdigit((unsigned char)n[e]))
            e++;
        if (atoi(n.c_str() + i) == own && (e == n.size() || !isalnum((unsigned char)n[e])))
            n.replace(i, e - i, std::to_string(renum(own)));
    }
    // Numbers after "to" are taken for rooms only in notes that mention one-way, so other remarks
    // with a "to 9" in them keep their wording.
    if (lower(n).find("one-way") == std::string::npos)
        return n;
    std::string out;
    // "to " has to begin a word, so "into 7" is copied as it stands. With room 5 gone, "to 9"
    // becomes "to 8", and "to 5" becomes "to 0", a mark by which the last loop finds the clauses
    // to drop.
    for (size_t j = 0; j < n.size();) {
        if (n.compare(j, 3, "to ") == 0 && (j == 0 || !isalnum((unsigned char)n[j - 1])) && j + 3 < n.size() &&
            isdigit((unsigned char)n[j + 3])) {
            size_t e = j + 3;
            while (e < n.size() && isdigit((unsigned char)n[e]))
                e++;
            int v = atoi(n.c_str() + j + 3);
            out += "to " + (v == gone ? std::string("0") : std::to_string(renum(v)));
            j = e;
        } else {
            out += n[j++];
        }
    }
    // The clause of an exit that led to the deleted room goes with the exit.
    for (int k = 1; k <= 6; k++)
        out = dropclause(out, clause(k, 0));
    return out;
}

// A room number once room `gone` is deleted: 0 for the room itself, the
// later rooms one down, the void as it was.
int afterdel(int v, int gone)
{
    // With room 5 gone, 5 becomes 0, 9 becomes 8, and 3 and 200 stay. A 0 for no exit or no fixed
    // room also stays, as it is not above any room number.
    return v == gone ? 0 : v > gone && v != BLOCKED ? v - 1 : v;
}

// What refers to room r, each with what becomes of it.
std::vector<std::string> delrefs(int r)
{
    // The list uses the old room numbers, so it has to be made before the edit changes ed.m. Exits
    // of r itself are left out, as they go with the room.
    const meaning &m = ed.m;
    std::vector<std::string> refs;
    for (int q = 1; q <= m.w.nrooms; q++)
        for (int k = 1; k <= 6; k++)
            if (m.w.exits[q][k] == r && q != r)
                refs.push_back("the " + std::string(dirs[k].name) + " exit of room " + std::to_string(q) + " (becomes 0)");
    for (size_t a = 0; a < m.objs.size(); a++)
        if (m.objs[a].room == r)
            refs.push_back("object " + std::to_string(a) + ", " + m.objs[a].title + " (starts in a random room)");
    for (size_t t = 0; t < m.npcs.size(); t++)
        if (m.npcs[t].room == r)
            refs.push_back("NPC type " + std::to_string(t + 1) + " (starts in random rooms)");
    return refs;
}

// Shows the builder what the deletion touches and asks; false: kept.
bool confirmdel(int r, const std::vector<std::string> &refs)
{
    int n = ed.m.w.nrooms;
    say("Room %d, %s, is referred to by%s\n", r, brief_of(r).c_str(), refs.empty() ? " nothing." : ":");
    for (const std::string &s : refs)
        say("  %s\n", s.c_str());
    // Deleting the last room moves no other number, so there is nothing to announce.
    if (r < n)
        say("Rooms %d to %d become %d to %d, in every file.\n", r + 1, n, r, n - 1);
    if (!ask("Delete room " + std::to_string(r) + "?", true))
        return fail("Room %d is kept.", r);
    return true;
}

// room.dat: room r's separator and text go; notes are renumbered. Returns
// the notes as they will be.
std::vector<std::string> delroomtext(texts &next, int r)
{
    const meaning &m = ed.m;
    const std::string &rt = text_of(next, F_ROOM);
    std::vector<size_t> ls = linestarts(rt);
    std::vector<change> rc;
    std::vector<std::string> notes(MAXROOMS + 2, "");
    // The loop runs one past the last room because the closing separator can carry a note as well.
    for (int q = 1; q <= m.w.nrooms + 1; q++) {
        if (q == r)
            continue;
        std::string nn = renumbernote(m.w.note[q], q, r);
        // Rooms before r keep their place and later ones move down one, so each note stays with
        // its room under the new number.
        notes[q < r ? q : q - 1] = nn;
        // Unchanged notes keep their exact bytes, and an entry without a separator line has
        // nothing to rewrite.
        if (nn != m.w.note[q] && m.w.sepline[q] > 0)
            rc.push_back({ls[m.w.sepline[q] - 1], line_at(rt, ls, m.w.sepline[q]).size(), "~" + nn});
    }
    rc.push_back({ls[m.w.sepline[r] - 1], ls[m.w.sepline[r + 1] - 1] - ls[m.w.sepline[r] - 1], ""});
    next.f[F_ROOM] = maketext(applychanges(rt, rc));
    return notes;
}

// ways.dat: room r's row goes; every exit is renumbered. "" or why not.
std::string delrows(texts &next, int r)
{
    const meaning &m = ed.m;
    int n = m.w.nrooms;
    const std::string &wt = text_of(next, F_WAYS);
    std::vector<std::array<tok, 7>> rows;
    std::vector<size_t> ends;
    std::string why = waytokens(wt, m, rows, ends);
    if (!why.empty())
        return why;
    // Room r's row goes with its whole line, so no other row may be on it.
    for (int q : {r - 1, r + 1})
        if (q >= 1 && q <= n && m.w.rowline[q] == m.w.rowline[r])
            return "the rows of rooms " + std::to_string(std::min(q, r)) + " and " +
                   std::to_string(std::max(q, r)) + " share line " + std::to_string(m.w.rowline[r]) +
                   " of ways.dat, where each row should be on a line of its own: put them on two "
                   "lines by hand first (check reports such lines)";
    std::vector<change> wc;
    std::vector<size_t> wl = linestarts(wt);
    size_t from = wl[m.w.rowline[r] - 1];
    // For a room in the middle the cut reaches to the line of the next row, so lines between the
    // two rows go too. For the last room it ends at the first line start at or after ends[r];
    // searching from ends[r] - 1 lets a line start exactly at ends[r] count.
    size_t to = r < n ? wl[m.w.rowline[r + 1] - 1] : *std::upper_bound(wl.begin(), wl.end(), ends[r] - 1);
    wc.push_back({from, to - from, ""});
    // Row r is skipped because its numbers lie inside the span cut out above, and a change there
    // would overlap the cut.
    for (int q = 1; q <= n; q++)
        for (int k = 1; k <= 6 && q != r; k++)
            if (afterdel(m.w.exits[q][k], r) != m.w.exits[q][k])
                wc.push_back({rows[q][k].at, rows[q][k].len, num(afterdel(m.w.exits[q][k], r))});
    next.f[F_WAYS] = maketext(applychanges(wt, wc));
    return "";
}

// obj.dat or npc.dat: the start rooms of `things`, renumbered.
void delplaces(texts &next, int f, const std::vector<thing> &things, int r)
{
    const std::string &t = text_of(next, f);
    std::vector<size_t> fl = linestarts(t);
    std::vector<change> c;
    for (const thing &x : things) {
        // Things whose number stays the same need no change, and without a line number there is no
        // place to look for it.
        if (afterdel(x.room, r) == x.room || x.line < 1)
            continue;
        size_t i = fl[x.line - 1];
        tok k;
        // The first number on the line must be the room that was loaded. If it is not, the line is
        // left alone, and the comparison made by expectdel then finds the old room where it wants
        // the new one.
        if (readnum(t, i, k) && k.value == x.room)
            c.push_back({k.at, k.len, num(afterdel(x.room, r))});
    }
    if (!c.empty())
        next.f[f] = maketext(applychanges(t, c));
}

// What deleting room r of n must read back as.
std::function<std::string(const meaning &, const meaning &)> expectdel(int r, int n, std::vector<std::string> notes)
{
    return [=](const meaning &before, const meaning &after) {
        auto renum = [r](int v) { return afterdel(v, r); };
        meaning want = before;
        want.w.nrooms = n - 1;
        // The table has an unused entry 0, so begin() + r is room r's own row. It goes before the
        // renumbering, which then covers the rows that stay.
        want.w.exits.erase(want.w.exits.begin() + r);
        want.body.erase(want.body.begin() + r);
        for (auto &row : want.w.exits)
            for (int k = 1; k <= 6; k++)
                row[k] = renum(row[k]);
        // These notes come from delroomtext already renumbered and moved down, so nothing is
        // erased here as it is for the exits and texts.
        want.w.note = notes;
        for (thing &x : want.objs)
            x.room = renum(x.room);
        for (thing &x : want.npcs)
            x.room = renum(x.room);
        return differs(want, after);
    };
}

bool c_delroom(const std::string &args)
{
    if (!needrooms())
        return false;
    if (!args.empty())
        return fail("Usage: delroom (deletes the room you stand in).");
    int r = ed.here, n = ed.m.w.nrooms;
    if (r <= 2)
        return fail("Room %d cannot be deleted: the game starts in room 1 and donations land in room 2.", r);
    std::vector<std::string> refs = delrefs(r);
    // A script or a replay cannot answer a question, so the deletion then goes ahead without
    // asking; the same list of references is printed at the end.
    if (!ed.script && !ed.replaying && !confirmdel(r, refs))
        return false;
    texts next = ed_world();
    // next is a draft: when delrows refuses after the room text has been cut, returning drops the
    // draft and the world keeps both files as they were.
    std::vector<std::string> notes = delroomtext(next, r);
    std::string why = delrows(next, r);
    if (!why.empty())
        return fail("Not done: %s.", why.c_str());
    delplaces(next, F_OBJ, ed.m.objs, r);
    delplaces(next, F_NPC, ed.m.npcs, r);
    // ed.before still uses the old numbers, so it is translated here. If it is the deleted room
    // itself, the result is 0 and the builder ends up in room 1.
    int back = afterdel(ed.before, r);
    if (!apply_edit(next, "delroom", expectdel(r, n, notes)))
        return false;
    say("Deleted room %d.%s\n", r, r < n ? (" Rooms " + std::to_string(r + 1) + " to " + std::to_string(n) +
                                            " are now " + std::to_string(r) + " to " + std::to_string(n - 1) + ".").c_str()
                                          : "");
    for (const std::string &s : refs)
        say("  %s\n", s.c_str());
    // Both are set directly because moveto would store the deleted room's number as the one to go
    // back to.
    ed.here = back >= 1 ? back : 1;
    ed.before = ed.here;
    showroom(ed.here);
    return true;
}

// ---- exits ----

// link's direction k and room t; the words one-way and replace set their
// flags, which the caller starts false.
bool linkargs(const std::string &args, int &k, int &t, bool &oneway, bool &replace)
{
    std::vector<std::string> w = words(args);
    k = w.empty() ? 0 : dirnum(w[0]);
    if (!k || w.size() < 2)
        return fail("Usage: link DIR N [one-way] [replace]");
    // The options may come in either order after the room number; any other word stops the command
    // before something is changed.
    for (size_t i = 2; i < w.size(); i++) {
        if (w[i] == "one-way")
            oneway = true;
        else if (w[i] == "replace")
            replace = true;
        else
            return fail("link: %s is neither one-way nor replace.", w[i].c_str());
    }
    // visit is left false, so 200 is refused here and an exit to the void has to be made with the
    // void command.
    return needroom(w[1], t);
}

// The way back from t to `here` through the opposite of k, made when that
// exit is free or to be replaced; `said` gets what the builder should know.
// True when the way back is there.
bool linkback(exittable &e, int here, int k, int t, bool replace, std::vector<std::string> &said)
{
    int b = e[t][dirs[k].opposite];
    // The way back is there already, so it counts as made and needs no replace.
    if (b == here)
        return true;
    // A free exit is simply filled. A taken one needs replace, and then `said` gets the room it
    // used to lead to, which could not be read from the table after the assignment.
    if (b == NOEXIT || replace) {
        if (b != NOEXIT)
            said.push_back("It replaces the " + std::string(dirs[dirs[k].opposite].name) + " exit of room " + std::to_string(t) +
                           " to " + roomname(b) + ".");
        e[t][dirs[k].opposite] = here;
        return true;
    }
    said.push_back("The way back was not made: the " + std::string(dirs[dirs[k].opposite].name) + " exit of room " +
                   std::to_string(t) + " is taken (it leads to " + roomname(b) + "); add replace to change it.");
    return false;
}

bool c_link(const std::string &args)
{
    if (!needrooms())
        return false;
    int k = 0, t = 0;
    bool oneway = false, replace = false;
    if (!linkargs(args, k, t, oneway, replace))
        return false;
    int here = ed.here;
    // The edit is tried on copies, so a refusal at any point leaves ed.m unchanged.
    exittable e = ed.m.w.exits;
    std::vector<std::string> notes = ed.m.w.note;
    std::vector<std::string> said;
    int old = e[here][k];
    // Linking again to the room the exit already leads to needs no replace, so the command can be
    // repeated to add a missing way back or a one-way note.
    if (old != NOEXIT && old != t) {
        if (!replace)
            return fail("The %s exit of room %d already leads to %s; to replace it type: link %s %d%s replace "
                        "(or unlink %s to remove it first)",
                        dirs[k].name, here, roomname(old).c_str(), dirs[k].name, t, oneway ? " one-way" : "",
                        dirs[k].name);
        said.push_back("It replaces the " + std::string(dirs[k].name) + " exit to " + roomname(old) + ".");
    }
    e[here][k] = t;
    // An exit that leads to its own room needs no way back, and with one-way the other room's
    // exits are left as they are.
    bool backmade = !oneway && t != here && linkback(e, here, k, t, replace, said);
    // The outdated clause goes before the new one is added: when up led to 9 and now leads to 12,
    // "up to 9" is dropped and "up to 12" written, so the exit does not end up with two. exitedit
    // goes over the notes again and drops the new clause if room t has an exit leading here.
    if (oneway)
        notes[here] = addclause(trueclauses(notes[here], here, e), clause(k, t));
    std::string line = "link " + std::string(dirs[k].name) + " " + std::to_string(t) + (oneway ? " one-way" : "") +
                       (replace ? " replace" : "");
    if (!exitedit(e, notes, line))
        return false;
    if (oneway)
        say("Linked %s from room %d to %s, one way (noted on room %d's separator line).\n", dirs[k].name, here,
            roomname(t).c_str(), here);
    else
        say("Linked %s from room %d to %s%s.\n", dirs[k].name, here, roomname(t).c_str(),
            backmade && t != here ? (", and " + std::string(dirs[dirs[k].opposite].name) + " back").c_str() : "");
    // These messages wait until the edit is in, so a replacement is not announced for a link that
    // was refused.
    for (const std::string &s : said)
        say("%s\n", s.c_str());
    return true;
}

bool c_unlink(const std::string &args)
{
    if (!needrooms())
        return false;
    std::vector<std::string> w = words(args);
    int k = w.empty() ? 0 : dirnum(w[0]);
    if (!k || w.size() > 2 || (w.size() == 2 && w[1] != "one-way"))
        return fail("Usage: unlink DIR [one-way]");
    bool oneway = w.size() == 2;
    int here = ed.here;
    exittable e = ed.m.w.exits;
    int t = e[here][k];
    if (t == NOEXIT)
        return fail("Room %d has no %s exit.", here, dirs[k].name);
    e[here][k] = NOEXIT;
    bool both = false;
    // The opposite exit goes only when it really leads here; a way back in some other direction
    // stays. The void is ruled out before e[t] is read, because 200 can lie outside the table.
    if (!oneway && t != BLOCKED && t != here && e[t][dirs[k].opposite] == here) {
        e[t][dirs[k].opposite] = NOEXIT;
        both = true;
    }
    // The notes go in as they are, since keepnotes drops the clause of an exit that is now gone.
    // No clause is written for an exit of t that remains, so showroom marks it "(no way back!)"
    // unless t's note mentions one-way.
    if (!exitedit(e, ed.m.w.note, "unlink " + std::string(dirs[k].name) + (oneway ? " one-way" : "")))
        return false;
    say("Removed the %s exit of room %d to %s%s.\n", dirs[k].name, here, roomname(t).c_str(),
        both ? (", and its way back " + std::string(dirs[dirs[k].opposite].name)).c_str() : "");
    return true;
}

bool c_void(const std::string &args)
{
    if (!needrooms())
        return false;
    std::vector<std::string> w = words(args);
    int k = w.empty() ? 0 : dirnum(w[0]);
    if (!k || w.size() > 2 || (w.size() == 2 && w[1] != "replace"))
        return fail("Usage: void DIR [replace]");
    int here = ed.here;
    exittable e = ed.m.w.exits;
    // An exit that is already the void may be set again without replace, as nothing is lost by it.
    if (e[here][k] != NOEXIT && e[here][k] != BLOCKED && w.size() < 2)
        return fail("The %s exit of room %d already leads to %s; to replace it type: void %s replace "
                    "(or unlink %s to remove it)",
                    dirs[k].name, here, roomname(e[here][k]).c_str(), dirs[k].name, dirs[k].name);
    // Only this side changes. An exit of the room it used to lead to that comes back here stays.
    e[here][k] = BLOCKED;
    if (!exitedit(e, ed.m.w.note, "void " + std::string(dirs[k].name) + (w.size() == 2 ? " replace" : "")))
        return false;
    say("The %s exit of room %d is now the void (200).\n"
        "Walking and wandering NPCs refuse it, but a player fleeing a fight may run\n"
        "through it and land in room 200: no text, nobody there and no exits, where\n"
        "only warp or a recall scroll gets them out. Describe the exit so that only\n"
        "panic would take it.\n",
        dirs[k].name, here);
    return true;
}
}  // namespace

// ---- shared with the other files ----

const char *dirword(int k) { return k >= 1 && k <= 6 ? dirs[k].name : ""; }

// A single letter is enough because the six names begin with six different letters: n, s, w, e, u
// and d. The result is 1 to 6, or 0 for anything else, an empty word included, so callers can test
// it as a truth value.
int dirnum(const std::string &w)
{
    std::string l = lower(w);
    for (int k = 1; k <= 6; k++)
        if (l == dirs[k].name || (l.size() == 1 && l[0] == dirs[k].name[0]))
            return k;
    return 0;
}

// Returns "" for a line that can be stored, or else the reason worded to follow a prefix such as
// "the brief line: ". The length is counted in bytes, and a tab counts as one.
std::string check_roomline(const std::string &s, int maxlen, bool single)
{
    if ((int)s.size() > maxlen)
        return std::to_string(s.size()) + " characters, more than the " + std::to_string(maxlen) +
               " a line holds: " + (single ? "shorten it" : "break it in two");
    // Only the first character matters, so "~" and "_" are allowed further along the line.
    if (!s.empty() && (s[0] == '~' || s[0] == '_'))
        return std::string("it begins with \"") + s[0] + "\", which the game reads as " +
               (s[0] == '~' ? "a room separator" : "the end of the file") + ": begin it otherwise";
    // The bytes are read as unsigned: with a signed char, those from 0x80 up would be negative,
    // fall below 0x20 and be refused as control characters.
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return "it holds a control character: remove it";
    return "";
}

// A number outside the world gives an empty string, so callers may pass an exit value without
// checking it first.
std::string brief_of(int room)
{
    if (room < 1 || room > ed.m.w.nrooms)
        return "";
    return ed.m.w.brief[room];
}

void showroom(int room)
{
    const meaning &m = ed.m;
    // The texts are handed over before roomdesc runs, so the room is drawn from the world as it
    // stands after the latest edit.
    edplat_texts(ed_world());
    edplat_show(true);
    // setcolor belongs to the game and is on just while the room is drawn. It goes back to 0 below
    // so that later output is not coloured by it.
    setcolor = ed.color ? 1 : 0;
    color(1);
    roomdesc(room, 0);
    // What starts here, as the game lists it: stationary NPCs, wanderers, objects.
    for (int pass = 0; pass < 2; pass++)
        for (size_t t = 0; t < m.npcs.size(); t++)
            if (m.npcs[t].room == room && (m.npcs[t].mobile ? 1 : 0) == pass)
                for (int c = 0; c < m.npcs[t].count; c++) {
                    color(2);
                    outf("%s\n", m.npcs[t].title.c_str());
                    color(1);
                }
    for (const thing &x : m.objs)
        if (x.room == room) {
            color(2);
            outf("%s\n", x.title.c_str());
            color(1);
        }
    setcolor = 0;
    // color() does nothing more for the terminal once setcolor is 0, so the reset sequence is
    // written directly and the terminal's own colours return.
    if (ed.color)
        outs("\033[0m");
    // The room's text is flushed before showing is switched off, so it comes out ahead of the
    // builder's lines that follow.
    plat_flush();
    edplat_show(false);
    // The builder's lines.
    std::string ex;
    for (int k = 1; k <= 6; k++) {
        int t = m.w.exits[room][k];
        if (t == NOEXIT)
            continue;
        ex += std::string(ex.empty() ? "" : "; ") + dirs[k].name + " ";
        if (t == BLOCKED) {
            ex += "200 the void (only a fleeing player takes it)";
            continue;
        }
        ex += std::to_string(t) + " " + brief_of(t);
        // Any exit of t that leads here counts as a way back. Without one, the word one-way
        // anywhere in this room's note, in any case, marks the exit as meant; the direction and
        // number in the note are not compared.
        if (t != room && !hasway(m.w.exits, t, room))
            ex += lower(m.w.note[room]).find("one-way") != std::string::npos ? " (one-way)" : " (no way back!)";
    }
    say("[room %d] %s\n", room, ex.empty() ? "no exits" : ("exits: " + ex).c_str());
    std::string starts = starts_here(room);
    // A note written by these commands begins with a blank, so "note:" needs none after it. The
    // line is left out when there is neither a note nor a thing that starts here.
    if (!starts.empty() || !m.w.note[room].empty())
        say("[room %d] %s%s%s\n", room, m.w.note[room].empty() ? "" : ("note:" + m.w.note[room]).c_str(),
            !starts.empty() && !m.w.note[room].empty() ? "; " : "", starts.empty() ? "" : ("starts here: " + starts).c_str());
}

// Each entry gives the name, the usage, a short summary, the function that runs it and, for some,
// a longer help text. The help states limits that the functions above enforce, such as 78
// characters for a line and 199 rooms, so a change to one calls for a change to the other.
const std::vector<command> room_commands = {
    {"go", "go DIR (or just DIR)", "walks through an exit, one-way ones too", c_go,
     "  DIR is north, south, west, east, up or down, or its first letter.\n"},
    {"look", "look [N]", "shows the room (or room N) as the game does", c_look,
     "  Then the editor's lines: each exit with the number and brief line of its\n"
     "  room (one-way, the void and missing ways back marked), the note, and the\n"
     "  objects and NPC types that start there.\n"},
    {"goto", "goto N", "jumps to room N", c_goto},
    {"back", "back", "returns to the room before", c_back},
    {"rooms", "rooms [WORD]", "lists the rooms, or those whose text holds WORD", c_rooms},
    {"dig", "dig DIR [one-way] [BRIEF LINE]", "digs a new room DIR of this one and walks in", c_dig,
     "  The room goes at the end of room.dat, with its brief line (\"A new room.\"\n"
     "  when none is given), and is linked both ways; with one-way (a drop, a\n"
     "  slide) only DIR leads there, noted on this room's separator line as link\n"
     "  ... one-way notes it. An exit that is there is never replaced. The world\n"
     "  holds at most 199 rooms: 200 means the void.\n"},
    {"name", "name TEXT", "sets the room's brief line, its first line", c_name,
     "  At most 78 characters, not beginning with ~ or _.\n"},
    {"desc", "desc [fill] [from FILE]", "edits the room's text after its brief line", c_desc,
     "  In $VISUAL or $EDITOR on a scratch file; with neither set, or in a\n"
     "  script, type the lines up to one holding only \".\" (\"..\" stores \".\").\n"
     "  A line over 78 characters or beginning with ~ or _ sends the text back\n"
     "  to the editor with the message; typed, it is refused at once and typed\n"
     "  again, the lines before it kept. Nothing is stored half.\n"
     "  desc fill takes the text as paragraphs, a blank line between two, and\n"
     "  fills each at blanks into lines of at most 78 (from $EDITOR as well).\n"
     "  A typed line holds 255 characters: paste a longer paragraph in parts.\n"
     "  desc from FILE takes the text from a file: the scratch file a failed\n"
     "  editor left (its message names it), or any other.\n"},
    {"fill", "fill", "fills this room's text as paragraphs to 78 columns", c_fill,
     "  The text after the brief line, each paragraph joined and broken again at\n"
     "  blanks into lines of at most 78, one blank line kept between two, so a\n"
     "  text pasted as one long line is stored as the game can show it.\n"},
    {"note", "note TEXT", "sets the note on the room's separator line", c_note,
     "  The game never shows it; the checker reads the word one-way there.\n"
     "  note alone clears it.\n"},
    {"delroom", "delroom", "deletes this room, renumbering every file", c_delroom,
     "  Exits into later rooms, objects' and NPC types' start rooms, the room's\n"
     "  own number at the start of a note and the rooms of one-way notes are\n"
     "  renumbered. Exits into the deleted room become 0, and what started there\n"
     "  starts in a random room; all are listed. Rooms 1 and 2 stay.\n"},
    {"link", "link DIR N [one-way] [replace]", "an exit DIR to room N, and its way back", c_link,
     "  The way back is the opposite exit of room N; when it is taken, the link\n"
     "  says so and makes the exit alone. one-way makes the exit alone and\n"
     "  writes \"one-way: DIR to N\" into the note, which stays true as exits\n"
     "  change. An exit that is there, on either side, is replaced only with\n"
     "  replace.\n"},
    {"unlink", "unlink DIR [one-way]", "removes an exit and its way back", c_unlink,
     "  one-way removes this side only.\n"},
    {"void", "void DIR [replace]", "makes the exit DIR the void (200)", c_void,
     "  Walking and wandering NPCs refuse it, but a player fleeing a fight may\n"
     "  run through it into room 200: no text, nobody there, no way out but\n"
     "  warp or a recall scroll.\n"},
};
