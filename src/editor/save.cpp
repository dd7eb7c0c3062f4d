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

bool writeall(int fd, const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

bool syncdir(const std::string &dir)
{
    int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (d < 0)
        return false;
    bool ok = fsync(d) == 0;
    return close(d) == 0 && ok;
}

namespace {
std::string err(const std::string &what, const std::string &path)
{
    return what + " " + path + ": " + strerror(errno);
}

// A scratch file beside `target` holding `text`, synced. "" or the error.
std::string scratch(const std::string &dir, const std::string &name, const std::string &text, std::string &path)
{
    path = dir + "/." + name + ".build-XXXXXX";
    std::vector<char> p(path.begin(), path.end());
    p.push_back('\0');
    int fd = mkstemp(p.data());
    if (fd < 0)
        return err("cannot make a scratch file in", dir);
    path = p.data();
    // The new file gets the old one's mode and, where allowed, its owner.
    struct stat st;
    if (stat((dir + "/" + name).c_str(), &st) == 0) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        }
        fchmod(fd, st.st_mode & 07777);
    } else {
        fchmod(fd, 0644);
    }
    if (!writeall(fd, text)) {
        std::string e = err("cannot write", path);
        close(fd);
        unlink(path.c_str());
        return e;
    }
    if (fsync(fd) != 0) {
        std::string e = err("cannot sync", path);
        close(fd);
        unlink(path.c_str());
        return e;
    }
    if (close(fd) != 0) {
        std::string e = err("cannot close", path);
        unlink(path.c_str());
        return e;
    }
    return "";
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

// A scratch file beside the file world file f stands for.
std::string scratchfor(const std::string &dir, int f, const std::string &text, std::string &path)
{
    std::string t = target_of(dir, f);
    return scratch(folder_of(t), base_of(t), text, path);
}

// The file a scratch file named in an intent replaces: ".room.dat.build-X"
// stands for room.dat beside it.
std::string replaced(const std::string &scratchpath)
{
    std::string b = base_of(scratchpath);
    size_t at = b.find(".build-");
    if (b.size() < 2 || b[0] != '.' || at == std::string::npos)
        return "";
    return folder_of(scratchpath) + "/" + b.substr(1, at - 1);
}

void removeall(const std::vector<std::string> &paths)
{
    for (const std::string &p : paths)
        unlink(p.c_str());
}

// Before the first save of a session: the files as loaded, in a new
// generation of the backup folder; the oldest beyond KEEP go.
constexpr int KEEP = 5;
bool backedup;

std::string backup(const std::string &dir, const texts &t)
{
    std::string b = maketooldir(dir) + "/backup";
    mkdir(b.c_str(), 0777);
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
    if (mkdir(g.c_str(), 0777) != 0)
        return err("cannot make the backup folder", g);
    for (int f = 0; f < NFILES; f++) {
        if (!t.f[f])
            continue;
        std::string path;
        std::string e = scratch(g, filenames[f], *t.f[f], path);
        if (e.empty() && rename(path.c_str(), (g + "/" + filenames[f]).c_str()) != 0)
            e = err("cannot rename", path);
        if (!e.empty())
            return e;
    }
    if (!syncdir(g) || !syncdir(b))
        return err("cannot sync", g);
    std::sort(gens.begin(), gens.end());
    for (size_t i = 0; i + KEEP < gens.size() + 1; i++) {
        std::string old = b + "/" + std::to_string(gens[i]);
        for (int f = 0; f < NFILES; f++)
            unlink((old + "/" + filenames[f]).c_str());
        rmdir(old.c_str());
    }
    return "";
}
}  // namespace

std::string read_file(const std::string &path, bool &ok)
{
    ok = false;
    // Only a plain file: a FIFO or a device named room.dat would hang the read.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return "";
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return "";
    }
    std::string s;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return "";
        }
        if (n == 0)
            break;
        s.append(buf, (size_t)n);
    }
    close(fd);
    ok = true;
    return s;
}

