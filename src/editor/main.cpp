// orlesk-build: the world editor. Opens a world, walks it and edits it
// through commands typed at a terminal or read from a script.
#include "editor/editor.h"
#include "editor/outside.h"
#include "editor/text.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern const unsigned char bundled_help[];  // the bundled world's help.dat
extern const size_t bundled_help_size;

namespace {
const char usage[] =
    "Usage: orlesk-build [--replay | --discard] [DIR]\n"
    "       orlesk-build --new DIR\n"
    "       orlesk-build --help | --version\n";

const char helptext[] =
    "Edits the world in DIR (the current directory by default): walk its rooms,\n"
    "dig new ones, name and describe them, link and unlink exits, delete rooms,\n"
    "then save. Commands come from the terminal or from a script on standard\n"
    "input (orlesk-build DIR < plan.txt); type help inside for the commands.\n"
    "Every edit is journalled in DIR/.orlesk-build before it takes effect, so\n"
    "nothing typed is lost; a save writes only the changed files, safely.\n"
    "\n"
    "  --new DIR  make a new world in DIR (two rooms and a help file), then edit it\n"
    "  --replay   replay an earlier session's unsaved edits without asking\n"
    "  --discard  forget an earlier session's unsaved edits\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

void newworld(const std::string &dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0777) != 0) {
        fprintf(stderr, "orlesk-build: cannot make the folder %s: %s\n", dir.c_str(), strerror(errno));
        exit(1);
    }
    for (int f = 0; f < NFILES; f++)
        if (access((dir + "/" + filenames[f]).c_str(), F_OK) == 0) {
            fprintf(stderr, "orlesk-build: %s already holds %s: a new world is made only where there is none\n",
                    dir.c_str(), filenames[f]);
            exit(1);
        }
    std::vector<std::pair<int, std::string>> files = {
        {F_ROOM,
         "Rooms of a world made by orlesk-build. Every room begins with a line\n"
         "starting with ~ and the file ends with a line starting with _.\n"
         "~ 1 where every game starts\n"
         "A quiet clearing.\n"
         "Tall grass stands around a clearing in a young wood. A path leads north.\n"
         "~ 2 where donated objects land\n"
         "The alms hut.\n"
         "Whatever a player donates is found on the shelves of this little hut.\n"
         "The path leads back south to the clearing.\n"
         "~\n"
         "_\n"},
        {F_WAYS, "2,0,0,0,0,0,\n0,1,0,0,0,0,\n"},
        {F_OBJ, "TYPES OF OBJ'S: -1\n"},
        {F_NPC, "TYPES OF NPC'S: 0\n"},
        {F_HELP, std::string((const char *)bundled_help, bundled_help_size)},
    };
    std::string e = write_files(dir, files);
    if (!e.empty()) {
        fprintf(stderr, "orlesk-build: the new world could not be written: %s\n", e.c_str());
        exit(1);
    }
    say("Made a new world in %s: room 1, where games start, and room 2, where donations land.\n", dir.c_str());
}

// The room's name: its brief line up to the first comma or full stop.
std::string prompt()
{
    std::string b = brief_of(ed.here);
    b = b.substr(0, b.find_first_of(",;:."));
    while (!b.empty() && b.back() == ' ')
        b.pop_back();
    if (b.size() > 32)
        b = b.substr(0, 32);
    return "build " + std::to_string(ed.here) + (b.empty() ? "" : " " + b) + "> ";
}

// An earlier session's unsaved edits, offered for replay.
void pending(int mode)
{
    std::vector<std::string> lines;
    bool same = false;
    if (!journal_pending(lines, same))
        return;
    int edits = 0;
    for (const std::string &l : lines)
        edits += l.size() > 0 && (l[0] == '@' || l == "undo" || l == "redo");
    if (mode == 0 && ed.script) {
        fprintf(stderr,
                "orlesk-build: %s of an earlier session %s in %s/journal; start "
                "with --replay to replay %s or --discard to forget %s\n",
                plural(edits, "unsaved edit", "unsaved edits").c_str(), edits == 1 ? "waits" : "wait",
                tooldir(ed.dir).c_str(), edits == 1 ? "it" : "them", edits == 1 ? "it" : "them");
        exit(1);
    }
    bool yes = mode == 1;
    if (mode == 0) {
        say("An earlier session ended with %s%s.\n", plural(edits, "unsaved edit", "unsaved edits").c_str(),
            same ? "" : ", and the files have changed on disk since it began");
        bool one = edits == 1;
        yes = ask(one ? "Replay it?" : "Replay them?", false);
        if (!yes && !ask(one ? "Forget it for good?" : "Forget them for good?", false)) {
            say("%s in %s/journal for the next start.\n", one ? "It stays" : "They stay", tooldir(ed.dir).c_str());
            exit(0);
        }
    }
    if (!yes) {
        journal_drop();
        return;
    }
    journal_setaside();
    int failed = run_feed(lines);
    if (failed == 0) {
        journal_replayed();
        say("Replayed %s; %s not saved yet.\n", plural(edits, "edit", "edits").c_str(), edits == 1 ? "it is" : "they are");
        return;
    }
    // The builder decides what becomes of edits that did not replay; a
    // script cannot, so the journal stays as it was.
    if (ed.script || !ask(std::to_string(failed) + " of the " + std::to_string(edits) +
                              " edits failed to replay. Go on with the others, dropping those?",
                          false)) {
        journal_restore();
        fprintf(stderr, "orlesk-build: %d of the journal's edits failed to replay; the journal stays as it was in %s/journal\n",
                failed, tooldir(ed.dir).c_str());
        exit(1);
    }
    journal_replayed();
    say("Replayed %s, %d of them failed and dropped; the others are not saved yet.\n",
        plural(edits, "edit", "edits").c_str(), failed);
}
// What the command line asks for.
struct options {
    const char *dir = nullptr;
    const char *made = nullptr;  // --new DIR
    int mode = 0;                // 1 replay, 2 discard
};

