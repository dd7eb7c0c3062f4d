// The system's own calls where it has them, and their POSIX stand-ins
// (platform/config.h says which): see compat.h.
#include "platform/compat.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>
#if ORLESK_USE_PROC
#include <sys/sysmacros.h>
#endif

namespace {

volatile sig_atomic_t ticking;
long tick_every;  // ns, under a second

#if ORLESK_HAVE_TIMER_CREATE
timer_t tick;
bool tick_made;
#endif

#if !ORLESK_HAVE_PPOLL
// The self-pipe: the handlers write a byte, the wait looks for it beside
// the input, so a signal that comes after the mask is lifted still ends it.
int wakefd[2] = {-1, -1};
constexpr int NOPIPE_LOOK_MS = 50;  // without the pipe, how often a wait looks at the signals
#endif

// setitimer is not among the calls a handler may make: it is armed only
// outside them, and from a handler only a POSIX timer is.
void arm()
{
    if (ticking)
        return;
    ticking = 1;
    int e = errno;
#if ORLESK_HAVE_TIMER_CREATE
    if (tick_made) {
        itimerspec every = {{0, tick_every}, {0, tick_every}};
        timer_settime(tick, 0, &every, nullptr);
        errno = e;
        return;
    }
#endif
    itimerval every = {{0, (suseconds_t)(tick_every / 1000)}, {0, (suseconds_t)(tick_every / 1000)}};
    setitimer(ITIMER_REAL, &every, nullptr);
    errno = e;
}

}  // namespace

namespace compat {

int sleep_until(const timespec &t)
{
#if ORLESK_HAVE_CLOCK_NANOSLEEP
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR ? EINTR : 0;
#else
    // A relative sleep, again for what is left when it wakes early.
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > t.tv_sec || (now.tv_sec == t.tv_sec && now.tv_nsec >= t.tv_nsec))
            return 0;
        timespec left = {t.tv_sec - now.tv_sec, t.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            left.tv_sec--;
            left.tv_nsec += 1000000000L;
        }
        if (nanosleep(&left, nullptr) != 0)
            return errno == EINTR ? EINTR : 0;
    }
#endif
}

#if ORLESK_HAVE_PPOLL

void wake_init() {}
void wake() {}

int wait_input(int fd, int ms, const sigset_t *during)
{
    pollfd p = {fd, POLLIN, 0};
    timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    return ppoll(&p, 1, ms < 0 ? nullptr : &ts, during);
}

#else

void wake_init()
{
    if (wakefd[0] >= 0 || pipe(wakefd) != 0)
        return;
    if (wakefd[0] >= FD_SETSIZE || wakefd[1] >= FD_SETSIZE) {
        close(wakefd[0]);
        close(wakefd[1]);
        wakefd[0] = wakefd[1] = -1;
        return;
    }
    for (int fd : wakefd) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);  // a shell started from the game does not get it
    }
}

void wake()
{
    if (wakefd[1] < 0)
        return;
    int e = errno;
    ssize_t r = write(wakefd[1], "", 1);  // a full pipe has woken the wait already
    (void)r;
    errno = e;
}

int wait_input(int fd, int ms, const sigset_t *during)
{
    // Signals are blocked: a byte now is from one already seen to.
    char junk[64];
    bool piped = wakefd[0] >= 0;
    if (piped)
        while (read(wakefd[0], junk, sizeof junk) > 0) {
        }
    // select, not poll: macOS's poll does not support devices, a terminal among them.
    fd_set in;
    FD_ZERO(&in);
    FD_SET(fd, &in);
    if (piped)
        FD_SET(wakefd[0], &in);
    int top = piped && wakefd[0] > fd ? wakefd[0] : fd;
    int limit = ms;
    if (!piped && (ms < 0 || ms > NOPIPE_LOOK_MS))
        limit = NOPIPE_LOOK_MS;
    timeval tv = {limit / 1000, (suseconds_t)(limit % 1000) * 1000};
    sigset_t blocked;
    sigprocmask(SIG_SETMASK, during, &blocked);
    int r = select(top + 1, &in, nullptr, nullptr, limit < 0 ? nullptr : &tv);
    int e = errno;
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    if (r > 0) {
        r = FD_ISSET(fd, &in) ? 1 : -1;  // only the pipe: a signal came
        if (r < 0)
            e = EINTR;
    }
    errno = e;
    return r;
}

