// The helpers behind which the terminal platform keeps the calls not every
// Unix has. Built against whichever side this build chose, so the build
// with every stand-in forced tests the stand-ins.
#include "platform/compat.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

TEST(Compat, MountinfoPointUndoesTheEscapes)
{
    struct row {
        const char *line;
        size_t size;
        const char *point;  // null: no mount point on the line
    } rows[] = {
        {"36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw\n", 64, "/mnt/parent"},
        {"22 28 0:21 / /proc rw,relatime - proc proc rw\n", 64, "/proc"},
        {"40 28 8:1 / /media/My\\040Disk rw - vfat /dev/sdb1 rw\n", 64, "/media/My Disk"},
        {"40 28 8:1 / /a\\011tab\\012nl\\134back rw - ext4 /dev/sdb1 rw\n", 64, "/a\ttab\nnl\\back"},
        {"40 28 8:1 / /odd\\9x\\04 rw\n", 64, "/odd\\9x\\04"},  // not an escape: kept
        {"40 28 8:1 / /media/My\\040Disk rw\n", 9, "/media/M"},  // cut to the room given
        {"40 28 8:1 / /end", 64, "/end"},
        {"40 28 8:1 /\n", 64, nullptr},
        {"", 64, nullptr},
        {"   \n", 64, nullptr},
    };
    for (const row &r : rows) {
        char out[64];
        bool found = compat::mountinfo_point(r.line, out, r.size);
        EXPECT_EQ(found, r.point != nullptr) << r.line;
        if (found && r.point) {
            EXPECT_STREQ(out, r.point) << r.line;
        }
    }
}

TEST(Compat, MountPointOfAFolder)
{
    struct row {
        const char *dir, *point;
    } rows[] = {
        {"/", "/"}, {"/proc", "/proc"}, {"/proc/self/fd", "/proc"}, {"relative/dir", "/"},
    };
    for (const row &r : rows) {
        char out[256];
        compat::mount_point(r.dir, out, sizeof out);
        EXPECT_STREQ(out, r.point) << r.dir;
    }
}

timespec in_ms(long ms)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_nsec += ms * 1000000L;
    t.tv_sec += t.tv_nsec / 1000000000L;
    t.tv_nsec %= 1000000000L;
    return t;
}

bool reached(const timespec &t)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec > t.tv_sec || (now.tv_sec == t.tv_sec && now.tv_nsec >= t.tv_nsec);
}

TEST(Compat, SleepUntilSleepsToTheTimeGiven)
{
    for (long ms : {-5L, 0L, 30L}) {
        timespec t = in_ms(ms);
        EXPECT_EQ(compat::sleep_until(t), 0) << ms;
        EXPECT_TRUE(reached(t)) << ms;
    }
}

volatile sig_atomic_t got;

void on_usr1(int)
{
    got = 1;
    compat::wake();
}

// A pipe for input, SIGUSR1 caught as the platform catches its signals, and
// blocked as the key wait blocks them before it looks at their flags.
struct waiting : ::testing::Test {
    int fds[2];
    sigset_t caught, old;
    struct sigaction was;

    void SetUp() override
    {
        ASSERT_EQ(pipe(fds), 0);
        compat::wake_init();
        struct sigaction sa = {};
        sa.sa_handler = on_usr1;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR1, &sa, &was);
        sigemptyset(&caught);
        sigaddset(&caught, SIGUSR1);
        sigprocmask(SIG_BLOCK, &caught, &old);
        got = 0;
    }
    void TearDown() override
    {
        sigprocmask(SIG_SETMASK, &old, nullptr);
        sigaction(SIGUSR1, &was, nullptr);
        close(fds[0]);
        close(fds[1]);
    }
};

TEST_F(waiting, InputWaitingEndsTheWait)
{
    ASSERT_EQ(write(fds[1], "k", 1), 1);
    EXPECT_EQ(compat::wait_input(fds[0], 5000, &old), 1);
    EXPECT_EQ(compat::wait_input(fds[0], -1, &old), 1);
}

TEST_F(waiting, NothingWaitingTimesOut)
{
    timespec t = in_ms(20);
    EXPECT_EQ(compat::wait_input(fds[0], 0, &old), 0);
    EXPECT_EQ(compat::wait_input(fds[0], 20, &old), 0);
    EXPECT_TRUE(reached(t));
}

TEST_F(waiting, ASignalThatCameWhileBlockedEndsTheWait)
{
    // It came after the flags were looked at but before the wait began:
    // the wait must not sleep through it.
    raise(SIGUSR1);
    EXPECT_EQ(got, 0);
    errno = 0;
    EXPECT_EQ(compat::wait_input(fds[0], 10000, &old), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(got, 1);
    // Once seen to, it does not end the next wait.
    EXPECT_EQ(compat::wait_input(fds[0], 0, &old), 0);
}

}  // namespace
