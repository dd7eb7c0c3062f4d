// Objects, NPCs, help and the map: their commands join the editor here.
// Every change is a new text of obj.dat, npc.dat or help.dat handed to
// apply_edit, and checked against what the game's readers make of it.
#include "editor/editor.h"
#include "editor/outside.h"
#include "editor/records.h"
#include "game/state.h"
#include "tools/check_platform.h"
#include "platform/platform.h"
#include "world/world.h"
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carries out the builder's commands on objects, NPC types, help entries, the map and the trial
// game, and ends with the table that names them. An edit takes one path: a helper changes a copy
// of the file's text, maketext wraps the copy, and apply_edit gets the new texts, a line that
// replays the edit and a check that compares the editor's reading with the game's. Functions
// taking npcs serve both record files, false for obj.dat and true for npc.dat. Warnings are said
// only once apply_edit has accepted the edit.
const char *fname(bool npcs)
{
    return npcs ? "npc.dat" : "obj.dat";
}

// The first word of s, and the rest after it.
std::string firstword(const std::string &s, std::string *rest)
{
    std::string t = trim(s);
    size_t sp = t.find_first_of(" \t");
    if (rest)
        *rest = sp == std::string::npos ? "" : trim(t.substr(sp));
    // sp is npos when t is one word or empty, and substr then takes the whole of it.
    return t.substr(0, sp);
}

// What the field helpers need to know of the world around a record. self is the index of the
// record meant, or -1 when the call is about the whole file or a record not made yet. The context
// points to the caller's f, which must live as long as it does.
fieldctx context(const recfile *f, int self)
{
    fieldctx c;
    c.nrooms = ed.m.w.nrooms;
    c.here = ed.here;
    c.file = f;
    c.self = self;
    c.brief = &ed.m.w.brief;
    return c;
}

// The file as it stands, cut into records; false (said) when it cannot be.
bool records(bool npcs, recfile *f)
{
    const ftext &t = ed_world().f[npcs ? F_NPC : F_OBJ];
    if (!t)
        return fail("%s is missing: there is nothing to edit (orlesk-build --new makes a world).",
                    fname(npcs));
    std::string why;
    if (!recsplit(*t, npcs, f, &why))
        return fail("%s cannot be edited as it is: %s.", fname(npcs), why.c_str());
    return true;
}

// The number a builder types and reads for index i: objects count from 0 and NPC types from 1, so
// index 2 is object 2 but NPC type 3.
std::string number(bool npcs, int i)
{
    return std::to_string(npcs ? i + 1 : i);
}

const char *kind(bool npcs)
{
    return npcs ? "NPC type" : "object";
}

// ---- what the game's readers make of an edit ----

bool same(const char *a, const std::string &b)
{
    return b == a;
}

// Compares every record as the editor cuts it with the object the game loaded at the same index.
// "" means they agree; otherwise the message names the first one that does not.
std::string objects_asread(const recfile &f, const meaning &after)
{
    int read = (int)after.objrec.size();
    // The sizes are settled first because the loop below uses one index for all three lists.
    if ((int)f.recs.size() != read || after.objs.size() != f.recs.size())
        return "the game reads " + std::to_string(read) + " objects, not " +
               std::to_string(f.recs.size());
    for (int a = 0; a < read; a++) {
        record r = recordof(f, a);
        const o &x = after.objrec[a];
        bool ok = after.objs[a].room == r.num[O_CURLOC] && x.ac == r.num[O_AC] &&
                  x.hitroll == r.num[O_HITROLL] && x.damroll == r.num[O_DAMROLL] &&
                  x.food == r.num[O_FOOD] && x.water == r.num[O_WATER] && x.magic == r.num[O_MAGIC] &&
                  x.worn == r.num[O_WORN] && same(x.title, r.text[T_TITLE]) &&
                  same(x.small, r.text[T_SHORT]);
        // The game's syn is used from 1 to 4 and the record's words start at T_SYN1, hence the -
        // 1.
        for (int k = 1; k <= 4; k++)
            ok &= same(x.syn[k], r.text[T_SYN1 + k - 1]);
        if (!ok)
            return "the game reads object " + std::to_string(a) + " otherwise than meant";
    }
    return "";
}

// A type can make several NPCs, so types and copies are walked together, with next running on
// through npcrec from one type to the following one. Types with counts 2 and 3 take NPCs 0 to 1
// and then 2 to 4.
std::string npcs_asread(const recfile &f, const meaning &after)
{
    if (after.filenpc != (int)f.recs.size() || after.npcs.size() != f.recs.size())
        return "the game reads " + std::to_string(after.filenpc) + " NPC types, not " +
               std::to_string(f.recs.size());
    size_t next = 0;
    for (int t = 0; t < after.filenpc; t++) {
        record r = recordof(f, t);
        // A negative count in the file has to come out of the game as 0. Such a type makes no NPC,
        // so next stays where it is.
        if (after.npcs[t].room != r.num[M_CURLOC] || after.npcs[t].count != (r.count > 0 ? r.count : 0))
            return "the game reads NPC type " + std::to_string(t + 1) + " otherwise than meant";
        for (int c = 0; c < after.npcs[t].count; c++, next++) {
            if (next >= after.npcrec.size())
                return "the game makes another number of NPCs";
            const n &x = after.npcrec[next];
            // v stands in the order of the record's numbers, so that v[k] pairs with r.num[k]. Its
            // first entry only fills the place: the room was compared above, and the loop starts
            // at 1.
            const long long v[NPCNUMBERS] = {r.num[M_CURLOC], x.mobility, x.maxhit, x.maxmana, x.maxmove,
                                          x.ac, x.alignment, x.exp, x.gold, x.level, x.pos,
                                          x.hitroll, x.damroll, x.bonus};
            bool ok = same(x.title, r.text[T_TITLE]) && same(x.small, r.text[T_SHORT]);
            for (int k = 1; k < NPCNUMBERS; k++)
                ok &= v[k] == r.num[k];
            for (int k = 1; k <= 4; k++)
                ok &= same(x.syn[k], r.text[T_SYN1 + k - 1]);
            if (!ok)
                return "the game reads NPC " + std::to_string(next) + " otherwise than meant";
        }
    }
    // Too few NPCs were caught in the loop; this catches those left over after the last type.
    return next == after.npcrec.size() ? "" : "the game makes another number of NPCs";
}

