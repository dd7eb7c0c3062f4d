// Transcripts: read, played on the checker's machine, compared block by
// block with what the game printed, and rewritten with it on --update.
#include "tools/play.h"
#include "tools/check.h"
#include "tools/check_platform.h"
#include "game/game.h"
#include "world/world.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The clock a played game starts at, and so the seed of its dice: the same
// on every machine.
constexpr uint32_t START_TIME = 1000000000;
// The longest pause one @wait may ask for: a day of game time.
constexpr int MAXWAIT = 86400;

std::string where(const std::string &path, int line)
{
    return path + ":" + std::to_string(line) + ": ";
}

bool starts_with(const std::string &s, const std::string &p)
{
    return s.compare(0, p.size(), p) == 0;
}

// Blanks at a line's end are not compared: no player sees them, and editors
// drop them.
std::string rstrip(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// An output line that would read as a directive or a comment is written
// after a backslash.
std::string escaped(const std::string &s)
{
    if (!s.empty() && strchr(">#@\\", s[0]))
        return "\\" + s;
    return s;
}

// A piece of a line quoted in a message: short, and no control character
// sent to the terminal as it stands.
std::string quoted(const std::string &s)
{
    std::string q;
    for (unsigned char c : s.substr(0, 40))
        q += c < 0x20 || c == 0x7f ? '?' : (char)c;
    return s.size() > 40 ? q + "..." : q;
}

// The seconds of "@wait N"; -1 when the rest is no number in range.
int seconds_of(const std::string &rest)
{
    size_t i = 0;
    while (i < rest.size() && rest[i] == ' ')
        i++;
    long v = 0;
    size_t digits = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; i++, digits++)
        if ((v = v * 10 + (rest[i] - '0')) > MAXWAIT)
            return -1;
    if (digits == 0 || v < 1 || !rstrip(rest.substr(i)).empty())
        return -1;
    return (int)v;
}

bool read_whole(const std::string &path, std::string *text)
{
    // A folder opens as a file would, and reads as an empty one.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return !in.bad();
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t e = text.find('\n', at);
        if (e == std::string::npos)
            e = text.size();
        lines.push_back(text.substr(at, e - at));
        at = e + 1;
    }
    return lines;
}

// What the game printed for one block, as lines: the echo of the typed
// line dropped (the transcript's "> " line stands for it), a line end of
// the line editor's "\r\n" read as one, and a last line without its end
// still a line.
std::vector<std::string> got_lines(std::string s, const tblock &b)
{
    if (b.kind == tblock::TYPED) {
        for (const char *end : {"\r\n", "\n"})
            if (starts_with(s, b.text + end)) {
                s.erase(0, b.text.size() + strlen(end));
                break;
            }
    }
    std::string flat;
    for (size_t i = 0; i < s.size(); i++)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n'))
            flat += s[i];
    std::vector<std::string> lines = split_lines(flat);
    for (std::string &l : lines)
        l = rstrip(l);
    return lines;
}

bool same_lines(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (rstrip(a[i]) != b[i])
            return false;
    return true;
}

std::string command_of(const tblock &b)
{
    if (b.kind == tblock::TYPED)
        return b.text.empty() ? ">" : "> " + b.text;
    if (b.kind == tblock::WAIT)
        return b.text;
    return "the game's start";
}

// game_main takes the command line; the checker's run takes no arguments.
[[noreturn]] void rungame()
{
    char arg0[] = "orlesk";
    char *argv[] = {arg0, nullptr};
    game_main(1, argv);
}

// Writes text over path through a scratch file beside it, keeping its mode.
std::string rewrite(const std::string &path, const std::string &text)
{
    std::string name = path + ".XXXXXX";
    std::vector<char> tmp(name.begin(), name.end());
    tmp.push_back('\0');
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return "cannot write beside " + path + ": " + strerror(errno);
    FILE *f = fdopen(fd, "wb");
    bool ok = f && fwrite(text.data(), 1, text.size(), f) == text.size() && fflush(f) == 0 &&
              fsync(fd) == 0;
    int e = errno;
    ok = (f ? fclose(f) : close(fd)) == 0 && ok;
    struct stat st;
    if (ok && stat(path.c_str(), &st) == 0)
        chmod(tmp.data(), st.st_mode & 07777);
    if (ok && rename(tmp.data(), path.c_str()) != 0) {
        e = errno;
        ok = false;
    }
    if (!ok) {
        unlink(tmp.data());
        return "cannot write " + path + ": " + strerror(e ? e : EIO);
    }
    return "";
}

// The comments read since the block's last output line. A comment stays
// where it is in the block's output: before its first line, or after its
// last; the file's top is the start's.
void settle(tblock &b, std::vector<std::string> &pending)
{
    std::vector<std::string> &to = b.expected.empty() && b.kind == tblock::START ? b.lead : b.rest;
    to.insert(to.end(), pending.begin(), pending.end());
    pending.clear();
}

}  // namespace

