/* Preloaded into the game by the tests of far dates: the calendar clock
 * reads ORLESK_CLOCK_SHIFT seconds on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

int clock_gettime(clockid_t id, struct timespec *ts)
{
    static int (*real)(clockid_t, struct timespec *);
    if (!real) {
#ifdef __USE_TIME_BITS64
        real = (int (*)(clockid_t, struct timespec *))dlsym(RTLD_NEXT, "__clock_gettime64");
#else
        real = (int (*)(clockid_t, struct timespec *))dlsym(RTLD_NEXT, "clock_gettime");
#endif
    }
    int r = real(id, ts);
    const char *shift = getenv("ORLESK_CLOCK_SHIFT");
    if (r == 0 && id == CLOCK_REALTIME && shift)
        ts->tv_sec += (time_t)strtoll(shift, NULL, 10);
    return r;
}