bool unsaved()
{
    for (int f = 0; f < NFILES; f++)
        if (!same_text(ed.disk.f[f], ed_world().f[f]))
            return true;
    return false;
}

// Writes the intent naming the renames (scratch file names, relative to
// dir): once it is on disk the renames are decided, and the next start
// makes those a kill left undone.
static std::string putintent(const std::string &dir, const std::vector<std::string> &scratches)
{
    std::string intent;
    for (const std::string &p : scratches)
        intent += (p.compare(0, dir.size() + 1, dir + "/") == 0 ? p.substr(dir.size() + 1) : p) + "\n";
    maketooldir(dir);
    std::string ip = intentpath(dir), tmp = ip + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && writeall(fd, intent) && fsync(fd) == 0;
    ok = fd >= 0 && close(fd) == 0 && ok;
    ok = ok && rename(tmp.c_str(), ip.c_str()) == 0 && syncdir(tooldir(dir));
    if (ok)
        return "";
    std::string e = err("cannot write the save's intent file", ip);
    unlink(tmp.c_str());
    return e;
}

static void dropintent(const std::string &dir)
{
    unlink(intentpath(dir).c_str());
    syncdir(tooldir(dir));
}

// A rename failed after others were made: the files already replaced get
// their old texts back, under an intent of their own, so that a kill
// meanwhile still ends in the old world.
static std::string rollback(const std::string &dir, const std::vector<std::pair<int, std::string>> &old,
                            size_t done, const std::vector<std::string> &made)
{
    std::vector<std::string> back;
    for (size_t j = 0; j < done; j++) {
        // A file the save made where there was none simply goes again.
        if (!ed.hist.empty() && !ed.disk.f[old[j].first]) {
            back.push_back("");
            continue;
        }
        std::string path;
        std::string e = scratchfor(dir, old[j].first, old[j].second, path);
        if (!e.empty()) {
            removeall(back);
            return e;
        }
        back.push_back(path);
    }
    std::vector<std::string> named;
    for (const std::string &p : back)
        if (!p.empty())
            named.push_back(p);
    std::string e = putintent(dir, named);
    if (!e.empty()) {
        removeall(named);
        return e;
    }
    removeall(std::vector<std::string>(made.begin() + (long)done, made.end()));
    for (size_t j = 0; j < done; j++) {
        std::string target = target_of(dir, old[j].first);
        if (back[j].empty() ? unlink(target.c_str()) != 0 : rename(back[j].c_str(), target.c_str()) != 0)
            return err("cannot put back", target);
    }
    syncdir(dir);
    dropintent(dir);
    return "";
}

std::string write_files(const std::string &dir, const std::vector<std::pair<int, std::string>> &files,
                        const std::vector<std::pair<int, std::string>> &old)
{
    std::vector<std::string> made;
    for (const auto &[f, text] : files) {
        std::string path;
        std::string e = scratchfor(dir, f, text, path);
        if (!e.empty()) {
            removeall(made);
            return e;
        }
        made.push_back(path);
        // What was written must be what is read.
        bool ok = false;
        if (read_file(path, ok) != text || !ok) {
            removeall(made);
            return "the scratch file " + path + " does not read back as written";
        }
    }
    // The game's readers must find in the new files what the builder saw.
    std::array<std::string, NFILES> paths;
    for (size_t i = 0; i < files.size(); i++)
        paths[files[i].first] = made[i];
    meaning got = readfolder(dir, paths);
    if (!ed.hist.empty()) {
        std::string d = differs(ed.m, got);
        if (!d.empty() || got.fatal != ed.m.fatal) {
            removeall(made);
            return "the written files read differently from the world in the editor (" +
                   (d.empty() ? std::string("a reader fails") : d) + ")";
        }
    }
    std::string e = putintent(dir, made);
    if (!e.empty()) {
        removeall(made);
        return e;
    }
    std::vector<std::string> folders = {dir};
    for (size_t i = 0; i < files.size(); i++) {
        std::string target = target_of(dir, files[i].first);
        if (folder_of(target) != dir)
            folders.push_back(folder_of(target));
        if (rename(made[i].c_str(), target.c_str()) == 0)
            continue;
        std::string e = err("cannot rename the scratch file over", target);
        std::string r = i > 0 && old.size() == files.size() ? rollback(dir, old, i, made) : "";
        if (i == 0 || (r.empty() && old.size() == files.size())) {
            if (i == 0) {
                removeall(made);
                dropintent(dir);
            }
            return e + "; the files on disk are as they were";
        }
        return e + "; putting the old files back failed too (" + r +
               "): the next start of orlesk-build finishes the save";
    }
    for (const std::string &d : folders)
        if (!syncdir(d))
            return err("cannot sync the folder", d) + "; the next start of orlesk-build finishes the save";
    // The edits are on disk: the journal of them goes before the intent.
    if (!ed.hist.empty())
        journal_start();
    dropintent(dir);
    return "";
}