std::string read_transcript(const std::string &path, transcript *t)
{
    std::string text;
    if (!read_whole(path, &text))
        return path + ": cannot read the transcript: " + strerror(errno);
    t->path = path;
    t->blocks.assign(1, tblock());
    t->blocks[0].line = 1;
    std::vector<std::string> lines = split_lines(text);
    t->crlf = !lines.empty() && !lines[0].empty() && lines[0].back() == '\r';
    std::vector<std::string> pending;  // comments not yet placed
    for (size_t i = 0; i < lines.size(); i++) {
        int n = (int)i + 1;
        std::string l = lines[i];
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        tblock &cur = t->blocks.back();
        if (l[0] == '#') {
            cur.raw.push_back(l);
            pending.push_back(l);
            continue;
        }
        if (l == ">" || starts_with(l, "> ") || starts_with(l, "@wait"))
            settle(cur, pending);
        if (l == ">" || starts_with(l, "> ")) {
            tblock b;
            b.kind = tblock::TYPED;
            b.line = n;
            b.text = l.size() > 2 ? l.substr(2) : "";
            b.raw.push_back(l);
            t->blocks.push_back(b);
            continue;
        }
        if (l[0] == '>')
            return where(path, n) + "a typed line is written \"> " + quoted(l.substr(1)) +
                   "\", with a space after >; an output line beginning with > is written \\>";
        if (l[0] == '@') {
            size_t sp = l.find(' ');
            std::string word = l.substr(0, sp);
            std::string rest = sp == std::string::npos ? "" : l.substr(sp + 1);
            if (word == "@wait") {
                tblock b;
                b.kind = tblock::WAIT;
                b.line = n;
                b.text = rstrip(l);
                b.seconds = seconds_of(rest);
                if (b.seconds < 0)
                    return where(path, n) + "@wait takes a number of seconds from 1 to " +
                           std::to_string(MAXWAIT) + ", as in \"@wait 8\"";
                b.raw.push_back(l);
                t->blocks.push_back(b);
                continue;
            }
            if (word == "@player") {
                if (t->blocks.size() > 1 || !cur.expected.empty() || !t->player.empty())
                    return where(path, n) + "@player names the character once, at the top, "
                                            "before the game's first output";
                t->player = rstrip(rest);
                t->playerline = n;
                if (t->player.empty())
                    return where(path, n) + "@player names a player file, as in \"@player hero.dat\"";
                cur.raw.push_back(l);
                pending.push_back(l);
                continue;
            }
            return where(path, n) + "unknown directive " + quoted(word) +
                   " (there are @wait N and @player FILE; an output line beginning with @ "
                   "is written \\@)";
        }
        cur.raw.push_back(l);
        std::vector<std::string> &to = cur.expected.empty() ? cur.lead : cur.rest;
        to.insert(to.end(), pending.begin(), pending.end());
        pending.clear();
        cur.expected.push_back(l[0] == '\\' ? l.substr(1) : l);
    }
    settle(t->blocks.back(), pending);
    return "";
}

std::string transcript_text(const transcript &t, const std::vector<std::vector<std::string>> &got)
{
    const std::string eol = t.crlf ? "\r\n" : "\n";
    std::string s;
    for (size_t i = 0; i < t.blocks.size(); i++) {
        const tblock &b = t.blocks[i];
        if (got.empty() || same_lines(b.expected, got[i])) {
            for (const std::string &l : b.raw)
                s += l + eol;
            continue;
        }
        if (b.kind != tblock::START)
            s += b.raw[0] + eol;
        for (const std::string &l : b.lead)
            s += l + eol;
        for (const std::string &l : got[i])
            s += escaped(l) + eol;
        for (const std::string &l : b.rest)
            s += l + eol;
    }
    return s;
}

