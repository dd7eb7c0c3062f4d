// The map as text: rooms on a grid of compass steps, the passages between
// them as lines, and whatever a grid cannot show listed after it, so that
// nothing is drawn wrongly.
#include "tools/check.h"
#include "world/world.h"
#include "game/state.h"
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const int DX[] = {0, 0, 0, -1, 1}, DY[] = {0, -1, 1, 0, 0};  // by exit column, n s w e
constexpr int GAP = 3;                                        // columns between two cells
const int BRIEFS[] = {24, 16, 10, 6, 0};                      // brief lengths tried, longest first

using cell = std::pair<int, int>;  // x, y

// The rooms of one grid: where each stands, and the rooms near enough to
// belong to it that no cell could take.
struct grid {
    int start = 0, steps = 0;
    std::map<cell, int> at;
    std::map<int, cell> where;
    std::vector<int> loose;  // in number order: a step up or down from it, or their cell taken
    int minx = 0, maxx = 0, miny = 0, maxy = 0;
};

bool isroom(const worldview &w, int t)
{
    return t >= 1 && t <= w.nrooms && t != BLOCKED;
}

// Rooms in the order a walk from `start` meets them, each put one cell from
// the room it is reached from, unless that cell is taken; rooms in `done`
// belong to another grid.
grid place(const worldview &w, int start, int steps, const std::vector<bool> &done)
{
    grid g;
    g.start = start;
    g.steps = steps;
    g.at[{0, 0}] = start;
    g.where[start] = {0, 0};
    std::vector<int> todo = {start}, dist(w.nrooms + 1, -1), contended;
    dist[start] = 0;
    for (size_t i = 0; i < todo.size(); i++) {
        int r = todo[i];
        if (dist[r] >= steps)
            continue;
        for (int k = 1; k <= 4; k++) {
            int t = w.exits[r][k];
            if (!isroom(w, t) || done[t] || g.where.count(t))
                continue;
            cell c = {g.where[r].first + DX[k], g.where[r].second + DY[k]};
            if (g.at.count(c)) {
                contended.push_back(t);
                continue;
            }
            g.at[c] = t;
            g.where[t] = c;
            dist[t] = dist[r] + 1;
            todo.push_back(t);
        }
    }
    for (auto &[c, r] : g.at) {
        g.minx = std::min(g.minx, c.first), g.maxx = std::max(g.maxx, c.first);
        g.miny = std::min(g.miny, c.second), g.maxy = std::max(g.maxy, c.second);
    }
    // Listed: the rooms a step up or down from the grid, and those whose
    // cell another took, that no other way brought onto it.
    for (int t : contended)
        if (!g.where.count(t))
            g.loose.push_back(t);
    for (auto &[r, c] : g.where)
        for (int k = 5; k <= NDIRS && dist[r] < steps; k++) {
            int t = w.exits[r][k];
            if (isroom(w, t) && !done[t] && !g.where.count(t))
                g.loose.push_back(t);
        }
    std::sort(g.loose.begin(), g.loose.end());
    g.loose.erase(std::unique(g.loose.begin(), g.loose.end()), g.loose.end());
    return g;
}

int room_at(const grid &g, int x, int y)
{
    auto it = g.at.find({x, y});
    return it == g.at.end() ? 0 : it->second;
}

// Columns a text takes: a UTF-8 letter is one.
int width(const std::string &s)
{
    int n = 0;
    for (unsigned char c : s)
        n += (c & 0xc0) != 0x80;
    return n;
}

// The first n letters of s, control characters as blanks.
std::string cut(const std::string &s, int n)
{
    std::string r;
    int taken = 0;
    for (unsigned char c : s) {
        bool lead = (c & 0xc0) != 0x80;
        if (lead && taken == n)
            break;
        taken += lead;
        r += c < 0x20 || c == 0x7f ? ' ' : (char)c;
    }
    while (!r.empty() && r.back() == ' ')
        r.pop_back();
    return r;
}

std::string marks(const worldview &w, int r, int here)
{
    std::string m;
    if (r == 1)
        m += " (start)";
    if (r == here)
        m += " (you are here)";
    if (!w.reached[r])
        m += " (out of reach)";
    return m;
}

std::string label(const worldview &w, int r, int here, int brief)
{
    std::string s = "[" + std::to_string(r);
    if (w.exits[r][5] != NOEXIT)
        s += "u";
    if (w.exits[r][6] != NOEXIT)
        s += "d";
    std::string b = cut(w.brief[r], brief);
    if (!b.empty())
        s += " " + b;
    return s + marks(w, r, here) + "]";
}

