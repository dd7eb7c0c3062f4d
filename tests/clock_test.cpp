// The real game's clock reader (src/platform/clock.cpp), called as the link
// calls it in place of clock_gettime: the same answers, errors included.
#include <gtest/gtest.h>
#include <cerrno>
#include <ctime>

extern "C" int __wrap_clock_gettime(clockid_t clock, struct timespec *t);

namespace {
long long ns(const timespec &t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

TEST(Clock, EachClockReadsAsTheLibrarysDoes)
{
    for (clockid_t c : {CLOCK_REALTIME, CLOCK_MONOTONIC, CLOCK_BOOTTIME}) {
        timespec before{}, got{}, after{};
        ASSERT_EQ(clock_gettime(c, &before), 0);
        ASSERT_EQ(__wrap_clock_gettime(c, &got), 0) << c;
        ASSERT_EQ(clock_gettime(c, &after), 0);
        EXPECT_LE(ns(before), ns(got)) << c;
        EXPECT_LE(ns(got), ns(after)) << c;
        EXPECT_GE(got.tv_nsec, 0);
        EXPECT_LT(got.tv_nsec, 1000000000L);
    }
}

TEST(Clock, AnUnknownClockFailsWithEinval)
{
    timespec t{};
    errno = 0;
    EXPECT_EQ(__wrap_clock_gettime((clockid_t)1000, &t), -1);
    EXPECT_EQ(errno, EINVAL);
}
}  // namespace
