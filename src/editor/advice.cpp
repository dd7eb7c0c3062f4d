// The checker's messages as the editor shows them: each keeps its file and
// line, and where one command mends what it names, it names that command
// in place of a hand edit.
#include "editor/editor.h"
#include "world/world.h"
#include <cstdio>

namespace {
// A command as the builder types it next: "@N " runs it in room N, where
// the builder is not.
std::string in_room(int room, const std::string &cmd)
{
    return (room == ed.here ? "" : "@" + std::to_string(room) + " ") + cmd;
}

// "the east exit of room 2 leads to room 3, which has no way back (write
// ...)": the exit noted as one-way, or the way back made.
std::string wayback(const std::string &msg)
{
    char dir[16];
    int r = 0, t = 0;
    if (sscanf(msg.c_str(), "the %15s exit of room %d leads to room %d, which has no way back", dir, &r, &t) != 3)
        return "";
    int k = dirnum(dir);
    size_t cut = msg.find(" (write");
    if (!k || r < 1 || r > ed.m.w.nrooms || t < 1 || t > ed.m.w.nrooms || cut == std::string::npos)
        return "";
    int back = dirs[k].opposite;
    std::string s = msg.substr(0, cut) + " (type " + in_room(r, "link " + std::string(dir) + " " +
                                                      std::to_string(t) + " one-way") +
                    " if that is meant";
    if (ed.m.w.exits[t][back] == NOEXIT)
        s += ", or " + in_room(t, "link " + std::string(dirs[back].name) + " " + std::to_string(r)) +
             " for a way back";
    return s + ")";
}

// A room's text line wider than the screen: fill breaks it at blanks.
std::string wide(const diagnostic &d)
{
    const worldview &w = ed.m.w;
    if (d.file != "room.dat" || d.msg.find(" of a screen line: ") == std::string::npos)
        return "";
    for (int r = 1; r <= w.nrooms; r++) {
        int next = r + 1 <= w.nrooms ? w.sepline[r + 1] : 0;
        // After the separator and the brief line, before the next room.
        if (w.sepline[r] > 0 && d.line > w.sepline[r] + 1 && (next == 0 || d.line < next))
            return d.msg + " (type " + in_room(r, "fill") + " to break the room's text at blanks)";
    }
    return "";
}

// "no entry for these topics of the short help screen: a, b".
std::string topics(const std::string &msg)
{
    const std::string head = "no entry for these topics of the short help screen: ";
    if (msg.rfind(head, 0) != 0)
        return "";
    std::string first = msg.substr(head.size(), msg.find(',', head.size()) - head.size());
    return msg + " (hedit " + first + " writes " + (msg.find(',') == std::string::npos ? "it" : "the first") + ")";
}
}  // namespace

std::string advised(const diagnostic &d)
{
    diagnostic a = d;
    for (std::string s : {wayback(d.msg), topics(d.msg), wide(d)})
        if (!s.empty())
            a.msg = s;
    return diagline(a);
}
