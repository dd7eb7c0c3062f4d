// The builder's objects, NPC types and help entries: the files cut into
// records whose untouched lines keep their bytes, the named fields of a
// record with their checks, and the help file's entries.
#pragma once
#include "editor/text.h"
#include "game/limits.h"
#include <string>
#include <vector>


// ---- obj.dat and npc.dat cut into records ----
// Every line keeps its own line end ("\n" or "\r\n"), so what the builder
// does not touch is written back byte for byte.
struct recfile {
    bool npcs = false;                          // npc.dat (8 lines a record) or obj.dat (7)
    std::string head;                           // the header line, line end included
    std::vector<std::vector<std::string>> recs; // each record's lines; blank lines before it included
    std::string rest;                           // blank lines after the last record
    std::string eol = "\n";                     // what new lines end with: the header's own
};
// Cuts a file the game reads cleanly. False, with a message that names the
// line and what to do, for one it would read shifted.
bool recsplit(const std::string &text, bool npcs, recfile *f, std::string *why);
std::string recjoin(const recfile &f);

// ---- one record as fields ----
enum { T_TITLE, T_SHORT, T_SYN1, T_SYN2, T_SYN3, T_SYN4 };
struct record {
    long long num[NPCNUMBERS] = {};  // the numbers line in file order
    long long count = 0;          // NPCs: copies of the type
    std::string text[6];          // title, short name, synonyms 1 to 4
};
// Reads record i of f (which recsplit accepted).
record recordof(const recfile &f, int i);
// Writes t into record i, rewriting only the lines whose value changed.
void putrecord(recfile &f, int i, const record &t);

// Indexes into record::num.
enum { O_CURLOC, O_AC, O_HITROLL, O_DAMROLL, O_FOOD, O_WATER, O_MAGIC, O_WORN };
enum { M_CURLOC, M_MOBILITY, M_MAXHIT, M_MAXMANA, M_MAXMOVE, M_AC, M_ALIGNMENT, M_EXP,
       M_GOLD, M_LEVEL, M_POS, M_HITROLL, M_DAMROLL, M_BONUS };

// What a field's checks need to know of the world around the record.
struct fieldctx {
    int nrooms = 0;                 // rooms in room.dat
    int here = 1;                   // the room the builder stands in
    const recfile *file = nullptr;  // the file the record belongs to (other records' synonyms)
    int self = -1;                  // the record's index in it, -1 for a new one
    const std::vector<std::string> *brief = nullptr;  // [room] brief lines, for showing rooms
};

// A named field, one list for the menu, the one-line form and its help.
struct field {
    const char *name;   // as typed: oset 3 slot finger
    const char *group;  // heading in the menu
    const char *help;   // what it means and the values it takes
    std::string (*show)(const record &t, const fieldctx &c);
    // Sets the field from value; false with a message that says what to do.
    bool (*set)(record &t, const std::string &value, const fieldctx &c, std::string *msg);
    int plain = -1;     // without show and set: a plain number, num[plain]
};
const std::vector<field> &objfields();
const std::vector<field> &npcfields();
// The field named name (a unique beginning will do, unless whole), or null
// with *msg said.
const field *findfield(bool npcs, const std::string &name, std::string *msg, bool whole = false);
// Sets one field and checks the record as a whole. False, with the message
// and t unchanged, for a value the game cannot use; warns of what the game
// accepts but a player would trip over.
bool setfield(bool npcs, record &t, const std::string &name, const std::string &value,
              const fieldctx &c, std::string *msg, std::vector<std::string> *warnings);
// The lines of `help oset` / `help mset`: every field, its values, its group.
std::string fieldhelp(bool npcs);
// A field's value as the builder reads it ("finger", "2d6", "random").
std::string showfield(bool npcs, const field &f, const record &t, const fieldctx &c);
// The record as the menu shows it: numbered fields under their headings.
std::string showrecord(bool npcs, const record &t, const fieldctx &c);

// The slot an object's worn value names ("finger", "wielded", ...).
std::string slotname(long long worn);

// Total copies of every NPC type.
long long npccopies(const recfile &f);
// What a synonym of record `self` shares with the other records' synonyms
// ("buckle" begins "buckler": typing one names both); one line each.
std::vector<std::string> prefixclashes(const recfile &f, int self, const record &t);

// ---- whole edits on a file's text ----
// Each leaves the text alone and says why when it refuses.
// A new record with sensible values standing in c.here, named word.
bool thing_new(std::string &text, bool npcs, const std::string &word, const fieldctx &c,
               int *index, std::string *msg, std::vector<std::string> *warnings = nullptr);
bool thing_delete(std::string &text, bool npcs, int index, std::string *msg);
bool thing_set(std::string &text, bool npcs, int index, const std::string &name,
               const std::string &value, const fieldctx &c, std::string *msg,
               std::vector<std::string> *warnings);
// The record named by a number or a word (a synonym or a word of the short name).
int thing_find(const recfile &f, const std::string &which, std::string *msg);
// One line a record: number, short name, where it starts, slot or copies.
std::string thing_list(const recfile &f, const std::string &word, const fieldctx &c);
// The records that start in room `room`, one per line ("object 3: a ring").
std::vector<std::string> thing_here(const recfile &f, int room);

// ---- help.dat ----
struct helpentry {
    std::string topic;                 // its heading line, line end removed
    int first = 0, last = 0;           // lines of its text in the file, from 0, last excluded
};
struct helpfile {
    std::vector<std::string> lines;    // line ends included
    std::vector<helpentry> entries;
    int end = -1;                      // the "_" line, -1 without one
    std::string eol = "\n";
};
helpfile helpsplit(const std::string &text);
// The entry the game's lookup shows for topic, or -1.
int helplookup(const helpfile &h, const std::string &topic);
// The entry whose heading begins with topic as a whole word, or -1.
int helpfind(const helpfile &h, const std::string &topic);
// The topics of the short help screen and QUICK, the screen's invitation.
const std::vector<std::string> &screentopics();
// The entries listed, the short screen's topics marked, the missing named.
std::string helplist(const helpfile &h);
// Checks an entry's lines (line ends removed) for topic; the first problem
// names its line and what to do. Warnings for what the lookup would miss.
bool helpcheck(const std::string &topic, const std::vector<std::string> &body, std::string *msg,
               std::vector<std::string> *warnings);
// One line of an entry held to the help file's rules: "" or what is wrong
// ("holds 79 characters; ..."), to follow "line N ".
std::string helpline_check(const std::string &line);
// An entry as paragraphs: its heading lines kept (the first, and those
// after it at the margin in capitals), the rest filled to 78 columns,
// each line indented by two blanks as the game's entries are.
std::vector<std::string> helpfilled(const std::vector<std::string> &body);
// Replaces topic's entry with body, or adds it before the end marker.
bool help_put(std::string &text, const std::string &topic, const std::vector<std::string> &body,
              std::string *msg, std::vector<std::string> *warnings);
bool help_delete(std::string &text, const std::string &topic, std::string *msg,
                 std::vector<std::string> *warnings);
// The lines of topic's entry, line ends removed; empty for none.
std::vector<std::string> help_body(const std::string &text, const std::string &topic);
