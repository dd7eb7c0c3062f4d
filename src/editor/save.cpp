// Saving: only the changed files, each through a scratch file of its own,
// read back with the game's readers before anything is replaced, and the
// renames of several files made as one step that a kill cannot tear.
#include "editor/editor.h"
#include "world/world.h"
#include <algorithm>
#include <cerrno>
#include <map>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string err(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + strerror(errno);
}

std::string intentpath(const std::string &dir) { return tooldir(dir) + "/intent"; }

// The file a world file stands for: a link is followed, as the player's
// save follows it, so that the link stays and its file gets the new text.
std::string target_of(const std::string &dir, int f)
{
    std::string p = dir + "/" + filenames[f];
    struct stat st;
    if (lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char *real = realpath(p.c_str(), nullptr);
        if (real) {
            p = real;
            free(real);
        }
    }
    return p;
}

std::string folder_of(const std::string &path)
{
    size_t at = path.rfind('/');
    return at == std::string::npos ? "." : at == 0 ? "/" : path.substr(0, at);
}

std::string base_of(const std::string &path)
{
    size_t at = path.rfind('/');
    return at == std::string::npos ? path : path.substr(at + 1);
}

// A synced scratch file beside the file world file f stands for, with the
// old file's mode and, where allowed, its owner. "" or the error.
std::string scratchfor(const std::string &dir, int f, const std::string &text, std::string &path)
{
    std::string t = target_of(dir, f);
    int fd = make_scratch(t, path);
    if (fd < 0)
        return err("cannot make a scratch file in", folder_of(t));
    struct stat st;
    if (stat(t.c_str(), &st) == 0) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        }
        fchmod(fd, st.st_mode & 07777);
    } else {
        fchmod(fd, 0644);
    }
    return fill_scratch(fd, path, text);
}

// mkstemp's name for a scratch of world file f: ".room.dat.build-" and six
// letters or digits, nothing else.
bool scratchname(const std::string &name, int f)
{
    std::string head = "." + std::string(filenames[f]) + ".build-";
    if (name.size() != head.size() + 6 || name.compare(0, head.size(), head) != 0)
        return false;
    for (size_t i = head.size(); i < name.size(); i++)
        if (!isalnum((unsigned char)name[i]))
            return false;
    return true;
}

void removeall(const std::vector<std::string> &paths)
{
    for (const std::string &p : paths)
        if (!p.empty())
            ed_unlink(p.c_str());
}

