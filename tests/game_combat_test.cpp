// Picking a fight: choosing the opponent, the fight loop with its two clock
// rules, and fleeing.
#include "support.h"
#include "game/state.h"
#include "platform/platform.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Room 1 has no way out; two guards and a monk stand in it, a troll next door.
files arena()
{
    return npc_world(2, "0,0,0,0,0,0,\n0,0,0,0,0,0,\n",
                 {npc_type(2, 1, 0, "guard sentry null warden"),
                  npc_type(1, 1, 0, "monk brother null null"),
                  npc_type(1, 2, 0, "troll ogre brute null")});
}

// Room 1's only way out is north, to room 2.
files corridor(const std::string &row1 = "2,0,0,0,0,0,")
{
    return npc_world(2, row1 + "\n0,1,0,0,0,0,\n", {npc_type(1, 1, 0, "guard sentry null warden")});
}

const std::string prompt27 = "<27hp 90m 80mv leader: 100%> ";
const std::string noexit = "\a\a\aRoom 1 has no exits!!!\n";

int tones(int hz)
{
    return count_if(fake_sounds().begin(), fake_sounds().end(),
                    [&](const std::string &s) { return s == "tone " + std::to_string(hz); });
}

}  // namespace

TEST(Kill, ChoosingTheOpponent)
{
    struct tcase {
        const char *line;
        const char *answer;  // nullptr: a fight begins
        int opponent;
    } cases[] = {
        {"kill", "Kill who?\n", -1},
        {"kill ", "Kill who?\n", -1},
        {"kill g", "You do not see them here.\n", -1},
        {"kill  guard", "You do not see them here.\n", -1},
        {"kill guardsman", nullptr, 0},
        {"kill gua", "You do not see them here.\n", -1},
        {"kill guard", nullptr, 0},  // two guards: the first in the table
        {"KILL GUARD", nullptr, 0},
        {"killxguard", nullptr, 0},
        {"kill warden", nullptr, 0},
        {"kill troll", "You do not see them here.\n", -1},
        {"kill monk", "You can't kill them!\n", -1},
        {"kill null", "You do not see them here.\n", -1},
        {"kill NU", "You do not see them here.\n", -1},
        {"killer", "You do not see them here.\n", -1},
    };
    for (auto &c : cases) {
        session s(arena());
        s.line(c.line).line("flee");
        if (!c.answer)
            s.key('k');
        std::string out = s.line("quit").run();
        if (c.answer) {
            EXPECT_EQ(reply(out, c.line), c.answer) << c.line;
            EXPECT_EQ(reply(out, "flee"), "What!?!\n") << c.line;
        } else {
            // Nothing is printed when the fight begins; the flee finds no way out.
            EXPECT_EQ(reply(out, c.line), "flee\r\n" + noexit + "What!?!\n") << c.line;
        }
        for (int i = 0; i <= 3; i++)
            EXPECT_EQ(npc[i].pos, i == c.opponent ? POS_FIGHTING : POS_STANDING) << c.line << " npc " << i;
        EXPECT_EQ(pl.pos, c.opponent >= 0 ? POS_FIGHTING : POS_STANDING) << c.line;
    }
}

TEST(Kill, AnyPositionMayStartAFight)
{
    session s(corridor());
    std::string out = s.line("sit").line("kill guard").line("flee").line("quit").run();
    EXPECT_NE(out.find("kill guard\r\nflee\r\nYou flee to the north.\n"), std::string::npos) << out;
}

TEST(Fight, OnlyFleeLeavesIt)
{
    const std::string longflee = "flee" + std::string(52, 'x');
    for (const char *flee : {"FLEE", "   flee", "fleeing", "flee north"}) {
        session s(corridor());
        s.line("kill guard").line("look").line("north").line("kill guard").line("").line(longflee);
        std::string out = s.line(flee).line("quit").run();
        std::string want = "kill guard\r\nlook\r\n" + prompt27 + "north\r\n" + prompt27 +
                           "kill guard\r\n" + prompt27 + "\r\n" + prompt27 + longflee + "\r\n" +
                           prompt27 + flee + "\r\nYou flee to the north.\nRoom 2.\n";
        EXPECT_NE(out.find(want), std::string::npos) << flee << "\n" << out;
    }
}

TEST(Fight, FleeingFromAOneExitRoomAlwaysGoesNorth)
{
    for (uint32_t start = 1000000; start < 1000000 + 40; start += 5) {
        session s(corridor(), start);
        std::string out = s.line("kill guard").line("flee").line("!").line("quit").run();
        EXPECT_EQ(reply(out, "flee"), "You flee to the north.\nRoom 2.\nNothing much here.\n") << start;
        // The repeated line is the flee, which outside a fight is unknown.
        EXPECT_EQ(reply(out, "!"), "What!?!\n") << start;
        EXPECT_EQ(pl.curloc, 2);
        EXPECT_EQ(pl.pos, POS_STANDING);
        EXPECT_EQ(npc[0].pos, POS_STANDING);
    }
}

TEST(Fight, FleeingTakesAnExitWalkingRefuses)
{
    session s(corridor("0,0,0,0,200,0,"));
    std::string out = s.line("up").line("kill guard").line("flee").line("quit").run();
    EXPECT_EQ(reply(out, "up"), "Alas, you cannot go that way...\n");
    EXPECT_NE(out.find("flee\r\nYou flee up.\n"), std::string::npos) << out;
    EXPECT_EQ(pl.curloc, 200);
    EXPECT_EQ(pl.pos, POS_STANDING);
}

