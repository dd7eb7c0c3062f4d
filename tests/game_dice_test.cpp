// Dice, ranges and the game's own generator, called directly on the fake machine.
#include "items_fixture.h"
#include "combat/combat.h"
#include <gtest/gtest.h>
#include <set>

namespace {

TEST(Dice, Sums)
{
    struct row {
        int num, sides, lo, hi;
    } rows[] = {
        {0, 6, 0, 0}, {3, 1, 3, 3}, {2, 6, 2, 12}, {1, 20, 1, 20},
        // Nothing to roll gives 0.
        {0, 0, 0, 0}, {3, 0, 0, 0}, {2, -4, 0, 0}, {-1, 6, 0, 0},
    };
    fake_reset(0, "/tmp");
    game_srand(1234);
    for (auto &r : rows) {
        std::set<int> seen;
        for (int i = 0; i < 2000; i++) {
            int v = dice(r.num, r.sides);
            ASSERT_GE(v, r.lo) << r.num << "d" << r.sides;
            ASSERT_LE(v, r.hi) << r.num << "d" << r.sides;
            seen.insert(v);
        }
        EXPECT_EQ(*seen.begin(), r.lo) << r.num << "d" << r.sides;
        EXPECT_EQ(*seen.rbegin(), r.hi) << r.num << "d" << r.sides;
    }
    EXPECT_EQ(fake_output(), "");
}

TEST(Dice, Ranges)
{
    struct row {
        int from, to, lo, hi;
        bool bell;
    } rows[] = {
        {1, 1, 1, 1, false},
        {7, 12, 7, 12, false},
        {0, 5, 1, 5, false},   // never below 1, whatever from is
        {1, 6, 1, 6, false},
        // Nothing can satisfy these: the upper end, at least 1.
        {5, 3, 3, 3, true},
        {1, 0, 1, 1, true},
        {0, 0, 1, 1, false},
        {-4, -2, 1, 1, false},
    };
    for (auto &r : rows) {
        fake_reset(0, "/tmp");
        game_srand(99);
        std::set<int> seen;
        for (int i = 0; i < 500; i++) {
            int v = number_range(r.from, r.to);
            ASSERT_GE(v, r.lo) << r.from << ".." << r.to;
            ASSERT_LE(v, r.hi) << r.from << ".." << r.to;
            seen.insert(v);
        }
        EXPECT_EQ((int)seen.size(), r.hi - r.lo + 1) << r.from << ".." << r.to;
        EXPECT_EQ(fake_output(), r.bell ? std::string(500, '\a') : "") << r.from << ".." << r.to;
    }
}

TEST(Dice, DrawsAsWritten)
{
    // A face is the draw modulo the sides plus 1; a range from 1 costs one draw.
    game_srand(4321);
    int a = game_rand(), b = game_rand(), c = game_rand();
    game_srand(4321);
    EXPECT_EQ(dice(2, 6), a % 6 + 1 + b % 6 + 1);
    EXPECT_EQ(number_range(1, 10), c % 10 + 1);
    game_srand(7);
    for (int i = 0; i < 10000; i++) {
        int v = game_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST(Dice, SeededFromTheClockAtStartUp)
{
    // Only the low 16 bits of the start time seed the generator.
    files f = tiny_world();
    f["obj.dat"] = objfile({od{.room = 0, .title = "a coin", .small = "a coin", .syn = {"coin", "", "", "coin"}}});
    f["npc.dat"] = npcfile({nd{.count = 4, .room = 0, .title = "a rat", .small = "a rat", .syn = {"rat", "", "", "rat"}}});
    auto world = [&](uint32_t start) {
        session s(f, start);
        s.line("n").line("s").line("e");
        return s.run();
    };
    std::string first = world(2000000);
    EXPECT_EQ(world(2000000 + 0x10000), first);
    bool differs = false;
    for (uint32_t d = 1; d < 10 && !differs; d++)
        differs = world(2000000 + d) != first;
    EXPECT_TRUE(differs);
}

}  // namespace
