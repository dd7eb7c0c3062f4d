#include "support.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

files tiny_world()
{
    return {
        {"room.dat",
         "~\nThe square.\nA wide square.\n~\nThe chapel.\nDonations land here.\n~\nThe tower top.\n~\n_\n"},
        {"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n"},
        {"obj.dat", "TYPES OF OBJ'S: -1\n"},
        {"npc.dat", "TYPES OF NPC'S: 0\n"},
        {"help.dat", "DROP\n drop things\n~\n_\n"},
        {"player.dat", "Tester\nthe Swordpupil\n27,90,80,0,0,20000,1\n"},
    };
}

// The folders the sessions made, removed when the test program ends (a
// test may look at a session's files after the session is gone).
static struct made_dirs {
    std::vector<std::string> dirs;
    ~made_dirs()
    {
        std::error_code ignored;
        for (const std::string &d : dirs)
            std::filesystem::remove_all(d, ignored);
    }
} made;

std::string make_dir(const files &f)
{
    char tmpl[] = "/tmp/orlesk-test-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    made.dirs.push_back(dir);
    for (auto &[name, body] : f) {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out << body;
    }
    return dir;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string plain(const std::string &s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == 27 && i + 1 < s.size() && s[i + 1] == '[') {
            size_t j = i + 2;
            while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e))
                j++;
            i = j;
            continue;
        }
        if (s[i] == '<' && (s.compare(i, 5, "<CLS>") == 0 || s.compare(i, 4, "<AT ") == 0)) {
            size_t j = s.find('>', i);
            i = j;
            continue;
        }
        r += s[i];
    }
    return r;
}

session::session(const files &f, uint32_t start, bool skip_banner)
{
    dir = make_dir(f);
    fake_reset(start, dir);
    if (skip_banner)
        fake_type("\r");
}

std::string session::run()
{
    status = fake_run();
    return plain(fake_output());
}

std::string after(const std::string &text, const std::string &marker)
{
    size_t p = text.find(marker);
    return p == std::string::npos ? std::string() : text.substr(p + marker.size());
}

std::string reply(const std::string &text, const std::string &line)
{
    std::string echo = line + "\r\n";
    size_t p = text.find(echo);
    if (p == std::string::npos)
        return "<no echo of " + line + ">";
    p += echo.size();
    size_t e = text.find("\n<", p);
    return text.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

int count(const std::string &text, const std::string &what)
{
    int c = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
        c++;
    return c;
}

std::string npc_type(int count, int room, int mobility, const std::string &syns)
{
    std::istringstream in(syns);
    std::string syn[4];
    for (auto &w : syn)
        in >> w;
    std::string r = std::to_string(count) + "\n" + std::to_string(room) + "," +
                    std::to_string(mobility) + ",10,10,10,100,0,50,5,1,0,1,4,0\n";
    r += "A " + syn[0] + " is here.\n" + syn[0] + "\n";
    for (auto &w : syn)
        r += w + "\n";
    return r;
}

std::string npc_file(const std::vector<std::string> &types)
{
    std::string r = "TYPES OF NPC'S: " + std::to_string(types.size()) + "\n";
    for (auto &t : types)
        r += t;
    return r;
}

std::string room_file(int n)
{
    std::string r = "~\n";
    for (int i = 1; i <= n; i++)
        r += "Room " + std::to_string(i) + ".\nNothing much here.\n~\n";
    return r + "_\n";
}

files npc_world(int rooms, const std::string &ways, const std::vector<std::string> &npcs)
{
    files f = tiny_world();
    f["room.dat"] = room_file(rooms);
    f["ways.dat"] = ways;
    f["npc.dat"] = npc_file(npcs);
    return f;
}
