// Room descriptions in a full-size world: 200 rooms of 100 kB each, a 20 MB
// room.dat written to a scratch folder at start. A look at the last room
// should cost about what a look at the first does.
#include "fixture.h"
#include "platform/fake.h"
#include "game/state.h"
#include "world/world.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

constexpr int ROOMS = 200;
constexpr size_t ROOM_BYTES = 100 * 1000;

std::string folder;

// Each room: its brief line, then lines of 77 letters up to its size. The
// folder goes when the program ends.
void write_world()
{
    std::string rooms;
    std::string filler(77, 'x');
    for (int r = 1; r <= ROOMS; r++) {
        size_t start = rooms.size();
        rooms += "~ " + std::to_string(r) + "\nRoom " + std::to_string(r) + ", its brief line.\n";
        while (rooms.size() - start < ROOM_BYTES)
            rooms += filler + "\n";
    }
    folder = make_dir({{"room.dat", rooms + "~\n_\n"}});
}

void BM_Look(benchmark::State &state)
{
    fake_reset(1000000, folder);
    state_reset();
    countrooms();
    if (totalrooms != ROOMS)
        abort();
    int room = (int)state.range(0);
    int brief = (int)state.range(1);
    for (auto _ : state) {
        fake_output().clear();
        roomdesc(room, brief);
    }
    state.SetLabel(brief ? "brief" : "verbose");
}
BENCHMARK(BM_Look)
    ->ArgNames({"room", "brief"})
    ->Args({1, 1})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Args({1, 0})
    ->Args({200, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    write_world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
