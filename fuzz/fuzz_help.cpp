// help.dat: topics looked up by the first lines of the file itself, by
// short prefixes, by the empty topic and by one longer than its buffer.
#include "harness.h"
#include "platform/fake.h"
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_world("help.dat", data, size);
    fuzz_start();
    fake_type("\rhelp\rhelp drop\rhelp d\rhelp  \rhelp ~\rhelp _\r");
    for (int i = 0; i < 3; i++)
        fake_type("help " + fuzz_line(data, size, i, 30) + "\r");
    fake_type("help abcdefghijklmnopqrstuvwxyzabcdefghij\rquit\r");
    fuzz_session();
    return 0;
}
