// Worlds with objects and NPC types, and the replies of a whole session.
#pragma once
#include "support.h"
#include <string>
#include <vector>

// The tiny world with these objects and NPC types.
inline files world_with(const std::vector<od> &objs, const std::vector<nd> &npcs = {})
{
    files f = tiny_world();
    f["obj.dat"] = objfile(objs);
    f["npc.dat"] = npcfile(npcs);
    return f;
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
