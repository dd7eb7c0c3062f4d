// The heartbeat: reseeding, the click, wandering NPCs, regeneration and the
// player's position, as the clock of the line input runs it.
#include "support.h"
#include "platform/platform.h"
#include "screen.h"
#include "combat/combat.h"
#include "game/state.h"
#include <gtest/gtest.h>
#include <regex>

namespace {

struct points {
    int hit, mana, move;
    bool operator==(const points &) const = default;
};

std::vector<points> prompts(const std::string &out)
{
    std::vector<points> r;
    std::regex re("<(-?\\d+)hp (-?\\d+)m (-?\\d+)mv");
    for (std::sregex_iterator i(out.begin(), out.end(), re), e; i != e; ++i)
        r.push_back({std::stoi((*i)[1]), std::stoi((*i)[2]), std::stoi((*i)[3])});
    return r;
}

const char *const posmsgs[] = {
    "You have recovered from your critical wounds.\n", "You are unconscious!\n",
    "You are mortally wounded!\n", "You are DEAD!\n"};

// The position messages in the order they were shown.
std::vector<std::string> posnews(const std::string &out)
{
    std::vector<std::string> r;
    for (size_t p = 0; p < out.size(); p++)
        for (const char *m : posmsgs)
            if (out.compare(p, strlen(m), m) == 0)
                r.push_back(m);
    return r;
}

int tones(int hz)
{
    return count_if(fake_sounds().begin(), fake_sounds().end(),
                    [&](const std::string &s) { return s == "tone " + std::to_string(hz); });
}

}  // namespace

TEST(Heartbeat, RegenerationClimbsToTheMaximumAndStays)
{
    session s(tiny_world());
    s.then([] {
        pl.hit = 20;
        pl.mana = 85;
        pl.move = 79;
    });
    for (int i = 0; i < 5; i++)
        s.wait(4).line("");
    std::string out = s.line("quit").run();
    std::vector<points> want = {{27, 90, 80}, {22, 87, 80}, {24, 89, 80},
                                {26, 90, 80}, {27, 90, 80}, {27, 90, 80}};
    EXPECT_EQ(prompts(out), want) << out;
}

TEST(Heartbeat, RegenerationNearTheTopOfTheRangeDoesNotWrap)
{
    session s(tiny_world());
    s.then([] {
        pl.maxhit = 32767;
        pl.hit = 32766;
    });
    std::string out = s.wait(4).line("").line("quit").run();
    EXPECT_EQ(pl.hit, 32767);
    EXPECT_EQ(pl.pos, POS_STANDING);
    EXPECT_EQ(posnews(out).size(), 0u) << out;
}

TEST(Heartbeat, PositionFollowsTheHitPoints)
{
    const std::string dead = posmsgs[3], mortal = posmsgs[2], out_ = posmsgs[1], up = posmsgs[0];
    struct tcase {
        const char *name;
        int hit, maxhit, pos, seconds;
        std::vector<std::string> news;
        int endpos;
    } cases[] = {
        {"from -20 through death to standing", -20, 27, POS_STANDING, 60,
         {dead, dead, dead, dead, dead, mortal, mortal, mortal, mortal, out_, up}, POS_STANDING},
        {"0 of 0 is unconscious on every beat", 0, 0, POS_STANDING, 16,
         {out_, out_, out_, out_}, POS_UNCONSCIOUS},
        {"sitting with hit points keeps sitting", 10, 27, POS_SITTING, 16, {}, POS_SITTING},
        {"fighting with hit points keeps fighting", 10, 27, POS_FIGHTING, 16, {}, POS_FIGHTING},
    };
    for (auto &c : cases) {
        session s(tiny_world());
        s.then([&] {
            pl.hit = (int16_t)c.hit;
            pl.maxhit = (int16_t)c.maxhit;
            pl.pos = (int16_t)c.pos;
        });
        std::string out = s.wait(c.seconds).line("quit").run();
        EXPECT_EQ(posnews(out), c.news) << c.name << "\n" << out;
        EXPECT_EQ(pl.pos, c.endpos) << c.name;
    }
}

