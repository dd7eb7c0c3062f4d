// Fixture files of objects and NPC types, and a transcript cut into the
// replies to each typed line.
#pragma once
#include "support.h"
#include <array>
#include <regex>
#include <string>
#include <vector>

// One object record of obj.dat.
struct od {
    int room = 1, ac = 0, hitroll = 0, damroll = 0, magic = 0, worn = 0;
    std::string title, small;
    std::array<std::string, 4> syn;
};

inline std::string objrec(const od &x, const std::string &nl = "\n")
{
    std::string s = std::to_string(x.room) + "," + std::to_string(x.ac) + "," +
                    std::to_string(x.hitroll) + "," + std::to_string(x.damroll) + ",0,0," +
                    std::to_string(x.magic) + "," + std::to_string(x.worn) + nl;
    s += x.title + nl + x.small + nl;
    for (auto &w : x.syn)
        s += w + nl;
    return s;
}

// obj.dat holding these records; its header names the last index.
inline std::string objfile(const std::vector<od> &v)
{
    std::string s = "TYPES OF OBJ'S: " + std::to_string((int)v.size() - 1) + "\n";
    for (auto &x : v)
        s += objrec(x);
    return s;
}

// One type record of npc.dat.
struct nd {
    int count = 1, room = 1, mobility = 0;
    std::string title, small;
    std::array<std::string, 4> syn;
};

inline std::string npcrec(const nd &x, const std::string &nl = "\n")
{
    std::string s = std::to_string(x.count) + nl;
    s += std::to_string(x.room) + "," + std::to_string(x.mobility) +
         ",20,10,30,5,0,100000,7,3,0,1,4,0" + nl;
    s += x.title + nl + x.small + nl;
    for (auto &w : x.syn)
        s += w + nl;
    return s;
}

inline std::string npcfile(const std::vector<nd> &v)
{
    std::string s = "TYPES OF NPC'S: " + std::to_string(v.size()) + "\n";
    for (auto &x : v)
        s += npcrec(x);
    return s;
}

// The tiny world with these objects and NPC types.
inline files world_with(const std::vector<od> &objs, const std::vector<nd> &npcs = {})
{
    files f = tiny_world();
    f["obj.dat"] = objfile(objs);
    f["npc.dat"] = npcfile(npcs);
    return f;
}

// A typed line and everything printed after it, up to the next prompt.
struct turn {
    std::string line, reply;
};

// Cuts a plain transcript at its status prompts; turn 0 holds the start-up.
inline std::vector<turn> turns(const std::string &out)
{
    static const std::regex prompt(R"(\n<-?\d+hp -?\d+m -?\d+mv leader: -?\d+%> )");
    std::vector<turn> t;
    size_t from = 0;
    bool first = true;
    for (std::sregex_iterator it(out.begin(), out.end(), prompt), end; it != end; ++it) {
        size_t at = (size_t)it->position();
        std::string seg = out.substr(from, at - from);
        if (first) {
            t.push_back({"", seg});
            first = false;
        } else {
            size_t e = seg.find("\r\n");
            if (e == std::string::npos)
                t.push_back({seg, ""});
            else
                t.push_back({seg.substr(0, e), seg.substr(e + 2)});
        }
        from = at + (size_t)it->length();
    }
    std::string seg = out.substr(from);
    size_t e = seg.find("\r\n");
    if (!first && e != std::string::npos)
        t.push_back({seg.substr(0, e), seg.substr(e + 2)});
    return t;
}

// Runs the lines in a session and returns the reply to each, in order.
inline std::vector<std::string> replies(const files &f, const std::vector<std::string> &lines,
                                        uint32_t start = 1000000)
{
    session s(f, start);
    for (auto &l : lines)
        s.line(l);
    std::vector<std::string> r;
    for (auto &t : turns(s.run()))
        r.push_back(t.reply);
    if (!r.empty())
        r.erase(r.begin());
    return r;
}