std::vector<int> colwidths(const worldview &w, const grid &g, int here, int brief)
{
    std::vector<int> cw(g.maxx - g.minx + 1, 1);
    for (auto &[c, r] : g.at)
        cw[c.first - g.minx] = std::max(cw[c.first - g.minx], width(label(w, r, here, brief)));
    return cw;
}

// With a column each side for the marks of exits that go off the grid.
int gridwidth(const std::vector<int> &cw)
{
    int n = GAP * ((int)cw.size() - 1) + 2;
    for (int c : cw)
        n += c;
    return n;
}

// What the side of room a shows towards direction k when no line is drawn:
// X for the void, : for an exit to a room not drawn beside it.
char side(const worldview &w, int a, int k)
{
    if (!a || w.exits[a][k] == NOEXIT)
        return ' ';
    return w.exits[a][k] == BLOCKED ? 'X' : ':';
}

std::string rstrip(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The line between rows `above` and `below`: each passage down as a line
// under the room's number, or the marks of exits that go elsewhere.
std::string vline(const worldview &w, const grid &g, int above, int below, const std::vector<int> &cw)
{
    std::string line = " ";  // the margin for the west marks
    for (int x = g.minx; x <= g.maxx; x++) {
        int a = room_at(g, x, above), d = room_at(g, x, below);
        bool s = a && d && w.exits[a][2] == d, n = a && d && w.exits[d][1] == a;
        char v = s && n ? '|' : s ? 'v' : n ? '^' : side(w, a, 2) != ' ' ? side(w, a, 2) : side(w, d, 1);
        line += std::string(1, ' ') + v + std::string((size_t)cw[x - g.minx] - 2 + GAP, ' ');
    }
    return rstrip(line);
}

// One row of rooms, a passage east as a line that runs from the one room to
// the other, a one-way one with its arrow head.
std::string hline(const worldview &w, const grid &g, int y, int here, int brief, const std::vector<int> &cw)
{
    std::string line(1, side(w, room_at(g, g.minx, y), 3));
    for (int x = g.minx; x <= g.maxx; x++) {
        int a = room_at(g, x, y), b = room_at(g, x + 1, y);
        std::string l = a ? label(w, a, here, brief) : "";
        line += l;
        if (x == g.maxx) {
            line += side(w, a, 4);
            break;
        }
        bool e = a && b && w.exits[a][4] == b, wb = a && b && w.exits[b][3] == a;
        std::string link((size_t)(cw[x - g.minx] - width(l) + GAP), e || wb ? '-' : ' ');
        if (e && !wb)
            link.back() = '>';
        else if (wb && !e)
            link.front() = '<';
        else if (!e && !wb) {
            link.front() = side(w, a, 4);
            link.back() = side(w, b, 3);
        }
        line += link;
    }
    return rstrip(line);
}

void drawgrid(const worldview &w, const grid &g, int here, int brief, std::string &out)
{
    std::vector<int> cw = colwidths(w, g, here, brief);
    for (int y = g.miny - 1; y <= g.maxy; y++) {
        if (y >= g.miny)
            out += hline(w, g, y, here, brief, cw) + "\n";
        std::string v = vline(w, g, y, y + 1, cw);
        if (!v.empty())
            out += v + "\n";
    }
}

// A room named in a list line that has `used` columns already.
std::string roomref(const worldview &w, int t, int used, int columns)
{
    if (t == BLOCKED)
        return "the void (200)";
    std::string n = std::to_string(t);
    std::string b = cut(w.brief[t], columns > 0 ? columns - used - (int)n.size() - 1 : 40);
    return n + (b.empty() ? "" : " " + b);
}

// Is exit k of room r drawn as a line on this grid?
bool drawn(const worldview &w, const grid &g, int r, int k)
{
    if (k > 4 || !g.where.count(r))
        return false;
    cell c = g.where.at(r);
    return room_at(g, c.first + DX[k], c.second + DY[k]) == w.exits[r][k];
}

// The exits a grid leaves out: up and down, and the exits to a room of
// this grid or the list that are not drawn beside it; then the rooms no
// cell could take, with all their exits.
void drawlists(const worldview &w, const grid &g, bool whole, int here, int columns, std::string &out)
{
    auto known = [&](int t) {
        return whole || t == BLOCKED || g.where.count(t) ||
               std::find(g.loose.begin(), g.loose.end(), t) != g.loose.end();
    };
    std::string ways;
    for (auto &[r, c] : g.where)
        for (int k = 1; k <= NDIRS; k++) {
            int t = w.exits[r][k];
            if (t == NOEXIT || drawn(w, g, r, k) || (k <= 4 && t == BLOCKED) || !known(t))
                continue;
            std::string l = "  " + std::to_string(r) + " " + dirs[k].name + " to ";
            ways += l + roomref(w, t, (int)l.size(), columns) + "\n";
        }
    if (!ways.empty())
        out += "Exits not drawn as lines:\n" + ways;
    // The whole world draws them in grids of their own.
    if (g.loose.empty() || whole)
        return;
    out += "Near, but not on the grid:\n";
    for (int r : g.loose) {
        std::vector<std::string> ex;
        for (int k = 1; k <= NDIRS; k++) {
            int t = w.exits[r][k];
            if (t != NOEXIT)
                ex.push_back(std::string(dirs[k].name) + " " + (t == BLOCKED ? "the void" : std::to_string(t)));
        }
        if (ex.empty())
            ex.push_back("none");
        // The brief gets what the first exit leaves of the line; the
        // exits that would run past its end go on to lines of their own.
        std::string head = "  " + std::to_string(r), m = marks(w, r, here);
        ex[0] = "Exits: " + ex[0];
        int room = columns > 0 ? std::min(40, columns - width(head) - 1 - width(m) - 2 - width(ex[0]) -
                                                  (ex.size() > 1))
                               : 40;
        std::string b = room > 0 ? cut(w.brief[r], room) : "";
        std::string l = head + (b.empty() ? "" : " " + b) + m;
        for (size_t i = 0; i < ex.size(); i++) {
            const char *sep = i == 0 ? "  " : ", ";
            bool more = i + 1 < ex.size();
            if (columns > 0 && width(l) + 2 + width(ex[i]) + more > columns) {
                out += l + (i == 0 ? "\n" : ",\n");
                l = "    " + ex[i];
            } else {
                l += sep + ex[i];
            }
        }
        out += l + "\n";
    }
}

// The key, its items wrapped to the width.
void drawkey(int columns, std::string &out)
{
    const char *const items[] = {"--- | both ways", "--> v ^ one way", "X the void", ": an exit not drawn",
                                 "u d up, down"};
    std::string line = "Key:";
    for (const char *it : items) {
        std::string add = std::string(line.size() > 4 ? ";" : "") + " " + it;
        if (columns > 0 && line.size() + add.size() > (size_t)columns) {
            out += line + (line.size() > 4 ? ";" : "") + "\n";
            line = "    ";
            add = std::string(" ") + it;
        }
        line += add;
    }
    out += line + "\n";
}

// The longest brief that lets the grid fit, or -1.
int fitting(const worldview &w, const grid &g, int here, int columns)
{
    for (int b : BRIEFS)
        if (columns <= 0 || gridwidth(colwidths(w, g, here, b)) <= columns)
            return b;
    return -1;
}

}  // namespace

