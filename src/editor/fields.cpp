// The named fields of an object and of an NPC type: what each means, how a
// value is read and checked, and how it shows. One list serves the menu,
// the one-line form and its help.
#include "editor/records.h"
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

namespace {

// The game's rule: a synonym beginning with null, in any case, is no word.
bool nullsyn(const std::string &s)
{
    // Four characters are compared, so "null" and "Nullify" match while "nul" and "" do not;
    // callers that must also skip empty places test for those separately.
    return strncasecmp(s.c_str(), "null", 4) == 0;
}

// Parses a base-10 number and accepts it from lo to hi, both ends included. On failure *out keeps
// its old value and *msg names the field through what; on success *msg is left alone.
bool whole(const std::string &v, long long lo, long long hi, long long *out, std::string *msg,
           const char *what)
{
    const char *s = v.c_str();
    char *end;
    errno = 0;
    long long x = strtoll(s, &end, 10);
    // Each test closes a gap in strtoll. It reads "" as 0 with nothing left over, skips leading
    // blanks by itself, stops quietly at the 'x' of "12x", and reports a number too big for long
    // long through errno, which is why errno is cleared first.
    if (v.empty() || *end != '\0' || isspace((unsigned char)v[0]) || errno != 0) {
        *msg = std::string(what) + " must be a whole number from " + num(lo) + " to " + num(hi) +
               ", not \"" + v + "\"";
        return false;
    }
    if (x < lo || x > hi) {
        *msg = std::string(what) + " must be from " + num(lo) + " to " + num(hi) + ", not " + v;
        return false;
    }
    *out = x;
    return true;
}

// Takes the four spellings of each answer in any case. Another word leaves *out unset, so a caller
// must look at the result before using it.
bool yesno(const std::string &v, bool *out, std::string *msg, const char *what)
{
    std::string l = lower(v);
    if (l == "yes" || l == "y" || l == "on" || l == "true") {
        *out = true;
        return true;
    }
    if (l == "no" || l == "n" || l == "off" || l == "false") {
        *out = false;
        return true;
    }
    *msg = std::string(what) + " is yes or no, not \"" + v + "\"";
    return false;
}

// A line of text the game prints as it stands: within its limit, no line
// ends or other control characters.
bool textline(const std::string &v, size_t limit, const char *what, std::string *msg)
{
    // size() counts bytes, so a letter that takes two bytes in UTF-8 uses up two of the limit. A
    // text of exactly limit bytes passes.
    if (v.size() > limit) {
        *msg = std::string("the ") + what + " holds " + num((long long)v.size()) +
               " characters; the game reads at most " + num((long long)limit) + ": shorten it by " +
               num((long long)(v.size() - limit));
        return false;
    }
    // The bytes are read as unsigned: as signed char, a byte of 0x80 or above would be negative,
    // fall below 0x20 and be refused as a control character. A tab is refused here too.
    for (unsigned char c : v)
        if (c < 0x20 || c == 0x7f) {
            *msg = std::string("the ") + what + " holds a control character: type it as plain text";
            return false;
        }
    return true;
}

bool settitle(record &t, const std::string &v, const fieldctx &, std::string *msg)
{
    if (v.empty()) {
        *msg = "the title must not be empty: the game would take the short name as the title "
               "and shift the whole record";
        return false;
    }
    if (v[0] == ' ' || v[0] == '\t') {
        *msg = "the title must not begin with a blank: the game swallows it; begin with the "
               "first word";
        return false;
    }
    // textline has already put its reason in *msg, so the record is left as it was and the failure
    // is just passed on.
    if (!textline(v, TITLEMAX, "title", msg))
        return false;
    t.text[T_TITLE] = v;
    return true;
}

bool setshort(record &t, const std::string &v, const fieldctx &, std::string *msg)
{
    if (v.empty()) {
        *msg = "the short name must not be empty: messages such as \"You get a ring.\" show it";
        return false;
    }
    if (!textline(v, SMALLMAX, "short name", msg))
        return false;
    t.text[T_SHORT] = v;
    return true;
}

// A word a player can type: lower case ASCII without blanks, at most 19
// characters (the game's word buffer), not beginning with null.
bool synword(const std::string &w, std::string *msg)
{
    // The limit comes from WORDSIZE less one for the closing zero, but the message spells out 19;
    // the two must be changed together.
    if (w.size() > WORDSIZE - 1) {
        *msg = "the synonym \"" + w + "\" has " + num((long long)w.size()) +
               " characters; a player can type at most 19: shorten it";
        return false;
    }
    for (unsigned char c : w) {
        // Capitals have a test of their own so that the message can offer the lower-case spelling;
        // the range test below would let them through.
        if (c >= 'A' && c <= 'Z') {
            *msg = "write the synonym \"" + w + "\" in lower case: " + lower(w) +
                   " (players may type it in any case)";
            return false;
        }
        // 0x21 to 0x7e is printable ASCII without the blank, which keeps out tabs, DEL and the
        // bytes of accented letters.
        if (c < 0x21 || c > 0x7e) {
            *msg = "the synonym \"" + w + "\" holds a character a player cannot type: use plain "
                   "ASCII letters, digits and signs";
            return false;
        }
    }
    // The bare word null passes, because a builder may type it for an unused place and setsyns
    // drops it; "nullify" is refused, since nullsyn would later treat it as an empty place.
    if (nullsyn(w) && lower(w) != "null") {
        *msg = "the synonym \"" + w + "\" begins with null, which the game reads as \"unused\": "
               "choose another word";
        return false;
    }
    return true;
}

// The real words of a record, in place order.
std::vector<std::string> realwords(const record &t)
{
    std::vector<std::string> w;
    // The loop relies on T_SYN1 to T_SYN4 being consecutive. A lone word of an open record stands
    // in places 1 and 4 and comes out twice, so callers pass the result through distinct.
    for (int k = T_SYN1; k <= T_SYN4; k++)
        if (!nullsyn(t.text[k]) && !t.text[k].empty())
            w.push_back(t.text[k]);
    return w;
}

// Lays the words out as the game's fourth-synonym rule needs, in the
// order given (the first is an NPC's name): a thing that can be taken or
// attacked has its last word in place 4, the others null there.
bool arrange(record &t, const std::vector<std::string> &w, bool open, bool npcs, std::string *msg)
{
    // The refusals come before the first write, so a failed call leaves the four places of t
    // unchanged.
    if (w.empty()) {
        *msg = "give at least one synonym: the word a player names it by";
        return false;
    }
    if (w.size() > 4) {
        *msg = "there are four places for synonyms; give at most four words";
        return false;
    }
    // A closed record must keep null in place 4, because that place is what the take and attack
    // fields read as no.
    if (!open && w.size() > 3) {
        *msg = std::string("a ") + (npcs ? "creature that cannot be attacked" : "fixture") +
               " has room for three synonyms (its fourth place holds null): drop one";
        return false;
    }
    // The places are cleared first so that a shorter list leaves no old word behind. The words
    // must therefore come in as a separate list, as they do from realwords and words.
    for (int k = T_SYN1; k <= T_SYN4; k++)
        t.text[k] = "null";
    size_t n = w.size();
    // Open with cat, tom, pet gives cat, tom, null, pet: the last word jumps to place 4 and the
    // gap stays null. Closed, the same three give cat, tom, pet, null.
    for (size_t i = 0; i < n; i++)
        t.text[open && i + 1 == n ? T_SYN4 : T_SYN1 + (int)i] = w[i];
    // A lone word stands first too: an NPC's name, and the first place read.
    if (open && n == 1)
        t.text[T_SYN1] = w[0];
    return true;
}

// Keeps the first of equal words and the order of the rest, since position matters to arrange. The
// comparison is by exact case.
std::vector<std::string> distinct(const std::vector<std::string> &w)
{
    std::vector<std::string> d;
    for (const std::string &x : w) {
        bool seen = false;
        for (const std::string &y : d)
            seen |= y == x;
        if (!seen)
            d.push_back(x);
    }
    return d;
}

// Checks the typed words, drops nulls and duplicates, and lets arrange place the rest. Typing
// nothing but null leaves an empty list, which arrange refuses.
bool setsyns(record &t, const std::string &v, const fieldctx &c, bool npcs, std::string *msg)
{
    std::vector<std::string> all = words(v);
    // The count is taken as typed, before nulls and duplicates go, so five words are refused even
    // if two of them are equal.
    if (all.size() > 4) {
        *msg = "there are four places for synonyms; give at most four words";
        return false;
    }
    std::vector<std::string> w;
    for (const std::string &x : all) {
        if (!synword(x, msg))
            return false;
        if (lower(x) != "null")
            w.push_back(x);
    }
    // This looks at the words as typed, not at w: in "null cat" the null is already dropped from
    // w, and cat would quietly become the wanderer's name.
    if (!all.empty() && lower(all[0]) == "null" && npcs && t.num[M_MOBILITY] != 0) {
        *msg = "the first synonym is the wanderer's name in the news (\"The cat has arrived "
               "from the south.\"): it must not be null";
        return false;
    }
    (void)c;
    // Whether the record is open is read from place 4 before arrange overwrites it, so changing
    // the words keeps the take or attack setting.
    return arrange(t, distinct(w), !nullsyn(t.text[T_SYN4]), npcs, msg);
}

// Openness has no number of its own: it is whether place 4 holds a word. Changing it means laying
// the present words out again, and closing a record with four different words fails in arrange.
bool setopen(record &t, const std::string &v, bool npcs, std::string *msg)
{
    bool open;
    if (!yesno(v, &open, msg, npcs ? "attack" : "take"))
        return false;
    // Without distinct, closing ring, null, null, ring would give ring, ring, null, null; with it
    // the result is ring, null, null, null.
    std::vector<std::string> w = distinct(realwords(t));
    if (w.empty())
        w.push_back(npcs ? "creature" : "thing");
    return arrange(t, w, open, npcs, msg);
}

// Where a record starts: here, a room number, or random.
bool setstart(record &t, const std::string &v, const fieldctx &c, bool npcs, std::string *msg)
{
    std::string l = lower(v);
    long long room;
    if (l == "here") {
        room = c.here;
    } else if (l == "random" || l == "anywhere") {
        // Room 0 means random, so a typed 0 does the same as the word; showwhere turns it back
        // into "random".
        room = 0;
    } else if (!whole(v, 0, c.nrooms, &room, msg, "the start")) {
        *msg = "the start is here, random, or a room from 1 to " + num(c.nrooms) + "; not \"" + v +
               "\"";
        return false;
    }
    // The test stands after all the ways of giving a room, so that "here" typed in that room is
    // refused as well as its number.
    if (npcs && room == BLOCKED) {
        *msg = "room 200 is where an exit of value 200 leads: the game warns of every NPC there; "
               "choose another room";
        return false;
    }
    // One index serves both kinds, so O_CURLOC and M_CURLOC, from which the two start fields are
    // shown, must both be 0.
    t.num[0] = room;
    return true;
}

// ---- objects ----

struct slotdef {
    const char *name;
    int worn;
};
// Read in both directions: slotnamed goes from name to number, slotname from number to name. The
// values 2, 4 and 15 are left out because they are second places, which those two functions treat
// apart.
const slotdef slots[] = {{"none", 0},     {"finger", 1},  {"neck", 3},   {"body", 5},
                         {"head", 6},     {"legs", 7},    {"feet", 8},   {"hands", 9},
                         {"arms", 10},    {"shield", 11}, {"about", 12}, {"waist", 13},
                         {"wrist", 14},   {"wielded", WIELDED}, {"held", HELD}};

// True for the places that give armour and bonus; none, which is 0, and WIELDED fall outside.
bool worn_on(long long w)
{
    return w >= 1 && w < WIELDED;
}

// The slot a builder names (its name, a word for it, or its number): its
// worn value, or -1 with *msg said.
long long slotnamed(const std::string &v, std::string *msg)
{
    std::string l = lower(v);
    // -1 marks "not found yet" and cannot clash with none, whose value is 0.
    long long w = -1;
    for (const slotdef &s : slots)
        if (l == s.name)
            w = s.worn;
    if (l == "wield" || l == "weapon")
        w = WIELDED;
    if (l == "hold")
        w = HELD;
    // A number is tried after the names have failed. Something like "-3" does not begin with a
    // digit, so it gets the list of names below instead of a range message.
    if (w < 0 && !l.empty() && isdigit((unsigned char)l[0])) {
        if (!whole(v, 0, HELD, &w, msg, "the slot"))
            return -1;
        // Numbers that fall on a second place are valid for whole but refused here, with the first
        // place's name as advice: 2 points to finger, 4 to neck, 15 to wrist.
        if (w == 2 || w == 4 || w == 15) {
            const char *one = w == 2 ? "finger" : w == 4 ? "neck" : "wrist";
            const char *kinds = w == 2 ? "rings" : w == 4 ? "necklaces" : "bracelets";
            const char *spill = w == 2 ? "the neck" : w == 4 ? "the body" : "the weapon's slot";
            *msg = "slot " + v + " is the second " + one + " place, which " + kinds + " of slot " +
                   one + " fill by themselves; give it slot " + one + " (a second thing of slot " +
                   v + " would land on " + spill + ")";
            return -1;
        }
    }
    if (w < 0)
        *msg = "the slot is one of none, finger, neck, body, head, legs, feet, hands, arms, "
               "shield, about, waist, wrist, wielded, held; not \"" + v + "\"";
    return w;
}

// Whether the thing's other fields let it go to slot w: "" or what to set first.
std::string slotfits(const record &t, long long w)
{
    // The setters of scroll, armour, bonus and dice hold the same rules from their side, so a
    // forbidden pair is refused whichever field is set first. A rule changed here needs its
    // counterpart changed there.
    if (w != 0 && t.num[O_MAGIC] != 0)
        return "it is a scroll, and scrolls are not equipped: set scroll none first";
    if ((w == WIELDED || w == HELD) && t.num[O_AC] != 0)
        return std::string("a ") + (w == WIELDED ? "wielded" : "held") + " thing gives no armour, "
               "and removing it would change the player's armour class: set armour 0 first";
    if (w == HELD && t.num[O_DAMROLL] != 0)
        return "a held thing adds no bonus, and removing it would take one away: set bonus 0 first";
    // Dice and bonus share O_DAMROLL. A weapon of 2d6 moved to the finger would have its 6 sides
    // read as a bonus of 6. Moving between two worn slots keeps the bonus and passes.
    if (t.num[O_WORN] == WIELDED && worn_on(w) && (t.num[O_HITROLL] != 0 || t.num[O_DAMROLL] != 0))
        return "its dice " + num(t.num[O_HITROLL]) + "d" + num(t.num[O_DAMROLL]) +
               " would count as a bonus of " + num(t.num[O_DAMROLL]) + " when worn: set dice "
               "0d0 first";
    return "";
}

bool setslot(record &t, const std::string &v, const fieldctx &, std::string *msg)
{
    long long w = slotnamed(v, msg);
    if (w < 0)
        return false;
    *msg = slotfits(t, w);
    // An empty message is the verdict "it fits", so slotfits must return "" for nothing else, and
    // a successful call leaves *msg empty.
    if (!msg->empty())
        return false;
    t.num[O_WORN] = w;
    return true;
}

bool setarmour(record &t, const std::string &v, const fieldctx &, std::string *msg)
{
    long long x;
    if (!whole(v, -100, 100, &x, msg, "the armour"))
        return false;
    // Zero is accepted in any slot, which lets a builder clear the armour as slotfits asks before
    // wielding or holding the thing. Slot none takes armour too, so armour may be set before the
    // slot.
    if (x != 0 && (t.num[O_WORN] == WIELDED || t.num[O_WORN] == HELD)) {
        *msg = std::string("a ") + (t.num[O_WORN] == WIELDED ? "wielded" : "held") + " thing keeps "
               "armour 0: wielding and holding give none, and removing it would change the "
               "player's armour class (give it a worn slot to make it armour)";
        return false;
    }
    t.num[O_AC] = x;
    return true;
}

bool setdice(record &t, const std::string &v, const fieldctx &, std::string *msg)
{
    std::string l = lower(v);
    size_t d = l.find('d');
    long long a, b;
    std::string m;
    // The npos test must come first, as the substr calls depend on d. Both numbers are zero or
    // neither is: "2d6" and "0d0" pass, "0d6" and "2d0" do not. The messages left in m are dropped
    // for one that explains the whole form.
    if (d == std::string::npos || !whole(l.substr(0, d), 0, 99, &a, &m, "x") ||
        !whole(l.substr(d + 1), 0, 999, &b, &m, "y") || ((a == 0) != (b == 0))) {
        *msg = "the dice are written as 2d6: the number of dice (1 to 99), d, their sides "
               "(1 to 999); 0d0 for none";
        return false;
    }
    // 0d0 passes in any slot. Since it writes both numbers, on a worn thing it also clears the
    // bonus kept in O_DAMROLL.
    if (t.num[O_WORN] != WIELDED && (a != 0 || b != 0)) {
        *msg = "only a wielded weapon rolls dice: set slot wielded first (a worn thing's "
               "numbers are its armour and bonus)";
        return false;
    }
    t.num[O_HITROLL] = a;
    t.num[O_DAMROLL] = b;
    return true;
}

bool setbonus(record &t, const std::string &v, const fieldctx &, std::string *msg)
{
    long long x;
    if (!whole(v, -100, 100, &x, msg, "the bonus"))
        return false;
    // Even a bonus of 0 is refused for a weapon, because it would overwrite the sides of its dice:
    // 2d6 would turn into 2d0.
    if (t.num[O_WORN] == WIELDED) {
        *msg = "a weapon's numbers are its dice: set them with dice, as 2d6";
        return false;
    }
    // The next test would refuse a held thing as well; this one comes first to give the reason
    // that fits it.
    if (x != 0 && t.num[O_WORN] == HELD) {
        *msg = "a held thing adds no bonus, and removing it would take one away: leave it 0";
        return false;
    }
    if (x != 0 && !worn_on(t.num[O_WORN])) {
        *msg = "only a worn thing adds its bonus to the hit roll: give it a worn slot first "
               "(finger, neck, body, ...)";
        return false;
    }
    t.num[O_DAMROLL] = x;
    return true;
}

bool setscroll(record &t, const std::string &v, const fieldctx &, std::string *msg)
{
    std::string l = lower(v);
    long long m;
    if (l == "none" || l == "no")
        m = 0;
    else if (l == "recall")
        m = 1;
    else if (l == "dissolves" || l == "dissolve" || l == "plain")
        m = 2;
    else {
        *msg = "the scroll kind is none, recall (reciting it takes the player to room 1) or "
               "dissolves (reciting it only uses it up); not \"" + v + "\"";
        return false;
    }
    // The counterpart of the first rule in slotfits: a thing is either a scroll or has a slot.
    // Scroll none passes whatever the slot.
    if (m != 0 && t.num[O_WORN] != 0) {
        *msg = "a scroll is not equipped: set slot none first";
        return false;
    }
    // Any kind other than recall dissolves: keep a file's own value for it.
    if (!(m == 2 && t.num[O_MAGIC] > 1))
        t.num[O_MAGIC] = m;
    return true;
}

// Stores a plain number within 16 signed bits, -32768 to 32767, at index k. setfield comes here
// for fields without a setter, other than an NPC's position and exp.
bool setunused(record &t, int k, const std::string &v, const char *what, std::string *msg)
{
    long long x;
    if (!whole(v, INT16_MIN, INT16_MAX, &x, msg, what))
        return false;
    t.num[k] = x;
    return true;
}

std::string showwhere(long long room, const fieldctx &c)
{
    if (room == 0)
        return "random";
    std::string s = num(room);
    if (room == c.here)
        s += " (here)";
    // The list of room names is indexed by room number, so entry 0 is not used. A room that exists
    // but has no name there shows as its bare number; "no such room" is for numbers outside 1 to
    // nrooms.
    if (c.brief && room >= 1 && room < (long long)c.brief->size())
        s += " " + (*c.brief)[room];
    else if (room < 1 || room > c.nrooms)
        s += " (no such room)";
    return s;
}

std::string showsyns(const record &t)
{
    std::string s;
    // distinct hides the second copy of a lone word, so an open ring shows as "ring" and not "ring
    // ring".
    for (const std::string &w : distinct(realwords(t)))
        s += (s.empty() ? "" : " ") + w;
    return s.empty() ? "(none)" : s;
}

std::string yes(bool b)
{
    return b ? "yes" : "no";
}

std::string showscroll(long long m)
{
    // A value other than 0, 1 and 2 keeps its number in view: 7 shows as "dissolves (7)", and
    // setscroll leaves such a value above 2 in place when dissolves is chosen.
    return m == 0 ? "none" : m == 1 ? "recall" : m == 2 ? "dissolves" : "dissolves (" + num(m) + ")";
}

std::vector<field> makeobjlist()
{
    // The order here is the order of the rows in showrecord and fieldhelp. Fields of one group
    // must stay together, because both print a group's heading when the group changes. An entry
    // with null functions is handled through its last value, an index into num.
    return {
    {"title", "", "the line shown while it lies in the room (at most 78 characters)",
     [](const record &t, const fieldctx &) { return t.text[T_TITLE]; }, settitle},
    {"short", "", "its short name in messages, \"You get a ring.\" (at most 38)",
     [](const record &t, const fieldctx &) { return t.text[T_SHORT]; }, setshort},
    {"synonyms", "",
     "the words a player names it by: one to four, lower case, at most 19 characters",
     [](const record &t, const fieldctx &) { return showsyns(t); },
     [](record &t, const std::string &v, const fieldctx &c, std::string *m) {
         return setsyns(t, v, c, false, m);
     }},
    {"take", "", "yes: it can be taken; no: a fixture, such as a fountain",
     [](const record &t, const fieldctx &) { return yes(!nullsyn(t.text[T_SYN4])); },
     [](record &t, const std::string &v, const fieldctx &, std::string *m) {
         return setopen(t, v, false, m);
     }},
    {"start", "", "where it lies when a game starts: here, a room number, or random",
     [](const record &t, const fieldctx &c) { return showwhere(t.num[O_CURLOC], c); },
     [](record &t, const std::string &v, const fieldctx &c, std::string *m) {
         return setstart(t, v, c, false, m);
     }},
    {"slot", "",
     "none, finger, neck, body, head, legs, feet, hands, arms, shield, about (the body), waist, "
     "wrist, wielded or held",
     [](const record &t, const fieldctx &) { return slotname(t.num[O_WORN]); }, setslot},
    {"armour", "", "worn: how much it lowers the player's armour class (100 at start, lower is "
                   "better)",
     [](const record &t, const fieldctx &) { return num(t.num[O_AC]); }, setarmour},
    {"dice", "", "wielded: the weapon's roll, as 2d6 (0d0 for none)",
     [](const record &t, const fieldctx &) {
         // Dice and bonus read the same number, so the one that does not apply to the present slot
         // shows a hint in place of a misleading value.
         return t.num[O_WORN] != WIELDED ? std::string("(wielded only)")
                                    : num(t.num[O_HITROLL]) + "d" + num(t.num[O_DAMROLL]);
     },
     setdice},
    {"bonus", "", "worn: what it adds to the player's hit roll",
     [](const record &t, const fieldctx &) {
         return t.num[O_WORN] == WIELDED ? std::string("(see dice)") : num(t.num[O_DAMROLL]);
     },
     setbonus},
    {"scroll", "", "none, recall (reciting takes the player to room 1) or dissolves",
     [](const record &t, const fieldctx &) { return showscroll(t.num[O_MAGIC]); }, setscroll},
    {"food", "kept but not used by the game yet", "a number; 0 is fine", nullptr, nullptr, O_FOOD},
    {"water", "kept but not used by the game yet", "a number; 0 is fine", nullptr, nullptr, O_WATER},
};
}

// ---- NPC types ----

bool setcopies(record &t, const std::string &v, const fieldctx &c, std::string *msg)
{
    long long x;
    if (!whole(v, 0, MAXNPCS, &x, msg, "the copies"))
        return false;
    long long others = 0;
    // Without a file there are no other types to count, and only the range check above applies.
    if (c.file) {
        others = npccopies(*c.file);
        // The type's own copies are counted in the total and must come off before x is added. With
        // 95 in all, 10 of them its own, the others make 85, and a limit of 100 leaves 15 to give.
        // A negative own count takes nothing off.
        if (c.self >= 0) {
            long long mine = recordof(*c.file, c.self).count;
            others -= mine > 0 ? mine : 0;
        }
    }
    if (others + x > MAXNPCS) {
        *msg = "the other types make " + num(others) + " NPCs, and the game holds at most " +
               num(MAXNPCS) + ": give at most " + num(MAXNPCS - others) + " copies";
        return false;
    }
    t.count = x;
    return true;
}

bool setwander(record &t, const std::string &v, const fieldctx &, std::string *msg)
{
    bool w;
    if (!yesno(v, &w, msg, "wander"))
        return false;
    // setsyns guards the same rule from the other side, by refusing null as the first word of a
    // type that already wanders.
    if (w && nullsyn(t.text[T_SYN1])) {
        *msg = "a wanderer's first synonym is its name in the news (\"The null has arrived "
               "...\"): give it a name first (synonyms WORD ...)";
        return false;
    }
    // Any mobility but 0 shows as yes; answering yes here writes 1 over whatever was stored.
    t.num[M_MOBILITY] = w ? 1 : 0;
    return true;
}

bool setpos(record &t, const std::string &v, const fieldctx &, std::string *msg)
{
    // The index of a name is the stored position, so the order must not change.
    static const char *const names[5] = {"standing", "sitting", "unconscious", "mortally", "dead"};
    std::string l = lower(v);
    for (int k = 0; k < 5; k++)
        if (l == names[k] || (k == 3 && l == "wounded")) {
            t.num[M_POS] = k;
            return true;
        }
    long long x;
    // whole writes the range message first and the names are added to it, so the builder sees
    // both.
    if (!whole(v, 0, 4, &x, msg, "the position")) {
        *msg += ": standing (0), sitting, unconscious, mortally (wounded) or dead; 5 is a fight, "
                "and an NPC in it never wanders";
        return false;
    }
    t.num[M_POS] = x;
    return true;
}

std::vector<field> makenpclist()
{
    std::vector<field> l = {
        {"copies", "", "how many NPCs of this type the game makes (0 to 100 in all)",
         [](const record &t, const fieldctx &) { return num(t.count); }, setcopies},
        {"title", "", "the line shown while it is in the room (at most 78 characters)",
         [](const record &t, const fieldctx &) { return t.text[T_TITLE]; }, settitle},
        {"short", "", "its short name (at most 38; the game keeps it for later)",
         [](const record &t, const fieldctx &) { return t.text[T_SHORT]; }, setshort},
        {"synonyms", "",
         "the words a player names it by in kill; the first is its name in the news of its "
         "comings and goings",
         [](const record &t, const fieldctx &) { return showsyns(t); },
         [](record &t, const std::string &v, const fieldctx &c, std::string *m) {
             return setsyns(t, v, c, true, m);
         }},
        {"attack", "", "yes: a player can fight it; no: kill answers \"You can't kill them!\"",
         [](const record &t, const fieldctx &) { return yes(!nullsyn(t.text[T_SYN4])); },
         [](record &t, const std::string &v, const fieldctx &, std::string *m) {
             return setopen(t, v, true, m);
         }},
        {"start", "", "where every copy starts: here, a room number, or random (a room each)",
         [](const record &t, const fieldctx &c) { return showwhere(t.num[M_CURLOC], c); },
         [](record &t, const std::string &v, const fieldctx &c, std::string *m) {
             return setstart(t, v, c, true, m);
         }},
        {"wander", "", "yes: it roams through the exits, about one step in ten heartbeats",
         [](const record &t, const fieldctx &) { return yes(t.num[M_MOBILITY] != 0); }, setwander},
    };
    // These fields differ in name, index and help alone, so a short row each is enough; the loop
    // below adds the shared group and the null functions.
    struct un {
        const char *name;
        int k;
        const char *help;
    };
    static const un rest[] = {{"hit", M_MAXHIT, "its hit points"},
                              {"mana", M_MAXMANA, "its mana"},
                              {"move", M_MAXMOVE, "its movement points"},
                              {"armour", M_AC, "its armour class (lower is better)"},
                              {"alignment", M_ALIGNMENT, "good above 0, evil below"},
                              {"exp", M_EXP, "the experience it is worth"},
                              {"gold", M_GOLD, "the gold it carries"},
                              {"level", M_LEVEL, "its level"},
                              {"position", M_POS, "standing, sitting, unconscious, mortally or dead"},
                              {"hitroll", M_HITROLL, "the dice of its blows"},
                              {"damroll", M_DAMROLL, "the sides of each die"},
                              {"bonus", M_BONUS, "added to its blows"}};
    // The names are string literals and last as long as the program, so the fields may keep the
    // pointers.
    for (const un &u : rest)
        l.push_back({u.name, "kept but not used by the game yet", u.help, nullptr, nullptr, u.k});
    return l;
}

}  // namespace

