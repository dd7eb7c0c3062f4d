// The speaker: the square-wave generator on sample buffers, and the ALSA
// path on devices that play to nowhere or don't exist.
#include "platform/audio.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Zero counts as positive, so a square wave changes sign twice a period. The first sample has
// nothing before it, so n whole periods give 2n - 1 crossings, and a buffer of no samples or one
// gives 0.
int crossings(const std::vector<int16_t> &s)
{
    int n = 0;
    for (size_t i = 1; i < s.size(); i++)
        if ((s[i - 1] < 0) != (s[i] < 0))
            n++;
    return n;
}

// A fresh generator for each call, so the tone begins at the start of its period. The level of
// 1000 is the one the callers compare samples with.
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
        // Two sign changes a period: 500 Hz for 1000 ms wants 1000. The 6000 Hz case at rate 8000
        // is held at 4000 Hz, so it wants 2 * 4000 * 100 / 1000 = 800 from 800 samples, which have
        // only 799 neighbouring pairs; hence the tolerance of 1.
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
    // Initialised but not yet given a frequency, the generator must already write silence.
    tone_fill(&g, s.data(), s.size());
    for (int16_t v : s)
        ASSERT_EQ(v, 0);

    tone_set(&g, 500);
    // A period is 48000 / 500 = 96 samples, so 150 samples stop 54 into the second one. A phase
    // kept across the silence would make the second beep differ from the first.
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
    // The vector starts as zeros and the two fills cover it exactly, 100 + 380 samples. A gap at
    // the change of pitch, or a sample left unwritten, therefore shows up as a 0.
    std::vector<int16_t> s(480);
    tone_fill(&g, s.data(), 100);
    tone_set(&g, 1000);
    tone_fill(&g, s.data() + 100, 380);
    for (int16_t v : s)
        ASSERT_NE(v, 0);
}

struct length_case {
    int rate, ms, calls;
    // Sum over all the calls, not the length of one.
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
        // Carries the fraction of a sample from one call to the next, so it must outlive the inner
        // loop and start at 0 for each case. At 22050 Hz, 10 ms is 220.5 samples: three calls make
        // 661 with a half left over, where dropping the fraction each time would make 660.
        int rest = 0;
        size_t total = 0;
        for (int i = 0; i < c.calls; i++)
            total += tone_len(c.rate, c.ms, &rest);
        EXPECT_EQ(total, c.total);
    }
}

TEST(ToneGen, RampsFadeFromAndToSilence)
{
    // One whole period of 500 Hz at 48000 Hz. The ramp thus covers both signs of the wave, which
    // is why the checks below compare absolute values.
    const size_t len = 96;
    std::vector<int16_t> up = tone(48000, 500, 300);
    tone_ramp(up.data(), up.size(), 0, len, false);
    EXPECT_EQ(up[0], 0);
    for (size_t i = 1; i < len; i++)
        ASSERT_GE(std::abs(up[i]), std::abs(up[i - 1])) << i;
    // Past its end a rising ramp leaves the samples at full level, whereas the falling one below
    // silences whatever follows it.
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
    // The third argument is how far into the ramp the buffer begins. The first piece used up 40
    // steps, so this one goes on at 40; starting at 0 again would fade in twice.
    tone_ramp(split.data() + 40, split.size() - 40, 40, len, false);
    EXPECT_EQ(whole, split);
}

// ---- the device ----

double millis_of(void (*f)(int), int ms)
{
    // The steady clock is not moved when the system time is set, so the difference is a true
    // waiting time.
    auto t0 = std::chrono::steady_clock::now();
    f(ms);
    std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
    return d.count();
}

// TearDown also runs after a failed ASSERT has left the test early, so an open device or a tone
// still on does not reach the next test.
struct Speaker : testing::Test {
    void TearDown() override { audio_close(); }
};

#ifdef ORLESK_HAVE_ALSA

// A device that plays to nowhere, or into a file.

TEST_F(Speaker, PlaysTonesOnTheNullDevice)
{
    ASSERT_TRUE(audio_open_device("null"));
    audiostat st;
    audio_stat(&st);
    ASSERT_TRUE(st.open);
    ASSERT_GT(st.rate, 0);
    // The count is compared as a difference, so the test does not depend on where it started.
    unsigned long before = st.played;

    audio_tone_on(500);
    double took = millis_of(audio_delay, 30);
    audio_tone_off();
    EXPECT_GE(took, 30.0);
    // The lower bound is the rule: a delay may not end early. The upper one leaves 500 ms of slack
    // for a busy machine.
    EXPECT_LT(took, 530.0);
    audio_stat(&st);
    int rest = 0;
    // The device picks the rate, so the expected count is worked out from it: 1440 samples at
    // 48000 Hz.
    EXPECT_EQ(st.played - before, tone_len(st.rate, 30, &rest));
    EXPECT_EQ(st.dropped, 0u);

    // Off, a delay only waits.
    before = st.played;
    audio_delay(10);
    audio_stat(&st);
    EXPECT_EQ(st.played, before);
}

