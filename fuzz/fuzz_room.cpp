// room.dat: counted at start-up, then scanned for the rooms the player sees,
// the last one and those beyond it included.
#include "harness.h"
#include "platform/fake.h"
#include "world/world.h"
#include "game/state.h"

static int brief;
static void describe() { roomdesc(brief); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_world("room.dat", data, size);
    fuzz_start();
    fake_type("\rlook\rbrief\rlook\rverbose\rwarp\r2\r\rwarp\r5\r\rn\rs\rwarp\r200\r\rquit\r");
    fuzz_session();
    int last = totalrooms;
    const int rooms[] = {1, 2, 3, last, last + 1, MAXROOMS, MAXROOMS + 1};
    for (int r : rooms) {
        for (brief = 0; brief <= 1; brief++) {
            pl.curloc = (int16_t)r;
            fake_call(describe);
        }
    }
    return 0;
}
