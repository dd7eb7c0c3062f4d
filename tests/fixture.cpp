// The shared fixtures: worlds, records and transcript cutters.
#include "fixture.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

// Builds game data files as text, puts them on disk and takes the game's printed output apart
// again. A world is a map from file name to whole file text, so a test can replace one entry, for
// instance with what objfile or npcfile returns, before make_dir writes the map out. On the
// reading side, reply finds a typed line and lets turns cut what follows at the status prompts.
// The only state shared between calls is the list of folders that make_dir fills and that is
// emptied from disk at program end.
files tiny_world()
{
    return {
        {"room.dat",
         "~\nThe square.\nA wide square.\n~\nThe chapel.\nDonations land here.\n~\nThe tower top.\n~\n_\n"},
        {"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n"},
        {"obj.dat", "TYPES OF OBJ'S: -1\n"},
        {"npc.dat", "TYPES OF NPC'S: 0\n"},
        {"help.dat", "DROP\n drop things\n~\n_\n"},
        {"player.dat", "Tester\nthe Swordpupil\n27,90,80,0,0,20000,1\n"},
    };
}

// The folders made, removed when the program ends (a test may look at a
// session's files after the session is gone).
static struct made_dirs {
    std::vector<std::string> dirs;
    ~made_dirs()
    {
        // With an error code remove_all reports failure instead of throwing, which must not happen
        // in a destructor. A folder a test has already removed is no error.
        std::error_code ignored;
        for (const std::string &d : dirs)
            std::filesystem::remove_all(d, ignored);
    }
} made;

std::string temp_dir(const std::string &prefix)
{
    const char *t = getenv("TMPDIR");
    // mkdtemp overwrites the six X's in place, so the template has to be a writable string. An
    // empty TMPDIR counts as unset.
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        abort();
    return tmpl;
}

std::string make_dir(const files &f)
{
    std::string dir = temp_dir("orlesk-test");
    made.dirs.push_back(dir);
    for (auto &[name, body] : f) {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out << body;
    }
    return dir;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string objrec(const od &x, const std::string &nl)
{
    std::string s = std::to_string(x.room) + "," + std::to_string(x.ac) + "," +
                    std::to_string(x.hitroll) + "," + std::to_string(x.damroll) + ",0,0," +
                    std::to_string(x.magic) + "," + std::to_string(x.worn) + nl;
    s += x.title + nl + x.small + nl;
    // All four synonyms are written, empty ones as blank lines, so the record keeps a fixed number
    // of lines.
    for (auto &w : x.syn)
        s += w + nl;
    return s;
}

std::string objfile(const std::vector<od> &v)
{
    // The cast comes before the subtraction so that an empty list gives -1 rather than a wrapped
    // unsigned value; two records give 1.
    std::string s = "TYPES OF OBJ'S: " + std::to_string((int)v.size() - 1) + "\n";
    for (auto &x : v)
        s += objrec(x);
    return s;
}

std::string npcrec(const nd &x, const std::string &nl)
{
    std::string s = std::to_string(x.count) + nl;
    s += std::to_string(x.room) + "," + std::to_string(x.mobility) + "," + x.stats + nl;
    s += x.title + nl + x.small + nl;
    for (auto &w : x.syn)
        s += w + nl;
    return s;
}

std::string npcfile(const std::vector<nd> &v)
{
    // Unlike the header of objfile this is the count itself: two records give 2.
    std::string s = "TYPES OF NPC'S: " + std::to_string(v.size()) + "\n";
    for (auto &x : v)
        s += npcrec(x);
    return s;
}

std::string crlf(const std::string &s, const char *end)
{
    std::string r;
    for (char c : s) {
        if (c == '\n')
            r += end;
        else
            r += c;
    }
    return r;
}

// A row continues the one before when it is indented two blanks more and
// its first word would not have fitted there.
std::string unwrapped(const std::string &s, size_t width)
{
    std::vector<std::string> rows;
    std::vector<size_t> was;  // each row's own length, before what joined it
    size_t i = 0;
    for (;;) {
        size_t end = s.find('\n', i);
        std::string line = s.substr(i, end == std::string::npos ? std::string::npos : end - i);
        size_t own = line.find_first_not_of(' ');
        // Joined text is appended to the first row, so a third or fourth piece is still measured
        // against that row's indent.
        size_t lead = rows.empty() ? std::string::npos : rows.back().find_first_not_of(' ');
        // When the word is the line's last, find gives npos and this is huge; the min below cuts
        // it to the rest of the line.
        size_t word = own == std::string::npos ? 0 : line.find(' ', own) - own;
        // With width 80, a 76-long row followed by "  brown fox" is joined, as 76 + 1 + 5 = 82;
        // after a 70-long row it stays separate. The piece after the last newline is never joined.
        if (end != std::string::npos && lead != std::string::npos && own == lead + 2 &&
            was.back() + 1 + std::min(word, line.size() - own) > width) {
            rows.back() += " " + line.substr(own);
            was.back() = line.size();
        } else {
            rows.push_back(line);
            was.push_back(line.size());
        }
        if (end == std::string::npos)
            break;
        i = end + 1;
    }
    std::string r;
    for (size_t k = 0; k < rows.size(); k++)
        r += rows[k] + (k + 1 < rows.size() ? "\n" : "");
    return r;
}

std::string plain(const std::string &s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == 27 && i + 1 < s.size() && s[i + 1] == '[') {
            size_t j = i + 2;
            while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e))
                j++;
            // Stops on the sequence's final byte, which the loop's own step then passes. An
            // unfinished sequence drops the rest of the text.
            i = j;
            continue;
        }
        // Only these two markers go; any other '<' stays, since the status prompts that turns
        // looks for begin with one.
        if (s[i] == '<' && (s.compare(i, 5, "<CLS>") == 0 || s.compare(i, 4, "<AT ") == 0)) {
            size_t j = s.find('>', i);
            i = j;
            continue;
        }
        r += s[i];
    }
    return r;
}

