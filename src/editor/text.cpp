// The editor's text helpers: case, numbers, words and lines.
#include "editor/text.h"
#include <algorithm>
#include <cctype>

// Cuts texts into words and lines and puts them back together for the editor's commands.
// linestarts makes a table of offsets, and the other line functions work from such a table, so a
// table passed in must come from the very text passed beside it and has to be made again after a
// change. On the word side, words does the splitting, fillwords packs its result into lines and
// fillparagraphs calls fillwords for each paragraph. Nothing is kept between calls.
std::string lower(std::string s)
{
    for (char &c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

std::string upper(std::string s)
{
    for (char &c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

std::string num(long long v)
{
    return std::to_string(v);
}

std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::vector<std::string> words(const std::string &s)
{
    std::vector<std::string> w;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            i++;
        size_t a = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            i++;
        // Blanks at the end of s leave an empty span here, which is not a word.
        if (i > a)
            w.push_back(s.substr(a, i - a));
    }
    return w;
}

// ---- lines ----

std::vector<size_t> linestarts(const std::string &t)
{
    std::vector<size_t> ls;
    ls.push_back(0);
    for (size_t i = 0; i < t.size(); i++) {
        // CR LF is one line end: the CR is stepped over, so the next line begins after the LF.
        // "a\r\nb" gives the table 0, 3, 4, which is two lines.
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
            i++;
        if (t[i] == '\n' || t[i] == '\r')
            ls.push_back(i + 1);
    }
    if (ls.back() != t.size())
        ls.push_back(t.size());  // a last line without its line end
    return ls;
}

// The table has one entry more than there are lines, so an empty text, whose table is just 0, has
// none.
int nlines(const std::vector<size_t> &ls) { return (int)ls.size() - 1; }

std::string line_at(const std::string &t, const std::vector<size_t> &ls, int n)
{
    if (n < 1 || n > nlines(ls))
        return "";
    size_t a = ls[n - 1], b = ls[n];
    while (b > a && (t[b - 1] == '\n' || t[b - 1] == '\r'))
        b--;
    return t.substr(a, b - a);
}

std::string eol_of(const std::string &t)
{
    size_t i = t.find_first_of("\r\n");
    if (i != std::string::npos && t[i] == '\r')
        return i + 1 < t.size() && t[i + 1] == '\n' ? "\r\n" : "\r";
    return "\n";
}

std::string splice_lines(const std::string &t, const std::vector<size_t> &ls, int from, int to,
                         const std::string &with)
{
    int n = nlines(ls);
    // from is held to 1 .. n + 1 and to is never before it. Equal values replace nothing and
    // insert before line from; n + 1 appends at the end.
    from = std::max(1, std::min(from, n + 1));
    to = std::max(from, std::min(to, n + 1));
    size_t a = ls[from - 1], b = ls[to - 1];
    // Made in one piece: the files run to hundreds of megabytes.
    std::string out;
    // The 2 leaves room for a line end that may have to be added below.
    out.reserve(t.size() + with.size() + 2 - (b - a));
    out.append(t, 0, a);
    // A last line without a line end gets one before anything follows it.
    if (!out.empty() && out.back() != '\n' && out.back() != '\r' && !with.empty())
        out += eol_of(t);
    out += with;
    out.append(t, b, std::string::npos);
    return out;
}

std::vector<std::string> cutlines(const std::string &text)
{
    std::vector<size_t> ls = linestarts(text);
    std::vector<std::string> lines;
    for (int i = 0; i < nlines(ls); i++)
        lines.push_back(text.substr(ls[i], ls[i + 1] - ls[i]));
    return lines;
}

std::string bare(const std::string &line)
{
    size_t n = line.size();
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        n--;
    return line.substr(0, n);
}

std::vector<std::string> editedlines(const std::string &t)
{
    std::vector<size_t> ls = linestarts(t);
    std::vector<std::string> out;
    for (int i = 1; i <= nlines(ls); i++)
        out.push_back(line_at(t, ls, i));
    while (!out.empty() && trim(out.back()).empty())
        out.pop_back();
    return out;
}

std::vector<std::string> fillwords(const std::string &s, int width)
{
    std::vector<std::string> out;
    std::string line;
    for (const std::string &w : words(s)) {
        // The 1 is the blank between: at width 10 "abcd" and "efghi" still share a line (4 + 1 +
        // 5). The test for an empty line keeps a word that is too long from pushing out an empty
        // line before it.
        if (!line.empty() && line.size() + 1 + w.size() > (size_t)width) {
            out.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + w;
    }
    if (!line.empty())
        out.push_back(line);
    return out;
}

std::vector<std::string> fillparagraphs(const std::vector<std::string> &lines, int width,
                                        const std::string &indent)
{
    std::vector<std::string> out;
    std::string para;
    auto end = [&] {
        // An empty para gives no lines, so several blank lines in a row add nothing here.
        for (const std::string &l : fillwords(para, width - (int)indent.size()))
            out.push_back(indent + l);
        para.clear();
    };
    for (const std::string &l : lines) {
        if (!trim(l).empty()) {
            para += " " + l;
            continue;
        }
        end();
        // Only one blank line is put in, and none while out is still empty.
        if (!out.empty() && !out.back().empty())
            out.push_back("");
    }
    end();
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

std::string plural(long long n, const char *one, const char *many)
{
    return num(n) + " " + (n == 1 ? one : many);
}
