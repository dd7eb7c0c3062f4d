#include "support.h"
#include <cstdio>
#include <cstdlib>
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

std::string make_dir(const files &f)
{
    char tmpl[] = "/tmp/orlesk-test-XXXXXX";
    std::string dir = mkdtemp(tmpl);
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