// A folder of the editor's own, not a link: the backups' and their generations'.
bool ownsub(const std::string &path)
{
    struct stat st;
    if (ed_mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// Before the first save of a session: the files as loaded, in a new
// generation of the backup folder; the oldest beyond KEEP go.
constexpr int KEEP = 5;

std::string backup(const std::string &dir, const texts &t)
{
    if (maketooldir(dir).empty())
        return "the editor's folder " + tooldir(dir) + " is not its own";
    std::string b = tooldir(dir) + "/backup";
    if (!ownsub(b))
        return err("cannot use the backup folder", b);
    std::vector<int> gens;
    if (DIR *d = opendir(b.c_str())) {
        while (dirent *e = readdir(d))
            if (atoi(e->d_name) > 0)
                gens.push_back(atoi(e->d_name));
        closedir(d);
    }
    int next = 1;
    for (int g : gens)
        next = std::max(next, g + 1);
    std::string g = b + "/" + std::to_string(next);
    if (ed_mkdir(g.c_str(), 0777) != 0)
        return err("cannot make the backup folder", g);
    for (int f = 0; f < NFILES; f++) {
        if (!t.f[f])
            continue;
        std::string e = safe_write(g + "/" + filenames[f], *t.f[f], 0644);
        if (!e.empty())
            return e;
    }
    if (!syncdir(b))
        return err("cannot sync", b);
    std::sort(gens.begin(), gens.end());
    for (size_t i = 0; i + KEEP < gens.size() + 1; i++) {
        std::string old = b + "/" + std::to_string(gens[i]);
        struct stat st;
        if (lstat(old.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;  // not a generation of ours: left alone
        for (int f = 0; f < NFILES; f++)
            ed_unlink((old + "/" + filenames[f]).c_str());
        rmdir(old.c_str());
    }
    return "";
}

// The intent: its kind, then one line a file, "room.dat .room.dat.build-X"
// (the scratch file that replaces it, beside the file it stands for) or
// "room.dat -" (the file goes). Once it is on disk the renames are decided,
// and the next start makes those a kill left undone.
const char SAVING[] = "orlesk-build save", PUTTINGBACK[] = "orlesk-build putting back";

struct step {
    int f;
    std::string scratch;  // "" : the file goes
};

std::string putintent(const std::string &dir, const char *kind, const std::vector<step> &steps)
{
    std::string intent = std::string(kind) + "\n";
    for (const step &s : steps)
        intent += std::string(filenames[s.f]) + " " + (s.scratch.empty() ? "-" : base_of(s.scratch)) + "\n";
    if (maketooldir(dir).empty())
        return "the editor's folder " + tooldir(dir) + " is not its own";
    std::string e = safe_write(intentpath(dir), intent);
    return e.empty() ? "" : "cannot write the save's intent file: " + e;
}

void dropintent(const std::string &dir)
{
    ed_unlink(intentpath(dir).c_str());
    syncdir(tooldir(dir));
}

// Makes the renames (and removals) of an intent; "" or the error.
std::string carry_out(const std::string &dir, const std::vector<step> &steps)
{
    std::vector<std::string> folders = {dir};
    for (const step &s : steps) {
        std::string target = target_of(dir, s.f);
        if (std::find(folders.begin(), folders.end(), folder_of(target)) == folders.end())
            folders.push_back(folder_of(target));
        if (s.scratch.empty() ? ed_unlink(target.c_str()) != 0 && errno != ENOENT
                              : ed_rename(s.scratch.c_str(), target.c_str()) != 0)
            return err(s.scratch.empty() ? "cannot remove" : "cannot rename a scratch file over", target);
    }
    for (const std::string &d : folders)
        if (!syncdir(d))
            return err("cannot sync the folder", d);
    return "";
}

// A rename failed after `done` others were made: the files already replaced
// get their old texts back, under an intent of their own, so that a kill
// meanwhile still ends in the old world. "" or the error; *decided: the
// putting back is on disk as an intent, so the next start ends it.
std::string rollback(const std::string &dir, const texts &old, const std::vector<step> &made, size_t done,
                     bool *decided)
{
    *decided = false;
    std::vector<step> back;
    for (size_t j = 0; j < done; j++) {
        int f = made[j].f;
        std::string path;
        // A file the save made where there was none simply goes again.
        std::string e = old.f[f] ? scratchfor(dir, f, *old.f[f], path) : "";
        if (!e.empty()) {
            for (const step &s : back)
                removeall({s.scratch});
            return e;
        }
        back.push_back({f, path});
    }
    std::string e = putintent(dir, PUTTINGBACK, back);
    if (!e.empty()) {
        for (const step &s : back)
            removeall({s.scratch});
        return e;
    }
    *decided = true;
    for (size_t j = done; j < made.size(); j++)
        removeall({made[j].scratch});
    e = carry_out(dir, back);
    if (e.empty())
        dropintent(dir);
    return e;
}

// Each file to a synced scratch file beside the one it replaces, read back
// as written. "" or the error, the scratch files then gone.
std::string scratches(const std::string &dir, const std::vector<std::pair<int, std::string>> &files,
                      std::vector<step> &made)
{
    for (const auto &[f, text] : files) {
        std::string path;
        std::string e = scratchfor(dir, f, text, path);
        bool ok = false;
        if (e.empty()) {
            made.push_back({f, path});
            if (read_file(path, ok) != text || !ok)
                e = "the scratch file " + path + " does not read back as written";
        }
        if (!e.empty()) {
            for (const step &s : made)
                removeall({s.scratch});
            made.clear();
            return e;
        }
    }
    return "";
}
}  // namespace

bool unsaved()
{
    for (int f = 0; f < NFILES; f++)
        if (!same_text(ed.disk.f[f], ed_world().f[f]))
            return true;
    return false;
}

std::string write_files(const std::string &dir, const std::vector<std::pair<int, std::string>> &files,
                        const writeplan &plan, bool *placed)
{
    if (placed)
        *placed = false;
    std::vector<step> made;
    std::string e = scratches(dir, files, made);
    if (!e.empty())
        return e;
    if (plan.verify) {
        std::array<std::string, NFILES> paths;
        for (const step &s : made)
            paths[s.f] = s.scratch;
        e = plan.verify(paths);
        if (!e.empty()) {
            for (const step &s : made)
                removeall({s.scratch});
            return e;
        }
    }
    e = putintent(dir, SAVING, made);
    if (!e.empty()) {
        // An intent that reached the disk goes before what it names.
        dropintent(dir);
        for (const step &s : made)
            removeall({s.scratch});
        return e;
    }
    // One rename at a time, so that a failure knows how many were made.
    size_t done = 0;
    for (; done < made.size(); done++) {
        std::string target = target_of(dir, made[done].f);
        if (ed_rename(made[done].scratch.c_str(), target.c_str()) != 0) {
            e = err("cannot rename the scratch file over", target);
            break;
        }
    }
    if (!e.empty()) {
        if (done == 0) {
            for (const step &s : made)
                removeall({s.scratch});
            dropintent(dir);
            return e + "; the files on disk are as they were";
        }
        if (!plan.old)
            return e + ": the next start of orlesk-build finishes the save";
        bool decided = false;
        std::string r = rollback(dir, *plan.old, made, done, &decided);
        if (r.empty())
            return e + "; the files on disk are as they were";
        return e + "; putting the old files back failed too (" + r + "): the next start of orlesk-build " +
               (decided ? "puts them back" : "finishes the save");
    }
    if (placed)
        *placed = true;
    // The renames are made; a folder that will not sync is tried once more,
    // then the save is taken as made: the files are in place.
    std::string synced = carry_out(dir, {});
    for (const step &s : made)
        if (synced.empty() && folder_of(target_of(dir, s.f)) != dir && !syncdir(folder_of(target_of(dir, s.f))))
            synced = err("cannot sync the folder", folder_of(target_of(dir, s.f)));
    if (!synced.empty())
        synced = carry_out(dir, {});
    // The journal of edits now on disk goes before the intent, so that a kill
    // between the two finishes the save rather than replaying them twice.
    if (plan.ondisk && !plan.ondisk() && !plan.ondisk())
        return "the files are in place, but the journal of the edits they hold cannot be removed: the "
               "next start of orlesk-build ends the save";
    dropintent(dir);
    return synced.empty() ? "" : "the files are in place, but " + synced;
}

namespace {
// The steps an intent names, each checked: one of the five world files
// and a scratch file of its name beside the file it stands for. False with
// the reason for anything else.
bool readintent(const std::string &dir, const std::string &intent, bool &saving, std::vector<step> &steps,
                std::string &why)
{
    std::vector<size_t> ls = linestarts(intent);
    int from = 1;
    saving = true;
    if (nlines(ls) >= 1 && line_at(intent, ls, 1).compare(0, 13, "orlesk-build ") == 0) {
        std::string kind = line_at(intent, ls, 1);
        if (kind != SAVING && kind != PUTTINGBACK) {
            why = "its first line is \"" + kind + "\"";
            return false;
        }
        saving = kind == SAVING;
        from = 2;
    }
    for (int i = from; i <= nlines(ls); i++) {
        std::string s = line_at(intent, ls, i);
        std::string name, scratch;
        size_t sp = s.find(' ');
        if (sp != std::string::npos) {
            name = s.substr(0, sp);
            scratch = s.substr(sp + 1);
        } else {
            // An intent of an older orlesk-build: the scratch file's path alone.
            scratch = base_of(s);
            size_t at = scratch.find(".build-");
            name = at != std::string::npos && at > 1 ? scratch.substr(1, at - 1) : "";
            std::string folder = s.find('/') == std::string::npos ? dir : s[0] == '/' ? folder_of(s) : dir + "/" + folder_of(s);
            int f = (int)(std::find(filenames, filenames + NFILES, name) - filenames);
            if (f < NFILES && folder != folder_of(target_of(dir, f)))
                name.clear();
        }
        int f = (int)(std::find_if(filenames, filenames + NFILES, [&](const char *n) { return name == n; }) -
                      filenames);
        if (f == NFILES || !(scratch == "-" ? !saving : scratchname(scratch, f))) {
            why = "line " + std::to_string(i) + " names \"" + s + "\", not a world file's scratch file";
            return false;
        }
        steps.push_back({f, scratch == "-" ? "" : folder_of(target_of(dir, f)) + "/" + scratch});
    }
    return true;
}

// Scratch files without an intent: a save that stopped before deciding. True
// when there were some.
bool dropstrays(const std::string &dir)
{
    std::vector<std::string> stray;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            for (int f = 0; f < NFILES; f++)
                if (scratchname(n, f))
                    stray.push_back(n);
        }
        closedir(d);
    }
    for (const std::string &n : stray)
        ed_unlink((dir + "/" + n).c_str());
    if (!stray.empty())
        syncdir(dir);
    return !stray.empty();
}
}  // namespace

std::string check_tooldir(const std::string &dir)
{
    struct stat st;
    std::string t = tooldir(dir);
    if (lstat(t.c_str(), &st) != 0)
        return errno == ENOENT ? "" : err("cannot look at", t);
    if (S_ISLNK(st.st_mode))
        return t + " is a link; the editor keeps its journal only in a folder of its own there";
    if (!S_ISDIR(st.st_mode))
        return t + " is not a folder";
    if (st.st_uid != geteuid())
        return t + " belongs to another user; the editor keeps its journal only in a folder of its own";
    return "";
}

bool recover_save(const std::string &dir)
{
    std::string ip = intentpath(dir);
    bool ok = false;
    std::string intent = read_own(ip, ok);
    bool hadintent = ok;
    if (!ok && errno != ENOENT) {
        struct stat st;
        if (lstat(ip.c_str(), &st) == 0) {
            fprintf(stderr, "orlesk-build: %s is not a plain file of the editor's; nothing was renamed: remove it\n",
                    ip.c_str());
            return false;
        }
    }
    if (hadintent) {
        bool saving = true;
        std::vector<step> steps;
        std::string why;
        if (!readintent(dir, intent, saving, steps, why)) {
            fprintf(stderr,
                    "orlesk-build: %s is no intent of a save of this world (%s); nothing was renamed: remove "
                    "it if you did not put it there\n",
                    ip.c_str(), why.c_str());
            return false;
        }
        // A step made before the kill has no scratch file left.
        std::vector<step> todo;
        for (const step &s : steps)
            if (s.scratch.empty() || access(s.scratch.c_str(), F_OK) == 0)
                todo.push_back(s);
        std::string e = carry_out(dir, todo);
        if (!e.empty()) {
            fprintf(stderr, "orlesk-build: cannot finish the interrupted save: %s\n", e.c_str());
            return false;
        }
        // The journal goes only when the world on disk holds its edits, and
        // before the intent that says so.
        // A journal begun on the saved world is a later session's: it stays.
        if (saving && !journal_of(dir, read_world(dir)) && !journal_start()) {
            fprintf(stderr, "orlesk-build: cannot remove the journal of the interrupted save: %s\n", strerror(errno));
            return false;
        }
        dropintent(dir);
        std::string names;
        for (const step &s : steps)
            names += (names.empty() ? "" : ", ") + std::string(filenames[s.f]);
        if (saving)
            fprintf(stderr, "orlesk-build: finished a save that was interrupted: %s now hold%s the saved world.\n",
                    names.c_str(), steps.size() == 1 ? "s" : "");
        else
            fprintf(stderr,
                    "orlesk-build: a save that failed was putting the old files back when it was interrupted; "
                    "that is done: the world on disk is as it was before the save, and its unsaved edits "
                    "wait in the journal.\n");
    }
    ed_unlink((ip + ".tmp").c_str());
    // The journal's and the intent's own scratch files a kill left.
    if (DIR *d = opendir(tooldir(dir).c_str())) {
        std::vector<std::string> left;
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.rfind(".journal.build-", 0) == 0 || n.rfind(".intent.build-", 0) == 0)
                left.push_back(tooldir(dir) + "/" + n);
        }
        closedir(d);
        removeall(left);
    }
    if (dropstrays(dir) && !hadintent)
        fprintf(stderr,
                "orlesk-build: rolled back a save that was interrupted before any file was replaced: the "
                "world is as it was before it.\n");
    return true;
}

