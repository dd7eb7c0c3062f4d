// room.dat: counted at start-up, then scanned for the rooms the player sees,
// the last one and those beyond it included.
#include "harness.h"
#include "platform/fake.h"
#include "world/world.h"
#include "game/state.h"
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

static int brief, room;
static void describe() { roomdesc(room, brief); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_world("room.dat", data, size);
    fuzz_start();
    fake_type("\rlook\rbrief\rlook\rverbose\rwarp\r2\r\rwarp\r5\r\rn\rs\rwarp\r200\r\rquit\r");
    fuzz_session();
    int last = totalrooms;
    const int rooms[] = {1, 2, 3, last, last + 1, MAXROOMS, MAXROOMS + 1};
    std::string shown[7][2];
    for (int k = 0; k < 7; k++) {
        for (brief = 0; brief <= 1; brief++) {
            room = rooms[k];
            fake_output().clear();
            fake_run_one(describe);
            // Separators and the end marker are never part of a text.
            const std::string &out = fake_output();
            for (size_t i = 0; i < out.size(); i++)
                if ((i == 0 || out[i - 1] == '\n') && (out[i] == '~' || out[i] == '_'))
                    abort();
            shown[k][brief] = out;
        }
    }
    // What the looks read from where the rooms start is what a scan from the
    // file's start shows: a file with a new time, changed just now, gets one.
    static long version;
    timespec t[2] = {{1000000000 + ++version, 0}, {1000000000 + version, 0}};
    utimensat(AT_FDCWD, (fuzz_dir() + "/room.dat").c_str(), t, 0);
    fake_opts().settled_files = false;
    for (int k = 0; k < 7; k++) {
        for (brief = 0; brief <= 1; brief++) {
            room = rooms[k];
            fake_output().clear();
            fake_run_one(describe);
            if (fake_output() != shown[k][brief])
                abort();
        }
    }
    return 0;
}