int play_transcript(const std::string &path, const std::string &dir, bool update,
                    std::ostream &out, std::ostream &err)
{
    transcript t;
    std::string why = read_transcript(path, &t);
    if (!why.empty()) {
        err << "orlesk-check: " << why << "\n";
        return 2;
    }
    std::string player;
    if (!t.player.empty()) {
        std::string p = t.player;
        size_t slash = path.rfind('/');
        if (p[0] != '/' && slash != std::string::npos)
            p = path.substr(0, slash + 1) + p;
        if (!read_whole(p, &player)) {
            err << "orlesk-check: " << where(path, t.playerline) << "cannot read the player file "
                << p << ": " << strerror(errno) << "\n";
            return 2;
        }
    }

    // The game's own start would stop at a file it cannot load: the
    // checker says why, line by line.
    unsigned long ends = checkplat_ends();
    worldview w = check_world(dir);
    if (checkplat_ends() != ends) {
        for (const diagnostic &d : w.diags)
            if (d.severity == REPORT_ERROR)
                out << diagline(d) << "\n";
        return 1;
    }

    std::vector<checkplat_step> steps;
    for (size_t i = 1; i < t.blocks.size(); i++) {
        checkplat_step s;
        if (t.blocks[i].kind == tblock::TYPED)
            s.keys = t.blocks[i].text + "\r";
        else
            s.wait = t.blocks[i].seconds;
        steps.push_back(s);
    }
    checkplat_output().clear();
    checkplat_script(steps, START_TIME, t.player.empty() ? nullptr : &player);
    checkplat_run(rungame);
    const std::string &o = checkplat_output();
    const std::vector<size_t> &starts = checkplat_starts();

    // Block i's output runs from where the game came to it to where it came
    // to the next it reached.
    std::vector<std::vector<std::string>> got(t.blocks.size());
    std::vector<bool> reached(t.blocks.size(), true);
    size_t end = o.size();
    for (size_t i = t.blocks.size(); i-- > 0;) {
        size_t from = i == 0 ? 0 : starts[i - 1];
        if (from == std::string::npos) {
            reached[i] = false;
            got[i] = t.blocks[i].expected;
            continue;
        }
        got[i] = got_lines(o.substr(from, end - from), t.blocks[i]);
        end = from;
    }

    int status = 0, changed = 0;
    for (size_t i = 0; i < t.blocks.size(); i++) {
        const tblock &b = t.blocks[i];
        if (!reached[i]) {
            out << where(path, b.line) << command_of(b) << ": the game had ended before this line\n";
            status = 1;
            continue;
        }
        if (same_lines(b.expected, got[i]))
            continue;
        changed++;
        if (!update) {
            out << where(path, b.line) << command_of(b) << "\n" << unified_diff(b.expected, got[i]);
            status = 1;
        }
    }
    if (update && changed > 0) {
        why = rewrite(path, transcript_text(t, got));
        if (!why.empty()) {
            err << "orlesk-check: " << why << "\n";
            return 2;
        }
        out << path << ": " << changed << (changed == 1 ? " output" : " outputs") << " updated\n";
    }
    return status;
}

std::string unified_diff(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    std::vector<std::string> x, y;
    for (const std::string &l : a)
        x.push_back(rstrip(l));
    for (const std::string &l : b)
        y.push_back(rstrip(l));
    size_t n = x.size(), m = y.size();
    // The longest common lines, from the ends; a block too long to pair
    // line by line is shown as all taken out and all put in.
    bool pair = m == 0 || n <= 4000000 / m;
    std::vector<std::vector<int>> lcs(pair ? n + 1 : 1, std::vector<int>(pair ? m + 1 : 1, 0));
    if (pair)
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                lcs[i][j] = x[i] == y[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    struct op {
        char c;
        size_t ai, bi;  // line indices before this op
        const std::string *text;
    };
    std::vector<op> ops;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (pair && i < n && j < m && x[i] == y[j] && lcs[i][j] == lcs[i + 1][j + 1] + 1) {
            ops.push_back({' ', i, j, &x[i]});
            i++, j++;
        } else if (i < n && (j == m || !pair || lcs[i + 1][j] >= lcs[i][j + 1])) {
            ops.push_back({'-', i, j, &x[i]});
            i++;
        } else {
            ops.push_back({'+', i, j, &y[j]});
            j++;
        }
    }
    const size_t CONTEXT = 3;
    std::string s = "--- expected\n+++ got\n";
    size_t k = 0;
    while (k < ops.size()) {
        while (k < ops.size() && ops[k].c == ' ')
            k++;
        if (k == ops.size())
            break;
        size_t from = k >= CONTEXT ? k - CONTEXT : 0, to = k;
        // A hunk runs on while the next change is within two contexts.
        for (size_t q = k; q < ops.size(); q++)
            if (ops[q].c != ' ') {
                if (q > to + 2 * CONTEXT)
                    break;
                to = q;
            }
        size_t last = std::min(ops.size(), to + 1 + CONTEXT);
        size_t la = 0, lb = 0;
        for (size_t q = from; q < last; q++) {
            la += ops[q].c != '+';
            lb += ops[q].c != '-';
        }
        auto range = [](size_t start, size_t len) {
            std::string r = std::to_string(len == 0 ? start : start + 1);
            return len == 1 ? r : r + "," + std::to_string(len);
        };
        s += "@@ -" + range(ops[from].ai, la) + " +" + range(ops[from].bi, lb) + " @@\n";
        for (size_t q = from; q < last; q++)
            s += std::string(1, ops[q].c) + *ops[q].text + "\n";
        k = last;
    }
    return s;
}