TEST(Heartbeat, QueuedNewsIsShownAboveThePartlyTypedLine)
{
    session s(tiny_world());
    s.then([] { pl.hit = -2; }).type("lo").wait(4).type("ok\r");
    std::string out = s.line("quit").run();
    EXPECT_NE(out.find("<27hp 90m 80mv leader: 100%> lo\nYou are unconscious!\n\n"
                       "<0hp 90m 80mv leader: 0%> look\r\nThe square.\n"),
              std::string::npos)
        << out;
}

TEST(Heartbeat, NpcsLeaveAndArriveWithTheirLines)
{
    // Room 1 leads north to room 2, whose one way out is closed (200);
    // room 3 leads north into room 1. Both NPCs end in room 2 and stay there.
    session s(npc_world(3, "2,0,0,0,0,0,\n0,200,0,0,0,0,\n1,0,0,0,0,0,\n",
                    {npc_type(1, 1, 1, "guard null null warden"),
                     npc_type(1, 3, 1, "rat null null rodent")}));
    std::string out = s.wait(2000).line("quit").run();
    EXPECT_EQ(count(out, "The guard has departed to the north.\n"), 1) << out;
    EXPECT_EQ(count(out, "The rat has arrived from the south.\n"), 1) << out;
    EXPECT_EQ(count(out, "The rat has departed to the north.\n"), 1) << out;
    EXPECT_EQ(count(out, "has departed"), 2);
    EXPECT_EQ(count(out, "has arrived"), 1);
    EXPECT_EQ(count(out, "WARNING"), 0);
    EXPECT_NE(out.find("\nThe guard has departed to the north.\n\n<27hp"), std::string::npos);
    EXPECT_EQ(npc[0].curloc, 2);
    EXPECT_EQ(npc[1].curloc, 2);
}

TEST(Heartbeat, StationaryAndFightingNpcsNeverMove)
{
    // Two rooms joined north and south; the rat shows that the heartbeats ran.
    session s(npc_world(2, "2,0,0,0,0,0,\n0,1,0,0,0,0,\n",
                    {npc_type(1, 1, 0, "statue null null stone"),
                     npc_type(1, 1, 1, "guard null null warden"),
                     npc_type(1, 1, 1, "rat null null rodent")}));
    // In the fight the line being typed keeps the heartbeat running.
    s.line("kill guard").type("x").wait(800).type("\r").line("flee").line("quit");
    std::string out = s.run();
    EXPECT_EQ(npc[0].curloc, 1);
    EXPECT_EQ(npc[1].curloc, 1);
    EXPECT_EQ(count(out, "The statue has"), 0);
    EXPECT_EQ(count(out, "The guard has"), 0);
    EXPECT_GT(count(out, "The rat has departed"), 0) << out;
    EXPECT_GE(heartcount, 200);
}

TEST(Heartbeat, NpcsOutsideTheWorldAreWarnedAboutAndStay)
{
    // Room 200 is a warning printed at once, mid-line; rooms beyond the exit
    // table never move.
    session s(npc_world(2, "2,0,0,0,0,0,\n0,1,0,0,0,0,\n",
                    {npc_type(1, 200, 0, "ghost null null spirit"),
                     npc_type(1, 500, 1, "imp null null devil"),
                     npc_type(1, -3, 1, "wisp null null light")}));
    s.type("lo").wait(8).type("ok\r").wait(400).line("quit");
    std::string out = s.run();
    const std::string warn = "WARNING!!  NPC #0 is in room #200!!!  What a buttmunch.\n";
    // Printed into the line, the warnings are followed by the prompt and the line again.
    const std::string prompt = "<27hp 90m 80mv leader: 100%> ";
    EXPECT_NE(out.find("> lo" + warn + prompt + "lo" + warn + prompt + "look\r\nRoom 1."), std::string::npos)
        << out;
    EXPECT_EQ(count(out, "NPC #1"), 0);
    EXPECT_EQ(count(out, "NPC #2"), 0);
    EXPECT_EQ(npc[1].curloc, 500);
    EXPECT_EQ(npc[2].curloc, -3);
}

namespace {
// A start time whose first heartbeat lets NPC 0 win its one-in-ten draw.
uint32_t first_draw_wins()
{
    for (uint32_t t = 1000000;; t += 4) {
        game_srand((t + 4) & 0xffff);
        if (number_range(1, 10) == 1)
            return t;
    }
}
const std::string trapped = "We have a trapped NPC #0 in room #3...\n"
                            "WARNING!!  TRAPPED!  Press enter to continue..\n";
}  // namespace

