// The speaker: the square-wave generator on sample buffers.
#include "platform/audio.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

namespace {

int crossings(const std::vector<int16_t> &s)
{
    int n = 0;
    for (size_t i = 1; i < s.size(); i++)
        if ((s[i - 1] < 0) != (s[i] < 0))
            n++;
    return n;
}

std::vector<int16_t> tone(int rate, int hz, size_t n)
{
    tonegen g;
    tone_init(&g, rate, 1000);
    tone_set(&g, hz);
    std::vector<int16_t> s(n);
    tone_fill(&g, s.data(), n);
    return s;
}

// ---- the generator ----

struct pitch_case {
    int rate, hz, ms;
    int heard_hz;  // what comes out: at most half the rate
};

TEST(ToneGen, SoundsTheFrequencyAsked)
{
    const pitch_case cases[] = {
        {48000, 500, 1000, 500},   // the combat tick
        {48000, 80, 1000, 80},     // the heartbeat click
        {44100, 500, 1000, 500},   // period not a whole number of samples
        {44100, 80, 500, 80},
        {8000, 440, 250, 440},
        {8000, 6000, 100, 4000},   // above half the rate: held at half the rate
        {48000, 1, 3000, 1},
    };
    for (const pitch_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz rate, " << c.hz << " Hz tone");
        std::vector<int16_t> s = tone(c.rate, c.hz, (size_t)c.rate * c.ms / 1000);
        int want = 2 * c.heard_hz * c.ms / 1000;
        EXPECT_NEAR(crossings(s), want, 1);
        for (int16_t v : s)
            ASSERT_TRUE(v == 1000 || v == -1000) << v;
    }
}

TEST(ToneGen, SilentWhenOffAndStartsAfreshWhenOnAgain)
{
    tonegen g;
    tone_init(&g, 48000, 1000);
    std::vector<int16_t> s(1000);
    tone_fill(&g, s.data(), s.size());
    for (int16_t v : s)
        ASSERT_EQ(v, 0);

    tone_set(&g, 500);
    std::vector<int16_t> first(150);
    tone_fill(&g, first.data(), first.size());
    tone_set(&g, 0);
    tone_fill(&g, s.data(), s.size());
    for (int16_t v : s)
        ASSERT_EQ(v, 0);

    // Two equal beeps give the same samples, whatever phase the first ended on.
    tone_set(&g, 500);
    std::vector<int16_t> second(150);
    tone_fill(&g, second.data(), second.size());
    EXPECT_EQ(first, second);
}

TEST(ToneGen, ChangingPitchKeepsSounding)
{
    tonegen g;
    tone_init(&g, 48000, 1000);
    tone_set(&g, 500);
    std::vector<int16_t> s(480);
    tone_fill(&g, s.data(), 100);
    tone_set(&g, 1000);
    tone_fill(&g, s.data() + 100, 380);
    for (int16_t v : s)
        ASSERT_NE(v, 0);
}

struct length_case {
    int rate, ms, calls;
    size_t total;
};

TEST(ToneGen, LengthOfADelayInSamples)
{
    const length_case cases[] = {
        {48000, 30, 1, 1440},
        {48000, 10, 1, 480},
        {44100, 10, 1, 441},
        {44100, 1, 1000, 44100},  // 44.1 samples a millisecond: the fractions add up
        {22050, 10, 3, 661},      // 661.5: the half stays carried
        {11025, 1, 40, 441},
        {48000, 0, 5, 0},
        {48000, -10, 1, 0},
    };
    for (const length_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.calls << " x " << c.ms << " ms");
        int rest = 0;
        size_t total = 0;
        for (int i = 0; i < c.calls; i++)
            total += tone_len(c.rate, c.ms, &rest);
        EXPECT_EQ(total, c.total);
    }
}

TEST(ToneGen, RampsFadeFromAndToSilence)
{
    const size_t len = 96;
    std::vector<int16_t> up = tone(48000, 500, 300);
    tone_ramp(up.data(), up.size(), 0, len, false);
    EXPECT_EQ(up[0], 0);
    for (size_t i = 1; i < len; i++)
        ASSERT_GE(std::abs(up[i]), std::abs(up[i - 1])) << i;
    for (size_t i = len; i < up.size(); i++)
        ASSERT_EQ(std::abs(up[i]), 1000) << i;

    std::vector<int16_t> down = tone(48000, 500, 200);
    tone_ramp(down.data(), down.size(), 0, len, true);
    EXPECT_EQ(down[len - 1], 0);
    for (size_t i = 1; i < len; i++)
        ASSERT_LE(std::abs(down[i]), std::abs(down[i - 1])) << i;
    for (size_t i = len; i < down.size(); i++)
        ASSERT_EQ(down[i], 0) << i;

    // A ramp split over two buffers is the ramp in one.
    std::vector<int16_t> whole = tone(48000, 500, 300), split = whole;
    tone_ramp(whole.data(), whole.size(), 0, len, false);
    tone_ramp(split.data(), 40, 0, len, false);
    tone_ramp(split.data() + 40, split.size() - 40, 40, len, false);
    EXPECT_EQ(whole, split);
}

} // namespace
