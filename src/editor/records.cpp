// obj.dat and npc.dat as records of lines, and whole edits on them.
#include "editor/records.h"
#include "items/items.h"
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// What bare cuts off, "\n", "\r" or "\r\n". It is empty only for an unfinished last line, which
// cuthead refuses, so a rewritten line can take over the ending of the old one.
std::string ending(const std::string &line)
{
    return line.substr(bare(line).size());
}

bool space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// An empty string is blank too, so scanrow and cuthead can pass whatever is left after the last
// number.
bool blankline(const std::string &line)
{
    for (char c : line)
        if (!space(c))
            return false;
    return true;
}

// scanf's %d: blanks, a sign, digits. Saturates as the game's reader does.
// Our own, not rd_scan: it reads a line of a text in memory, one being
// written as well as one read, and says where the number's bytes end.
bool scannum(const std::string &s, size_t *at, long long lo, long long hi, long long *v)
{
    size_t i = *at;
    while (i < s.size() && space(s[i]))
        i++;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    // On failure neither *at nor *v is touched.
    if (i >= s.size() || !isdigit((unsigned char)s[i]))
        return false;
    long long x = 0;
    while (i < s.size() && isdigit((unsigned char)s[i])) {
        // Past ten billion x stops growing, which is beyond both limits in use and far from
        // overflowing, but the remaining digits are still consumed so that *at lands behind the
        // number. In a 16-bit column 70000 comes out as 32767.
        if (x < 10000000000LL)
            x = x * 10 + (s[i] - '0');
        i++;
    }
    x = neg ? -x : x;
    *v = x < lo ? lo : x > hi ? hi : x;
    *at = i;
    return true;
}

// A numbers line of n numbers, each but the last followed by a comma, and
// nothing after them but white space: stricter than the reader, which reads
// on past a missing comma with the rest of the record out of place.
bool scanrow(const std::string &line, int n, bool npcs, long long *out)
{
    size_t at = 0;
    for (int k = 0; k < n; k++) {
        // An NPC's M_EXP column runs from 0 to UINT32_MAX, so -5 there reads as 0; the other
        // columns are held to signed 16 bits.
        bool exp = npcs && k == M_EXP;
        long long lo = exp ? 0 : INT16_MIN, hi = exp ? UINT32_MAX : INT16_MAX;
        if (!scannum(line, &at, lo, hi, &out[k]))
            return false;
        // The comma must touch the number before it, while scannum skips blanks before the next
        // one: "1, 2" passes and "1 ,2" does not.
        if (k + 1 < n) {
            if (at >= line.size() || line[at] != ',')
                return false;
            at++;
        }
    }
    return blankline(line.substr(at));
}

const char *const objhead = "TYPES OF OBJ'S:";
const char *const npchead = "TYPES OF NPC'S:";

// Where the parts of a record stand among its lines.
struct layout {
    int count = -1;  // NPCs only
    int numbers = -1;
    int text[6] = {-1, -1, -1, -1, -1, -1};
};

// Finds the parts by the same skipping rules as cutrecord. It does not check that the lines exist,
// so it may only be given a record that recsplit accepted or recordlines built. An NPC record with
// one blank line in front has its count at 1, its numbers at 2 and its texts at 3 to 8.
layout layoutof(const std::vector<std::string> &rec, bool npcs)
{
    layout l;
    int i = 0;
    int n = (int)rec.size();
    while (i < n && blankline(rec[i]))
        i++;
    if (npcs) {
        l.count = i++;
        while (i < n && blankline(rec[i]))
            i++;
    }
    l.numbers = i++;
    while (i < n && blankline(rec[i]))
        i++;
    for (int k = 0; k < 6; k++)
        l.text[k] = i++;
    return l;
}

const int limits[6] = {TITLEMAX, SMALLMAX, SYNMAX, SYNMAX, SYNMAX, SYNMAX};

// A file being cut into records: its lines and the next one to read.
struct cutter {
    const char *file;  // "obj.dat" or "npc.dat", for the messages
    std::vector<std::string> lines;
    size_t i;
    std::string *why;

