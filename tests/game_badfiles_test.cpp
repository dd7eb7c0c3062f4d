// Damaged files read in-process: a player file cut short anywhere.
#include "support.h"
#include "game/state.h"
#include <gtest/gtest.h>
#include <filesystem>

namespace {

std::string play_and_save(files w, const std::string &player)
{
    w["player.dat"] = player;
    session s(w);
    std::string out = s.line("score").line("quit").run();
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(out.find("Your Score:\n"), std::string::npos) << out;
    std::string saved = read_file(s.dir + "/player.dat");
    std::filesystem::remove_all(s.dir);
    return saved;
}

TEST(PlayerFile, CutShortAnywhere)
{
    const std::string whole = "Tester\nthe Squire\n41,90,80,-3,20000,1234,5\n";
    for (size_t len = 0; len <= whole.size(); len++) {
        SCOPED_TRACE("first " + std::to_string(len) + " bytes");
        std::string saved = play_and_save(tiny_world(), whole.substr(0, len));
        // What was saved is a sound file: it loads and saves back unchanged.
        EXPECT_EQ(play_and_save(tiny_world(), saved), saved);
        if (len == whole.size()) {
            EXPECT_EQ(saved, whole);
        }
    }
}

}  // namespace
