// The clocks of the real game, read by the system call itself. The C
// library's clock_gettime lies in a corner of it that nothing else of the
// game touches, and mapping that corner costs about 100 kB of memory, a
// sixth of the game's own; the clocks are read a few times a key, where the
// call's cost is nothing. The link sends every clock_gettime of the game
// here (CMakeLists.txt, where the system has the call and the linker --wrap).
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int __wrap_clock_gettime(clockid_t clock, struct timespec *t)
{
    return (int)syscall(SYS_clock_gettime, clock, t);
}