TEST(Heartbeat, TrappedNpcWaitsForAKeyOutsideTheLine)
{
    uint32_t start = first_draw_wins();
    session s(npc_world(3, "2,0,0,0,0,0,\n1,0,0,0,0,0,\n0,0,0,0,0,0,\n",
                    {npc_type(1, 3, 1, "rat null null rodent")}),
              start);
    s.type("lo").wait(4).key('q').type("ok\r").line("quit");
    std::string out = s.run();
    // The key 'q' answers the warning: the line, shown again below it, is still "look".
    EXPECT_NE(out.find("> lo" + trapped + "<27hp 90m 80mv leader: 100%> look\r\nRoom 1."), std::string::npos)
        << out;
    EXPECT_EQ(npc[0].curloc, 3);
}

// With the cursor moved back into the line, the warning still comes after
// the whole line, never over its end.
TEST(Heartbeat, TrappedNpcWarningFollowsTheWholeLine)
{
    uint32_t start = first_draw_wins();
    session s(npc_world(3, "2,0,0,0,0,0,\n1,0,0,0,0,0,\n0,0,0,0,0,0,\n",
                    {npc_type(1, 3, 1, "rat null null rodent")}),
              start);
    fake_opts().interactive = true;
    fake_opts().columns = 80;
    s.type("lo").key(KEY_LEFT).wait(4).key('q').type("ok\r").line("quit");
    s.run();
    screen t(80);
    t.feed(fake_output());
    EXPECT_NE(t.text().find("> loWe have a trapped NPC #0 in room #3...\n"), std::string::npos) << t.text();
    // Typing after it goes on in the line shown again below, the cursor where it was.
    EXPECT_NE(t.text().find("Press enter to continue..\n<27hp 90m 80mv leader: 100%> loko\nWhat!?!"), std::string::npos)
        << t.text();
}

TEST(Heartbeat, EndOfInputAtTheTrappedWaitEndsTheGameAsQuitDoes)
{
    uint32_t start = first_draw_wins();
    session s(npc_world(3, "2,0,0,0,0,0,\n1,0,0,0,0,0,\n0,0,0,0,0,0,\n",
                    {npc_type(1, 3, 1, "rat null null rodent")}),
              start);
    s.line("exp").line("123").type("lo").wait(4);
    std::string out = s.run();
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(out.substr(out.size() - trapped.size()), trapped) << out;
    EXPECT_NE(read_file(s.dir + "/player.dat").find(",123,"), std::string::npos);
}

TEST(Heartbeat, FirstBeatAndWrappedCountReseedFromTheLow16Bits)
{
    const uint32_t start = 1000000;  // above 16 bits, so the mask matters
    int a = 0, b = 0, c = 0;
    session s(tiny_world(), start);
    s.wait(4).then([&] { a = game_rand(); });
    s.wait(4).then([&] {
        b = game_rand();
        heartcount = -1;  // the next beat wraps the count to 0
    });
    s.wait(8).then([&] { c = game_rand(); });
    s.line("quit").run();
    // No NPCs: the heartbeats themselves draw nothing.
    game_srand((start + 4) & 0xffff);
    int a1 = game_rand(), a2 = game_rand();
    game_srand((start + 16) & 0xffff);
    int c1 = game_rand();
    EXPECT_EQ(a, a1);
    EXPECT_EQ(b, a2);  // the second beat does not reseed
    EXPECT_EQ(c, c1);  // the beat after the wrap does
}

TEST(Heartbeat, ClicksOnlyWithSoundOn)
{
    int on = 0, off = 0, again = 0;
    session s(tiny_world());
    s.wait(8).then([&] { on = tones(80); });
    s.line("quiet").wait(8).then([&] { off = tones(80); });
    s.line("sound").wait(4).then([&] { again = tones(80); });
    s.line("quit").run();
    EXPECT_EQ(on, 2);
    EXPECT_EQ(off, 2);
    EXPECT_EQ(again, 3);
    std::vector<std::string> click = {"tone 80", "delay 10", "off"};
    ASSERT_GE(fake_sounds().size(), 4u);
    EXPECT_EQ(std::vector<std::string>(fake_sounds().begin() + 1, fake_sounds().begin() + 4), click);
}