// Also shows values that slotnamed would refuse, with their number and what is wrong, so that a
// record holding one can still be displayed.
std::string slotname(long long worn)
{
    for (const slotdef &s : slots)
        if (s.worn == worn)
            return s.name;
    if (worn == 2 || worn == 4 || worn == 15)
        return num(worn) + " (a second place: give the first)";
    return num(worn) + " (no slot: it cannot be equipped)";
}

const std::vector<field> &objfields()
{
    // Built at the first call and constant afterwards, which is what lets findfield hand out
    // pointers into the list.
    static const std::vector<field> l = makeobjlist();
    return l;
}

const std::vector<field> &npcfields()
{
    static const std::vector<field> l = makenpclist();
    return l;
}

// Finds a field by exact name, by alias, or, unless whole is set, by an unambiguous beginning.
// Returns null with *msg set when none or several fit. The parameter whole hides the function of
// that name in here.
const field *findfield(bool npcs, const std::string &name, std::string *msg, bool whole)
{
    const std::vector<field> &list = npcs ? npcfields() : objfields();
    std::string l = lower(name);
    // The spellings a builder reaches for first.
    if (l == "armor" || l == "ac")
        l = "armour";
    // Aliases are replaced before the search and must be typed in full. Most are tied to one kind
    // of record, as the target field exists in that list alone.
    if (!npcs && (l == "room" || l == "place"))
        l = "start";
    if (!npcs && l == "worn")
        l = "slot";
    if (!npcs && l == "magic")
        l = "scroll";
    if (l == "syn" || l == "words")
        l = "synonyms";
    if (npcs && (l == "count" || l == "number"))
        l = "copies";
    const field *hit = nullptr;
    int hits = 0;
    for (const field &f : list) {
        // An exact name wins whatever else it begins: for an NPC "hit" is a field and also the
        // start of "hitroll".
        if (l == f.name)
            return &f;
        // An empty name would be the beginning of every field, so it is kept out. For an object
        // "sy" finds synonyms, while "s" also fits short, start, slot and scroll and is ambiguous.
        if (!whole && !l.empty() && std::string(f.name).compare(0, l.size(), l) == 0) {
            hit = &f;
            hits++;
        }
    }
    if (hits == 1)
        return hit;
    std::string names;
    for (const field &f : list)
        names += (names.empty() ? "" : ", ") + std::string(f.name);
    *msg = (hits > 1 ? "\"" + name + "\" could be several fields" : "there is no field \"" + name + "\"") +
           "; the fields are " + names + " (help " + (npcs ? "mset" : "oset") + ")";
    return nullptr;
}