// The check of an edit of obj.dat or npc.dat: the records the game's
// readers loaded from the new texts are every one as the editor wrote it,
// and nothing else of the world moved.
std::function<std::string(const meaning &, const meaning &)> asmeant(const texts &next, bool npcs)
{
    // next is captured by copy, so the check does not depend on the caller's variable still being
    // there.
    return [next, npcs](const meaning &before, const meaning &after) {
        recfile f;
        std::string why;
        if (!recsplit(*next.f[npcs ? F_NPC : F_OBJ], npcs, &f, &why))
            return why;
        why = npcs ? npcs_asread(f, after) : objects_asread(f, after);
        if (!why.empty())
            return why;
        // The old world with just the edited list exchanged for the new one is what the edit
        // should lead to. Whatever differs still finds between that and after is a side effect of
        // the edit.
        meaning want = before;
        (npcs ? want.npcs : want.objs) = npcs ? after.npcs : after.objs;
        return differs(want, after);
    };
}

void warn(const std::vector<std::string> &w)
{
    for (const std::string &s : w)
        say("warning: %s\n", s.c_str());
}

// One field of record i set: the edit, its replay form, the builder told.
bool setone(bool npcs, int i, const std::string &fieldname, const std::string &value, bool quiet = false)
{
    recfile f;
    if (!records(npcs, &f))
        return false;
    texts next = ed_world();
    // t is a copy: thing_set works on it, and the current world stays as it is until apply_edit
    // takes the new texts.
    std::string t = *next.f[npcs ? F_NPC : F_OBJ], msg;
    std::vector<std::string> w;
    if (!thing_set(t, npcs, i, fieldname, value, context(&f, i), &msg, &w))
        return fail("%s", msg.c_str());
    // Setting a field to what it already holds is a success but no edit: apply_edit is not
    // reached, so nothing is added that would have to be undone.
    if (t == *next.f[npcs ? F_NPC : F_OBJ]) {
        say("%s %s already has that.\n", kind(npcs), number(npcs, i).c_str());
        return true;
    }
    next.f[npcs ? F_NPC : F_OBJ] = maketext(t);
    // The replay line carries the field's own name and not the word typed for it.
    std::string name = findfield(npcs, fieldname, &msg)->name;
    std::string line = std::string(npcs ? "mset " : "oset ") + number(npcs, i) + " " + name + " " + value;
    if (!apply_edit(next, line, asmeant(next, npcs)))
        return false;
    warn(w);
    if (!quiet) {
        // The new text is cut again and the value read from there, so the builder is shown what
        // was stored and not what was typed. f still holds the record as it was before.
        recfile nf;
        recsplit(t, npcs, &nf, &msg);
        const field *fd = findfield(npcs, name, &msg);
        record r = recordof(nf, i);
        std::string v = showfield(npcs, *fd, r, context(&nf, i));
        say("%s %s: %s is now %s\n", kind(npcs), number(npcs, i).c_str(), name.c_str(), v.c_str());
    }
    return true;
}

// "N|WORD|last" at the start of args: the record, or -1 (said). "last"
// spares a script predicting the number of what it has just made.
int which(const recfile &f, const std::string &w)
{
    if (lower(w) == "last") {
        int i = history_last(f.npcs);
        if (i < 0 || i >= (int)f.recs.size())
            fail("last names the %s made last this session, and there is none (%s makes one); give "
                 "its number or a word.",
                 kind(f.npcs), f.npcs ? "mnew" : "onew");
        // Both bad cases were said above: a negative i goes back as it is, and an index past the
        // end becomes -1, so callers need only test for below 0.
        return i < (int)f.recs.size() ? i : -1;
    }
    std::string msg;
    int i = thing_find(f, w, &msg);
    if (i < 0)
        fail("%s", msg.c_str());
    return i;
}

// The record a command's whole argument names, the file cut into *f; -1
// (said, with the command's usage when there is no argument).
int pick(bool npcs, const std::string &args, const char *usage, recfile *f)
{
    // The file is cut before the argument is looked at, so a missing or damaged file is reported
    // first, and *f is filled whenever an index comes back.
    if (!records(npcs, f))
        return -1;
    if (trim(args).empty()) {
        fail("Usage: %s", usage);
        return -1;
    }
    return which(*f, trim(args));
}

