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
#include "game/state.h"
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
// A room's whole text as the game prints it, read when first asked for:
// until then it is known by the bytes of room.dat it is read from, and
// rooms in the same bytes show the same text.
struct roombody {
    ftext file;             // the room file's text; null for a text given whole
    long from = 0, to = 0;  // the bytes of it the room is read from
    mutable ftext text;     // as printed, once read
};
using bodyref = std::shared_ptr<const roombody>;
bodyref bodyof(std::string printed);
const std::string &bodytext(const bodyref &b);
bool same_body(const bodyref &a, const bodyref &b);

struct meaning {
    worldview w;                     // the checker's: rooms, exits, notes, lines, report
    bool fatal = false;              // a reader ended the program: the world cannot be played
    std::vector<bodyref> body;       // [room] the whole text as the game prints it
    std::vector<thing> objs, npcs;   // objects, NPC types, in file order
    // The records as the readers loaded them, copied out once after the
    // read: the objects (random rooms drawn) and the NPCs made, in order.
    std::vector<o> objrec;
    std::vector<n> npcrec;
    int filenpc = 0;                 // the NPC types npc.dat's header announces
    // Where each room's text lies in room.dat, as the reader found it, and
    // the text it was found in: a later world whose room lies in the same
    // bytes shares its body instead of reading it again.
    std::vector<std::pair<long, long>> span;
    ftext rooms;
};
// `had`: the meaning of a world before, whose rooms' bodies may be shared.
meaning readworld(const texts &t, const meaning *had = nullptr);
// The meaning of the files on disk (ed.disk): kept from when they were the
// world shown, else read once and kept while they stay the same texts.
const meaning &disk_meaning();
void disk_shown();  // the world shown is the world on disk: its meaning is kept
// How many bytes a and b share at their start, and after that at their end.
void shared_ends(const std::string &a, const std::string &b, size_t &pre, size_t &suf);
// The files of a folder, some names standing for other files.
// `known`: the texts some of those files were just compared equal to, byte
// for byte; a room in such a file is known by its bytes, not read again.
meaning readfolder(const std::string &dir, const std::array<std::string, NFILES> &paths,
                   const texts &known = {});
// From the source the editor's machine is set to; `rooms`: room.dat's text
// when it is known to be so.
meaning readsource(const meaning *had = nullptr, ftext rooms = nullptr);
// The first difference of what the readers find in two worlds, "" for none:
// rooms, texts, notes, exits, objects' and NPCs' rooms.
std::string differs(const meaning &want, const meaning &got);

// ---- the editor's machine (platform.cpp) ----
// The game's readers read from memory texts, or from a folder where some
// names stand for other files (the save's read-back).
void edplat_texts(const texts &t);
void edplat_folder(const std::string &dir, const std::array<std::string, NFILES> &paths);
// The memory text file f is read from, null when the files come from a folder.
ftext edplat_text(int f);
// Reads from t for a while, then from what was being read before.
void edplat_push(const texts &t);
void edplat_pop();
// Output shown on the terminal (a room) instead of captured.
void edplat_show(bool on);

// ---- the session ----
// A piece of what one edit changed in one file: `was` became `now`, which
// begins at `at` in the file after the edit. A file's pieces come in order,
// so the history of a 20 MB room.dat holds only what each edit changed
// (a delroom: the room and the renumbered separator lines).
struct delta {
    int f;
    size_t at;
    std::string was, now;
    bool wasnone = false, nownone = false;  // the file was missing before, or is after
};
struct state {
    std::vector<delta> d;  // from the state before to this one
    std::string line;      // the command that made it, in its replay form
    int room = 0;          // the room it was made in, as numbered before it
    int after = 0;         // the builder's room once its command was done (-1: not yet)
    int made[2] = {-1, -1};  // the object and NPC type made last this session, or -1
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
    bool backedup = false;     // the files as loaded are in a backup
};
extern session ed;
const texts &ed_world();