// A turn from what follows a prompt: the echoed line, then its reply.
static turn cut(const std::string &seg)
{
    size_t e = seg.find("\r\n");
    if (e == std::string::npos)
        return {seg, ""};
    return {seg.substr(0, e), seg.substr(e + 2)};
}

std::vector<turn> turns(const std::string &out)
{
    // The newline before the prompt is part of the match, so it ends up in no reply.
    static const std::regex prompt(R"(\n<-?\d+hp -?\d+m -?\d+mv leader: -?\d+%> )");
    std::vector<turn> t;
    size_t from = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), prompt), end; it != end; ++it) {
        size_t at = (size_t)it->position();
        std::string seg = out.substr(from, at - from);
        // Text before the first prompt answers no typed line, so it is kept whole under an empty
        // line.
        t.push_back(t.empty() ? turn{"", seg} : cut(seg));
        from = at + (size_t)it->length();
    }
    std::string seg = out.substr(from);
    // What follows the last prompt counts only if a line was echoed there. Without any prompt the
    // result is empty, which reply relies on.
    if (!t.empty() && seg.find("\r\n") != std::string::npos)
        t.push_back(cut(seg));
    return t;
}

std::string reply(const std::string &text, const std::string &line)
{
    // Found by its echo: a line read inside a fight follows no prompt.
    std::string echo = line + "\r\n";
    size_t p = text.find(echo);
    // A visible marker keeps a missing echo distinct from an empty reply.
    if (p == std::string::npos)
        return "<no echo of " + line + ">";
    std::string rest = text.substr(p + echo.size());
    std::vector<turn> t = turns(rest);
    // Turn 0 is everything up to the next prompt; if no prompt follows, the reply runs to the end
    // of the text.
    return t.empty() ? rest : t[0].reply;
}

std::string after(const std::string &text, const std::string &marker)
{
    size_t p = text.find(marker);
    return p == std::string::npos ? std::string() : text.substr(p + marker.size());
}

// Matches do not overlap: "aa" occurs twice in "aaaa".
int count(const std::string &text, const std::string &what)
{
    int c = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
        c++;
    return c;
}
