// help.dat as entries: listed against the short help screen, looked up as
// the game looks them up, edited, added and deleted.
#include "editor/records.h"
#include "world/world.h"
#include <cctype>
#include <strings.h>

namespace {

// The game's test: the line begins with the topic, compared over the
// topic's length without regard to case.
bool begins(const std::string &line, const std::string &topic)
{
    // An empty topic would match every line, so callers that edit must refuse it first, as
    // helpcheck does.
    return line.size() >= topic.size() && strncasecmp(line.c_str(), topic.c_str(), topic.size()) == 0;
}

// ... and as a whole word: what a heading is for a builder.
bool heading(const std::string &line, const std::string &topic)
{
    // The line end has to go first, or a heading that is just the topic would be followed by a
    // line end and fail the test. For topic get, "GET OBJECT" passes and "GETTING" does not.
    std::string b = bare(line);
    return begins(b, topic) && (b.size() == topic.size() || b[topic.size()] == ' ' ||
                                b[topic.size()] == '\t');
}

// Adds nothing between the lines, because each one still carries its own line end.
std::string join(const std::vector<std::string> &l)
{
    std::string s;
    for (const std::string &x : l)
        s += x;
    return s;
}

}  // namespace

// Our own cut, in whole lines: the reader sees pieces of 79 characters
// and only up to what it looks for, while an edit rewrites one entry and
// keeps the other lines' bytes. In an entry it writes, helpline_check
// refuses the lines the two would cut apart, and the game's lookup checks
// each edit.
helpfile helpsplit(const std::string &text)
{
    helpfile h;
    h.lines = cutlines(text);
    // The first line alone decides which line end new lines will get.
    if (!h.lines.empty() && h.lines[0].size() >= 2 && h.lines[0].compare(h.lines[0].size() - 2, 2, "\r\n") == 0)
        h.eol = "\r\n";
    int start = 0;
    // Runs one step past the last line, where a pretended _ closes an entry the file leaves open.
    for (int i = 0; i <= (int)h.lines.size(); i++) {
        bool last = i == (int)h.lines.size();
        char c = last ? '_' : h.lines[i][0];
        if (c != '~' && c != '_')
            continue;
        // Two separators in a row make no entry, so every entry has at least one line.
        if (i > start)
            h.entries.push_back({bare(h.lines[start]), start, i});
        start = i + 1;
        // Lines after the _ stay in h.lines, and so survive an edit, but belong to no entry. An
        // end of -1 means the file has no such line.
        if (c == '_') {
            h.end = last ? -1 : i;
            break;
        }
    }
    return h;
}

// The entry of the first line, in file order, that the test takes.
static int firstentry(const helpfile &h, const std::string &topic,
                      bool (*test)(const std::string &, const std::string &))
{
    for (int e = 0; e < (int)h.entries.size(); e++)
        for (int i = h.entries[e].first; i < h.entries[e].last; i++)
            if (test(h.lines[i], topic))
                return e;
    return -1;
}

// Any line of an entry can match, not just its heading, so body text at the margin may answer for
// a topic.
int helplookup(const helpfile &h, const std::string &topic)
{
    return firstentry(h, topic, begins);
}

int helpfind(const helpfile &h, const std::string &topic)
{
    return firstentry(h, topic, heading);
}

const std::vector<std::string> &screentopics()
{
    static const std::vector<std::string> topics(helptopics, helptopics + NHELPTOPICS);
    return topics;
}

std::string helplist(const helpfile &h)
{
    const std::vector<std::string> &topics = screentopics();
    std::vector<std::string> marks(h.entries.size());
    std::string missing;
    for (const std::string &t : topics) {
        // The prefix lookup is used here so that the mark lands on the entry the game would show;
        // one entry may collect several topics.
        int e = helplookup(h, t);
        if (e < 0)
            missing += (missing.empty() ? "" : ", ") + t;
        else
            marks[e] += (marks[e].empty() ? "" : " ") + t;
    }
    std::string out;
    for (int e = 0; e < (int)h.entries.size(); e++) {
        const helpentry &x = h.entries[e];
        char line[200];
        std::string topic = x.topic.size() > 40 ? x.topic.substr(0, 39) + "~" : x.topic;
        int n = x.last - x.first;
        snprintf(line, sizeof line, "  %-40s %3d line%s%s%s\n", topic.c_str(), n, n == 1 ? " " : "s",
                 marks[e].empty() ? "" : "  * help ", marks[e].c_str());
        out += line;
    }
    if (h.entries.empty())
        out += "  (no entries)\n";
    out += "  * a topic of the short help screen\n";
    if (!missing.empty())
        out += "Missing: the short help screen names " + missing + ", but no entry answers " +
               "(hedit TOPIC writes one)\n";
    return out;
}

std::string helpline_check(const std::string &l)
{
    if (l.size() > TEXTMAX)
        return "holds " + num((long long)l.size()) + " characters; the game reads at most 78: "
               "shorten it or break it in two";
    if (!l.empty() && (l[0] == '~' || l[0] == '_'))
        return "begins with \"" + l.substr(0, 1) + "\", which " +
               (l[0] == '~' ? "ends the entry" : "ends the help file") + ": indent it by a blank";
    for (unsigned char c : l)
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return "holds a control character: type it as plain text";
    return "";
}