// ---- the history (core.cpp) ----
// The one owner of what the session made, where it stands and what is on
// disk: an edit makes a state (apply_edit), undo and redo move, a save
// marks the state shown as the one on disk.
void history_open(const texts &t);  // the world as loaded: on disk, shown, nothing to undo
void history_saved();               // the world shown is now the one on disk
void history_room(int room);        // where the builder stands once the last edit's command is done
// The object (npcs false) or NPC type made last this session, by index,
// as of the state shown: undo and redo carry it. -1: none, or it is gone.
int history_last(bool npcs);
// Record i was made (onew, mnew), or deleted (made false): the later ones
// moved down.
void history_thing(bool npcs, int i, bool made);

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
// Runs lines as if typed: the journal's replay. Returns the failures, each
// named as it fails.
int run_feed(std::vector<std::string> lines);

// Proposes `next` as the world after the command `line` (its replay form:
// the lines a script would hold). Reads it back with the game's readers;
// `verify` compares what they find with what the command meant and returns
// "" or the reason it is not so. Then journals the line, makes it the
// current state and shows the new checker messages it caused.
bool apply_edit(const texts &next, const std::string &line,
                const std::function<std::string(const meaning &before, const meaning &after)> &verify);

// ---- talking with the builder ----
// A checker's message as the editor shows it: its file and line, and the
// command that mends it where one does (advice.cpp).
std::string advised(const diagnostic &d);
// The editor's own lines, wrapped at blanks to the terminal's width.
void say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Lines of the files as they are (a diff, a text): never wrapped.
void verbatim(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A failure: printed, and in a script the end of the run.
bool fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A line from the builder or the script; false at the end of input.
bool readline(const std::string &prompt, std::string &out, bool command = false);
// A yes/no question; a script is not asked and gets `unasked`.
bool ask(const std::string &question, bool unasked);
// Lines until one holding only "." (a leading "." of a line is removed, so
// ".." stores "."). False at the end of input. `check` ("" or what is wrong,
// to follow "line N ") refuses a line a person types, who types it again.
bool readlines(std::vector<std::string> &out,
               const std::function<std::string(const std::string &)> &check = nullptr);
// The text in $VISUAL or $EDITOR: false when neither is set (the caller
// then reads lines). `check` returns "" or what is wrong; a wrong text goes
// back to the editor with the message. The scratch file stays until the
// text is accepted. `ok`: the builder gave up (editor failed): false.
bool has_editor();
// `retake`: the command that takes a text left in the scratch file back
// ("desc from"), named when the text stays there.
bool edit_text(std::string &text, const std::function<std::string(const std::string &)> &check,
               bool &ok, const std::string &retake = "");

// ---- the screen (screen.cpp) ----
int textwidth();  // the terminal's columns, 80 where they cannot be known
void emit(const std::string &s, bool wrap);
// At the terminal a command's output is held (page_begin) and shown as it
// ends (page_end): through $PAGER (less -FRX when unset) when it is taller
// than the screen. Whatever asks the builder something or hands the
// terminal over shows what is held first (page_release).
void page_begin();
void page_end();
void page_release();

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
// `single`: a line that must stay one (a brief line, a note), so the advice
// for one too long is to shorten it, not to break it.
std::string check_roomline(const std::string &s, int maxlen = TEXTMAX, bool single = false);
const char *dirword(int k);  // "north" ... for 1..6
int dirnum(const std::string &w);  // 1..6, or 0

// ---- opening (main.cpp) ----
// The five files of dir as they are.
texts read_world(const std::string &dir);
// Loads the files as they are on disk now, forgetting the history.
bool load_world();
// Loads the files anew and replays the journal's unsaved edits onto them.
bool reload_replay();

// ---- saving (save.cpp) ----
bool save_world(bool force);
bool unsaved();  // current texts differ from disk
// Finishes or rolls back a save a kill interrupted and says what it did;
// false (with the message) when it cannot, or when the intent file names
// anything but the world's files.
bool recover_save(const std::string &dir);
// "" when DIR/.orlesk-build is missing or a folder of the builder's own,
// else why the editor will not use it.
std::string check_tooldir(const std::string &dir);
// What a write of files needs beyond the files: none of it for a folder
// that is not being edited (a new world, a trial).
struct writeplan {
    const texts *old = nullptr;  // the files as they are, put back when a later rename fails
    // "" or why the scratch files (by file, "" for those not written) may
    // not replace the files.
    std::function<std::string(const std::array<std::string, NFILES> &)> verify;
    // Run once every file is in place, before the intent goes; false: the
    // intent stays, so that the next start ends the save.
    std::function<bool()> ondisk;
};
// Writes files safely: each through a synced scratch file read back, then
// renamed under an intent file. "" or the error; *placed: the new files
// are in place (an error then is of the folder's sync alone).
std::string write_files(const std::string &dir, const std::vector<std::pair<int, std::string>> &files,
                        const writeplan &plan = {}, bool *placed = nullptr);
// ---- the editor's file calls and the one safe write (safe.cpp) ----
// Every file call of the editor goes through these, so a test can make the
// Nth of them (counted from fault_set, of one kind or of any) fail with
// err, once or from then on; two such plans at most stand at a time (a
// fault, then a kill), until fault_clear.
enum { FC_OPEN, FC_WRITE, FC_READ, FC_FSYNC, FC_FDATASYNC, FC_RENAME, FC_UNLINK, FC_MKDIR, FC_MKSTEMP,
       FC_CLOSE, FC_TRUNCATE, FC_ANY };
void fault_set(long nth, int err, bool persist = false, int only = FC_ANY);
void fault_clear();
// Syncs counted (and failed as planned) but not made: a kill in-process
// loses nothing a sync would keep, so the sweeps need not wait for the disk.
void fault_nosync(bool on);
long fault_calls();  // the calls the first plan counted
int ed_open(const char *path, int flags, mode_t mode = 0);
ssize_t ed_write(int fd, const void *p, size_t n);
ssize_t ed_read(int fd, void *p, size_t n);
int ed_fsync(int fd);
int ed_fdatasync(int fd);
int ed_rename(const char *from, const char *to);
int ed_unlink(const char *path);
int ed_mkdir(const char *path, mode_t mode);
int ed_ftruncate(int fd, off_t size);
int ed_mkstemps(char *tmpl, int suffix);
int ed_close(int fd);
bool writeall(int fd, const std::string &s);  // the whole of s, or false
bool syncdir(const std::string &dir);         // a folder's entries to disk
// A plain file's bytes (ok false when it cannot be read or is no plain file).
std::string read_file(const std::string &path, bool &ok);
// The same for a file of the editor's own folder: a link is not followed.
std::string read_own(const std::string &path, bool &ok);
// A scratch file ".NAME.build-XXXXXX" beside target: its descriptor and
// path, or -1.
int make_scratch(const std::string &target, std::string &path);
// Writes text to the scratch file, syncs and closes it; on a failure it is
// removed. "" or the error.
std::string fill_scratch(int fd, const std::string &path, const std::string &text);
// target replaced whole by text or left as it was: a scratch file beside it
// (given mode, or mkstemp's 0600 for -1), synced, renamed over it, the
// folder synced. "" or the error.
std::string safe_write(const std::string &target, const std::string &text, int mode = -1);

// ---- the journal (journal.cpp) ----
std::string tooldir(const std::string &dir);      // DIR/.orlesk-build
// The same, made if missing; "" when it is not the builder's own folder.
std::string maketooldir(const std::string &dir);
// A fresh journal for the world as on disk: false when the old one stays.
bool journal_start();
bool journal_add(const std::string &line);     // synced before the edit takes effect
void journal_drop();
// The journal's length now, and, as a run ends, cutting it back to such a
// length (0: away).
off_t journal_size();
void journal_cut(off_t size);
bool journal_setaside();  // keeps the old list until a replay has journalled it anew
void journal_replayed();
// A replay that failed: the list set aside is the journal again, as it was.
bool journal_restore();
// The process ends here without a word to the files (a test's kill).
void journal_forget();
// True when the journal of dir holds edits made on the world t.
bool journal_of(const std::string &dir, const texts &t);
// An earlier session's unsaved commands; true when there are some.
bool journal_pending(std::vector<std::string> &lines, bool &samebase);
uint64_t world_hash(const texts &t);
