// Room descriptions read from where each room starts: the same bytes as a
// scan from the file's start, whatever the file holds and however it changes
// while the game runs.
#include "support.h"
#include "game/state.h"
#include "platform/platform.h"
#include "world/world.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

int brief, shown;
void describe() { roomdesc(shown, brief); }

std::string look(int room, int b)
{
    fake_output().clear();
    shown = room;
    brief = b;
    EXPECT_EQ(fake_run_one(describe), -1);
    return fake_output();
}

// Gives the file a modification time of its own, as an edit a second or more
// after the last one would.
void set_mtime(const std::string &path, int version)
{
    timespec t[2] = {{1000000000 + version, 0}, {1000000000 + version, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

// A tool shows any room, by its number, wherever the player stands.
TEST(RoomLookup, AnyRoomIsShownWithoutMovingThePlayer)
{
    session s(tiny_world());
    s.line("n").line("quit").run();
    ASSERT_EQ(pl.curloc, 2);
    EXPECT_EQ(plain(look(3, 0)), "The tower top.\n");
    EXPECT_EQ(plain(look(1, 1)), "The square.\n");
    EXPECT_EQ(plain(look(1, 0)), "The square.\nA wide square.\n");
    EXPECT_EQ(pl.curloc, 2);
}

struct change {
    const char *what;
    const char *before, *after;
    bool replace;     // a new file renamed over the old one, rather than rewritten
    bool keep_mtime;  // the new version has the old one's modification time
    int room;
    const char *shown;  // verbose, after the change
};

TEST(RoomLookup, ALookShowsTheFileAsItIsNow)
{
    const change table[] = {
        {"edited, same size: a separator moved", "~\nAaaa.\n~\nBb.\n~\n_\n",
         "~\nAa.\n~\nBbbb.\n~\n_\n", false, false, 2, "Bbbb.\n"},
        {"grown: a line before the room, and a room after it", "~\nAaaa.\n~\nBb.\n~\n_\n",
         "~\nAaaa.\nMore.\n~\nBb.\n~\nCc.\nits end\n~\n_\n", false, false, 3, "Cc.\nits end\n"},
        {"shrunk within the same second", "~\nAaaa.\nMore.\n~\nBb.\n~\n_\n", "~\nA.\n~\nBb.\n~\n_\n",
         false, true, 2, "Bb.\n"},
        {"shrunk to fewer rooms", "~\nA.\n~\nB.\n~\nC.\n~\n_\n", "~\nA.\n~\n_\n", false, false, 3,
         ""},
        {"replaced, same size and time", "~\nAaaa.\n~\nBb.\n~\n_\n", "~\nAa.\n~\nBbbb.\n~\n_\n",
         true, true, 2, "Bbbb.\n"},
        {"replaced by line ends of another kind", "~\nAaaa.\n~\nBb.\n~\n_\n",
         "~\r\nAaaa.\r\n~\r\nBb.\r\n~\r\n_\r\n", true, false, 2, "Bb.\n"},
        {"a text changed in place, the separators where they were", "~\nOld.\n~\nBb.\n~\n_\n",
         "~\nNew.\n~\nBb.\n~\n_\n", false, true, 1, "New.\n"},
    };
    for (const change &c : table) {
        SCOPED_TRACE(c.what);
        files w = tiny_world();
        w["room.dat"] = c.before;
        session s(w);
        std::string path = s.dir + "/room.dat";
        set_mtime(path, 1);
        s.line("quit").run();
        // Every room once, so the table knows them all.
        for (int r = 1; r <= 4; r++)
            look(r, 0);

        if (c.replace) {
            std::ofstream(path + ".tmp", std::ios::binary) << c.after;
            std::filesystem::rename(path + ".tmp", path);
        } else {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.after;
        }
        set_mtime(path, c.keep_mtime ? 1 : 2);
        EXPECT_EQ(look(c.room, 0), c.shown);
        std::string first = c.shown;
        first = first.substr(0, first.find('\n') + (first.empty() ? 0 : 1));
        EXPECT_EQ(look(c.room, 1), first);
        std::filesystem::remove_all(s.dir);
    }
}

// A change within the file system's time granularity may leave every stamp
// as it was: a file that changed just now is read from the start.
TEST(RoomLookup, AFileChangedJustNowIsScannedAfresh)
{
    files w = tiny_world();
    w["room.dat"] = "~\nAaaa.\n~\nBb.\n~\n_\n";
    session s(w);
    std::string path = s.dir + "/room.dat";
    set_mtime(path, 1);
    fake_opts().settled_files = false;
    s.line("quit").run();
    EXPECT_EQ(look(2, 0), "Bb.\n");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "~\nAa.\n~\nBbbb.\n~\n_\n";
    set_mtime(path, 1);
    EXPECT_EQ(look(2, 0), "Bbbb.\n");

    FILE *f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    filestamp st;
    ASSERT_TRUE(plat_stamp(f, &st));
    EXPECT_FALSE(st.settled);
    fclose(f);
    std::filesystem::remove_all(s.dir);
}

std::string many_rooms(int n)
{
    std::string t;
    for (int i = 1; i <= n; i++)
        t += "~\nRoom " + std::to_string(i) + ".\n";
    return t + "~\n_\n";
}

// Every room of odd files, in several orders, against a scan from the start
// (which is what a file that may have changed gets).
TEST(RoomLookup, SameBytesAsAScanFromTheStart)
{
    const std::string long_text(200, 'a');
    const std::string at79(79, 'b'), at78(78, 'c');
    const std::string files_[] = {
        "~\nOne.\nline two\n~\nTwo.\n~\nThree.\n~\n_\n",
        "before the first room\n~ 1 notes\nOne.\n~ 2\nTwo.\n~\n_\n",
        // Line ends of every kind, one at a piece's end.
        "~\r\nOne.\r\nline two\r\n~\r\nTwo.\r\n~\r\n_\r\n",
        "~\rOne.\rline two\r~\rTwo.\r~\r_\r",
        "~\n" + at79 + "\r\n" + at78 + "\r\n~\n" + at79 + "\n~\n_\n",
        // Long lines read in pieces: a long text line, a long separator, and
        // pieces that begin with "~" and "_".
        "~\n" + long_text + "\n~" + long_text + "\nTwo.\n~\nThree.\n~\n_\n",
        "~\n" + at79 + "~ cut\nafter\n~\nThree.\n~\n_\n",
        "~\n" + at79 + "_ cut\n~\nnever\n~\n_\n",
        // No end marker, the last room closed by nothing, rooms without text.
        "~\nOne.\n~\nTwo.\nStill two.",
        "~\nOne.\n~\nTwo.\n~\n",
        "~\n~\n~\nThree.\n~\n_\n",
        "~\nOne.\n~\n_ end\n~\nNot a room.\n~\n",
        std::string("~\nOne\0hidden.\n~\nTwo.\n~\n_\n", 24),
        "~\n\n\nOne, after two empty lines.\n~\n_\n",
        // More rooms than fit, as a file edited while the game runs may hold.
        many_rooms(250),
    };
    for (const std::string &text : files_) {
        SCOPED_TRACE(text.substr(0, 60));
        files w = tiny_world();
        w["room.dat"] = text;
        session s(w);
        std::string path = s.dir + "/room.dat";
        fake_opts().settled_files = false;
        s.line("quit").run();

        std::vector<int> rooms = {0, 1, 2, 3, 4, 5, 199, 200, 201, 250, 251};
        std::map<std::pair<int, int>, std::string> scanned;
        for (int r : rooms)
            for (int b = 0; b <= 1; b++)
                scanned[{r, b}] = look(r, b);

        // Up, down, and from the middle out, each from a table that starts
        // afresh (the file has a new time) and grows with the looks.
        std::vector<int> down(rooms.rbegin(), rooms.rend());
        std::vector<int> middle = {3, 1, 200, 2, 0, 251, 4, 5, 199, 201, 250};
        fake_opts().settled_files = true;
        int version = 1;
        for (const std::vector<int> &order : {rooms, down, middle}) {
            set_mtime(path, version++);
            for (int r : order)
                for (int b = 0; b <= 1; b++)
                    EXPECT_EQ(look(r, b), (scanned[{r, b}])) << "room " << r << (b ? " brief" : "");
        }
        std::filesystem::remove_all(s.dir);
    }
}

}  // namespace