    // Returns false so that a caller can return the call itself. Line numbers here count from 1
    // while i counts from 0, hence the + 1 at most calls; at the end of the file i already equals
    // the number of the last line.
    bool fail(int line, const std::string &m)
    {
        *why = std::string(file) + ":" + std::to_string(line) + ": " + m;
        return false;
    }
    // Blank lines before a record's parts are kept with the record.
    void skipblank(std::vector<std::string> &rec)
    {
        while (i < lines.size() && blankline(lines[i]))
            rec.push_back(lines[i++]);
    }
};

// The header line, and the records it announces in `want`.
bool cuthead(cutter &c, bool npcs, recfile *f, long long *want)
{
    const char *head = npcs ? npchead : objhead;
    const std::vector<std::string> &lines = c.lines;
    // Tested before anything is parsed, so every line of an accepted file carries its own ending.
    // An empty file passes here and fails on the missing header below.
    if (!lines.empty() && ending(lines.back()).empty())
        return c.fail((int)lines.size(), "the last line has no line end; the game would drop its "
                                         "last character: end it with Enter");
    if (lines.empty() || strncmp(lines[0].c_str(), head, strlen(head)) != 0)
        return c.fail(1, std::string("the first line must be the header ") + head + " N");
    size_t at = strlen(head);
    long long declared = 0;
    if (!scannum(lines[0], &at, INT16_MIN, INT16_MAX, &declared) ||
        !blankline(lines[0].substr(at)))
        return c.fail(1, std::string("the first line must be the header ") + head +
                             " N and nothing after the number");
    f->head = lines[0];
    // Lines of new records are ended as the header is, so a file with CR LF ends gets them in
    // added records too.
    f->eol = ending(lines[0]);
    *want = npcs ? declared : declared + 1;
    // Objects are numbered from 0 and their header gives the last number, so 12 announces 13
    // objects, but 12 NPC types. An object header of -1 announces none, and anything lower is
    // treated alike.
    if (*want < 0)
        *want = 0;
    if (*want > (npcs ? MAXNPCS : MAXOBJS))
        return c.fail(1, "the header announces " + num(*want) + (npcs ? " NPC types" : " objects") +
                             "; at most " + num(npcs ? MAXNPCS : MAXOBJS) + " fit");
    c.i = 1;
    return true;
}

// An NPC type's count line, then the numbers line, of the record `who`.
bool cutnumbers(cutter &c, bool npcs, const std::string &who, std::vector<std::string> &rec)
{
    const std::vector<std::string> &lines = c.lines;
    if (npcs) {
        long long count;
        size_t p = 0;
        if (!scannum(lines[c.i], &p, INT16_MIN, INT16_MAX, &count) || !blankline(lines[c.i].substr(p)))
            return c.fail((int)c.i + 1, "the count of " + who + " must stand alone on its line");
        rec.push_back(lines[c.i++]);
        c.skipblank(rec);
    }
    long long row[NPCNUMBERS];
    int n = npcs ? NPCNUMBERS : OBJNUMBERS;
    if (c.i >= lines.size() || !scanrow(bare(lines[c.i]), n, npcs, row))
        return c.fail((int)c.i + 1, "the numbers line of " + who + " must hold " + num(n) +
                                        " numbers separated by commas, on one line");
    rec.push_back(lines[c.i++]);
    c.skipblank(rec);
    return true;
}

// The six text lines of the record `who`, each within the game's limit.
bool cuttexts(cutter &c, const std::string &who, std::vector<std::string> &rec)
{
    const std::vector<std::string> &lines = c.lines;
    for (int k = 0; k < 6; k++, c.i++) {
        if (c.i >= lines.size())
            return c.fail((int)c.i, "the file ends inside " + who + ": it needs all six text lines");
        std::string t = bare(lines[c.i]);
        // Blanks and tabs in front of the title do not count towards its limit, and recordof drops
        // them as well. The line is still stored with them.
        if (k == T_TITLE) {
            size_t s = 0;
            while (s < t.size() && (t[s] == ' ' || t[s] == '\t'))
                s++;
            t = t.substr(s);
        }
        if ((int)t.size() > limits[k])
            return c.fail((int)c.i + 1, "this line of " + who + " is longer than " +
                                            num(limits[k]) + " characters, so the game shifts "
                                            "every field after it: shorten it");
        rec.push_back(lines[c.i]);
    }
    return true;
}

