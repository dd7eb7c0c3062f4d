/*
 * Runs a scripted game on the fake machine and builds the data files it plays on. Constructing a
 * session writes the files and resets the machine, so input must be queued after that and before
 * the run, and a later session replaces the earlier one's output.
 */
#include "support.h"
#include <sstream>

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

std::string npc_type(int count, int room, int mobility, const std::string &syns)
{
    std::istringstream in(syns);
    nd x;
    // Words are taken in order, and the first also supplies the title and the short name.
    for (auto &w : x.syn)
        in >> w;
    x.count = count;
    x.room = room;
    x.mobility = mobility;
    x.title = "A " + x.syn[0] + " is here.";
    x.small = x.syn[0];
    return npcrec(x);
}

std::string npc_file(const std::vector<std::string> &types)
{
    // The header's count comes from the list itself, so the two cannot disagree.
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