bool list(bool npcs, const std::string &args)
{
    recfile f;
    if (!records(npcs, &f))
        return false;
    if (lower(args) == "here") {
        std::vector<std::string> h = thing_here(f, ed.here);
        if (h.empty())
            say("No %s starts in room %d.\n", npcs ? "NPC" : "object", ed.here);
        for (const std::string &s : h)
            say("  %s\n", s.c_str());
        return true;
    }
    say("%s", thing_list(f, args, context(&f, -1)).c_str());
    // The totals count the whole file, so they follow only the full list and not a search.
    if (args.empty()) {
        size_t n = f.recs.size();
        // For NPCs the limit is on the copies the types make together and not on the types, so
        // both counts are shown.
        long long c = npccopies(f);
        if (npcs)
            say("%zu type%s, %lld NPC%s of at most %d.\n", n, n == 1 ? "" : "s", c, c == 1 ? "" : "s",
                MAXNPCS);
        else
            say("%zu object%s of at most %d.\n", n, n == 1 ? "" : "s", MAXOBJS);
    }
    return true;
}

// Adds one record, starting in the current room, and makes it the one that "last" names. thing_new
// changes the copy t and gives the new record's index back in i.
bool make(bool npcs, const std::string &args)
{
    recfile f;
    if (!records(npcs, &f))
        return false;
    texts next = ed_world();
    std::string t = *next.f[npcs ? F_NPC : F_OBJ], msg;
    int i;
    std::string more;
    // Without an argument word is "" and goes to thing_new like that; a second word is refused,
    // since a title of several words belongs to the set command.
    std::string word = lower(firstword(args, &more));
    if (!more.empty())
        return fail("Usage: %s [WORD]: one word, its name (%s sets the title and the rest).",
                    npcs ? "mnew" : "onew", npcs ? "mset" : "oset");
    std::vector<std::string> w;
    if (!thing_new(t, npcs, word, context(&f, -1), &i, &msg, &w))
        return fail("%s", msg.c_str());
    next.f[npcs ? F_NPC : F_OBJ] = maketext(t);
    if (!apply_edit(next, std::string(npcs ? "mnew" : "onew") + (args.empty() ? "" : " " + word),
                    asmeant(next, npcs)))
        return false;
    // Recorded only after the edit went through, so a refused one does not change what "last"
    // means.
    history_thing(npcs, i, true);
    // f was cut before the record was added, so the new one is found only in a second cut.
    recfile nf;
    recsplit(t, npcs, &nf, &msg);
    say("Made %s %s, %s, starting here in room %d; %s %s sets its fields.\n", kind(npcs),
        number(npcs, i).c_str(), recordof(nf, i).text[T_SHORT].c_str(), ed.here,
        npcs ? "medit" : "oedit", number(npcs, i).c_str());
    warn(w);
    return true;
}

bool setline(bool npcs, const std::string &args)
{
    recfile f;
    if (!records(npcs, &f))
        return false;
    std::string rest, value;
    std::string w = firstword(args, &rest);
    std::string field = firstword(rest, &value);
    if (w.empty() || field.empty())
        return fail("Usage: %s N FIELD VALUE (help %s lists the fields).", npcs ? "mset" : "oset",
                    npcs ? "mset" : "oset");
    // The record is looked up before the value is taken, so a wrong number or word is reported
    // first.
    int i = which(f, w);
    if (i < 0)
        return false;
    // The value as typed, inner blanks kept: a title is a sentence.
    size_t at = args.find(field, args.find(w) + w.size()) + field.size();
    // With "3 title a  b" the search for "title" starts after the "3", and the value is "a  b"
    // with both inner blanks. Starting after w keeps a field name that also occurs inside w from
    // being hit there. With nothing after the field the value is "", and setone gets it so.
    value = trim(args.substr(at));
    return setone(npcs, i, field, value);
}

// Setting the field "start" to the current room is all this does, so the check, the messages and
// the replay line are those of setone: the line is an oset or mset one, and it holds the room's
// number, so replaying it does not depend on where the builder stands.
bool place(bool npcs, const std::string &args)
{
    recfile f;
    int i = pick(npcs, args, npcs ? "mplace N (it then starts in this room)." : "oplace N (it then starts in this room).", &f);
    return i >= 0 && setone(npcs, i, "start", std::to_string(ed.here));
}

bool drop(bool npcs, const std::string &args)
{
    recfile f;
    int i = pick(npcs, args, npcs ? "mdel N." : "odel N.", &f);
    if (i < 0)
        return false;
    // The name is kept before the delete, after which index i means the following record or none.
    std::string name = recordof(f, i).text[T_SHORT];
    texts next = ed_world();
    std::string t = *next.f[npcs ? F_NPC : F_OBJ], msg;
    if (!thing_delete(t, npcs, i, &msg))
        return fail("%s", msg.c_str());
    next.f[npcs ? F_NPC : F_OBJ] = maketext(t);
    if (!apply_edit(next, std::string(npcs ? "mdel " : "odel ") + number(npcs, i), asmeant(next, npcs)))
        return false;
    // The history is told only of a delete that went through; it needs this to keep "last" on the
    // right record as the numbers move.
    history_thing(npcs, i, false);
    // f still has the old count. With objects 0 to 5, deleting 3 gives last 5 and the message "4
    // is now 3"; deleting 5 moves nothing, so nothing is added.
    int last = (int)f.recs.size() - 1;
    say("Deleted %s %s, %s.%s\n", kind(npcs), number(npcs, i).c_str(), name.c_str(),
        i < last ? (" Those after it are renumbered: " + number(npcs, i + 1) + " is now " +
                    number(npcs, i) + ", and so on.").c_str()
                 : "");
    return true;
}