TEST_F(Speaker, BackToBackClicksDoNotDrift)
{
    ASSERT_TRUE(audio_open_device("null"));
    audiostat st;
    audio_stat(&st);
    unsigned long before = st.played;
    for (int i = 0; i < 20; i++) {
        audio_tone_on(80);
        audio_delay(10);
        audio_tone_off();
    }
    audio_stat(&st);
    int rest = 0;
    // Each click is worth the length of a single 10 ms delay, for example 20 * 480 = 9600 samples
    // at 48000 Hz, so nothing is lost or added where one tone stops and the next starts.
    EXPECT_EQ(st.played - before, 20 * tone_len(st.rate, 10, &rest));
    EXPECT_EQ(st.dropped, 0u);
}

TEST_F(Speaker, ALongToneIsWrittenInPieces)
{
    // Longer than the device's buffer. The null device takes each piece at
    // once; a real one makes the loop wait for room.
    ASSERT_TRUE(audio_open_device("null"));
    audiostat st;
    audio_stat(&st);
    unsigned long before = st.played;
    audio_tone_on(500);
    double took = millis_of(audio_delay, 300);
    audio_tone_off();
    EXPECT_GE(took, 300.0);
    EXPECT_LT(took, 800.0);
    audio_stat(&st);
    int rest = 0;
    // Dropped samples are added in because this test checks that the pieces account for the whole
    // tone, 14400 samples at 48000 Hz, and not that the device took them all.
    EXPECT_EQ(st.played + st.dropped - before, tone_len(st.rate, 300, &rest));
}

TEST_F(Speaker, WhatReachesTheDeviceFadesInAndOut)
{
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
    // characters.
    char path[] = "/tmp/orlesk_audio_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the name is needed: the ALSA file device opens the path by itself.
    close(fd);
    std::string dev = std::string("file:FILE=") + path + ",FORMAT=raw";
    ASSERT_TRUE(audio_open_device(dev.c_str()));
    audiostat st;
    audio_stat(&st);
    audio_tone_on(500);
    audio_delay(30);
    audio_tone_off();
    // Closed before the file is read, so that what was played has reached it. The rate was taken
    // earlier, while the device was still open.
    audio_close();

    FILE *f = fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    // Room for a full second, far more than the 30 ms played, so that surplus samples would be
    // read too and fail the size check. The resize then trims to what fread returned.
    std::vector<int16_t> s(st.rate);
    s.resize(fread(s.data(), sizeof s[0], s.size(), f));
    fclose(f);
    remove(path);

    int rest = 0;
    ASSERT_EQ(s.size(), tone_len(st.rate, 30, &rest));
    EXPECT_EQ(s.front(), 0);
    EXPECT_EQ(s.back(), 0);
    // The second sample is still inside the fade, the middle one is well past it.
    EXPECT_LT(std::abs(s[1]), std::abs(s[s.size() / 2]));
    EXPECT_NEAR(crossings(s), 2 * 500 * 30 / 1000, 1);
}

#endif

// ---- both builds ----

TEST_F(Speaker, AMissingDeviceIsSilence)
{
    // The ALSA library prints its own errors to stderr by default; on a game's screen they would
    // land in the middle of the text, so the test demands none.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(audio_open_device("orlesk_no_such_device"));
    audio_tone_on(500);
    double took = millis_of(audio_delay, 30);
    audio_tone_off();
    audio_tone_on(80);
    audio_delay(10);
    audio_tone_off();
    std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(said, "");
    // Without a device the delay must still take its time, or the game would run faster on a
    // silent machine.
    EXPECT_GE(took, 30.0);
    EXPECT_LT(took, 530.0);
    // Nor is the default device tried after the failure.
    audiostat st;
    audio_stat(&st);
    EXPECT_FALSE(st.open);
}

// Environment variables changed for a test and put back after it.
struct saved_env {
    // Name and former value in the order of the changes. An empty optional means the variable was
    // not set, which differs from set but empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> was;
    void set(const char *name, const char *value)  // null: unset
    {
        const char *v = getenv(name);
        // The value is copied before the change, since the pointer from getenv may not survive
        // setenv or unsetenv.
        was.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~saved_env()
    {
        // Backwards, so that a variable set twice ends with its oldest value, the one from before
        // the test.
        for (auto it = was.rbegin(); it != was.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }
};

struct env_case {
    const char *ssh_connection, *ssh_tty, *pulse_server;
    bool remote;
};

TEST(SpeakerSession, OverSshOnlyWhenAudioIsSentBack)
{
    const env_case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"10.0.0.2 51000 10.0.0.1 22", nullptr, nullptr, true},
        {nullptr, "/dev/pts/3", nullptr, true},
        {"10.0.0.2 51000 10.0.0.1 22", "/dev/pts/3", nullptr, true},
        {"10.0.0.2 51000 10.0.0.1 22", "/dev/pts/3", "tcp:localhost:4713", false},
        {"", "", nullptr, false},  // set but empty, as some shells leave them
        {nullptr, nullptr, "tcp:localhost:4713", false},
    };
    for (const env_case &c : cases) {
        // Lives for one case only. All three variables are set or unset each time, because the
        // tests may themselves be run over SSH or with a sound server named.
        saved_env env;
        env.set("SSH_CONNECTION", c.ssh_connection);
        env.set("SSH_TTY", c.ssh_tty);
        env.set("PULSE_SERVER", c.pulse_server);
        SCOPED_TRACE(testing::Message() << (c.ssh_connection ? c.ssh_connection : "-") << " / "
                                        << (c.ssh_tty ? c.ssh_tty : "-") << " / "
                                        << (c.pulse_server ? c.pulse_server : "-"));
        EXPECT_EQ(audio_remote_session(), c.remote);
    }
}