std::vector<std::string> prefixclashes(const recfile &f, int self, const record &t)
{
    std::vector<std::string> out;
    std::vector<std::string> mine = distinct(realwords(t));
    for (int i = 0; i < (int)f.recs.size(); i++) {
        // The record being edited is compared in its new form t, so its stored form is passed
        // over; a self of -1 skips none.
        if (i == self)
            continue;
        record o = recordof(f, i);
        std::vector<std::string> theirs = distinct(realwords(o));
        // Types are numbered from 1 for the builder and objects from 0, though both are indexed
        // from 0 here.
        std::string who = f.npcs ? "NPC type " + num(i + 1) : "object " + num(i);
        who += " (" + o.text[T_SHORT] + ")";
        for (const std::string &a : mine)
            for (const std::string &b : theirs) {
                std::string la = lower(a), lb = lower(b);
                // Two records sharing the same word is not reported; the warnings are for a word
                // that is the beginning of a longer one.
                if (la == lb)
                    continue;
                // With "ring" here and "ringlet" there, typing ringlet also names this record. The
                // branch below is the same case with the roles exchanged.
                if (lb.compare(0, la.size(), la) == 0)
                    out.push_back("\"" + a + "\" begins " + who + "'s \"" + b + "\": typing " + b +
                                  " names this one too");
                else if (la.compare(0, lb.size(), lb) == 0)
                    out.push_back(who + "'s \"" + b + "\" begins \"" + a + "\": typing " + a +
                                  " names that one too");
            }
    }
    return out;
}