// The menu's record as it stands, its fields numbered; false when the
// file cannot be cut into records.
bool showmenu(bool npcs, int i)
{
    // The file is cut afresh on each call, because the menu's own edits have changed the text
    // since it was opened. i still fits: the menu sets fields and neither adds nor deletes
    // records.
    recfile now;
    if (!records(npcs, &now))
        return false;
    record r = recordof(now, i);
    say("%s %s, %s:\n", kind(npcs), number(npcs, i).c_str(), r.text[T_SHORT].c_str());
    say("%s", showrecord(npcs, r, context(&now, i)).c_str());
    // The hint is for a person typing; a script gets the record alone.
    if (!ed.script)
        say("Type FIELD VALUE or NUMBER VALUE to set one (help %s), . to end.\n", npcs ? "mset" : "oset");
    return true;
}

// The field a menu line names: by its whole name (or a word for it) or
// its number, never by a beginning, which a value could be mistaken for.
const field *menufield(bool npcs, const std::string &w)
{
    const std::vector<field> &fields = npcs ? npcfields() : objfields();
    std::string msg;
    // w is not empty here, as menuline deals with the empty line first. A word that begins with a
    // digit is taken as a number and never looked up as a name; number 1 is the list's index 0.
    if (isdigit((unsigned char)w[0])) {
        int k = atoi(w.c_str());
        if (k >= 1 && k <= (int)fields.size())
            return &fields[k - 1];
        fail("The fields are numbered 1 to %zu.", fields.size());
        return nullptr;
    }
    const field *f = findfield(npcs, w, &msg, true);
    if (!f)
        fail("%s; or the field's number.", msg.c_str());
    return f;
}

// What menu does after a line: reads the next one, ends with success, or ends with failure.
enum menustep { MENU_ON, MENU_END, MENU_FAILED };

// One line typed at the menu.
menustep menuline(bool npcs, int i, const std::string &l)
{
    std::string value;
    std::string w = firstword(l, &value);
    if (w == "." || w == "done" || w == "q" || w == "quit")
        return MENU_END;
    // An empty line shows the record again; this fails only when the file can no longer be cut
    // into records.
    if (w.empty())
        return showmenu(npcs, i) ? MENU_ON : MENU_FAILED;
    if (w == "help" || w == "?") {
        say("%s", fieldhelp(npcs).c_str());
        return MENU_ON;
    }
    const field *f = menufield(npcs, w);
    // A refused line does not by itself close the menu: with ed.failed unset the builder can try
    // again, and with it set the menu ends as failed.
    if (!f || !setone(npcs, i, f->name, value))
        return ed.failed ? MENU_FAILED : MENU_ON;
    // The menu again, with the new value, as the online editors show it.
    if (!ed.script)
        showmenu(npcs, i);
    return MENU_ON;
}

// The menu: the fields numbered, "FIELD VALUE" or "NUMBER VALUE" sets one,
// "." ends. Each change is one edit, undone one by one.
bool menu(bool npcs, const std::string &args)
{
    recfile f;
    int i = pick(npcs, args, npcs ? "medit N|WORD." : "oedit N|WORD.", &f);
    if (i < 0 || !showmenu(npcs, i))
        return false;
    std::string prompt = std::string(npcs ? "medit " : "oedit ") + number(npcs, i) + "> ";
    std::string l;
    while (readline(prompt, l)) {
        ed.cmdline = ed.lineno;  // a script's failure names the menu's own line
        menustep s = menuline(npcs, i, l);
        if (s != MENU_ON)
            return s == MENU_END;
    }
    // The end of the input closes the menu as "." does, and the edits made so far stand, since
    // each was applied on its own.
    return true;
}

// ---- help entries ----

const std::string &helptext()
{
    // Static, so that the reference returned stays good when there is no help.dat. Otherwise it
    // refers into the current world's text, and callers that want to change the text take a copy.
    static const std::string none;
    return ed_world().f[F_HELP] ? *ed_world().f[F_HELP] : none;
}

// The game's own lookup of topic in the new help file prints body.
std::function<std::string(const meaning &, const meaning &)> helpasmeant(const texts &next, const std::string &topic,
                                                                      const std::vector<std::string> &body)
{
    return [next, topic, body](const meaning &before, const meaning &after) {
        std::string why = differs(before, after);
        // An empty body stands for a delete: there is no text to look for, and only the comparison
        // of the two worlds counts.
        if (!why.empty() || body.empty())
            return why;
        // The new texts are handed to the platform first, so that the lookup below reads them. The
        // output is cleared before the run so that only this lookup's text is searched, and again
        // after it so that none of it is left for a later reader.
        edplat_texts(next);
        // The game's command is written into response as if a player had typed it; at most 24
        // characters of the topic go in.
        snprintf(response, sizeof response, "help %.24s", topic.c_str());
        checkplat_output().clear();
        checkplat_run(longhelp);
        // The body is looked for as one connected piece, its lines each ended by LF, so whatever
        // the game prints before or after it does not matter.
        std::string want;
        for (const std::string &l : body)
            want += l + "\n";
        std::string got = checkplat_output();
        checkplat_output().clear();
        // A shorter topic found first is warned of, not refused.
        if (got.find(want) == std::string::npos && helplookup(helpsplit(*next.f[F_HELP]), topic) ==
                                                       helpfind(helpsplit(*next.f[F_HELP]), topic))
            return std::string("the game's help shows another text for ") + topic;
        // Reached when the body was printed, or when helplookup and helpfind give different
        // entries, which is the case let through.
        return std::string();
    };
}