TEST(Fight, FleeingFromARoomWithoutExitsKeepsBothFighting)
{
    session s(arena());
    // The key 'z' answers the warning and is not part of the next line.
    s.line("kill monk").line("kill troll").line("kill guard").line("flee").key('z');
    std::string out = s.line("sit").line("stand").line("n").line("score").line("quit").run();
    EXPECT_EQ(reply(out, "kill guard"), "flee\r\n" + noexit + "What!?!\n") << out;
    EXPECT_EQ(reply(out, "sit"), "You can't sit when you're fighting!\n");
    EXPECT_EQ(reply(out, "stand"), "You can't stand when you're fighting!\n");
    EXPECT_EQ(reply(out, "n"), "You must be standing to move.\n");
    EXPECT_NE(reply(out, "score").find("You are fighting.\n"), std::string::npos) << out;
    EXPECT_EQ(pl.pos, POS_FIGHTING);
    EXPECT_EQ(npc[0].pos, POS_FIGHTING);
}

TEST(Fight, EndOfInputAtTheNoExitWaitEndsTheGame)
{
    session s(arena());
    std::string out = s.line("kill guard").line("flee").run();
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(out.substr(out.size() - noexit.size()), noexit);
}

TEST(Fight, LeftAloneItTicksAt4kPlus2AndBeatsAtMostOnce)
{
    struct tcase {
        int begin;  // play second at which the fight begins
        std::vector<int> ticks, beats;
        int resumed = 0;  // KEY_REDRAW or KEY_RESIZE at once: stopped and continued, or resized
    } cases[] = {
        {0, {2, 6, 10, 14, 18}, {}},
        // A heartbeat falls due before any tick: it runs once, then ticks take over.
        {3, {6, 10, 14, 18, 22}, {4}},
        // The redraw of a resume or a resize is no key: the fight keeps its own clock.
        {0, {2, 6, 10, 14, 18}, {}, KEY_REDRAW},
        {0, {2, 6, 10, 14, 18}, {}, KEY_RESIZE},
    };
    for (auto &c : cases) {
        const uint32_t start = 1000000;
        session s(corridor(), start);
        s.wait(c.begin).line("kill guard");
        if (c.resumed)
            s.key(c.resumed);
        std::vector<int> ticks, beats;
        int seen_ticks = 0, seen_beats = 0;
        for (int i = 0; i < 20; i++)
            s.wait(1).then([&] {
                int t = (int)(fake_now() - start);
                for (; seen_ticks < tones(500); seen_ticks++)
                    ticks.push_back(t);
                for (; seen_beats < tones(80); seen_beats++)
                    beats.push_back(t);
            });
        std::string out = s.line("flee").line("quit").run();
        EXPECT_EQ(ticks, c.ticks) << c.begin << " " << c.resumed;
        EXPECT_EQ(beats, c.beats) << c.begin << " " << c.resumed;
        if (c.resumed) {
            EXPECT_NE(out.find("kill guard\r\n\n<27hp 90m 80mv leader: 100%> flee\r\n"), std::string::npos)
                << out;
        }
    }
    std::vector<std::string> tick = {"tone 500", "delay 30", "off"};
    auto at = std::find(fake_sounds().begin(), fake_sounds().end(), "tone 500");
    ASSERT_LE(at + 3, fake_sounds().end());
    EXPECT_EQ(std::vector<std::string>(at, at + 3), tick);
}

TEST(Fight, TicksSoundWithSoundOffToo)
{
    session s(corridor());
    std::string out = s.line("quiet").line("kill guard").wait(8).line("flee").line("quit").run();
    EXPECT_EQ(tones(500), 2);
    EXPECT_EQ(tones(80), 0);
}

TEST(Fight, NewsIsShownInTheLoopAndAnIgnoredLineFightsOn)
{
    int during = -1, after = -1;
    session s(corridor(), 1000000);
    // The fight begins at second 3, so the heartbeat at 4 runs in the fight loop.
    s.then([] { pl.hit = -2; }).wait(3).line("kill guard");
    s.wait(2).then([&] { during = pl.pos; }).line("x").then([&] { after = pl.pos; });
    std::string out = s.line("flee").line("quit").run();
    EXPECT_NE(out.find("kill guard\r\n\nYou are unconscious!\n\n<0hp 90m 80mv leader: 0%> x\r\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(during, POS_UNCONSCIOUS);
    EXPECT_EQ(after, POS_FIGHTING);
}

// After a long stall in a fight (a suspended laptop, a clock step) the ticks
// and beats that fell due are counted, but at most ten sound at once.
TEST(Fight, LongStallSoundsAtMostTenAndAnswersAtOnce)
{
    struct tcase {
        uint32_t away;   // seconds the fight was frozen
        int ticks, beats;
    } cases[] = {
        {3600, 10, 0},    // lands on 4k + 2: the two-second rule catches up
        {3602, 0, 10},    // lands on 4k: the heartbeats catch up, then the tick mark is fresh
    };
    for (auto &c : cases) {
        session s(corridor(), 1000000);
        s.wait(1).line("kill guard").wait(1);
        int ticks0 = 0, beats0 = 0;
        s.then([&] {
            ticks0 = tones(500);
            beats0 = tones(80);
            fake_set_now(fake_now() + c.away);
        });
        int ticks = 0, beats = 0;
        s.line("x").then([&] {
            ticks = tones(500) - ticks0;
            beats = tones(80) - beats0;
        });
        s.line("flee").line("quit").run();
        EXPECT_EQ(ticks, c.ticks) << c.away;
        EXPECT_EQ(beats, c.beats) << c.away;
        EXPECT_EQ(pl.pos, POS_STANDING) << "the flee was answered";
    }
}
