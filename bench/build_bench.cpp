// The world editor: opening a full-size world (200 rooms of 100 kB, a 20 MB
// room.dat) against opening the bundled one, and one edit in each. Every
// edit reads the whole world back with the game's readers, so its cost
// grows with the world.
#include "editor/editor.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

namespace {

std::string big;

void write_big()
{
    char tmpl[] = "/tmp/orlesk_build_bench_XXXXXX";
    if (!mkdtemp(tmpl))
        abort();
    big = tmpl;
    FILE *f = fopen((big + "/room.dat").c_str(), "w");
    FILE *w = fopen((big + "/ways.dat").c_str(), "w");
    if (!f || !w)
        abort();
    std::string filler(77, 'x');
    for (int r = 1; r <= 200; r++) {
        size_t n = (size_t)fprintf(f, "~ %d\nRoom %d, its brief line.\n", r, r);
        for (; n < 100 * 1000; n += filler.size() + 1)
            fprintf(f, "%s\n", filler.c_str());
        fprintf(w, "%d,%d,0,0,0,0,\n", r < 200 ? r + 1 : 0, r > 1 ? r - 1 : 0);
    }
    fprintf(f, "~\n_\n");
    fclose(f);
    fclose(w);
    std::filesystem::copy_file(std::string(ORLESK_DATA) + "/help.dat", big + "/help.dat");
    std::filesystem::copy_file(std::string(ORLESK_DATA) + "/obj.dat", big + "/obj.dat");
    std::filesystem::copy_file(std::string(ORLESK_DATA) + "/npc.dat", big + "/npc.dat");
}

void open_world(benchmark::State &state, const std::string &dir)
{
    for (auto _ : state) {
        ed = session{};
        ed.dir = dir;
        benchmark::DoNotOptimize(load_world());
    }
}

// A rename and its undo: each reads the world back and checks it.
void edit_world(benchmark::State &state, const std::string &dir, int room)
{
    ed = session{};
    ed.dir = dir;
    ed.script = true;
    load_world();
    ed.here = room;
    for (auto _ : state) {
        run_line("name Renamed.");
        run_line("undo");
    }
    journal_drop();
}

void BM_OpenBundled(benchmark::State &s) { open_world(s, ORLESK_DATA); }
void BM_OpenFullSize(benchmark::State &s) { open_world(s, big); }
void BM_EditBundled(benchmark::State &s)
{
    // The bundled world is edited in a copy, for the journal's sake.
    std::string d = big + "-bundled";
    std::filesystem::create_directory(d);
    for (const char *n : {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat"})
        std::filesystem::copy_file(std::string(ORLESK_DATA) + "/" + n, d + "/" + n,
                                   std::filesystem::copy_options::overwrite_existing);
    edit_world(s, d, 12);
    std::filesystem::remove_all(d);
}
void BM_EditFullSize(benchmark::State &s) { edit_world(s, big, 100); }

BENCHMARK(BM_OpenBundled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFullSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditBundled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditFullSize)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    write_big();
    // What the editor says to the builder is no part of the measure: the
    // report goes where standard output went.
    int keep = dup(1);
    if (keep < 0 || !freopen("/dev/null", "w", stdout))
        return 1;
    std::ofstream report("/dev/fd/" + std::to_string(keep));
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter console;
    console.SetOutputStream(&report);
    console.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&console);
    std::filesystem::remove_all(big);
    return 0;
}