bool c_helps(const std::string &)
{
    // Tested here because helptext gives "" for a missing file as well as for an empty one.
    if (!ed_world().f[F_HELP])
        return fail("help.dat is missing: hedit TOPIC makes it with its first entry.");
    say("%s", helplist(helpsplit(helptext())).c_str());
    return true;
}

// "" or what is wrong with `body` as topic's entry.
std::string entrycheck(const std::string &topic, const std::vector<std::string> &body)
{
    // The warnings gathered in w are dropped; those the builder sees come from help_put in
    // c_hedit.
    std::string msg;
    std::vector<std::string> w;
    return helpcheck(topic, body, &msg, &w) ? std::string() : msg;
}

// The entry as stored: filled as paragraphs when asked.
std::vector<std::string> entry_made(bool fill, const std::vector<std::string> &lines)
{
    // Both the checks and the storing go through this, so the entry that was checked is the entry
    // that is stored.
    return fill ? helpfilled(lines) : lines;
}

// The entry as the builder leaves it in $EDITOR; false: given up.
bool entry_byeditor(const std::string &topic, bool fill, std::vector<std::string> &body)
{
    std::string t;
    // The builder starts from the entry as it stands or, for a new topic, from the heading c_hedit
    // put into body.
    for (const std::string &l : body)
        t += l + "\n";
    bool given = false;
    // The check runs on the text after the same clean-up and filling it gets below. The last
    // argument is the start of the command that takes the text from a file, such as "hedit fill
    // wand from".
    edit_text(t, [&](const std::string &s) { return entrycheck(topic, entry_made(fill, editedlines(s))); },
              given, std::string("hedit ") + (fill ? "fill " : "") + topic + " from");
    // body is untouched here, and the false makes c_hedit return before anything is changed.
    if (!given)
        return fail("The help for %s is unchanged.", topic.c_str());
    body = entry_made(fill, editedlines(t));
    return true;
}

// The entry typed line by line, up to a line holding only ".".
bool entry_bylines(const std::string &topic, bool fresh, bool fill, std::vector<std::string> &body)
{
    // Only a person at the keyboard needs the old entry and the instructions; a script or a replay
    // brings its lines along.
    if (!ed.script && !ed.replaying) {
        say(fresh ? "%s is a new topic.\n" : "The entry %s as it stands:\n", topic.c_str());
        // For a fresh topic body holds only the heading made up by c_hedit, which is not an entry
        // to show.
        for (size_t k = 0; k < body.size() && !fresh; k++)
            verbatim("  | %s\n", body[k].c_str());
        say("Type the whole entry, its heading line first, then a line holding only \".\"%s:\n",
            fill ? " (paragraphs, filled to 78 columns; a blank line between two)" : "");
    }
    // Lines to be filled may be long; the filled entry is checked whole.
    if (!readlines(body, fill ? nullptr : helpline_check))
        return fail("The input ended before the line holding only \".\": nothing stored.");
    body = entry_made(fill, body);
    std::string why = entrycheck(topic, body);
    if (!why.empty())
        return fail("%s; nothing stored, type hedit %s%s again.", why.c_str(), fill ? "fill " : "",
                    topic.c_str());
    return true;
}

// hedit's replay form: the command, the entry's lines (a leading "."
// doubled) and the closing ".".
std::string heditline(const std::string &topic, const std::vector<std::string> &body)
{
    std::string line = "hedit " + topic;
    // Doubling keeps an entry line "." from being taken for the end: it goes out as "..", and ".x"
    // as "..x".
    for (const std::string &l : body)
        line += "\n" + (l.size() > 0 && l[0] == '.' ? "." + l : l);
    // For the topic wand with the lines "WAND" and "." the whole is "hedit wand", "WAND", "..",
    // "." on four lines. body is already filled by now, so the form never says fill.
    return line + "\n.";
}

// "TOPIC [from FILE]": the topic, one word, and the file, the rest of the
// line (a path may hold blanks).
static bool heditargs(const std::string &args, std::string &topic, std::string &from)
{
    std::string a = trim(args);
    size_t sp = a.find_first_of(" \t");
    topic = a.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : trim(a.substr(sp));
    // c_hedit may call this twice with the same strings, so a file name from the first try must
    // not stay behind.
    from.clear();
    if (rest.rfind("from ", 0) == 0)
        from = trim(rest.substr(5));
    // Anything after the topic that is not "from FILE" is refused. "wand from" is too: trimmed,
    // its rest is "from" without the blank, so from stays empty.
    return !topic.empty() && (rest.empty() || !from.empty());
}