bool setfield(bool npcs, record &t, const std::string &name, const std::string &value,
              const fieldctx &c, std::string *msg, std::vector<std::string> *warnings)
{
    const field *f = findfield(npcs, name, msg);
    if (!f)
        return false;
    // The setters work on a copy, so a refusal leaves the caller's record as it was and the
    // warnings can judge the finished result.
    record n = t;
    bool ok;
    if (f->set) {
        ok = f->set(n, value, c, msg);
    } else {
        // Fields without a setter share the 16-bit check, with two exceptions for NPCs: position
        // also takes words, and exp runs from 0 to the largest unsigned 32-bit number.
        int k = f->plain;
        if (npcs && k == M_POS)
            ok = setpos(n, value, c, msg);
        else if (npcs && k == M_EXP)
            ok = whole(value, 0, UINT32_MAX, &n.num[k], msg, "exp");
        else
            ok = setunused(n, k, value, f->name, msg);
    }
    // The setter's reason gets the full field name in front, which also shows the builder what an
    // abbreviation was taken for.
    if (!ok) {
        *msg = std::string(f->name) + ": " + *msg;
        return false;
    }
    if (warnings) {
        // Warnings do not stop the change. They read the new values in n, so setting take to no on
        // a worn ring warns at once.
        bool open = !nullsyn(n.text[T_SYN4]);
        if (!npcs && !open && (n.num[O_WORN] != 0 || n.num[O_MAGIC] != 0))
            warnings->push_back("it can be " +
                                std::string(n.num[O_MAGIC] ? "recited" : "equipped") +
                                " but not taken (take no), so no player will ever use it");
        if (!npcs && n.num[O_CURLOC] == 0 && c.nrooms < 2)
            warnings->push_back("a random start in a world of one room puts it in room 1");
        std::string s = f->name;
        // Comparing with the rest of the file is done just for the fields that lay out synonyms,
        // so other edits do not repeat the same clashes.
        if (c.file && (s == "synonyms" || s == "take" || s == "attack"))
            for (const std::string &w : prefixclashes(*c.file, c.self, n))
                warnings->push_back(w);
    }
    // The one place where the caller's record changes, reached after the setter has agreed.
    t = n;
    return true;
}

