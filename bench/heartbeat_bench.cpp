// The heartbeat with a full NPC table: one beat, and the batch of 10,000
// that a clock catching up after hours away runs in one go.
#include "platform/fake.h"
#include "combat/combat.h"
#include "console/console.h"
#include "game/state.h"
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

constexpr int SIDE = 10;  // a 10 x 10 grid of rooms, each joined to its neighbours

void full_world()
{
    state_reset();
    fake_reset(1000000, "/tmp");
    totalrooms = SIDE * SIDE;
    for (int r = 1; r <= totalrooms; r++) {
        int row = (r - 1) / SIDE, col = (r - 1) % SIDE;
        way[r][1] = (int16_t)(row > 0 ? r - SIDE : 0);
        way[r][2] = (int16_t)(row < SIDE - 1 ? r + SIDE : 0);
        way[r][3] = (int16_t)(col > 0 ? r - 1 : 0);
        way[r][4] = (int16_t)(col < SIDE - 1 ? r + 1 : 0);
    }
    for (int i = 0; i < NPCBUF; i++) {
        npc[i].curloc = (int16_t)(i + 1);
        npc[i].mobility = 1;
        strcpy(npc[i].syn[1], "wanderer");
    }
    maxnpc = NPCBUF - 1;
    pl.curloc = 45;
    pl.maxhit = pl.hit = 27;
    pl.maxmana = pl.mana = 90;
    pl.maxmove = pl.move = 80;
    pl.hitregen = pl.manaregen = pl.moveregen = 2;
    game_srand(1);
}

// What the beats leave behind (queued lines, logged clicks) is cleared untimed.
void tidy(benchmark::State &state)
{
    state.PauseTiming();
    q_waiting = q_next = 0;
    fake_sounds().clear();
    fake_output().clear();
    state.ResumeTiming();
}

void BM_Heartbeat(benchmark::State &state)
{
    full_world();
    for (auto _ : state) {
        heartbeat();
        if (q_next >= QLINES || fake_sounds().size() > 3000)
            tidy(state);
    }
}
BENCHMARK(BM_Heartbeat);

// One clock step that finds 40,000 seconds gone: 10,000 heartbeats in one batch.
void BM_CatchUpBatch(benchmark::State &state)
{
    full_world();
    for (auto _ : state) {
        starttime = fake_now() - 40000;
        onetime = 0;
        clockstep();
        tidy(state);
    }
    state.counters["beats"] = benchmark::Counter(10000.0 * (double)state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CatchUpBatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
