// The editor's file calls, each through one table that a test can set to
// fail the Nth call, and the one safe write built on them: a scratch file
// beside the target, synced, renamed over it. The save, the map, the trial
// and the journal all write through here, so one fault sweep covers them.
#include "editor/editor.h"
#include "platform/compat.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct faultplan {
    long nth = 0;  // 0: no fault planned
    int err = 0;
    bool persist = false;
    int only = FC_ANY;
    long calls = 0;
};
// Two at most: a fault, and a kill (every call failing) later on.
faultplan plans[2];
int nplans = 0;
bool nosync = false;  // a test's: a sync is counted, then skipped

// True when this call is to fail; errno is then set.
bool faulty(int call)
{
    bool fails = false;
    for (int i = 0; i < nplans; i++) {
        faultplan &p = plans[i];
        if (p.only != FC_ANY && p.only != call)
            continue;
        p.calls++;
        if (!fails && p.nth > 0 && p.calls >= p.nth && (p.persist || p.calls == p.nth)) {
            errno = p.err;
            fails = true;
        }
    }
    return fails;
}
}  // namespace

void fault_set(long nth, int err, bool persist, int only)
{
    if (nplans < 2)
        plans[nplans++] = faultplan{nth, err, persist, only, 0};
}
void fault_clear() { nplans = 0; }
void fault_nosync(bool on) { nosync = on; }
long fault_calls() { return nplans ? plans[0].calls : 0; }

int ed_open(const char *path, int flags, mode_t mode)
{
    return faulty(FC_OPEN) ? -1 : open(path, flags, mode);
}
ssize_t ed_write(int fd, const void *p, size_t n) { return faulty(FC_WRITE) ? -1 : write(fd, p, n); }
ssize_t ed_read(int fd, void *p, size_t n) { return faulty(FC_READ) ? -1 : read(fd, p, n); }
int ed_fsync(int fd) { return faulty(FC_FSYNC) ? -1 : nosync ? 0 : fsync(fd); }
int ed_fdatasync(int fd) { return faulty(FC_FDATASYNC) ? -1 : nosync ? 0 : compat::datasync(fd); }
int ed_rename(const char *from, const char *to) { return faulty(FC_RENAME) ? -1 : rename(from, to); }
int ed_unlink(const char *path) { return faulty(FC_UNLINK) ? -1 : unlink(path); }
int ed_ftruncate(int fd, off_t size) { return faulty(FC_TRUNCATE) ? -1 : ftruncate(fd, size); }
int ed_mkdir(const char *path, mode_t mode) { return faulty(FC_MKDIR) ? -1 : mkdir(path, mode); }
int ed_mkstemps(char *tmpl, int suffix) { return faulty(FC_MKSTEMP) ? -1 : mkstemps(tmpl, suffix); }
// A close that fails has closed the file all the same, as the kernel's does.
int ed_close(int fd)
{
    if (faulty(FC_CLOSE)) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return close(fd);
}

bool writeall(int fd, const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ed_write(fd, s.data() + done, s.size() - done);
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
    int d = ed_open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0)
        return false;
    bool ok = ed_fsync(d) == 0;
    return ed_close(d) == 0 && ok;
}

static std::string readfd(int fd, bool &ok)
{
    ok = false;
    struct stat st;
    // Only a plain file: a FIFO or a device named room.dat would hang the read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ed_close(fd);
        errno = EISDIR;
        return "";
    }
    std::string s;
    s.reserve((size_t)st.st_size);  // one allocation for the file as it is now
    char buf[65536];
    for (;;) {
        ssize_t n = ed_read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ed_close(fd);
            return "";
        }
        if (n == 0)
            break;
        s.append(buf, (size_t)n);
    }
    ed_close(fd);
    ok = true;
    return s;
}

std::string read_file(const std::string &path, bool &ok)
{
    ok = false;
    int fd = ed_open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd < 0 ? "" : readfd(fd, ok);
}

std::string read_own(const std::string &path, bool &ok)
{
    ok = false;
    int fd = ed_open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    return fd < 0 ? "" : readfd(fd, ok);
}

int make_scratch(const std::string &target, std::string &path)
{
    size_t at = target.rfind('/');
    std::string folder = at == std::string::npos ? "." : target.substr(0, at);
    std::string name = at == std::string::npos ? target : target.substr(at + 1);
    std::string tmpl = folder + "/." + name + ".build-XXXXXX";
    std::vector<char> p(tmpl.begin(), tmpl.end());
    p.push_back('\0');
    int fd = ed_mkstemps(p.data(), 0);
    path = fd < 0 ? "" : p.data();
    return fd;
}

std::string fill_scratch(int fd, const std::string &path, const std::string &text)
{
    const char *what = "cannot write ";
    bool ok = writeall(fd, text);
    if (ok && !(ok = ed_fsync(fd) == 0))
        what = "cannot sync ";
    int e = errno;
    if (ed_close(fd) != 0 && ok) {
        ok = false;
        what = "cannot close ";
        e = errno;
    }
    if (ok)
        return "";
    ed_unlink(path.c_str());
    return what + path + ": " + strerror(e);
}

std::string safe_write(const std::string &target, const std::string &text, int mode)
{
    std::string tmp;
    int fd = make_scratch(target, tmp);
    if (fd < 0)
        return "cannot make a scratch file beside " + target + ": " + strerror(errno);
    if (mode >= 0)
        fchmod(fd, (mode_t)mode);
    std::string e = fill_scratch(fd, tmp, text);
    if (!e.empty())
        return e;
    if (ed_rename(tmp.c_str(), target.c_str()) != 0) {
        e = "cannot rename a scratch file over " + target + ": " + strerror(errno);
        ed_unlink(tmp.c_str());
        return e;
    }
    size_t at = target.rfind('/');
    if (!syncdir(at == std::string::npos ? "." : at == 0 ? "/" : target.substr(0, at)))
        return "wrote " + target + ", but cannot sync its folder: " + strerror(errno);
    return "";
}