#ifdef ORLESK_HAVE_ALSA

// What the machine itself offers, beyond the user's folders and environment.
bool machine_has_sound()
{
    namespace fs = std::filesystem;
    // With an error code these calls do not throw for a missing path; a missing /dev/snd gives an
    // iterator already at its end, and the loop is skipped.
    std::error_code ec;
    if (fs::exists("/etc/asound.conf", ec) || fs::exists("/run/pulse/native", ec))
        return true;
    for (const fs::directory_entry &e : fs::directory_iterator("/dev/snd", ec)) {
        std::string n = e.path().filename();
        // Linux names these devices like pcmC0D0p, with a final p for playback and c for capture.
        // A machine that can only record does not count.
        if (n.rfind("pcmC", 0) == 0 && n.back() == 'p')
            return true;
    }
    return false;
}

struct likely_case {
    const char *var, *value;  // one variable set for the case, or none
    const char *file;         // made under the case's folder: home/, run/ or conf/
    bool likely;
};

TEST(SpeakerSession, TriesTheDefaultDeviceOnlyWhereSoundCanGo)
{
    const likely_case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"PULSE_SERVER", "tcp:localhost:4713", nullptr, true},
        {"PULSE_SERVER", "", nullptr, false},
        {"PIPEWIRE_REMOTE", "pipewire-0", nullptr, true},
        {"ALSA_CONFIG_PATH", "/etc/orlesk-alsa.conf", nullptr, true},
        {nullptr, nullptr, "run/pulse/native", true},
        {nullptr, nullptr, "run/pipewire-0", true},
        {nullptr, nullptr, "run/bus", false},
        {nullptr, nullptr, "home/.asoundrc", true},
        {nullptr, nullptr, "home/.config/alsa/asoundrc", true},
        {nullptr, nullptr, "conf/alsa/asoundrc", true},
    };
    namespace fs = std::filesystem;
    bool machine = machine_has_sound();
    for (const likely_case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.var ? c.var : "") << "=" << (c.value ? c.value : "")
                                        << " " << (c.file ? c.file : ""));
        // Only the cases expecting false depend on the machine; a source of sound added by a case
        // makes the answer true anywhere. Skipping here, before the folder is made, leaves nothing
        // to remove.
        if (!c.likely && machine)
            continue;  // this machine has a device or a configuration of its own
        char tmpl[] = "/tmp/orlesk_probe_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        fs::path dir = tmpl;
        for (const char *sub : {"home", "run", "conf"})
            fs::create_directory(dir / sub);
        if (c.file) {
            // Makes the folders between as well, such as home/.config/alsa for the asoundrc in it.
            fs::create_directories((dir / c.file).parent_path());
            // The file stays empty: its being there is enough for the case.
            FILE *f = fopen((dir / c.file).c_str(), "w");
            ASSERT_NE(f, nullptr);
            fclose(f);
        }
        {
            // The inner block ends before the folder is removed, so the variables are back to
            // their old values by then and no longer point into it.
            saved_env env;
            env.set("HOME", (dir / "home").c_str());
            env.set("XDG_RUNTIME_DIR", (dir / "run").c_str());
            env.set("XDG_CONFIG_HOME", (dir / "conf").c_str());
            for (const char *v : {"PULSE_SERVER", "PIPEWIRE_REMOTE", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR"})
                env.set(v, nullptr);
            // After the clearing above, which would otherwise wipe out the one variable under
            // test.
            if (c.var)
                env.set(c.var, c.value);
            EXPECT_EQ(audio_device_likely(), c.likely);
        }
        fs::remove_all(dir);
    }
}

#endif

} // namespace

// Where nothing can be heard a delay is not waited here: the terminal owes
// it to its next wait for a key, which saves a wake-up for every click.
TEST_F(Speaker, NothingHeardIsNoWait)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(audio_open_device("orlesk_no_such_device"));
    audio_tone_on(80);
    // The tone is on, so the false comes from the missing device and not from a speaker that was
    // switched off.
    EXPECT_FALSE(audio_play(10));
    audio_tone_off();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