// The files on disk that differ from what was loaded.
static std::vector<int> changedondisk()
{
    std::vector<int> out;
    for (int f = 0; f < NFILES; f++) {
        bool ok = false;
        std::string now = read_file(ed.dir + "/" + filenames[f], ok);
        bool had = (bool)ed.disk.f[f];
        if (ok != had || (ok && now != *ed.disk.f[f]))
            out.push_back(f);
    }
    return out;
}

using filetexts = std::vector<std::pair<int, std::string>>;

// "room.dat, ways.dat" for the files fs.
static std::string namelist(const std::vector<int> &fs)
{
    std::string names;
    for (int f : fs)
        names += std::string(names.empty() ? "" : ", ") + filenames[f];
    return names;
}

// The files whose texts differ from what is on disk, with their new texts.
static filetexts unsavedfiles()
{
    filetexts files;
    for (int f = 0; f < NFILES; f++)
        if (!same_text(ed.disk.f[f], ed_world().f[f]))
            files.push_back({f, ed_world().f[f] ? *ed_world().f[f] : std::string()});
    return files;
}

// Files edited by hand since the load: the save stops, and offers to load
// them anew and replay the edits onto them. The save's result.
static bool handedited(const std::vector<int> &hand)
{
    fail("Not saved: %s changed on disk since it was loaded (edited by hand meanwhile?). save! overwrites "
         "it; reload loads the files anew and replays your unsaved edits onto them.",
         namelist(hand).c_str());
    if (!ed.script && ask("Load the files anew and replay your unsaved edits onto them?", false))
        return reload_replay();
    return false;
}