std::string text_map(const worldview &w, int here, int steps, int columns)
{
    std::string out;
    if (!w.rooms || w.nrooms < 1)
        return out;
    std::vector<bool> done(w.nrooms + 1, false);
    if (here < 1 || here > w.nrooms) {
        // The whole world: a grid from room 1, then one from each room no
        // grid before has taken.
        for (int start = 1; start <= w.nrooms; start++) {
            if (done[start])
                continue;
            // A grid wider than the screen would be wrapped by the terminal
            // into nonsense: it takes fewer steps, and the rooms beyond go
            // on to grids of their own.
            int s = w.nrooms;
            grid g = place(w, start, s, done);
            int b = fitting(w, g, 0, columns);
            while (b < 0 && s > 1) {
                g = place(w, start, --s, done);
                b = fitting(w, g, 0, columns);
            }
            out += start == 1 ? "From room 1:\n" : "\nFrom room " + std::to_string(start) + ", not on a grid above:\n";
            drawgrid(w, g, 0, b < 0 ? 0 : b, out);
            for (auto &[r, c] : g.where)
                done[r] = true;
            drawlists(w, g, true, 0, columns, out);
        }
    } else {
        // Around the builder: as many steps as were asked for, or as fit.
        int asked = steps, s = steps > 0 ? steps : w.nrooms;
        grid g = place(w, here, s, done);
        int b = fitting(w, g, here, columns);
        while (b < 0 && s > 1) {
            g = place(w, here, --s, done);
            b = fitting(w, g, here, columns);
        }
        bool fewer = s < (asked > 0 ? asked : w.nrooms);
        std::string head = "Around room " + std::to_string(here);
        if (asked > 0 || fewer)
            head += ", " + std::to_string(s) + (s == 1 ? " step" : " steps");
        if (fewer && (columns <= 0 || head.size() + 16 <= (size_t)columns))
            head += " (all that fit)";
        out += head + ":\n";
        drawgrid(w, g, here, b < 0 ? 0 : b, out);
        drawlists(w, g, false, here, columns, out);
    }
    drawkey(columns, out);
    return out;
}