// The entry from a file: a scratch file a failed editor left, or any other.
static bool entry_fromfile(const std::string &topic, bool fill, const std::string &from,
                           std::vector<std::string> &body)
{
    bool ok = false;
    std::string t = read_file(from, ok);
    if (!ok)
        return fail("Cannot read %s: %s.", from.c_str(), strerror(errno));
    // A file gets the same clean-up, filling and check as a text from the editor; blank lines at
    // its end are dropped.
    body = entry_made(fill, editedlines(t));
    std::string why = entrycheck(topic, body);
    if (!why.empty())
        return fail("%s; nothing stored.", why.c_str());
    return true;
}

bool c_hedit(const std::string &args)
{
    // "hedit fill" alone is the entry for the topic fill.
    std::string topic, from;
    std::string a = trim(args);
    // "fill wand" is the topic wand, filled. "fill" alone has no blank after it, and in "fill from
    // x" what follows would be the topic "from" with a stray "x"; both fail here and are read
    // again below as the topic fill, the second with the file x.
    bool fill = lower(a.substr(0, 5)) == "fill " && heditargs(a.substr(5), topic, from);
    if (!fill && !heditargs(a, topic, from))
        return fail("Usage: hedit [fill] TOPIC [from FILE] (TOPIC one word, as a player types help TOPIC).");
    // A world without help.dat starts from this short text, to which help_put adds the first
    // entry. text is a copy, so a failure further down leaves the world as it was.
    std::string text = ed_world().f[F_HELP] ? helptext() : "_\n";
    std::vector<std::string> body = help_body(text, topic);
    // An empty body means the topic has no entry yet. This has to be noted now, since body is
    // given a heading next and the closing message still needs to know.
    bool fresh = body.empty();
    if (fresh)
        body = {upper(topic)};
    // A file named in the command comes before the editor, and typing line by line is left for
    // when there is no editor. Each way leaves a checked entry in body or returns false, having
    // said why.
    bool given = !from.empty() ? entry_fromfile(topic, fill, from, body)
                 : has_editor() ? entry_byeditor(topic, fill, body)
                                : entry_bylines(topic, fresh, fill, body);
    if (!given)
        return false;
    std::string msg;
    std::vector<std::string> w;
    // help_put changes text itself and can still refuse the entry, in which case nothing has
    // reached apply_edit.
    if (!help_put(text, topic, body, &msg, &w))
        return fail("%s", msg.c_str());
    texts next = ed_world();
    next.f[F_HELP] = maketext(text);
    if (!apply_edit(next, heditline(topic, body), helpasmeant(next, topic, body)))
        return false;
    warn(w);
    say("%s the help for %s (%s).\n", fresh ? "Added" : "Stored", topic.c_str(),
        plural((long long)body.size(), "line", "lines").c_str());
    // A text taken back from the editor's scratch file is stored now.
    if (!from.empty() && from.rfind(tooldir(ed.dir) + "/edit-", 0) == 0)
        unlink(from.c_str());
    return true;
}

bool c_hdel(const std::string &args)
{
    std::string topic = trim(args);
    if (topic.empty())
        return fail("Usage: hdel TOPIC.");
    if (!ed_world().f[F_HELP])
        return fail("help.dat is missing.");
    std::string text = helptext(), msg;
    std::vector<std::string> w;
    if (!help_delete(text, topic, &msg, &w))
        return fail("%s", msg.c_str());
    texts next = ed_world();
    next.f[F_HELP] = maketext(text);
    // The empty body tells helpasmeant that this is a delete, so it looks up no text and only
    // compares the worlds.
    if (!apply_edit(next, "hdel " + topic, helpasmeant(next, topic, {})))
        return false;
    warn(w);
    say("Deleted the help for %s.\n", topic.c_str());
    return true;
}

// ---- the map and the trial ----

bool c_map(const std::string &args)
{
    std::string path = trim(args);
    // No file: the rooms around, drawn on the screen, as many steps out as
    // asked or as fit.
    if (path.empty() || path.find_first_not_of("0123456789") == std::string::npos) {
        if (!ed.m.w.rooms)
            return fail("map: room.dat cannot be read, so there is no map.");
        // At most four digits are read, so a long row of them cannot overflow: "123456" gives
        // 1234. 0 stands for no number given, which is why a typed 0 is refused next.
        int steps = path.empty() ? 0 : atoi(path.substr(0, 4).c_str());
        if (!path.empty() && steps < 1)
            return fail("Usage: map [STEPS] on the screen, or map FILE (FILE.dot, FILE.svg, FILE.png).");
        // A script's width is unknown: 80 columns, as its lines are wrapped.
        int columns = plat_columns() > 0 ? plat_columns() : 80;
        say("%s", text_map(ed.m.w, ed.here, steps, columns).c_str());
        return true;
    }
    std::string why = write_mapfile(ed.m.w, ed.here, path);
    if (!why.empty())
        return fail("map: %s.", why.c_str());
    say("Wrote the map of %s to %s, room %d (here) marked.\n", plural(ed.m.w.nrooms, "room", "rooms").c_str(),
        path.c_str(), ed.here);
    return true;
}

