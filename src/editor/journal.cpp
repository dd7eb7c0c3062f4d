// The journal: every command that changes the world, synced to disk before
// it takes effect, so that a kill loses nothing the builder typed.
#include "editor/editor.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int jfd = -1;
std::string written;  // what the journal file holds, so that a failed write can remake it
bool broken = false;  // a failed write left the file unsure: it is remade whole

std::string jpath() { return tooldir(ed.dir) + "/journal"; }
std::string oldpath() { return tooldir(ed.dir) + "/journal.old"; }

const char magic[] = "orlesk-build journal\n";

void closejournal()
{
    if (jfd >= 0)
        ed_close(jfd);
    jfd = -1;
}
}  // namespace

std::string tooldir(const std::string &dir) { return dir + "/.orlesk-build"; }

// Made with the first thing written there, so that a world only looked at
// stays as it was.
std::string maketooldir(const std::string &dir)
{
    std::string t = tooldir(dir);
    if (ed_mkdir(t.c_str(), 0777) == 0)
        syncdir(dir);
    return check_tooldir(dir).empty() ? t : "";
}

uint64_t world_hash(const texts &t)
{
    uint64_t h = 1469598103934665603ull;
    for (int f = 0; f < NFILES; f++) {
        static const std::string missing = "\x01missing";
        const std::string &s = t.f[f] ? *t.f[f] : missing;  // not copied: it runs to megabytes
        for (unsigned char c : s)
            h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xff) * 1099511628211ull;
    }
    return h;
}

bool journal_start()
{
    closejournal();
    written.clear();
    broken = false;
    bool ok = true;
    for (const std::string &p : {jpath(), oldpath()})
        ok = (ed_unlink(p.c_str()) == 0 || errno == ENOENT) && ok;
    return ok;
}

void journal_forget()
{
    closejournal();
    written.clear();
    broken = false;
}

// The journal file is made with the first edit after a start or a save;
// false, with nothing of it left, when that fails.
static bool journal_open()
{
    if (jfd >= 0 || broken)
        return true;
    if (maketooldir(ed.dir).empty())
        return false;
    jfd = ed_open(jpath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    struct stat st;
    if (jfd >= 0 && (fstat(jfd, &st) != 0 || !S_ISREG(st.st_mode)))
        closejournal();
    if (jfd < 0)
        return false;
    char head[64];
    snprintf(head, sizeof head, "base %016llx\n", (unsigned long long)world_hash(ed.disk));
    std::string start = std::string(magic) + head;
    if (writeall(jfd, start) && ed_fsync(jfd) == 0 && syncdir(tooldir(ed.dir))) {
        written = start;
        return true;
    }
    // Half a header would hide every later line from the next start.
    closejournal();
    ed_unlink(jpath().c_str());
    return false;
}

// The journal written anew, whole, with line: after a write that failed.
static bool journal_remake(const std::string &line)
{
    closejournal();
    if (maketooldir(ed.dir).empty())
        return false;
    if (!safe_write(jpath(), written + line).empty())
        return false;
    written += line;
    broken = false;
    jfd = ed_open(jpath().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (jfd < 0)
        broken = true;  // the next line remakes it again
    return true;
}

bool journal_add(const std::string &entry)
{
    if (!journal_open())
        return false;
    std::string line = entry + "\n";
    if (broken)
        return journal_remake(line);
    if (writeall(jfd, line) && ed_fdatasync(jfd) == 0) {
        written += line;
        return true;
    }
    // A line half written would join the next one: it goes, or the journal
    // is remade whole with the next.
    if (ed_ftruncate(jfd, (off_t)written.size()) != 0 || lseek(jfd, 0, SEEK_END) != (off_t)written.size() ||
        ed_fsync(jfd) != 0)
        broken = true;
    return false;
}

void journal_drop() { journal_start(); }


off_t journal_size() { return (off_t)written.size(); }

void journal_cut(off_t size)
{
    if (size <= 0) {
        journal_start();
        return;
    }
    closejournal();
    int fd = ed_open(jpath().c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        if (ed_ftruncate(fd, size) == 0)
            ed_fsync(fd);
        ed_close(fd);
    }
    written.resize((size_t)size);
}

bool journal_pending(std::vector<std::string> &lines, bool &samebase)
{
    lines.clear();
    // A replay that was cut short left the whole list in journal.old.
    std::string p = access(oldpath().c_str(), F_OK) == 0 ? oldpath() : jpath();
    bool ok = false;
    std::string s = read_own(p, ok);
    if (!ok || s.compare(0, strlen(magic), magic) != 0)
        return false;
    std::vector<size_t> ls = linestarts(s);
    std::string head = line_at(s, ls, 2);
    char want[64];
    snprintf(want, sizeof want, "base %016llx", (unsigned long long)world_hash(ed.disk));
    samebase = head == want;
    for (int i = 3; i <= nlines(ls); i++)
        lines.push_back(line_at(s, ls, i));
    // An entry cut by a kill while it was written never took effect: it goes
    // from its first line, the last that names a room.
    if (!s.empty() && s.back() != '\n')
        while (!lines.empty()) {
            bool first = lines.back().size() > 0 && lines.back()[0] == '@';
            lines.pop_back();
            if (first)
                break;
        }
    return !lines.empty();
}

// Keeps the list until the replay has journalled it anew.
bool journal_setaside()
{
    if (access(oldpath().c_str(), F_OK) == 0) {
        ed_unlink(jpath().c_str());
        return true;
    }
    bool ok = ed_rename(jpath().c_str(), oldpath().c_str()) == 0;
    syncdir(tooldir(ed.dir));
    return ok;
}

void journal_replayed()
{
    ed_unlink(oldpath().c_str());
    syncdir(tooldir(ed.dir));
}

bool journal_restore()
{
    journal_forget();
    bool ok = ed_rename(oldpath().c_str(), jpath().c_str()) == 0;
    syncdir(tooldir(ed.dir));
    return ok;
}

bool journal_of(const std::string &dir, const texts &t)
{
    bool ok = false;
    std::string s = read_own(tooldir(dir) + "/journal", ok);
    char want[64];
    snprintf(want, sizeof want, "%sbase %016llx\n", magic, (unsigned long long)world_hash(t));
    return ok && s.compare(0, strlen(want), want) == 0;
}
