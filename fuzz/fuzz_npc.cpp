// npc.dat: NPCs made by type, listed with their rooms, wandering on the
// heartbeat, attacked and fled from by the names the file gives them.
#include "harness.h"
#include "platform/fake.h"
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_world("npc.dat", data, size);
    fuzz_start();
    std::string w1 = fuzz_line(data, size, 5, 19), w2 = fuzz_line(data, size, 6, 19);
    fake_type("\rlook\r");
    fake_wait(20);
    fake_type("kill " + w1 + "\rlook\r");
    fake_wait(6);
    fake_type("flee\rlook\rkill " + w2 + "\rflee\rscore\rwarp\r3\r\r");
    fake_wait(40);
    fake_type("look\rkill rat\rflee\rquit\r");
    fuzz_session();
    return 0;
}
