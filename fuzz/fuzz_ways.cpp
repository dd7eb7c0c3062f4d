// ways.dat: exits walked by the player, taken by a flee and by wandering NPCs.
#include "harness.h"
#include "platform/fake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_world("ways.dat", data, size);
    fuzz_start();
    fake_type("\rway\rkill guard\rflee\rway\rn\rway\rs\re\rw\ru\rd\r");
    fake_wait(40);
    fake_type("warp\r4\r\rway\rn\rs\re\rw\ru\rd\rway\r");
    fake_wait(40);
    fake_type("warp\r5\r\rkill rat\rflee\rx\rway\rquit\r");
    fuzz_session();
    return 0;
}