TEST(Heartbeat, LongStallRunsEveryBeatWithoutClickingForMinutes)
{
    int after_batch = 0, next = 0;
    session s(tiny_world());
    // The numeric question stops the clock for 40000 seconds: 10000 beats fall due.
    s.then([] { pl.hit = -20; }).line("exp").wait(40000).line("100");
    s.line("").then([&] { after_batch = tones(80); });
    s.wait(4).then([&] { next = tones(80); });
    std::string out = s.line("quit").run();
    EXPECT_EQ(heartcount, 10001);
    EXPECT_NE(out.find("<27hp 90m 80mv"), std::string::npos);
    EXPECT_EQ(pl.pos, POS_STANDING);
    EXPECT_EQ(after_batch, 10);  // the clicks of one second are capped
    EXPECT_EQ(next, 11);         // and the next beat clicks as ever
}

TEST(Clock, BeatsFallDueEveryFourSecondsAndCatchUpInOneBatch)
{
    struct tcase {
        const char *name;
        int idle, away;         // seconds at the keyboard, then inside a numeric question
        std::vector<int> beats;  // heartbeats run by the end of each second from there on
    } cases[] = {
        {"at the keyboard", 0, 0, {0, 0, 0, 0, 1, 1, 1, 1, 2}},
        {"13 away from the start: four at 16", 0, 13, {0, 0, 0, 4, 4}},
        {"9 first after a batch at 4: two at 12", 4, 5, {1, 1, 1, 3}},
        {"20 first after 4: four in one batch", 4, 16, {5, 5}},
    };
    for (auto &c : cases) {
        session s(tiny_world());
        std::vector<int> seen;
        s.wait(c.idle);
        if (c.away)
            s.line("exp").wait(c.away).line("1");
        s.then([&] { seen.push_back(heartcount); });
        for (size_t i = 1; i < c.beats.size(); i++)
            s.wait(1).then([&] { seen.push_back(heartcount); });
        s.line("quit").run();
        EXPECT_EQ(seen, c.beats) << c.name;
    }
}

// A clock set back is no time passed, and one leaping on catches up a day
// at most: either way the heartbeats go on every 4 seconds from the new time.
TEST(Clock, StepsBackAndLeapsOnGoOnFromTheNewTime)
{
    struct tcase {
        const char *name;
        int64_t step;            // seconds the clock moves in the tenth second of play, two beats in
        std::vector<int> beats;  // heartbeats by then, and at the end of each second after
    } cases[] = {
        {"back a second", -1, {2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5}},
        {"back a minute", -60, {2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5}},
        {"back an hour", -3600, {2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5}},
        {"back below the start", -20000, {2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5}},
        {"on an hour: all of it caught up", 3600, {2, 2, 903, 903, 903, 903, 904}},
        // A day on from the last look at 9 is 86409; the batch at 86412 runs from the beat at 8.
        {"on a year: a day caught up", 365 * 86400, {2, 2, 2, 21603, 21603, 21603, 21603, 21604}},
    };
    for (auto &c : cases) {
        session s(tiny_world());
        std::vector<int> seen;
        s.wait(10).then([&] {
            fake_set_now((uint32_t)(fake_now() + c.step));
            seen.push_back(heartcount);
        });
        for (size_t i = 1; i < c.beats.size(); i++)
            s.wait(1).then([&] { seen.push_back(heartcount); });
        std::string out = s.line("score").line("quit").run();
        EXPECT_EQ(seen, c.beats) << c.name;
        // The next line is answered, and the play time counts what was caught up.
        EXPECT_NE(out.find("You have been playing for"), std::string::npos) << c.name;
    }
}

// A calendar clock swung a day on and a day back every second (a broken
// time server) gives a minute of play in a minute, not days of it: what
// it leaps on beyond the time that really passed is not caught up.
TEST(Clock, SwingingADayEachWayCountsOnlyRealTime)
{
    session s(tiny_world());
    int before = -1, after = -1;
    uint32_t played = 0;
    s.then([&] { before = heartcount; });
    for (int i = 0; i < 60; i++)
        s.wait(1).then([i] { fake_step_clock(i % 2 ? -86400 : 86400); });
    s.wait(1).then([&] {
        after = heartcount;
        played = tmptime;
    });
    s.line("quit").run();
    EXPECT_GE(after - before, 13);
    EXPECT_LE(after - before, 16);
    EXPECT_LE(played, 62u);
}
