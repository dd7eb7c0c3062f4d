// Files of the terminal platform: data files opened only when they are
// plain files, and the safe save of the player file.
#include "platform/platform.h"
#include "platform/filestamp.h"
#include "platform/tty.h"
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long QUIT_WAIT_MS = 250;  // how long a save may still wait once the game must end
timespec quit_seen;
bool quit_timed;

// Once the game must end, a save's wait gets a moment and then gives up,
// which leaves the terminal its own moment for the last words after it.
bool quit_waited()
{
    if (!tty::sig_quit)
        return false;
    if (!quit_timed) {
        quit_timed = true;
        clock_gettime(CLOCK_MONOTONIC, &quit_seen);
    }
    return tty::ms_since(quit_seen) >= QUIT_WAIT_MS;
}

constexpr long LOCK_WAIT_MS = 5000;  // the longest a lock held elsewhere is waited for
constexpr long LOCK_SAY_MS = 1000;   // from then on the player is told what holds the game up
constexpr long LOCK_POLL_MS = 20;

// Waits for an advisory lock on the whole file `name`, so that no game
// reads or rewrites a text another game is rewriting in place. Anyone who
// may read a file may lock it, so the wait is bounded: once it has taken
// a moment the player is told, and after a few seconds it fails (errno
// EAGAIN) with nothing done, as an unreadable file fails. Once the game must
// end it fails sooner (EINTR). A file system that keeps no locks is used as
// it is.
bool lockwait(int fd, short type, const char *name)
{
    struct flock l = {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool said = false;
    for (;;) {
        if (fcntl(fd, F_SETLK, &l) == 0 || (errno != EACCES && errno != EAGAIN && errno != EINTR))
            return true;
        if (quit_waited()) {
            errno = EINTR;
            return false;
        }
        long waited = tty::ms_since(start);
        if (waited >= LOCK_WAIT_MS) {
            errno = EAGAIN;
            return false;
        }
        if (!said && waited >= LOCK_SAY_MS) {
            said = true;
            char msg[PATH_MAX + 96];
            snprintf(msg, sizeof msg, "\nWaiting for another program to let go of %s...\n", name);
            plat_note(msg);
        }
        timespec pause = {0, LOCK_POLL_MS * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

FILE *plat_fopen(const char *name, const char *mode)
{
    char p[PATH_MAX];
    if (!tty::walk(name, p))
        return nullptr;
    // Only plain files: a folder reads as nothing, and a FIFO would block the open.
    bool reading = mode[0] == 'r';
    int fd = open_plain(p, (reading ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC) | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    // Held until the file is closed.
    if (reading && !lockwait(fd, F_RDLCK, name)) {
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, mode);
    if (!f)
        close(fd);
    return f;
}

namespace {

// The save in progress. One at a time: plat_create fills these, plat_commit uses them.
char save_target[PATH_MAX];   // the file replaced, its links followed
char save_dir[PATH_MAX];      // the folder that holds it
char save_base[NAME_MAX + 1]; // its own name in that folder
char save_scratch[PATH_MAX];  // the scratch file beside it
bool save_inplace;            // no scratch file: the old file is rewritten where it is
uint64_t save_rand;           // the clocks' and the count's share of the scratch files' names
bool swept;                   // leftovers of killed games were looked for

// dir + "/" + name, or name alone in the current folder (so the calls name
// the file as the game does). False when it does not fit.
bool joinpath(char *out, const char *dir, const char *name)
{
    int n = strcmp(dir, ".") == 0   ? snprintf(out, PATH_MAX, "%s", name)
            : strcmp(dir, "/") == 0 ? snprintf(out, PATH_MAX, "/%s", name)
                                    : snprintf(out, PATH_MAX, "%s/%s", dir, name);
    return n >= 0 && n < PATH_MAX;
}

// The file a name stands for, its links followed as walk follows them.
// Splits it into folder and name.
bool resolve(const char *name)
{
    char p[PATH_MAX];
    if (!tty::walk(name, p))
        return false;
    const char *slash = strrchr(p, '/');
    const char *base = slash ? slash + 1 : p;
    if (!*base || strcmp(base, ".") == 0 || strcmp(base, "..") == 0) {
        errno = EISDIR;
        return false;
    }
    if (strlen(base) > NAME_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    strcpy(save_base, base);
    if (!slash)
        strcpy(save_dir, ".");
    else if (slash == p)
        strcpy(save_dir, "/");
    else
        snprintf(save_dir, sizeof save_dir, "%.*s", (int)(slash - p), p);
    strcpy(save_target, p);
    return true;
}

constexpr int RANDLEN = 10;  // letters and digits: 62^10 names nobody can foresee

// The random part of a scratch file's name, as mkstemp makes one: from the
// system's random source `src`. The clocks, the process and a count are
// mixed in where it gives nothing and on every try after the first, so
// that a source that repeats itself (/dev/zero bound in its place) still
// gives a new name each try.
void randpart(int src, uint32_t tries, char *out)
{
    uint64_t z = 0;
    bool drawn = src >= 0 && read(src, &z, sizeof z) == (ssize_t)sizeof z;
    if (!drawn || tries > 0) {
        timespec a, b;
        tty::calendar(a);
        clock_gettime(CLOCK_MONOTONIC, &b);
        save_rand += 0x9e3779b97f4a7c15u ^ (uint64_t)a.tv_nsec << 32 ^ (uint64_t)a.tv_sec ^
                     (uint64_t)b.tv_nsec << 16 ^ (uint64_t)getpid() << 40 ^ (uint64_t)tries;
        // splitmix64, so that nearby times give unlike names
        uint64_t m = save_rand;
        m = (m ^ (m >> 30)) * 0xbf58476d1ce4e5b9u;
        m = (m ^ (m >> 27)) * 0x94d049bb133111ebu;
        z ^= m ^ (m >> 31);
    }
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < RANDLEN; i++, z /= 62)
        out[i] = digits[z % 62];
    out[RANDLEN] = '\0';
}

// The system's random source, when it is a device: opened without waiting,
// so that a FIFO or a file at its name is no source and never blocks a save.
int randsource()
{
    int fd = open("/dev/urandom", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// A scratch file of this game's own naming: <name>.<pid>.<random>.new (the
// random part once a counter). Returns the pid, or 0 when the name is not one.
long scratchpid(const char *entry)
{
    size_t bl = strlen(save_base);
    if (strncmp(entry, save_base, bl) != 0 || entry[bl] != '.')
        return 0;
    const char *s = entry + bl + 1;
    long pid = 0;
    int digits = 0;
    for (; *s >= '0' && *s <= '9' && digits < 10; s++, digits++)
        pid = pid * 10 + (*s - '0');
    if (digits == 0 || *s++ != '.')
        return 0;
    size_t part = strspn(s, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    if (part == 0 || part > 16 || strcmp(s + part, ".new") != 0 || pid <= 0 || pid > INT_MAX)
        return 0;
    return pid;
}

constexpr long LEFTOVER_AGE = 60;  // seconds: no save of a live game takes so long

// Removes the scratch files that killed games left beside the file: only
// regular files of this naming, the player's own and no other file's links,
// whose game is gone and which have not been touched for a minute (a game
// on another machine or in another process space may be saving meanwhile).
void sweep_leftovers()
{
    DIR *d = opendir(save_dir);
    if (!d)
        return;
    time_t now = time(nullptr);
    while (dirent *e = readdir(d)) {
        long pid = scratchpid(e->d_name);
        if (pid == 0 || pid == (long)getpid())
            continue;
        if (kill((pid_t)pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 ||
            now - st.st_mtime < LEFTOVER_AGE)
            continue;
        unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// A scratch file of a name no other file has, made here and now beside the
// save: never a file or link that was there before. Names taken are passed
// over, however many. Its descriptor, or -1 with errno set.
int makescratch()
{
    int fd = -1;
    int src = randsource();
    for (uint32_t tries = 0;; tries++) {
        char scratch[NAME_MAX + 1], part[RANDLEN + 1];
        randpart(src, tries, part);
        int n = snprintf(scratch, sizeof scratch, "%s.%ld.%s.new", save_base, (long)getpid(), part);
        if (n >= (int)sizeof scratch || !joinpath(save_scratch, save_dir, scratch)) {
            errno = ENAMETOOLONG;
            break;
        }
        fd = open(save_scratch, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            break;
        // Only a folder that says every name is taken could hold us here.
        if (quit_waited())
            break;
    }
    if (src >= 0) {
        int e = errno;
        close(src);
        errno = e;
    }
    return fd;
}

}  // namespace

FILE *plat_create(const char *name)
{
    if (!resolve(name))
        return nullptr;
    // The save may go where opening the file for writing may, and no further.
    struct stat st;
    int old = open(save_target, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (old >= 0 && (fstat(old, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(old);
        errno = EISDIR;
        return nullptr;
    }
    if (old < 0 && errno != ENOENT)
        return nullptr;
    int fd = makescratch();
    save_inplace = false;
    if (fd < 0) {
        // A folder the player may not write, with a file the player may:
        // the file is rewritten where it is, as opening it for writing would.
        if (old < 0 || (errno != EACCES && errno != EPERM)) {
            if (old >= 0)
                close(old);
            return nullptr;
        }
        fd = old;
        old = -1;
        save_inplace = true;
        // Another game rewriting it meanwhile would cut our text short or
        // pad it: the rewrite holds the lock till the file is closed.
        if (!lockwait(fd, F_WRLCK, save_target)) {
            close(fd);
            return nullptr;
        }
    } else if (old >= 0) {
        // The old file's owner and its mode, whatever the umask.
        if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not ours to give away (only root may): the new file is the player's.
        }
        if (fchmod(fd, st.st_mode & 07777) != 0) {
            close(fd);
            close(old);
            unlink(save_scratch);
            return nullptr;
        }
    }
    if (old >= 0)
        close(old);
    FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        if (!save_inplace)
            unlink(save_scratch);
    }
    return f;
}

int plat_commit(FILE *f, const char *)
{
    int fd = fileno(f);
    bool ok = fflush(f) == 0 && !ferror(f);
    // In place, the end of a longer old text is cut off only once the new
    // text is whole: a kill in between leaves the new text, then old lines.
    if (save_inplace && ok)
        ok = ftruncate(fd, ftello(f)) == 0;
    ok = ok && fsync(fd) == 0;
    ok = (fclose(f) == 0) && ok;
    if (save_inplace)
        return ok ? 0 : -1;
    if (ok)
        ok = rename(save_scratch, save_target) == 0;
    if (!ok) {
        unlink(save_scratch);
        return -1;
    }
    // The rename itself must reach the disk too.
    int dir = open(save_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    if (!swept) {
        swept = true;
        sweep_leftovers();
    }
    return 0;
}

bool plat_stamp(FILE *f, filestamp *s) { return stat_stamp(f, s); }