std::vector<std::string> helpfilled(const std::vector<std::string> &body)
{
    size_t n = body.empty() ? 0 : 1;
    for (; n < body.size(); n++) {
        const std::string &l = body[n];
        std::string w = l.substr(0, l.find_first_of(" \t"));
        // "A" or "I" at the margin begins a pasted sentence, not a heading.
        if (w.size() < 2 || upper(w) != w || lower(w) == w)
            break;
    }
    std::vector<std::string> out(body.begin(), body.begin() + n);
    for (const std::string &l : fillparagraphs({body.begin() + n, body.end()}, TEXTMAX, "  "))
        out.push_back(l);
    return out;
}

// The warnings of an entry that the game reads, but not as its writer
// may think: a line at the margin that help WORD would find.
static void marginwords(const std::vector<std::string> &body, std::vector<std::string> *warnings)
{
    for (size_t i = 1; i < body.size(); i++) {
        const std::string &l = body[i];
        if (l.empty() || l[0] == ' ' || l[0] == '\t')
            continue;
        std::string w = l.substr(0, l.find_first_of(" \t"));
        if (upper(w) != w)
            warnings->push_back("line " + num((long long)i + 1) + " begins with \"" + w +
                                "\" at the margin: help " + w + " would find it; indent it by a blank");
    }
}

bool helpcheck(const std::string &topic, const std::vector<std::string> &body, std::string *msg,
               std::vector<std::string> *warnings)
{
    if (topic.empty() || topic.size() > 24) {
        *msg = "a topic has 1 to 24 characters, as the game's topic buffer holds";
        return false;
    }
    if (body.empty()) {
        *msg = "the entry is empty: it needs at least its heading line, " + upper(topic) +
               " (hdel deletes an entry)";
        return false;
    }
    for (size_t i = 0; i < body.size(); i++) {
        std::string why = helpline_check(body[i]);
        if (!why.empty()) {
            *msg = "line " + num((long long)i + 1) + " " + why;
            return false;
        }
    }
    // An entry may have several heading lines (GET, then TAKE): one of
    // them must be what help TOPIC finds, by the game's rule (help zz finds ZZZ).
    bool found = false;
    for (const std::string &l : body)
        found |= begins(bare(l), topic);
    if (!found) {
        *msg = "no line begins with the topic, " + upper(topic) + ", so \"help " + topic +
               "\" would not find the entry: begin its heading line with it";
        return false;
    }
    if (warnings)
        marginwords(body, warnings);
    return true;
}

bool help_put(std::string &text, const std::string &topic, const std::vector<std::string> &body,
              std::string *msg, std::vector<std::string> *warnings)
{
    helpfile h = helpsplit(text);
    if (!helpcheck(topic, body, msg, warnings))
        return false;
    std::vector<std::string> lines;
    for (const std::string &b : body)
        lines.push_back(b + h.eol);
    int e = helpfind(h, topic);
    std::vector<std::string> &all = h.lines;
    int at;
    if (e >= 0) {
        at = h.entries[e].first;
        all.erase(all.begin() + at, all.begin() + h.entries[e].last);
        all.insert(all.begin() + at, lines.begin(), lines.end());
    } else {
        at = h.end >= 0 ? h.end : (int)all.size();
        // A last entry not closed by its separator gets one first.
        bool open = at > 0 && all[at - 1][0] != '~';
        lines.push_back("~" + h.eol);
        if (open)
            lines.insert(lines.begin(), "~" + h.eol);
        if (h.end < 0)
            lines.push_back("_" + h.eol);
        all.insert(all.begin() + at, lines.begin(), lines.end());
    }
    std::string out = join(all);
    helpfile n = helpsplit(out);
    int found = helplookup(n, topic);
    int mine = helpfind(n, topic);
    if (warnings && found != mine && found >= 0)
        warnings->push_back("help " + topic + " shows the entry " + n.entries[found].topic +
                            ", whose line comes first in the file; this entry is found only by a longer topic");
    text = out;
    return true;
}

bool help_delete(std::string &text, const std::string &topic, std::string *msg,
                 std::vector<std::string> *warnings)
{
    helpfile h = helpsplit(text);
    int e = helpfind(h, topic);
    if (e < 0) {
        *msg = "no entry has the heading " + upper(topic) + " (helps lists them)";
        return false;
    }
    int first = h.entries[e].first, last = h.entries[e].last;
    // The entry goes with its closing separator, or, for a last entry that
    // has none, with the one before it.
    if (last < (int)h.lines.size() && h.lines[last][0] == '~')
        last++;
    else if (first > 0)
        first--;
    // A copy, because h must still describe the old text when the lookups before and after are
    // compared.
    std::vector<std::string> lines = h.lines;
    lines.erase(lines.begin() + first, lines.begin() + last);
    std::string out = join(lines);
    if (warnings) {
        helpfile n = helpsplit(out);
        for (const std::string &t : screentopics())
            if (helplookup(n, t) < 0 && helplookup(h, t) >= 0)
                warnings->push_back("help " + t + " now finds nothing, and the short help screen names it");
    }
    text = out;
    return true;
}

// The lines come without line ends, as help_put expects them; an empty result means no entry has
// that heading.
std::vector<std::string> help_body(const std::string &text, const std::string &topic)
{
    helpfile h = helpsplit(text);
    std::vector<std::string> body;
    int e = helpfind(h, topic);
    if (e >= 0)
        for (int i = h.entries[e].first; i < h.entries[e].last; i++)
            body.push_back(bare(h.lines[i]));
    return body;
}
