// player.dat: whatever the file holds loads, plays and saves; and what was
// saved loads back to exactly the same file.
#include "harness.h"
#include "platform/fake.h"
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_world("player.dat", data, size);
    fuzz_start();
    fake_type("\rscore\rlook\rsave\rquit\r");
    fuzz_session();
    std::string saved = fuzz_read("player.dat");

    fuzz_start();
    fake_type("\rscore\rquit\r");
    fuzz_session();
    if (fuzz_read("player.dat") != saved)
        abort();  // a saved character must come back as it was saved
    return 0;
}