// Record r of the `want` the header announces.
bool cutrecord(cutter &c, bool npcs, long long r, long long want, std::vector<std::string> &rec)
{
    std::string who = npcs ? "NPC type " + num(r + 1) : "object " + num(r);
    c.skipblank(rec);
    // Blank lines are skipped first, so a file with three records under a header for five is
    // reported here as holding 3, even if it ends in empty lines.
    if (c.i >= c.lines.size())
        return c.fail((int)c.i, "the header announces " + num(want) + " records, but the file "
                                "holds " + num(r) + ": correct the header or add the records");
    // Both steps move the same c.i, so the numbers must be cut before the texts; the first failure
    // leaves its message and stops the rest.
    return cutnumbers(c, npcs, who, rec) && cuttexts(c, who, rec);
}

}  // namespace

// The cut stays ours: the readers keep values, and a builder's edit must
// keep every other line's bytes; and where a reader would take a record
// shifted and read on, this refuses and names the line.
bool recsplit(const std::string &text, bool npcs, recfile *f, std::string *why)
{
    *f = recfile{};
    f->npcs = npcs;
    cutter c{npcs ? "npc.dat" : "obj.dat", cutlines(text), 0, why};
    long long want = 0;
    if (!cuthead(c, npcs, f, &want))
        return false;
    for (long long r = 0; r < want; r++) {
        std::vector<std::string> rec;
        if (!cutrecord(c, npcs, r, want, rec))
            return false;
        f->recs.push_back(rec);
    }
    // What follows the last announced record may only be blank lines. They are kept in rest, apart
    // from the records, so a record added later goes in front of them.
    for (; c.i < c.lines.size(); c.i++) {
        if (!blankline(c.lines[c.i]))
            return c.fail((int)c.i + 1, "more records follow than the header announces: correct "
                                        "the header or remove them");
        f->rest += c.lines[c.i];
    }
    return true;
}

// The inverse of recsplit: each line went to exactly one of head, a record or rest, so a file that
// was not edited comes back byte for byte.
std::string recjoin(const recfile &f)
{
    std::string s = f.head;
    for (const auto &rec : f.recs)
        for (const std::string &l : rec)
            s += l;
    return s + f.rest;
}

record recordof(const recfile &f, int i)
{
    record t;
    const auto &rec = f.recs[i];
    layout l = layoutof(rec, f.npcs);
    if (f.npcs) {
        size_t p = 0;
        scannum(rec[l.count], &p, INT16_MIN, INT16_MAX, &t.count);
    }
    scanrow(bare(rec[l.numbers]), f.npcs ? NPCNUMBERS : OBJNUMBERS, f.npcs, t.num);
    for (int k = 0; k < 6; k++) {
        std::string s = bare(rec[l.text[k]]);
        if (k == T_TITLE)
            s.erase(0, s.find_first_not_of(" \t") == std::string::npos ? s.size()
                                                                       : s.find_first_not_of(" \t"));
        t.text[k] = s;
    }
    return t;
}

// A record's row of numbers, as the file writes it.
static std::string numrow(const record &t, bool npcs)
{
    std::string row;
    for (int k = 0; k < (npcs ? NPCNUMBERS : OBJNUMBERS); k++)
        row += (k ? "," : "") + num(t.num[k]);
    return row;
}

