// Typed keys: the input is a stream of key codes into a whole session.
// 0xFE n passes n % 16 seconds (heartbeats, fights); 0xFD is a resume after
// Ctrl-Z. Whatever is typed, only text the game stores may be echoed.
#include "harness.h"
#include "platform/fake.h"
#include "platform/platform.h"
#include "game/state.h"
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_world(nullptr, nullptr, 0);
    fuzz_start();
    fake_type("\r");
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0xFE && i + 1 < size)
            fake_wait(data[++i] % 16);
        else if (data[i] == 0xFD)
            fake_key(KEY_REDRAW);
        else
            fake_key(data[i]);
    }
    fuzz_session();
    if (memchr(response, 0, sizeof response) == nullptr || memchr(lastrep, 0, sizeof lastrep) == nullptr)
        abort();
    // The world's texts are plain ASCII, so any other byte on the screen is
    // an echo of a key that should have been ignored.
    for (unsigned char c : fake_output())
        if (c >= 128 || (c < 32 && c != '\n' && c != '\r' && c != '\b' && c != '\a' && c != 27))
            abort();
    return 0;
}
