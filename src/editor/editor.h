// orlesk-build, the world editor: what its files share.
//
// Adding a command: write `bool handler(const std::string &args)` (args: the
// line after the command word, leading blanks removed) and add a row
// {word, usage, help, handler[, more]} to a table: `core_commands` in
// core.cpp, `room_commands` in rooms.cpp, `thing_commands` in things.cpp.
// A handler that changes the world calls `apply_edit` once; everything else
// (undo, redo, the journal, `changes`, `diff`, `status`, the check after the
// edit, the save) follows from that call.
// Adding an edit: copy `ed_world()`, change the texts with the line helpers
// below, and hand the copy to `apply_edit` with the command's replay form
// and a check of the meaning the game's readers find in it.
// On a failure a handler calls `fail(...)` and returns false; in a script
// that ends the run with status 1, saving nothing.
#pragma once
#include "game/limits.h"
#include "editor/text.h"
#include "tools/check.h"
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// ---- the world as text ----
enum { F_ROOM, F_WAYS, F_OBJ, F_NPC, F_HELP, NFILES };
extern const char *const filenames[NFILES];  // "room.dat" ...

// A file's bytes, never changed once made, so copies of a world share the
// files they did not change; null: the file is missing.
using ftext = std::shared_ptr<const std::string>;
struct texts {
    std::array<ftext, NFILES> f;
};
ftext maketext(std::string s);
bool same_text(const ftext &a, const ftext &b);


// ---- the meaning, as the game's readers find it ----
struct thing {
    int line = 0;   // its numbers line (obj.dat) or the line after its count (npc.dat)
    int room = 0;   // start room as the file gives it (0: a random one)
    int count = 1;        // NPCs of the type
    bool mobile = false;  // an NPC type that wanders
    std::string title;
};
struct meaning {
    worldview w;                     // the checker's: rooms, exits, notes, lines, report
    bool fatal = false;              // a reader ended the program: the world cannot be played
    std::vector<std::string> body;   // [room] the whole text as the game prints it
    std::vector<thing> objs, npcs;   // objects, NPC types, in file order
};
meaning readworld(const texts &t);
// The files of a folder, some names standing for other files.
meaning readfolder(const std::string &dir, const std::array<std::string, NFILES> &paths);
meaning readsource();  // from the source the editor's machine is set to
// The first difference of what the readers find in two worlds, "" for none:
// rooms, texts, notes, exits, objects' and NPCs' rooms.
std::string differs(const meaning &want, const meaning &got);

// ---- the editor's machine (platform.cpp) ----
// The game's readers read from memory texts, or from a folder where some
// names stand for other files (the save's read-back).
void edplat_texts(const texts &t);
void edplat_folder(const std::string &dir, const std::array<std::string, NFILES> &paths);
// Output shown on the terminal (a room) instead of captured.
void edplat_show(bool on);

// ---- the session ----
// What one edit changed in one file: the bytes [at, at + was.size())
// became `now`. Undo and redo apply these, so the history of a 20 MB
// room.dat holds only what each edit changed.
struct delta {
    int f;
    size_t at;
    std::string was, now;
    bool wasnone = false, nownone = false;  // the file was missing before, or is after
};
struct state {
    std::vector<delta> d;  // from the state before to this one
    std::string line;      // the command that made it, in its replay form
};
struct session {
    std::string dir;           // the world's folder
    texts disk;                // the files as loaded or last saved
    texts now;                 // the world as it stands
    std::vector<state> hist;   // hist[0] as loaded; undo and redo walk it
    int cur = 0;               // the state shown
    int savedat = 0;           // the state on disk
    meaning m;                 // readworld(now)
    int here = 1, before = 1;  // the builder's room and the one before
    bool script = false;       // commands come from a pipe or a file
    bool keys = false;         // ... or from a person at a terminal
    bool color = false;
    int lineno = 0;            // of the command being run, in a script
    int cmdroom = 1;           // the room the command began in
    int cmdline = 0;           // the script line it began on
    bool failed = false;       // a script's command failed
    bool replaying = false;    // journal entries are being replayed
    bool quit = false;
};
extern session ed;
const texts &ed_world();