void putrecord(recfile &f, int i, const record &t)
{
    record old = recordof(f, i);
    auto &rec = f.recs[i];
    layout l = layoutof(rec, f.npcs);
    int n = f.npcs ? NPCNUMBERS : OBJNUMBERS;
    if (f.npcs && old.count != t.count)
        rec[l.count] = num(t.count) + ending(rec[l.count]);
    bool same = true;
    for (int k = 0; k < n; k++)
        same &= old.num[k] == t.num[k];
    if (!same)
        rec[l.numbers] = numrow(t, f.npcs) + ending(rec[l.numbers]);
    for (int k = 0; k < 6; k++)
        if (old.text[k] != t.text[k])
            rec[l.text[k]] = t.text[k] + ending(rec[l.text[k]]);
}

long long npccopies(const recfile &f)
{
    long long total = 0;
    for (int i = 0; i < (int)f.recs.size(); i++) {
        long long c = recordof(f, i).count;
        // A negative count adds nothing and does not offset other types: counts of -2 and 3 total
        // 3.
        total += c > 0 ? c : 0;
    }
    return total;
}

// Replaces just the number, leaving the spacing before it and the line end after it. It counts the
// records, so call it after adding or removing one. Fourteen objects give 13, and no objects give
// -1, which cuthead reads back as none.
static void setheader(recfile &f)
{
    size_t at = f.head.find(':') + 1;
    while (at < f.head.size() && space(f.head[at]) && f.head[at] != '\n' && f.head[at] != '\r')
        at++;
    size_t e = at;
    if (e < f.head.size() && (f.head[e] == '-' || f.head[e] == '+'))
        e++;
    while (e < f.head.size() && isdigit((unsigned char)f.head[e]))
        e++;
    long long n = f.npcs ? (long long)f.recs.size() : (long long)f.recs.size() - 1;
    f.head = f.head.substr(0, at) + num(n) + f.head.substr(e);
}

// Room in f for one more record. "" or why not.
static std::string roomforone(const recfile &f, bool npcs)
{
    if (!npcs && (int)f.recs.size() >= MAXOBJS)
        return "the world already holds " + num(MAXOBJS) + " objects, the most the game loads: "
               "delete one first (odel N)";
    if (npcs && npccopies(f) >= MAXNPCS)
        return "the world already holds " + num(MAXNPCS) + " NPCs, the most the game loads: "
               "lower another type's copies or delete one first";
    // Types with no copies add nothing to the total above, so the number of types needs a bound of
    // its own.
    if (npcs && (int)f.recs.size() >= MAXNPCS)
        return "npc.dat already holds " + num(MAXNPCS) + " types";
    return "";
}

// A new record's values, named w, standing in room `here`; synonyms unset.
static record freshrecord(bool npcs, const std::string &w, long long here)
{
    // "an owl", "a cup": the article a reader expects.
    std::string a = std::string("aeiou").find(w[0]) != std::string::npos ? "an" : "a";
    record t;
    if (npcs) {
        // Values for the day the game uses them: a weak, peaceful creature.
        const long long d[NPCNUMBERS] = {here, 0, 10, 0, 50, 100, 0, 10, 0, 1, 0, 1, 2, 0};
        for (int k = 0; k < NPCNUMBERS; k++)
            t.num[k] = d[k];
        t.count = 1;
        t.text[T_TITLE] = "A" + a.substr(1) + " " + w + " is here.";
    } else {
        t.num[O_CURLOC] = here;
        t.text[T_TITLE] = "A" + a.substr(1) + " " + w + " lies here.";
    }
    t.text[T_SHORT] = a + " " + w;
    t.text[T_SYN1] = "null";
    t.text[T_SYN2] = "null";
    t.text[T_SYN3] = "null";
    t.text[T_SYN4] = "null";
    return t;
}

// A record's lines as the file holds them, each ended with eol.
static std::vector<std::string> recordlines(const record &t, bool npcs, const std::string &eol)
{
    // The order must match what layoutof expects: the count for NPCs, the numbers, then the six
    // texts.
    std::vector<std::string> rec;
    if (npcs)
        rec.push_back(num(t.count) + eol);
    rec.push_back(numrow(t, npcs) + eol);
    for (int k = 0; k < 6; k++)
        rec.push_back(t.text[k] + eol);
    return rec;
}

