// Typed keys: the input is a stream of key codes into a whole session.
// The first byte chooses the terminal: a person typing (the editing keys
// apply) or a script, and the window's width. Then 0xFE n passes n % 16
// seconds (heartbeats, fights); 0xFD is a resume after Ctrl-Z; 0xF0 to 0xF6
// are the cursor keys, Home, End and Delete, 0xF7 another function key,
// 0xF8 and 0xF9 Ctrl-Left and Ctrl-Right, 0xFA n Alt with the byte n, and
// 0xFB n a window resized to one of the widths.
// Whatever is typed, only text the game stores may be echoed: no control
// bytes, and beyond ASCII only whole UTF-8 characters (kept in answers).
#include "harness.h"
#include "platform/fake.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "game/state.h"
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_world(nullptr, nullptr, 0);
    fuzz_start();
    static const int widths[] = {0, 40, 60, 80};
    if (size > 0) {
        fake_opts().interactive = (data[0] & 1) != 0;
        fake_opts().columns = widths[(data[0] >> 1) & 3];
        data++;
        size--;
    }
    fake_type("\r");
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0xFE && i + 1 < size)
            fake_wait(data[++i] % 16);
        else if (data[i] == 0xFD)
            fake_key(KEY_REDRAW);
        else if (data[i] >= 0xF0 && data[i] <= 0xF6)
            fake_key(KEY_UP + (data[i] - 0xF0));
        else if (data[i] == 0xF7)
            fake_key(KEY_OTHER);
        else if (data[i] == 0xF8 || data[i] == 0xF9)
            fake_key(data[i] == 0xF8 ? KEY_CLEFT : KEY_CRIGHT);
        else if (data[i] == 0xFA && i + 1 < size)
            fake_key(KEY_META + (data[++i] & 0x7f));
        else if (data[i] == 0xFB && i + 1 < size) {
            int w = widths[data[++i] & 3];
            fake_call([w] { fake_opts().columns = w; });
            fake_key(KEY_RESIZE);
        }
        else
            fake_key(data[i]);
    }
    fuzz_session();
    if (memchr(response, 0, sizeof response) == nullptr || memchr(lastrep, 0, sizeof lastrep) == nullptr)
        abort();
    // The world's texts are plain ASCII, so any other byte on the screen is
    // an echo of a key that should have been ignored.
    utf8in u;
    for (unsigned char c : fake_output()) {
        if (c < 32 && c != '\n' && c != '\r' && c != '\b' && c != '\a' && c != 27)
            abort();
        if (c < 128 && u.need != 0)
            abort();  // a character cut short
        if (utf8_feed(&u, c) == 0 && u.need == 0)
            abort();  // a byte that is no part of a character
    }
    if (u.need != 0)
        abort();  // a character cut short
    return 0;
}
