// Leaving the program turned into a return, for the checker's machine and
// the editor's alike: a loader that ends the program jumps back into
// checkplat_run.
#include "tools/check_platform.h"
#include "platform/platform.h"
#include <csetjmp>

namespace {
jmp_buf *leave;
unsigned long ends;  // the loaders' calls of plat_exit so far
}  // namespace

bool checkplat_run(void (*fn)())
{
    // Nothing with a destructor lives in the frames a jump leaves.
    jmp_buf here;
    jmp_buf *outer = leave;
    leave = &here;
    bool done = false;
    if (setjmp(here) == 0) {
        fn();
        done = true;
    }
    leave = outer;
    return done;
}

unsigned long checkplat_ends() { return ends; }

void plat_exit(int)
{
    ends++;
    longjmp(*leave, 1);
}