// Everything is done on a split copy, and text is replaced only after the last step that can fail,
// so a false return leaves it as it was. On success *index is the new record's place, the last
// one.
bool thing_new(std::string &text, bool npcs, const std::string &word, const fieldctx &c,
               int *index, std::string *msg, std::vector<std::string> *warnings)
{
    recfile f;
    if (!recsplit(text, npcs, &f, msg))
        return false;
    *msg = roomforone(f, npcs);
    if (!msg->empty())
        return false;
    std::string w = word.empty() ? (npcs ? "creature" : "thing") : word;
    record t = freshrecord(npcs, w, c.here);
    // Taken or attacked by default: a real word in the fourth place too.
    fieldctx nc = c;
    nc.file = &f;
    // The new record is not in f yet, so it has no index to give; thing_set passes the real one.
    nc.self = -1;
    // setfield's complaint goes to a string of its own so that the command's name can be put
    // before it.
    std::string m;
    if (!setfield(npcs, t, "synonyms", w, nc, &m, warnings) ||
        !setfield(npcs, t, npcs ? "attack" : "take", "yes", nc, &m, nullptr)) {
        *msg = (npcs ? "mnew: " : "onew: ") + m;
        return false;
    }
    // Blank lines after the last record stay after the new one.
    f.recs.push_back(recordlines(t, npcs, f.eol));
    setheader(f);
    text = recjoin(f);
    *index = (int)f.recs.size() - 1;
    *msg = "";
    return true;
}

// Record `index` of f, or false with a message naming the ones there are.
static bool there(const recfile &f, int index, std::string *msg)
{
    // Indexes count from 0 for both kinds, but the builder sees NPC types from 1: index 2 is
    // object 2 or NPC type 3.
    if (index >= 0 && index < (int)f.recs.size())
        return true;
    long long n = (long long)f.recs.size();
    *msg = f.npcs ? "there is no NPC type " + num(index + 1) + " (types are 1 to " + num(n) + ")"
                  : "there is no object " + num(index) + " (objects are 0 to " + num(n - 1) + ")";
    return false;
}

bool thing_delete(std::string &text, bool npcs, int index, std::string *msg)
{
    recfile f;
    if (!recsplit(text, npcs, &f, msg) || !there(f, index, msg))
        return false;
    // A record's number is its place in the file, so all later ones move down: with objects 0 to
    // 5, deleting 3 makes the old 4 the new 3. Indexes taken before this call may then point at
    // another record.
    f.recs.erase(f.recs.begin() + index);
    setheader(f);
    text = recjoin(f);
    return true;
}

bool thing_set(std::string &text, bool npcs, int index, const std::string &name,
               const std::string &value, const fieldctx &c, std::string *msg,
               std::vector<std::string> *warnings)
{
    recfile f;
    if (!recsplit(text, npcs, &f, msg) || !there(f, index, msg))
        return false;
    record t = recordof(f, index);
    fieldctx nc = c;
    nc.file = &f;
    nc.self = index;
    // The change is made to the copy t, so a refused value leaves both f and text alone.
    if (!setfield(npcs, t, name, value, nc, msg, warnings))
        return false;
    putrecord(f, index, t);
    text = recjoin(f);
    return true;
}

static std::string label(bool npcs, int i)
{
    return npcs ? "NPC type " + num(i + 1) : "object " + num(i);
}

