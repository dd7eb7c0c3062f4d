// Shared by the fuzz targets: a small world in a per-process folder, one
// file of it replaced by the fuzz input, and a whole session on the fake machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The folder of this process, created on first use and removed at exit.
const std::string &fuzz_dir();

// Writes the base world (the tests' tiny world grown to five rooms, three
// objects, two NPC types and three help entries), then `name` with `data`
// in place of its base content.
void fuzz_world(const char *name, const uint8_t *data, size_t size);

// Resets the fake machine on fuzz_dir(); the caller then queues keys.
void fuzz_start();
// Runs the queued session to its end; returns the exit status.
int fuzz_session();

// The first `limit` characters of line `index` of the input (0-based), for
// typing the names a data file gives its things; empty when there is none.
std::string fuzz_line(const uint8_t *data, size_t size, int index, size_t limit);

std::string fuzz_read(const char *name);