void recover_save(const std::string &dir)
{
    std::string ip = intentpath(dir);
    bool ok = false;
    std::string intent = read_file(ip, ok);
    std::vector<std::string> done;
    if (ok) {
        std::vector<size_t> ls = linestarts(intent);
        for (int i = 1; i <= nlines(ls); i++) {
            std::string s = line_at(intent, ls, i);
            std::string path = s.size() > 0 && s[0] == '/' ? s : dir + "/" + s;
            std::string target = replaced(path);
            if (target.empty())
                continue;
            done.push_back(base_of(target));
            if (access(path.c_str(), F_OK) != 0)
                continue;  // renamed before the kill
            if (rename(path.c_str(), target.c_str()) != 0) {
                fprintf(stderr, "orlesk-build: cannot finish the interrupted save of %s: %s\n", target.c_str(),
                        strerror(errno));
                exit(1);
            }
            syncdir(folder_of(target));
        }
        syncdir(dir);
        journal_start();
        unlink(ip.c_str());
        syncdir(tooldir(dir));
        std::string names;
        for (const std::string &n : done)
            names += (names.empty() ? "" : ", ") + n;
        fprintf(stderr, "orlesk-build: finished a save that was interrupted: %s now hold%s the saved world.\n",
                names.c_str(), done.size() == 1 ? "s" : "");
    }
    // Scratch files without an intent: the save stopped before deciding.
    std::vector<std::string> stray;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 1 && n[0] == '.' && n.find(".dat.build-") != std::string::npos)
                stray.push_back(n);
        }
        closedir(d);
    }
    unlink((ip + ".tmp").c_str());
    for (const std::string &n : stray)
        unlink((dir + "/" + n).c_str());
    if (!stray.empty()) {
        syncdir(dir);
        fprintf(stderr,
                "orlesk-build: rolled back a save that was interrupted before any file was replaced: the "
                "world is as it was before it.\n");
    }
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
    meaning old = readworld(ed.disk);
    edplat_texts(ed_world());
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
    if (backedup)
        return true;
    std::string e = backup(ed.dir, ed.disk);
    if (!e.empty())
        return fail("Not saved: the backup of the files as loaded failed: %s.", e.c_str());
    backedup = true;
    return true;
}

// Writes the files safely; on success they are what is on disk.
static bool writesaved(const filetexts &files)
{
    filetexts old;
    for (const auto &[f, t] : files)
        old.push_back({f, ed.disk.f[f] ? *ed.disk.f[f] : std::string()});
    std::string e = write_files(ed.dir, files, old);
    if (!e.empty())
        return fail("Not saved: %s.", e.c_str());
    std::vector<int> written;
    for (const auto &[f, t] : files)
        written.push_back(f);
    ed.disk = ed_world();
    ed.savedat = ed.cur;
    say("Saved %s.\n", namelist(written).c_str());
    return true;
}

bool save_world(bool force)
{
    filetexts files = unsavedfiles();
    if (files.empty()) {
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
