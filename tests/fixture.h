// What the tests, the fuzz targets and the benchmarks share: the tiny world,
// records of obj.dat and npc.dat, folders of files, and transcripts cut
// into the replies to each typed line. Nothing here runs the game.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

using files = std::map<std::string, std::string>;

// Three rooms (the square, the chapel north of it, the tower top east of
// it), no objects, no NPCs, a short help file and a saved player.
files tiny_world();

// A fresh folder named prefix-XXXXXX in $TMPDIR (else /tmp); aborts when
// none can be made. The caller removes it.
std::string temp_dir(const std::string &prefix);
// Writes the files into a fresh temporary folder, removed when the program
// ends, and returns its path.
std::string make_dir(const files &f);
std::string read_file(const std::string &path);

// One object record of obj.dat.
struct od {
    int room = 1, ac = 0, hitroll = 0, damroll = 0, magic = 0, worn = 0;
    std::string title, small;
    std::array<std::string, 4> syn;
};
std::string objrec(const od &x, const std::string &nl = "\n");
// obj.dat holding these records; its header names the last index.
std::string objfile(const std::vector<od> &v);

// One type record of npc.dat: count copies in room (0: random).
struct nd {
    int count = 1, room = 1, mobility = 0;
    std::string title, small;
    std::array<std::string, 4> syn;
    std::string stats = "20,10,30,5,0,100000,7,3,0,1,4,0";  // the numbers after mobility
};
std::string npcrec(const nd &x, const std::string &nl = "\n");
std::string npcfile(const std::vector<nd> &v);

// Every "\n" of s as `end`.
std::string crlf(const std::string &s, const char *end = "\r\n");
// The editor's output with the lines it wrapped at words joined again.
std::string unwrapped(const std::string &s, size_t width = 80);

// The text without colour escapes and without the fake's screen markers.
std::string plain(const std::string &s);

// A typed line and everything printed after it, up to the next prompt.
struct turn {
    std::string line, reply;
};
// Cuts a plain transcript at its status prompts; turn 0 holds the start-up.
std::vector<turn> turns(const std::string &out);
// What the game answered to a typed line: from after the line's first echo
// up to the blank line before the next prompt.
std::string reply(const std::string &text, const std::string &line);
// The output that follows the first occurrence of marker.
std::string after(const std::string &text, const std::string &marker);
// How often what occurs in text.
int count(const std::string &text, const std::string &what);