// The world as it stands, written plainly into the trial's fresh folder:
// nothing there outlives the trial, so it needs none of the save's syncs
// and read-back. "" or the error.
std::string trial_files(const std::string &dir)
{
    for (int f = 0; f < NFILES; f++) {
        // A file the world lacks is left out, so the trial lacks it as well.
        if (!ed_world().f[f])
            continue;
        std::string path = dir + "/" + filenames[f];
        // The folder is fresh, so with O_EXCL a name already there is an error and not something
        // to write over.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        bool ok = fd >= 0 && writeall(fd, *ed_world().f[f]);
        // The order matters: a descriptor that was never opened is not closed, and one that was is
        // closed even after a failed write. A failing close counts too, as a write error may show
        // only then.
        if (fd < 0 || close(fd) != 0 || !ok)
            return "cannot write the trial's " + std::string(filenames[f]) + ": " + strerror(errno);
    }
    return "";
}

bool c_play(const std::string &args)
{
    // play --record FILE: the trial written down as a transcript.
    std::vector<std::string> w = words(args);
    std::string record;
    // FILE is one word here: a path with a blank in it makes three words and ends in the usage.
    if (w.size() == 2 && w[0] == "--record")
        record = w[1];
    else if (!w.empty())
        return fail("Usage: play [--record FILE] (the world as it stands, from this room).");
    if (ed.script)
        return fail("play needs a terminal: the game is played with keys.");
    // Known before the trial, not after it: a trial played for nothing is lost.
    if (!record.empty()) {
        size_t slash = record.rfind('/');
        // The folder the transcript would go into: "." for "t.txt", "/" for "/t.txt" and "a/b" for
        // "a/b/t.txt".
        std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : record.substr(0, slash);
        struct stat st;
        // The tests run in order and the first that fails gives the error: no such folder, not a
        // folder, not writable, or FILE itself a folder. A FILE that does not exist yet is fine,
        // since the last stat then fails and e is 0.
        int e = stat(folder.c_str(), &st) != 0                ? errno
                : !S_ISDIR(st.st_mode)                        ? ENOTDIR
                : access(folder.c_str(), W_OK | X_OK) != 0    ? errno
                : stat(record.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR
                                                              : 0;
        if (e != 0)
            return fail("Cannot record into %s: %s.", record.c_str(), strerror(e));
    }
    std::string game = find_game();
    if (game.empty())
        return fail("Cannot find the game: orlesk is neither beside orlesk-build nor on PATH.");
    const char *tmp = getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as not set.
    std::string base = tmp && *tmp ? tmp : "/tmp";
    std::string tmpl = base + "/orlesk-trial-XXXXXX";
    // mkdtemp writes the name it made over the X's, so it needs an array of its own, ended by a
    // zero byte.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        return fail("Cannot make a folder for the trial in %s: %s.", base.c_str(), strerror(errno));
    std::string dir = name.data();
    // From here until the folder is removed, errors are kept in why and not returned, so that the
    // cleanup is reached whatever went wrong.
    std::string why = trial_files(dir);
    // The trial's own character, never the builder's player.dat.
    if (why.empty() && !safe_write(dir + "/player.dat", trial_player(), 0644).empty())
        why = "cannot write the trial's player.dat";
    int status = 0, sig = 0;
    if (why.empty()) {
        say("Playing the world as it stands%s, from room %d; leave the game (quit) to come back.\n",
            unsaved() ? " (unsaved edits included)" : "", ed.here);
        // Output held back for the pager has to appear before the game takes the screen, and what
        // follows is no longer held.
        page_release();
        std::vector<typedline> lines;
        // The typed lines are gathered only when a transcript is wanted; otherwise a null pointer
        // is passed.
        why = play_game(game, dir, ed.here, &status, &sig, record.empty() ? nullptr : &lines);
        // The transcript is made while the trial's folder still exists, because record_transcript
        // is given it, and not at all after a signal.
        if (why.empty() && !record.empty() && !sig) {
            why = record_transcript(record, dir, ed.here, lines);
        }
    }
    std::error_code ec;
    // With ec the call reports an error instead of throwing; a folder that cannot be removed does
    // not fail the command.
    std::filesystem::remove_all(dir, ec);
    // The signal is passed on to the editor itself only now: raised earlier, one that ends the
    // process would leave the folder behind.
    if (sig)
        raise(sig);
    if (!why.empty())
        return fail("play: %s.", why.c_str());
    if (record.empty())
        say("\nBack in orlesk-build; nothing of the trial was kept.\n");
    else
        say("\nBack in orlesk-build; the trial is in %s, a transcript orlesk-check --play passes%s.\n",
            record.c_str(), unsaved() ? " once the edits are saved" : "");
    showroom(ed.here);
    return true;
}

// The two listing commands trim here because list compares its argument whole with "here"; the
// functions behind the other commands cut or trim theirs themselves.
bool c_objects(const std::string &a) { return list(false, trim(a)); }
bool c_onew(const std::string &a) { return make(false, a); }
bool c_oedit(const std::string &a) { return menu(false, a); }
bool c_oset(const std::string &a) { return setline(false, a); }
bool c_odel(const std::string &a) { return drop(false, a); }
bool c_oplace(const std::string &a) { return place(false, a); }
bool c_npcs(const std::string &a) { return list(true, trim(a)); }
bool c_mnew(const std::string &a) { return make(true, a); }
bool c_medit(const std::string &a) { return menu(true, a); }
bool c_mset(const std::string &a) { return setline(true, a); }
bool c_mdel(const std::string &a) { return drop(true, a); }
bool c_mplace(const std::string &a) { return place(true, a); }

}  // namespace

