// Test support: small worlds in temporary folders and whole sessions on the fake machine.
#pragma once
#include "platform/fake.h"
#include <map>
#include <string>

using files = std::map<std::string, std::string>;

// A three-room world with no objects, no NPCs, a short help file and a saved player.
files tiny_world();

// Writes the files into a fresh temporary folder and returns its path.
std::string make_dir(const files &f);
std::string read_file(const std::string &path);

// The text without colour escapes and without the fake's screen markers.
std::string plain(const std::string &s);

struct session {
    std::string dir;
    int status = 0;
    explicit session(const files &f, uint32_t start = 1000000, bool skip_banner = true);
    session &type(const std::string &keys) { fake_type(keys); return *this; }
    session &line(const std::string &l) { fake_type(l + "\r"); return *this; }
    session &wait(int s) { fake_wait(s); return *this; }
    session &key(int k) { fake_key(k); return *this; }
    // Runs to the end of the script; returns the plain output.
    std::string run();
    std::string raw() const { return fake_output(); }
};

// The output that follows the first occurrence of marker.
std::string after(const std::string &text, const std::string &marker);
