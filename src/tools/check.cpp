// The world checker: runs the game's loaders on the checker's machine with
// the report hooks set, then checks what they loaded.
#include "tools/check.h"
#include "tools/check_platform.h"
#include "world/world.h"
#include "game/state.h"
#include <algorithm>
#include <cstring>

namespace {
worldview *view;

void mark(const char *file, int line, int index, const char *text)
{
    if (index < 1 || index > MAXROOMS + 1)
        return;
    if (strcmp(file, "room.dat") == 0) {
        view->sepline[index] = line;
        view->note[index] = text ? text : "";
    } else if (strcmp(file, "ways.dat") == 0) {
        view->rowline[index] = line;
    }
}

void add(const char *file, int line, int severity, const std::string &msg)
{
    view->diags.push_back({file, line, severity, msg});
}

// The hook the loaders report through.
void collect(const char *file, int line, int severity, const char *msg)
{
    add(file, line, severity, msg);
}

bool file_has_errors(const char *file)
{
    for (const diagnostic &d : view->diags)
        if (d.file == file && d.severity == REPORT_ERROR)
            return true;
    return false;
}

void checkhelp()
{
    std::string &out = checkplat_output();
    // A topic no line can begin with (a line holds one line end, at its end):
    // the whole file is read and its faults reported.
    strcpy(response, "help \n\n");
    out.clear();
    longhelp();
    if (out.find("cannot open HELP.DAT") != std::string::npos)
        return;
    world_report = nullptr;  // the lookups below would only repeat them
    std::string missing;
    for (const char *t : helptopics) {
        snprintf(response, sizeof response, "help %s", t);
        out.clear();
        longhelp();
        if (out.find("Help could not be found for that topic.") != std::string::npos)
            missing += missing.empty() ? t : std::string(", ") + t;
    }
    if (!missing.empty())
        add("help.dat", 0, REPORT_WARNING,
            "no entry for these topics of the short help screen: " + missing);
    world_report = collect;
}

void reachability()
{
    worldview &w = *view;
    std::vector<int> todo = {1};
    w.reached[1] = true;
    while (!todo.empty()) {
        int r = todo.back();
        todo.pop_back();
        for (int k = 1; k <= 6; k++) {
            int t = w.exits[r][k];
            if (t >= 1 && t <= w.nrooms && t != BLOCKED && !w.reached[t]) {
                w.reached[t] = true;
                todo.push_back(t);
            }
        }
    }
    for (int r = 2; r <= w.nrooms; r++)
        if (!w.reached[r])
            add("room.dat", w.sepline[r], REPORT_WARNING,
                "room " + std::to_string(r) + " cannot be reached on foot from room 1" +
                    (r == BLOCKED ? " (an exit of value 200 is a blocked one: only fleeing takes it)"
                                  : ""));
}

bool leadsto(const worldview &w, int from, int to)
{
    for (int k = 1; k <= 6; k++)
        if (w.exits[from][k] == to)
            return true;
    return false;
}

bool noexits(const worldview &w, int room)
{
    for (int k = 1; k <= 6; k++)
        if (w.exits[room][k] != NOEXIT)
            return false;
    return true;
}

// Rooms with all six exits 0: the game traps whatever gets there.
void deadends()
{
    worldview &w = *view;
    for (int r = 1; r <= w.nrooms; r++)
        if (noexits(w, r))
            add("room.dat", w.sepline[r], REPORT_WARNING,
                "room " + std::to_string(r) + " has no exits: a wandering NPC there is trapped " +
                    "(the game halts on a trapped-NPC warning) and a fight there cannot be fled");
}

// Does the separator note mark the room's exits as one-way on purpose?
bool oneway_note(const std::string &note)
{
    std::string low = note;
    for (char &c : low)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return low.find("one-way") != std::string::npos;
}

void waysback()
{
    worldview &w = *view;
    for (int r = 1; r <= w.nrooms; r++) {
        if (oneway_note(w.note[r]))
            continue;
        for (int k = 1; k <= 6; k++) {
            int t = w.exits[r][k];
            // A room without exits is named on its own line.
            if (t < 1 || t > w.nrooms || t == BLOCKED || t == r || leadsto(w, t, r) || noexits(w, t))
                continue;
            add("ways.dat", w.rowline[r], REPORT_WARNING,
                "the " + std::string(dirs[k].name) + " exit of room " + std::to_string(r) +
                    " leads to room " + std::to_string(t) + ", which has no way back (write " +
                    "\"one-way\" on the separator line of room " + std::to_string(r) +
                    " if that is meant)");
        }
    }
}

// The first line of each room, through the game's own description.
int shown;  // the room briefs() asks for: the run takes no arguments
void briefs()
{
    worldview &w = *view;
    for (int r = 1; r <= w.nrooms; r++) {
        checkplat_output().clear();
        shown = r;
        if (!checkplat_run([] { roomdesc(shown, 1); }))
            break;
        std::string s = checkplat_output();
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        w.brief[r] = s;
    }
}

int fileorder(const std::string &f)
{
    static const char *const files[] = {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat"};
    for (int i = 0; i < 5; i++)
        if (f == files[i])
            return i;
    return 5;
}
}  // namespace

worldview check_world(const std::string &dir)
{
    worldview w;
    view = &w;
    w.sepline.assign(MAXROOMS + 2, 0);
    w.note.assign(MAXROOMS + 2, "");
    w.rowline.assign(MAXROOMS + 2, 0);
    state_reset();
    checkplat_dir(dir);
    world_report = collect;
    world_mark = mark;

    w.rooms = checkplat_run(countrooms);
    // Without the room count only the tables' own limits can be checked.
    if (!w.rooms)
        totalrooms = MAXROOMS;
    checkplat_run(initobj);
    checkplat_run(initnpc);
    if (w.rooms) {
        checkplat_run(initways);
    } else {
        // Its rows cannot be counted, but a missing file is still worth a word.
        rdfile r;
        if (rd_open(&r, "ways.dat"))
            rd_close(&r);
    }
    checkhelp();

    if (w.rooms) {
        w.nrooms = totalrooms;
        w.exits.assign(w.nrooms + 1, std::vector<int>(7, 0));
        for (int r = 1; r <= w.nrooms; r++)
            for (int k = 1; k <= 6; k++)
                w.exits[r][k] = way[r][k];
        w.reached.assign(w.nrooms + 1, false);
        w.brief.assign(w.nrooms + 1, "");
        // Faults in the exit file would only echo as unreachable rooms and missing ways back.
        if (!file_has_errors("ways.dat")) {
            reachability();
            deadends();
            waysback();
        } else {
            w.reached.assign(w.nrooms + 1, true);
        }
        briefs();
    }
    world_report = nullptr;
    world_mark = nullptr;

    std::stable_sort(w.diags.begin(), w.diags.end(), [](const diagnostic &a, const diagnostic &b) {
        int fa = fileorder(a.file), fb = fileorder(b.file);
        return fa != fb ? fa < fb : a.line < b.line;
    });
    view = nullptr;
    return w;
}

std::string diagline(const diagnostic &d)
{
    return d.file + ":" + std::to_string(d.line) + ": " +
           (d.severity == REPORT_ERROR ? "error" : "warning") + ": " + d.msg;
}

bool has_errors(const worldview &w)
{
    for (const diagnostic &d : w.diags)
        if (d.severity == REPORT_ERROR)
            return true;
    return false;
}

// Text for inside a DOT string: quotes and backslashes escaped, control
// characters as blanks.
static std::string dotescape(const std::string &s)
{
    std::string q;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c < 0x20 || c == 0x7f ? ' ' : (char)c;
    }
    return q;
}

