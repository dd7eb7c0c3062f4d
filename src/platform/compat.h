// The few calls of the terminal platform that not every Unix has, each
// behind a helper: the system's own where CMake found it (platform/config.h),
// a POSIX stand-in elsewhere.
#pragma once
#include "platform/config.h"
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace compat {

// ---- sleeping and waiting ----
// Sleeps until the monotonic time t. Returns 0, or EINTR when a caught
// signal cut the sleep short.
int sleep_until(const timespec &t);

// Before the signals are caught: what lets a signal end a wait_input.
void wake_init();
// From a signal handler: a wait_input under way, or about to begin, ends.
void wake();
// With the caught signals blocked: waits until fd has input, ms pass (no
// limit when negative) or a caught signal comes, with the mask `during` in
// force meanwhile; a signal that came since the block still ends it. As
// poll: 1 with input waiting, 0 when the time ran out, -1 (EINTR) on a signal.
int wait_input(int fd, int ms, const sigset_t *during);

// ---- the tick that wakes a write held up once the game must end ----
// SIGALRM every tick_ns, from tick_start on. tick_init before the signals
// are caught; tick_from_handler from the handler where arming is safe there
// (a no-op elsewhere); tick_start outside handlers. Both arm only once.
void tick_init(long tick_ns);
void tick_from_handler();
void tick_start();

// ---- files ----
// A file's data on the disk: fdatasync where the system has it, else fsync.
inline int datasync(int fd)
{
#if ORLESK_HAVE_FDATASYNC
    return fdatasync(fd);
#else
    return fsync(fd);
#endif
}
// The mount point that holds the folder dir (an absolute path), cut to
// size: from /proc/self/mountinfo where there is one, else the highest
// folder above dir on the same device. dir null: the current folder, found
// by its device in /proc/self/mountinfo (its path is too long to read).
void mount_point(const char *dir, char *out, size_t size);
// The mount point of one line of /proc/self/mountinfo, its octal escapes
// (\040 for a blank) undone. False when the line has no such field.
bool mountinfo_point(const char *line, char *out, size_t size);

// A file's change and modification times, in nanoseconds where the system
// keeps them, else in whole seconds.
inline int64_t mtime_ns(const struct stat &st)
{
#if ORLESK_HAVE_ST_MTIM
    return (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
#elif ORLESK_HAVE_ST_MTIMESPEC
    return (int64_t)st.st_mtimespec.tv_sec * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    return (int64_t)st.st_mtime * 1000000000;
#endif
}

inline int64_t ctime_ns(const struct stat &st)
{
#if ORLESK_HAVE_ST_MTIM
    return (int64_t)st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec;
#elif ORLESK_HAVE_ST_MTIMESPEC
    return (int64_t)st.st_ctimespec.tv_sec * 1000000000 + st.st_ctimespec.tv_nsec;
#else
    return (int64_t)st.st_ctime * 1000000000;
#endif
}

}  // namespace compat