// Reads the options: -1 to go on, else the status to leave with.
int parseargs(int argc, char **argv, options &o)
{
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0) {
            printf("%s\n%s", usage, helptext);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            printf("orlesk-build %s\n", ORLESK_VERSION);
            return 0;
        }
        if (strcmp(argv[i], "--new") == 0) {
            if (i + 1 >= argc) {
                fprintf(stderr, "orlesk-build: --new needs a folder\n%s", usage);
                return 2;
            }
            o.made = argv[++i];
        } else if (strcmp(argv[i], "--replay") == 0) {
            o.mode = 1;
        } else if (strcmp(argv[i], "--discard") == 0) {
            o.mode = 2;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            fprintf(stderr, "orlesk-build: unknown option '%s'\n%s", argv[i], usage);
            return 2;
        } else if (o.dir || o.made) {
            fprintf(stderr, "orlesk-build: only one world can be edited\n%s", usage);
            return 2;
        } else {
            o.dir = argv[i];
        }
    }
    return -1;
}

// Takes the world in ed.dir for this editor alone, finishes a save a kill
// interrupted and loads the files: -1 to go on, else the status to leave with.
int openworld()
{
    struct stat st;
    if (stat(ed.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "orlesk-build: %s: no such folder\n", ed.dir.c_str());
        return 2;
    }
    ed.script = !isatty(0);
    ed.keys = !ed.script && keys_start();
    const char *term = getenv("TERM");
    ed.color = isatty(1) && !getenv("NO_COLOR") && !(term && strcmp(term, "dumb") == 0);
    // One editor at a time on a world: two would write one journal. The
    // lock lasts as long as the process.
    int lock = open(ed.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
        fprintf(stderr, "orlesk-build: %s is being edited by another orlesk-build; one at a time\n", ed.dir.c_str());
        return 1;
    }
    std::string own = check_tooldir(ed.dir);
    if (!own.empty()) {
        fprintf(stderr, "orlesk-build: %s; move it away first\n", own.c_str());
        return 1;
    }
    if (!recover_save(ed.dir))
        return 1;
    bool ok = load_world();
    for (const diagnostic &d : ed.m.w.diags)
        if (ok)
            say("%s\n", advised(d).c_str());
        else
            fprintf(stderr, "%s\n", advised(d).c_str());
    if (!ok) {
        fprintf(stderr, "orlesk-build: the game cannot load the world in %s; mend the files above first\n",
                ed.dir.c_str());
        return 1;
    }
    return -1;
}

// A text given to $EDITOR in a session that ended before it was stored.
void unstored()
{
    if (DIR *t = opendir(tooldir(ed.dir).c_str())) {
        while (dirent *e = readdir(t))
            if (strncmp(e->d_name, "edit-", 5) == 0)
                fprintf(stderr, "orlesk-build: a text not stored yet waits in %s/%s (desc from FILE or hedit TOPIC from FILE takes it back)\n",
                        tooldir(ed.dir).c_str(), e->d_name);
        closedir(t);
    }
}

// Runs the commands until quit or the end of input; false when a script's
// command failed. `replayed`: the journal's length after an earlier
// session's edits were replayed.
bool commands(off_t replayed)
{
    std::string line;
    while (!ed.quit && readline(prompt(), line, true)) {
        page_begin();
        run_line(line);
        page_end();
        if (ed.failed) {
            // A script is its own record: a failed one leaves nothing behind
            // but the earlier session's edits it replayed.
            journal_cut(replayed);
            if (replayed > 0)
                fprintf(stderr, "orlesk-build: the replayed edits stay in %s/journal, unsaved\n",
                        tooldir(ed.dir).c_str());
            return false;
        }
    }
    return true;
}

// Where the unsaved edits of a session that ends are kept.
void farewell()
{
    if (!ed.quit && !ed.script)
        say("\n");
    if (unsaved() && !ed.quit)
        fprintf(stderr, "orlesk-build: the unsaved edits are kept in %s/journal; the next start offers to replay them\n",
                tooldir(ed.dir).c_str());
    if (unsaved() && ed.quit && ed.script)
        fprintf(stderr, "orlesk-build: quit with unsaved edits: they are kept in %s/journal\n", tooldir(ed.dir).c_str());
}
}  // namespace

int main(int argc, char **argv)
{
    options o;
    set_self(argv[0]);
    int status = parseargs(argc, argv, o);
    if (status >= 0)
        return status;
    if (o.made) {
        newworld(o.made);
        o.dir = o.made;
    }
    ed.dir = o.dir ? o.dir : ".";
    status = openworld();
    if (status >= 0)
        return status;
    pending(o.mode);
    off_t replayed = journal_size();  // what a failing script gives back
    unstored();
    if (!ed.script)
        showroom(ed.here);
    if (!commands(replayed))
        return 1;
    farewell();
    return 0;
}