// For each exit [room][k], the exit of the room behind it that is its way
// back (1..6), 0 for none, or -1 for an exit that is itself the way back of
// another. Opposite directions are paired first, then what is left.
static std::vector<std::vector<int>> passages(const worldview &w)
{
    std::vector<std::vector<int>> back(w.nrooms + 1, std::vector<int>(7, 0));
    for (int pass = 0; pass < 2; pass++) {
        for (int r = 1; r <= w.nrooms; r++) {
            for (int k = 1; k <= 6; k++) {
                int t = w.exits[r][k];
                // Blocked exits are never walked, so they are no passage.
                if (back[r][k] != 0 || t < 1 || t > w.nrooms || t == r || t == BLOCKED || r == BLOCKED)
                    continue;
                for (int j = pass == 0 ? dirs[k].opposite : 1; j <= 6; j++) {
                    if (w.exits[t][j] == r && back[t][j] == 0) {
                        back[r][k] = j;
                        back[t][j] = -1;
                        break;
                    }
                    if (pass == 0)
                        break;
                }
            }
        }
    }
    return back;
}

void write_map(const worldview &w, std::ostream &out, int here)
{
    out << "digraph world {\n";
    out << "  node [shape=box];\n";
    bool blocked = false;
    for (int r = 1; r <= w.nrooms; r++) {
        std::string label = dotescape(std::to_string(r) + ": " + w.brief[r]);
        std::string attrs;
        if (r == 1) {
            label += "\\n(start)";
            attrs += ", peripheries=2";
        }
        if (r == 2) {
            label += "\\n(donations)";
            attrs += ", style=filled, fillcolor=lightgrey";
        }
        // Said in words, not by the grey alone: a screen reader speaks the label.
        if (!w.reached[r]) {
            label += "\\n(out of reach)";
            attrs += ", color=gray, fontcolor=gray";
        }
        if (r == here) {
            label += "\\n(you are here)";
            attrs += ", penwidth=3, color=blue, fontcolor=blue";
        }
        out << "  r" << r << " [label=\"" << label << "\"" << attrs << "];\n";
        for (int k = 1; k <= 6; k++)
            blocked |= w.exits[r][k] == BLOCKED && w.nrooms < BLOCKED;
    }
    if (blocked)
        out << "  flee [label=\"200: taken only when fleeing\", shape=octagon, color=red, "
               "fontcolor=red];\n";
    // A passage both ways is one edge: the label's first direction is the
    // way the arrow points, the second the way back ("n/s").
    std::vector<std::vector<int>> back = passages(w);
    for (int r = 1; r <= w.nrooms; r++) {
        for (int k = 1; k <= 6; k++) {
            int t = w.exits[r][k];
            if (t == NOEXIT || back[r][k] < 0)
                continue;
            out << "  r" << r << " -> ";
            if (back[r][k] > 0) {
                out << "r" << t << " [label=\"" << dirs[k].letter << "/" << dirs[back[r][k]].letter << "\"];\n";
                continue;
            }
            if (t == BLOCKED) {
                out << (w.nrooms < BLOCKED ? "flee" : "r200") << " [label=\"" << dirs[k].name
                    << "\", style=dotted, color=red, fontcolor=red];\n";
                continue;
            }
            out << "r" << t << " [label=\"" << dirs[k].name << "\"";
            if (t != r && !leadsto(w, t, r))
                out << ", style=dashed";
            out << "];\n";
        }
    }
    out << "}\n";
}