// Tries a number, then a synonym that matches whole, then a part of the short text, ignoring case
// for words. Returns an index from 0, or -1 with the reason in *msg, also when several records
// fit.
int thing_find(const recfile &f, const std::string &which, std::string *msg)
{
    int n = (int)f.recs.size();
    const char *what = f.npcs ? "NPC type" : "object";
    if (which.empty()) {
        *msg = std::string("which ") + what + "? Give its number or a word it answers to";
        return -1;
    }
    bool digits = true;
    for (char ch : which)
        digits &= isdigit((unsigned char)ch) != 0;
    if (digits) {
        // Six or more characters are taken as 99999 without parsing, which keeps the value well
        // within an int. An NPC number of 0 becomes index -1, which there() refuses.
        long v = which.size() < 6 ? strtol(which.c_str(), nullptr, 10) : 99999;
        int i = f.npcs ? (int)v - 1 : (int)v;
        if (n == 0) {
            *msg = std::string("there are no ") + (f.npcs ? "NPC types" : "objects") + " yet";
            return -1;
        }
        return there(f, i, msg) ? i : -1;
    }
    std::string w = lower(which);
    std::vector<int> hits;
    for (int i = 0; i < n; i++) {
        record t = recordof(f, i);
        bool hit = false;
        for (int k = T_SYN1; k <= T_SYN4; k++)
            hit |= lower(t.text[k]) == w;
        if (hit)
            hits.push_back(i);
    }
    // Only when no synonym matched, so "cup" finds the one thing with that synonym even if another
    // is called "a cupboard".
    if (hits.empty())
        for (int i = 0; i < n; i++)
            if (lower(recordof(f, i).text[T_SHORT]).find(w) != std::string::npos)
                hits.push_back(i);
    if (hits.size() == 1)
        return hits[0];
    if (hits.empty()) {
        *msg = std::string("no ") + what + " answers to " + which;
        return -1;
    }
    *msg = "several answer to " + which + ":";
    for (int i : hits)
        *msg += " " + num(f.npcs ? i + 1 : i) + " (" + recordof(f, i).text[T_SHORT] + ")";
    *msg += "; give the number";
    return -1;
}

std::string thing_list(const recfile &f, const std::string &word, const fieldctx &c)
{
    std::string out;
    std::string w = lower(word);
    int shown = 0;
    for (int i = 0; i < (int)f.recs.size(); i++) {
        record t = recordof(f, i);
        std::string all = lower(t.text[T_TITLE] + " " + t.text[T_SHORT] + " " + t.text[T_SYN1] +
                                " " + t.text[T_SYN2] + " " + t.text[T_SYN3] + " " + t.text[T_SYN4]);
        if (!w.empty() && all.find(w) == std::string::npos)
            continue;
        char line[200];
        std::string kind;
        if (f.npcs) {
            kind = plural(t.count, "copy", "copies") + (t.num[M_MOBILITY] ? ", wanders" : "");
        } else {
            kind = "slot " + slotname(t.num[O_WORN]);
        }
        // The game's own rule: a fourth synonym "null" keeps it from the player.
        if (isnull(t.text[T_SYN4].c_str()))
            kind += f.npcs ? ", cannot be attacked" : ", cannot be taken";
        std::string m;
        std::string start = findfield(f.npcs, "start", &m)->show(t, c);
        // Columns that leave the longest kind ("2 copies, wanders") on the line.
        auto cut = [](std::string s, size_t n) { return s.size() > n ? s.substr(0, n - 3) + "..." : s; };
        snprintf(line, sizeof line, "%3d  %-26s  %-24s  %s\n", f.npcs ? i + 1 : i,
                 cut(t.text[T_SHORT], 26).c_str(), cut(start, 24).c_str(), kind.c_str());
        out += line;
        shown++;
    }
    if (shown == 0)
        out = w.empty() ? std::string("(no ") + (f.npcs ? "NPC types" : "objects") + " yet)\n"
                        : std::string("(none answers to ") + word + ")\n";
    return out;
}

std::vector<std::string> thing_here(const recfile &f, int room)
{
    std::vector<std::string> out;
    for (int i = 0; i < (int)f.recs.size(); i++) {
        record t = recordof(f, i);
        // The first number is taken as the room for both kinds, so O_CURLOC must stay at index 0.
        // The number of copies is added only when it is not 1, as in "NPC type 2: an owl (3
        // copies)".
        if (t.num[0] == room)
            out.push_back(label(f.npcs, i) + ": " + t.text[T_SHORT] +
                          (f.npcs && t.count != 1 ? " (" + plural(t.count, "copy", "copies") + ")"
                                                  : ""));
    }
    return out;
}
