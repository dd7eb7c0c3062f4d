// Test support: whole sessions on the fake machine, over the shared fixtures.
#pragma once
#include "fixture.h"
#include "platform/fake.h"
#include <functional>
#include <string>
#include <vector>

struct session {
    std::string dir;
    int status = 0;
    explicit session(const files &f, uint32_t start = 1000000, bool skip_banner = true);
    session &type(const std::string &keys) { fake_type(keys); return *this; }
    session &line(const std::string &l) { fake_type(l + "\r"); return *this; }
    session &wait(int s) { fake_wait(s); return *this; }
    session &key(int k) { fake_key(k); return *this; }
    // Runs f when the game next tests for a key at this point of the script.
    session &then(std::function<void()> f) { fake_call(f); return *this; }
    // Runs to the end of the script; returns the plain output.
    std::string run();
    std::string raw() const { return fake_output(); }
};

// One type record of npc.dat: count copies in room (0: random), mobility 0 stays.
// syns holds synonyms 1 to 4; the title is "A <syn 1> is here."
std::string npc_type(int count, int room, int mobility, const std::string &syns);
// npc.dat with the given type records.
std::string npc_file(const std::vector<std::string> &types);
// room.dat with rooms "Room 1." to "Room n.", each with a second line.
std::string room_file(int n);
// A world of n rooms with the given exit rows and NPC types, player in room 1.
files npc_world(int rooms, const std::string &ways, const std::vector<std::string> &npcs);