// ---- commands ----
struct command {
    const char *word;
    const char *usage;
    const char *help;
    bool (*run)(const std::string &args);
    const char *more = nullptr;  // what help COMMAND adds, lines of up to 76 characters
};
extern const std::vector<command> core_commands;
extern const std::vector<command> thing_commands;  // things.cpp
// What starts in room: "object 3: a ring, NPC type 1: a cat"; things.cpp.
std::string starts_here(int room);
extern const std::vector<command> room_commands;   // rooms.cpp
// Runs one command line; false when it failed. "@N COMMAND" runs the
// command in room N (the journal's form).
bool run_line(const std::string &line);
// Runs lines as if typed: the journal's replay. Returns the failures.
int run_feed(std::vector<std::string> lines);

// Proposes `next` as the world after the command `line` (its replay form:
// the lines a script would hold). Reads it back with the game's readers;
// `verify` compares what they find with what the command meant and returns
// "" or the reason it is not so. Then journals the line, makes it the
// current state and shows the new checker messages it caused.
bool apply_edit(const texts &next, const std::string &line,
                const std::function<std::string(const meaning &before, const meaning &after)> &verify);

// ---- talking with the builder ----
void say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A failure: printed, and in a script the end of the run.
bool fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A line from the builder or the script; false at the end of input.
bool readline(const std::string &prompt, std::string &out, bool command = false);
// A yes/no question; a script is not asked and gets `unasked`.
bool ask(const std::string &question, bool unasked);
// Lines until one holding only "." (a leading "." of a line is removed, so
// ".." stores "."). False at the end of input.
bool readlines(std::vector<std::string> &out);
// The text in $VISUAL or $EDITOR: false when neither is set (the caller
// then reads lines). `check` returns "" or what is wrong; a wrong text goes
// back to the editor with the message. The scratch file stays until the
// text is accepted. `ok`: the builder gave up (editor failed): false.
bool has_editor();
bool edit_text(std::string &text, const std::function<std::string(const std::string &)> &check,
               bool &ok);

// ---- the keyboard (lines.cpp) ----
// True when a person types at a terminal: lines then come with the game's
// line editor, keys and terminal check, and the terminal's modes are put
// back on every way out.
bool keys_start();
// A command line, or another answer (a text line, a yes or no), each kind
// with a history of its own.
bool keys_line(const std::string &prompt, std::string &out, bool command);

// ---- rooms and the look (rooms.cpp) ----
void showroom(int room);  // as the game shows it, then the builder's lines
std::string brief_of(int room);
// Holds one room line to the game's limits: "" or the message.
std::string check_roomline(const std::string &s, int maxlen = TEXTMAX);
const char *dirword(int k);  // "north" ... for 1..6
int dirnum(const std::string &w);  // 1..6, or 0

// ---- opening (main.cpp) ----
// Loads the files as they are on disk now, forgetting the history.
bool load_world();
// Loads the files anew and replays the journal's unsaved edits onto them.
bool reload_replay();

// ---- saving (save.cpp) ----
bool save_world(bool force);
bool unsaved();  // current texts differ from disk
// Finishes or rolls back a save a kill interrupted; says what it did.
void recover_save(const std::string &dir);
// Writes files safely: each through a synced scratch file, all read back,
// then renamed under an intent file; a failed rename puts `old` (the same
// files' present texts) back. "" or the error.
std::string write_files(const std::string &dir, const std::vector<std::pair<int, std::string>> &files,
                        const std::vector<std::pair<int, std::string>> &old = {});
std::string read_file(const std::string &path, bool &ok);
bool writeall(int fd, const std::string &s);  // the whole of s, or false
bool syncdir(const std::string &dir);         // a folder's entries to disk

// ---- the journal (journal.cpp) ----
std::string tooldir(const std::string &dir);      // DIR/.orlesk-build
std::string maketooldir(const std::string &dir);  // the same, made if missing
void journal_start();                          // a fresh journal for the world as on disk
bool journal_add(const std::string &line);     // synced before the edit takes effect
void journal_drop();
// The journal's length now, and, as a run ends, cutting it back to such a
// length (0: away).
off_t journal_size();
void journal_cut(off_t size);
bool journal_setaside();  // keeps the old list until a replay has journalled it anew
void journal_replayed();
// An earlier session's unsaved commands; true when there are some.
bool journal_pending(std::vector<std::string> &lines, bool &samebase);
uint64_t world_hash(const texts &t);
