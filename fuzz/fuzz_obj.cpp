// obj.dat: objects listed with their rooms, taken, worn, wielded, held,
// recited, removed, dropped and donated by the names the file gives them.
#include "harness.h"
#include "platform/fake.h"
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_world("obj.dat", data, size);
    fuzz_start();
    // The synonyms of the first two records, and a name that is in the base world.
    std::string words[] = {fuzz_line(data, size, 4, 19), fuzz_line(data, size, 5, 19),
                           fuzz_line(data, size, 11, 19), "sword"};
    fake_type("\rlook\r");
    for (const std::string &w : words)
        fake_type("get " + w + "\r");
    fake_type("i\r");
    for (const std::string &w : words)
        fake_type("wear " + w + "\rwield " + w + "\rhold " + w + "\r");
    fake_type("equ\rhit\r3\rscore\r");
    for (const std::string &w : words)
        fake_type("recite " + w + "\rremove " + w + "\r");
    fake_type("look\rdrop " + words[0] + "\rdonate " + words[1] + "\rn\rlook\rs\rlook\r");
    fake_type("drop all\rwarp\r2\r\rlook\rget " + words[0] + "\rdonate all\rquit\r");
    fuzz_session();
    return 0;
}
