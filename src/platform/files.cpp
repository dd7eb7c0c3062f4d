// Files of the terminal platform: data files opened only when they are
// plain files, and the safe save of the player file.
#include "platform/platform.h"
#include "platform/filestamp.h"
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

FILE *plat_fopen(const char *name, const char *mode)
{
    // Only plain files: a folder reads as nothing, and a FIFO would block the open.
    int fd = open(name, (mode[0] == 'r' ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC) | O_NONBLOCK, 0644);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
unsigned save_seq;            // numbers the scratch files of this run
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

// The file a name stands for: symbolic links followed to their end, which
// need not exist yet. Splits it into folder and name.
bool resolve(const char *name)
{
    char p[PATH_MAX], link[PATH_MAX];
    if (snprintf(p, sizeof p, "%s", name) >= (int)sizeof p)
        return false;
    for (int hops = 0;; hops++) {
        struct stat st;
        if (lstat(p, &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        if (hops == 40) {
            errno = ELOOP;
            return false;
        }
        ssize_t n = readlink(p, link, sizeof link - 1);
        if (n < 0)
            return false;
        link[n] = '\0';
        const char *slash = strrchr(p, '/');
        if (link[0] != '/' && slash) {
            // Relative to the folder that holds the link.
            int keep = (int)(slash - p) + 1;
            if (keep + n >= (int)sizeof p) {
                errno = ENAMETOOLONG;
                return false;
            }
            memcpy(p + keep, link, (size_t)n + 1);
        } else {
            memcpy(p, link, (size_t)n + 1);
        }
    }
    const char *slash = strrchr(p, '/');
    const char *base = slash ? slash + 1 : p;
    if (strlen(base) > NAME_MAX || !*base) {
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

// A scratch file of this game's own naming: <name>.<pid>.<n>.new. Returns
// the pid, or 0 when the name is not one.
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
    for (digits = 0; *s >= '0' && *s <= '9' && digits < 10; s++)
        digits++;
    if (digits == 0 || strcmp(s, ".new") != 0 || pid <= 0 || pid > INT_MAX)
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

}  // namespace

FILE *plat_create(const char *name)
{
    if (!resolve(name))
        return nullptr;
    // The save may go where opening the file for writing may, and no further.
    struct stat st;
    int old = open(save_target, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (old >= 0 && (fstat(old, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(old);
        errno = EISDIR;
        return nullptr;
    }
    if (old < 0 && errno != ENOENT)
        return nullptr;
    // A name no other file has, made here and now: never a file or link
    // that was there before.
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; tries++) {
        char scratch[NAME_MAX + 1];
        int n = snprintf(scratch, sizeof scratch, "%s.%ld.%u.new", save_base, (long)getpid(), ++save_seq);
        if (n >= (int)sizeof scratch || !joinpath(save_scratch, save_dir, scratch)) {
            errno = ENAMETOOLONG;
            break;
        }
        fd = open(save_scratch, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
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
