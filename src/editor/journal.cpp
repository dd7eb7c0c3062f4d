// The journal: every command that changes the world, synced to disk before
// it takes effect, so that a kill loses nothing the builder typed.
#include "editor/editor.h"
#include "platform/compat.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int jfd = -1;

std::string jpath() { return tooldir(ed.dir) + "/journal"; }
std::string oldpath() { return tooldir(ed.dir) + "/journal.old"; }

const char magic[] = "orlesk-build journal\n";
}  // namespace

std::string tooldir(const std::string &dir) { return dir + "/.orlesk-build"; }

// Made with the first thing written there, so that a world only looked at
// stays as it was.
std::string maketooldir(const std::string &dir)
{
    std::string t = tooldir(dir);
    if (mkdir(t.c_str(), 0777) == 0)
        syncdir(dir);
    return t;
}

uint64_t world_hash(const texts &t)
{
    uint64_t h = 1469598103934665603ull;
    for (int f = 0; f < NFILES; f++) {
        const std::string s = t.f[f] ? *t.f[f] : std::string("\x01missing");
        for (unsigned char c : s)
            h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xff) * 1099511628211ull;
    }
    return h;
}

void journal_start()
{
    if (jfd >= 0)
        close(jfd);
    jfd = -1;
    unlink(jpath().c_str());
    unlink(oldpath().c_str());
}

// The journal file is made with the first edit after a start or a save.
static bool journal_open()
{
    if (jfd >= 0)
        return true;
    maketooldir(ed.dir);
    jfd = open(jpath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (jfd < 0)
        return false;
    char head[64];
    snprintf(head, sizeof head, "base %016llx\n", (unsigned long long)world_hash(ed.disk));
    bool ok = writeall(jfd, magic) && writeall(jfd, head) && fsync(jfd) == 0;
    syncdir(tooldir(ed.dir));
    return ok;
}

bool journal_add(const std::string &line)
{
    if (!journal_open())
        return false;
    off_t at = lseek(jfd, 0, SEEK_END);
    if (writeall(jfd, line + "\n") && compat::datasync(jfd) == 0)
        return true;
    // A line half written would join the next one: it goes.
    if (at >= 0 && ftruncate(jfd, at) == 0)
        lseek(jfd, at, SEEK_SET);
    return false;
}

void journal_drop() { journal_start(); }

off_t journal_size()
{
    struct stat st;
    return stat(jpath().c_str(), &st) == 0 ? st.st_size : 0;
}

void journal_cut(off_t size)
{
    if (size <= 0) {
        journal_start();
        return;
    }
    if (jfd >= 0)
        close(jfd);
    jfd = -1;
    if (truncate(jpath().c_str(), size) == 0) {
        int fd = open(jpath().c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
}

bool journal_pending(std::vector<std::string> &lines, bool &samebase)
{
    lines.clear();
    // A replay that was cut short left the whole list in journal.old.
    std::string p = access(oldpath().c_str(), F_OK) == 0 ? oldpath() : jpath();
    bool ok = false;
    std::string s = read_file(p, ok);
    if (!ok || s.compare(0, strlen(magic), magic) != 0)
        return false;
    std::vector<size_t> ls = linestarts(s);
    std::string head = line_at(s, ls, 2);
    char want[64];
    snprintf(want, sizeof want, "base %016llx", (unsigned long long)world_hash(ed.disk));
    samebase = head == want;
    // A last line without its line end was cut by the kill: it never took effect.
    for (int i = 3; i <= nlines(ls); i++)
        if (s[ls[i] - 1] == '\n')
            lines.push_back(line_at(s, ls, i));
    return !lines.empty();
}

// Keeps the list until the replay has journalled it anew.
bool journal_setaside()
{
    if (access(oldpath().c_str(), F_OK) == 0) {
        unlink(jpath().c_str());
        return true;
    }
    bool ok = rename(jpath().c_str(), oldpath().c_str()) == 0;
    syncdir(tooldir(ed.dir));
    return ok;
}

void journal_replayed()
{
    unlink(oldpath().c_str());
    syncdir(tooldir(ed.dir));
}