// False, with the errors shown, when the edits bring errors the files on
// disk do not have. An error is new when more of its kind are there than
// before; its numbers do not count, since a deleted room renumbers old ones.
static bool no_new_errors()
{
    const meaning &old = disk_meaning();
    auto kind = [](const diagnostic &d) {
        std::string k = d.file + ":";
        for (char c : d.msg)
            if (!isdigit((unsigned char)c))
                k += c;
        return k;
    };
    std::map<std::string, int> had;
    for (const diagnostic &o : old.w.diags)
        if (o.severity == REPORT_ERROR)
            had[kind(o)]++;
    std::vector<std::string> fresh;
    for (const diagnostic &d : ed.m.w.diags)
        if (d.severity == REPORT_ERROR && had[kind(d)]-- <= 0)
            fresh.push_back(advised(d));
    if (fresh.empty())
        return true;
    for (const std::string &s : fresh)
        say("%s\n", s.c_str());
    return fail("Not saved: the edits bring the errors above, which the game would meet; mend them, or "
                "save! to save anyway.");
}

// The files as loaded, backed up once a session, before the first save.
static bool backup_once()
{
    if (ed.backedup)
        return true;
    std::string e = backup(ed.dir, ed.disk);
    if (!e.empty())
        return fail("Not saved: the backup of the files as loaded failed: %s.", e.c_str());
    ed.backedup = true;
    return true;
}

