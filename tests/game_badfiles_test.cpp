// Damaged files read in-process: a player file cut short anywhere, and room
// scans that run off the end of the room file.
#include "support.h"
#include "game/state.h"
#include "world/world.h"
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

int brief, shown;
void describe() { roomdesc(shown, brief); }

TEST(RoomFile, ScansStopAtTheEndOfTheFile)
{
    struct scan {
        const char *rooms;
        int room;
        const char *shown;  // verbose, then brief
        const char *brief_shown;
    };
    const scan table[] = {
        // Past the last room, and far past it: the end marker is never shown,
        // nor what stands after it.
        {"~\nOne.\n~\nTwo.\n~\n_\n", 3, "", ""},
        {"~\nOne.\n~\nTwo.\n~\n_ end\n~\nNotes.\n~\n", 3, "", ""},
        {"~\nOne.\n~\nTwo.\n~\n_\n", 200, "", ""},
        // A last room closed by nothing but the end of the file.
        {"~\nOne.\n~\nTwo.\nStill two.", 2, "Two.\nStill two.", "Two.\n"},
        // No end marker: the count and the scan stop at the end of the file.
        {"~\nOne.\n~\nTwo.\n~\n", 2, "Two.\n", "Two.\n"},
        // A room with no text, then one after it.
        {"~\n~\nTwo.\n~\n_\n", 1, "", ""},
    };
    for (const scan &c : table) {
        SCOPED_TRACE(std::string(c.rooms) + " room " + std::to_string(c.room));
        files w = tiny_world();
        w["room.dat"] = c.rooms;
        session s(w);
        s.line("quit").run();
        for (brief = 0; brief <= 1; brief++) {
            fake_output().clear();
            shown = c.room;
            EXPECT_EQ(fake_run_one(describe), -1);
            EXPECT_EQ(plain(fake_output()), brief ? c.brief_shown : c.shown);
        }
        std::filesystem::remove_all(s.dir);
    }
}

// A flee may take an exit of 200, which is beyond the last room of a world
// of 199: that room's description is empty, not the end marker.
TEST(RoomFile, FleeingPastTheLastRoom)
{
    files w = tiny_world();
    std::string rooms;
    for (int i = 1; i <= 199; i++)
        rooms += "~\nRoom " + std::to_string(i) + ".\n";
    w["room.dat"] = rooms + "~\n_\n";
    w["ways.dat"] = "200,0,0,0,0,0,\n";
    w["npc.dat"] = "TYPES OF NPC'S: 1\n1\n1,0,5,0,0,100,0,1,0,1,0,1,1,0\nA guard.\na guard\nguard\nnull\nnull\nx\n";
    session s(w);
    std::string out = s.line("kill guard").line("flee").line("way").line("quit").run();
    EXPECT_NE(out.find("You flee to the north.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Current room: 200 "), std::string::npos) << out;
    EXPECT_EQ(out.find("_"), std::string::npos) << out;
    std::filesystem::remove_all(s.dir);
}

}  // namespace