#endif

void tick_init(long tick_ns)
{
    tick_every = tick_ns;
#if ORLESK_HAVE_TIMER_CREATE
    sigevent ev = {};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGALRM;
    tick_made = timer_create(CLOCK_MONOTONIC, &ev, &tick) == 0;
#endif
}

void tick_from_handler()
{
#if ORLESK_HAVE_TIMER_CREATE
    if (tick_made)
        arm();
#endif
}

void tick_start()
{
    arm();
}

bool mountinfo_point(const char *line, char *out, size_t size)
{
    // The fifth field, after four that hold no blanks.
    const char *p = line;
    for (int field = 0; field < 4; field++) {
        while (*p == ' ')
            p++;
        if (!*p || *p == '\n')
            return false;
        while (*p && *p != ' ' && *p != '\n')
            p++;
    }
    while (*p == ' ')
        p++;
    if (!*p || *p == '\n' || size == 0)
        return false;
    size_t k = 0;
    for (; *p && *p != ' ' && *p != '\n'; p++) {
        char c = *p;
        if (c == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' &&
            p[3] <= '7') {
            c = (char)((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
            p += 3;
        }
        if (k + 1 < size)
            out[k++] = c;
    }
    out[k] = '\0';
    return true;
}

namespace {

#if ORLESK_USE_PROC
// Under dir, or dir itself; "/" holds everything.
bool holds(const char *mnt, const char *dir)
{
    size_t len = strlen(mnt);
    return strncmp(dir, mnt, len) == 0 &&
           (dir[len] == '/' || dir[len] == '\0' || (len == 1 && mnt[0] == '/'));
}

// dir null: the current folder, whose path is too long to read, by its
// device alone (the last such mount, which hides those before it).
bool from_mountinfo(const char *dir, char *out, size_t size)
{
    struct stat here;
    if (!dir && stat(".", &here) != 0)
        return false;
    FILE *f = fopen("/proc/self/mountinfo", "r");
    if (!f)
        return false;
    char line[2048], mnt[1024];
    size_t best = 0;
    bool whole = true;  // the piece read begins a line
    while (fgets(line, sizeof line, f)) {
        bool begins = whole;
        whole = strchr(line, '\n') != nullptr;
        if (!begins || !mountinfo_point(line, mnt, sizeof mnt))
            continue;  // the rest of a line too long for the buffer is no line of its own
        size_t len = strlen(mnt);
        unsigned ma, mi;
        if (!dir) {
            if (sscanf(line, "%*s %*s %u:%u", &ma, &mi) == 2 && makedev(ma, mi) == here.st_dev) {
                best = len ? len : 1;
                snprintf(out, size, "%s", mnt);
            }
        } else if (holds(mnt, dir) && len >= best) {
            best = len;
            snprintf(out, size, "%s", mnt);  // a mount point longer than the report's field is cut short
        }
    }
    fclose(f);
    return best > 0;
}
#else
bool from_mountinfo(const char *, char *, size_t) { return false; }
#endif

}  // namespace

void mount_point(const char *dir, char *out, size_t size)
{
    snprintf(out, size, "/");
    if (!dir) {
        from_mountinfo(nullptr, out, size);
        return;
    }
    if (dir[0] != '/' || from_mountinfo(dir, out, size))
        return;
    // Up from dir while the folder above is on the same device.
    char p[PATH_MAX];
    if (snprintf(p, sizeof p, "%s", dir) >= (int)sizeof p)
        return;
    struct stat st;
    if (stat(p, &st) != 0)
        return;
    for (;;) {
        char *slash = strrchr(p, '/');
        if (!slash || slash == p)
            break;  // dir's device is the root's, or dir is a folder right under it
        *slash = '\0';
        struct stat up;
        if (stat(p, &up) != 0 || up.st_dev != st.st_dev) {
            *slash = '/';
            break;
        }
    }
    // p is now the highest folder on dir's device below a different one, or
    // one right under the root.
    struct stat root;
    if (strrchr(p, '/') == p && stat("/", &root) == 0 && root.st_dev == st.st_dev)
        return;  // on the root's own device
    snprintf(out, size, "%s", p);
}

}  // namespace compat