// Writes the files safely; on success they are what is on disk.
static bool writesaved(const filetexts &files)
{
    writeplan plan;
    plan.old = &ed.disk;
    // What each scratch file is compared equal to before the read-back: its
    // rooms are known by those bytes and need not be read again.
    texts known;
    for (const auto &[f, t] : files)
        if (ed_world().f[f] && *ed_world().f[f] == t)
            known.f[f] = ed_world().f[f];
    // The game's readers must find in the new files what the builder saw.
    plan.verify = [&known](const std::array<std::string, NFILES> &paths) -> std::string {
        meaning got = readfolder(ed.dir, paths, known);
        std::string d = differs(ed.m, got);
        if (d.empty() && got.fatal == ed.m.fatal)
            return "";
        return "the written files read differently from the world in the editor (" +
               (d.empty() ? std::string("a reader fails") : d) + ")";
    };
    plan.ondisk = [] { return journal_start(); };
    bool placed = false;
    std::string e = write_files(ed.dir, files, plan, &placed);
    if (!placed)
        return fail("Not saved: %s.", e.c_str());
    std::vector<int> written;
    for (const auto &[f, t] : files)
        written.push_back(f);
    history_saved();
    say("Saved %s.\n", namelist(written).c_str());
    if (!e.empty())
        say("But %s: a crash of the machine soon could still lose the save.\n", e.c_str());
    return true;
}

bool save_world(bool force)
{
    filetexts files = unsavedfiles();
    if (files.empty()) {
        // The files hold the world as it stands: its journal has done its work.
        history_saved();
        journal_start();
        say("Nothing to save.\n");
        return true;
    }
    std::vector<int> hand = changedondisk();
    if (!hand.empty() && !force)
        return handedited(hand);
    for (const auto &[f, t] : files)
        if (!ed_world().f[f])
            return fail("Not saved: %s would be removed.", filenames[f]);
    if (!force && !no_new_errors())
        return false;
    if (!backup_once())
        return false;
    return writesaved(files);
}
