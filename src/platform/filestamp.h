// plat_stamp from the file's status, and the open of a data file, for the
// platforms on a POSIX file system.
#pragma once
#include "platform/compat.h"
#include "platform/platform.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// Opens a data file as only a plain file: the open never waits for a FIFO's
// writer, and a folder or a device is refused with EISDIR. The descriptor,
// blocking again, or -1.
inline int open_plain(const char *path, int flags, mode_t perm = 0644)
{
    int fd = open(path, flags | O_NONBLOCK, perm);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A change lands in the times at the file system's granularity (up to 2 s on
// some), so one made within that much of the stamp could leave it unchanged.
constexpr int64_t STAMP_SETTLE_NS = 2000000000;

inline bool stat_stamp(FILE *f, filestamp *s)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0)
        return false;
    s->dev = (uint64_t)st.st_dev;
    s->ino = (uint64_t)st.st_ino;
    s->size = (int64_t)st.st_size;
    s->mtime_ns = compat::mtime_ns(st);
    s->ctime_ns = compat::ctime_ns(st);
    // Every change of the file moves its change time, and nothing can set it back.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    s->settled = (int64_t)now.tv_sec * 1000000000 + now.tv_nsec - s->ctime_ns > STAMP_SETTLE_NS;
    return true;
}