// What help oset and help mset add: the fields, from the one list.
static const char *fieldlist(bool npcs)
{
    // Static strings made at the first call, so the pointers returned stay good afterwards and are
    // ready when thing_commands is being filled.
    static const std::string o = "  N is its number, a word it answers to, or last: the object onew made\n"
                                 "  last this session, as deletes, undo and redo leave it.\n"
                                 "The fields of an object:\n" + fieldhelp(false);
    static const std::string m = "  N is its number, a word it answers to, or last: the NPC type mnew made\n"
                                 "  last this session, as deletes, undo and redo leave it.\n"
                                 "The fields of an NPC type:\n" + fieldhelp(true);
    return npcs ? m.c_str() : o.c_str();
}

// What starts in room as one line, objects before NPC types, parted by commas; "" when nothing
// does.
std::string starts_here(int room)
{
    std::string s;
    for (bool npcs : {false, true}) {
        const ftext &t = ed_world().f[npcs ? F_NPC : F_OBJ];
        recfile f;
        std::string why;
        // A missing file, or one that cannot be cut, says nothing here and falls through to the
        // list the game's readers made.
        if (t && recsplit(*t, npcs, &f, &why)) {
            for (const std::string &x : thing_here(f, room))
                s += (s.empty() ? "" : ", ") + x;
            continue;
        }
        // A file the records cannot be cut from: by number, as the readers found them.
        const std::vector<thing> &found = npcs ? ed.m.npcs : ed.m.objs;
        // Here an entry has only its place in the list to be named by: index 1 is "object 1" or
        // "NPC type 2".
        for (size_t i = 0; i < found.size(); i++)
            if (found[i].room == room)
                s += (s.empty() ? "" : ", ") + std::string(kind(npcs)) + " " + number(npcs, (int)i);
    }
    return s;
}

// Each row holds the name, the usage, a one-line summary, the function to run and, for some, a
// longer help text. The messages above send the builder to the help of oset and mset for the
// fields, so those two rows have to keep their field list.
const std::vector<command> thing_commands = {
    {"objects", "objects [WORD|here]", "lists the objects, those WORD finds, or those here", c_objects,
     "  Each with its number, short name, start and slot. Objects count from 0.\n"},
    {"onew", "onew [WORD]", "makes an object named WORD, starting here", c_onew, fieldlist(false)},
    {"oedit", "oedit N|WORD|last", "shows an object's fields in a menu to set", c_oedit, fieldlist(false)},
    {"oset", "oset N FIELD VALUE", "sets one field of an object: oset 3 slot finger", c_oset, fieldlist(false)},
    {"odel", "odel N", "deletes an object; the later ones move down", c_odel},
    {"oplace", "oplace N", "makes an object start in this room", c_oplace},
    {"npcs", "npcs [WORD|here]", "lists the NPC types, those WORD finds, or those here", c_npcs,
     "  Each with its number, short name, start and copies. Types count from 1.\n"},
    {"mnew", "mnew [WORD]", "makes an NPC type named WORD, one copy here", c_mnew, fieldlist(true)},
    {"medit", "medit N|WORD|last", "shows an NPC type's fields in a menu to set", c_medit, fieldlist(true)},
    {"mset", "mset N FIELD VALUE", "sets one field of an NPC type: mset 2 wander yes", c_mset, fieldlist(true)},
    {"mdel", "mdel N", "deletes an NPC type; the later ones move down", c_mdel},
    {"mplace", "mplace N", "makes an NPC type start in this room", c_mplace},
    {"helps", "helps", "lists the help entries against the short screen", c_helps,
     "  The topics the game's short help screen names are marked, and one that\n"
     "  no entry answers is named.\n"},
    {"hedit", "hedit [fill] TOPIC [from FILE]", "writes the help entry for TOPIC", c_hedit,
     "  In $VISUAL or $EDITOR, or line by line up to a line holding only \".\";\n"
     "  its heading line first. A new topic goes before the end of the file.\n"
     "  hedit fill keeps the heading lines (the first, and capitals at the\n"
     "  margin after it) and fills the rest as paragraphs, a blank line between\n"
     "  two, into lines of at most 78, each indented by two blanks.\n"
     "  hedit TOPIC from FILE takes the entry from a file: the scratch file a\n"
     "  failed editor left (its message names it), or any other.\n"},
    {"hdel", "hdel TOPIC", "deletes the help entry for TOPIC", c_hdel},
    {"map", "map [STEPS | FILE]", "draws the rooms around, or writes the map", c_map,
     "  Without FILE, the rooms around this one on the screen, as many steps\n"
     "  out as fit (or STEPS): passages as lines, one-way exits as arrows, the\n"
     "  void as X, up and down and what a grid cannot show listed below it.\n"
     "  FILE.dot as the checker writes it; FILE.svg or FILE.png through\n"
     "  Graphviz's dot, when it is installed.\n"},
    {"play", "play [--record FILE]", "plays the world as it stands, from this room", c_play,
     "  The game on a scratch copy, unsaved edits included, with a character of\n"
     "  its own in this room; quit it to come back. Nothing of it is kept, and\n"
     "  your own player.dat is never touched. With --record, the lines typed\n"
     "  are written to FILE as a transcript (see orlesk-check --play) from a new\n"
     "  character in room 1, the warp here first, with what the game prints\n"
     "  filled in by the checker: a test of the world to keep beside it.\n"},
};