std::string fieldhelp(bool npcs)
{
    std::string out;
    std::string group = "";
    for (const field &f : npcs ? npcfields() : objfields()) {
        if (group != f.group) {
            group = f.group;
            out += std::string("  ") + f.group + ":\n";
        }
        // Wrapped to fit a screen line beside the names.
        std::string text = f.help, pad = "  " + std::string(f.name) + std::string(strlen(f.name) < 11 ? 11 - strlen(f.name) : 1, ' ');
        while (text.size() > 63) {
            // Takes the last blank at or before index 63, so a piece is at most 63 characters; a
            // run without a usable blank is cut at 63. A text of 70 with blanks at 58 and 65 is
            // cut at 58 and leaves 11.
            size_t cut = text.rfind(' ', 63);
            cut = cut == std::string::npos || cut == 0 ? 63 : cut;
            out += pad + text.substr(0, cut) + "\n";
            // The blank at a cut is dropped, but after a forced cut the character there belongs to
            // the text and is kept.
            text = text.substr(text[cut] == ' ' ? cut + 1 : cut);
            // Thirteen is the indent of two and the name column of eleven, so continued lines
            // stand under the first.
            pad = std::string(13, ' ');
        }
        out += pad + text + "\n";
    }
    return out;
}

std::string showfield(bool npcs, const field &f, const record &t, const fieldctx &c)
{
    if (f.show)
        return f.show(t, c);
    // Fields without a show function have a valid index in plain, which is why this read comes
    // after the test above.
    long long v = t.num[f.plain];
    static const char *const names[5] = {"standing", "sitting", "unconscious", "mortally wounded",
                                         "dead"};
    // The range check guards the table: a stored position outside 0 to 4, such as 5, is shown as
    // its number.
    if (npcs && f.plain == M_POS && v >= 0 && v <= 4)
        return names[v];
    return num(v);
}

std::string showrecord(bool npcs, const record &t, const fieldctx &c)
{
    std::string out;
    std::string group = "";
    int i = 1;
    for (const field &f : npcs ? npcfields() : objfields()) {
        if (group != f.group) {
            group = f.group;
            out += std::string("  -- ") + f.group + " --\n";
        }
        std::string v = showfield(npcs, f, t, c);
        char line[200];
        // The row number is the field's place in the list counted from 1, running on across group
        // headings.
        snprintf(line, sizeof line, "  %2d %-10s %s\n", i++, f.name, v.c_str());
        out += line;
    }
    return out;
}
