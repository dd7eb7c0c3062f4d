// The speaker through ALSA's default device (and from there PulseAudio or
// PipeWire). The game only ever waits for the delays it asks for: the PCM is
// non-blocking with a short buffer, and samples that find no room are dropped.
// The library is loaded only when a tone is about to sound somewhere: mapped
// at start-up it would double the game's memory, on machines that have no
// sound at all just as on those that do.
#include "platform/audio.h"
#include "platform/compat.h"
#include <alsa/asoundlib.h>
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Every library call the speaker makes, looked up once the library is loaded.
#define ALSA_CALLS(X)                                                              \
    X(snd_lib_error_set_handler) X(snd_pcm_open) X(snd_pcm_close) X(snd_pcm_drop)  \
    X(snd_pcm_prepare) X(snd_pcm_resume) X(snd_pcm_avail) X(snd_pcm_writei)        \
    X(snd_pcm_hw_params_sizeof) X(snd_pcm_hw_params_any)                          \
    X(snd_pcm_hw_params_set_access) X(snd_pcm_hw_params_set_format)               \
    X(snd_pcm_hw_params_set_channels) X(snd_pcm_hw_params_set_rate_near)          \
    X(snd_pcm_hw_params_set_buffer_time_near) X(snd_pcm_hw_params_set_period_time_near) \
    X(snd_pcm_hw_params) X(snd_pcm_sw_params_sizeof) X(snd_pcm_sw_params_current) \
    X(snd_pcm_sw_params_set_start_threshold) X(snd_pcm_sw_params)

struct {
#define FIELD(f) decltype(&::f) f;
    ALSA_CALLS(FIELD)
#undef FIELD
} lib;

constexpr int WANT_RATE = 48000;
constexpr unsigned BUFFER_US = 50000;  // a whole combat tick goes in at one write
constexpr unsigned PERIOD_US = 10000;
constexpr int AMP = 6000;              // about a fifth of full scale: a beep, not a blast
constexpr size_t CHUNK = 4096;         // samples generated per write
constexpr size_t RAMP_MAX = 400;       // 2 ms at up to 200 kHz
constexpr size_t PARAMS_MAX = 4096;    // room for the library's parameter records (under 1 kB today)

snd_pcm_t *pcm;
bool tried;          // a device was opened or tried: never try again on our own
int rate = WANT_RATE;
size_t ramp;         // fade length in samples, 2 ms
tonegen gen;
int rest;            // fraction of a sample carried between delays
size_t since_on;     // samples generated since the tone came on, for the fade-in
unsigned long played, dropped;

// The last ramp's worth of tone is held back until we know whether the tone
// goes on (written with the next delay) or stops (faded out and written), so
// the fade-out lies within the tone's time and back-to-back beeps don't drift.
int16_t held[RAMP_MAX];
size_t nheld;
int16_t buf[RAMP_MAX + CHUNK];

void quiet(const char *, int, const char *, int, const char *, ...) {}

bool set(const char *name)
{
    const char *v = getenv(name);
    return v && *v;
}

void reset_tone()
{
    tone_init(&gen, rate, AMP);
    rest = 0;
    since_on = 0;
    nheld = 0;
}

bool configure(snd_pcm_t *p)
{
    // The library sizes its records only at run time; one larger than the
    // room kept for it means no sound rather than a write past it.
    alignas(max_align_t) static unsigned char hwbuf[PARAMS_MAX], swbuf[PARAMS_MAX];
    size_t hwsize = lib.snd_pcm_hw_params_sizeof();
    size_t swsize = lib.snd_pcm_sw_params_sizeof();
    if (hwsize > sizeof hwbuf || swsize > sizeof swbuf)
        return false;
    snd_pcm_hw_params_t *hw = (snd_pcm_hw_params_t *)hwbuf;
    memset(hw, 0, hwsize);
    unsigned r = WANT_RATE, buffer_us = BUFFER_US, period_us = PERIOD_US;
    int dir = 0;
    if (lib.snd_pcm_hw_params_any(p, hw) < 0 ||
        lib.snd_pcm_hw_params_set_access(p, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        lib.snd_pcm_hw_params_set_format(p, hw, SND_PCM_FORMAT_S16) < 0 ||
        lib.snd_pcm_hw_params_set_channels(p, hw, 1) < 0 ||
        lib.snd_pcm_hw_params_set_rate_near(p, hw, &r, &dir) < 0)
        return false;
    // Both near-misses are fine; the device keeps what it can do.
    lib.snd_pcm_hw_params_set_buffer_time_near(p, hw, &buffer_us, &dir);
    lib.snd_pcm_hw_params_set_period_time_near(p, hw, &period_us, &dir);
    if (lib.snd_pcm_hw_params(p, hw) < 0)
        return false;
    if (r < 1000 || r > 200000)
        return false;

    // Start on the first sample written: a beep must not wait for a full buffer.
    snd_pcm_sw_params_t *sw = (snd_pcm_sw_params_t *)swbuf;
    memset(sw, 0, swsize);
    if (lib.snd_pcm_sw_params_current(p, sw) < 0 ||
        lib.snd_pcm_sw_params_set_start_threshold(p, sw, 1) < 0 ||
        lib.snd_pcm_sw_params(p, sw) < 0)
        return false;

    rate = (int)r;
    ramp = (size_t)rate / 500;
    if (ramp > RAMP_MAX)
        ramp = RAMP_MAX;
    if (ramp < 1)
        ramp = 1;
    return true;
}

// Loads the library and looks up its calls, once; false when it is not installed.
bool load()
{
    static bool done, ok;
    if (done)
        return ok;
    done = true;
    void *h = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return false;
    ok = true;
#define LOOKUP(f) ok = ok && (lib.f = reinterpret_cast<decltype(lib.f)>(dlsym(h, #f))) != nullptr;
    ALSA_CALLS(LOOKUP)
#undef LOOKUP
    if (!ok) {
        dlclose(h);
        return false;
    }
    lib.snd_lib_error_set_handler(quiet);
    return true;
}

bool exists(const char *dir, const char *name)
{
    char path[512];
    snprintf(path, sizeof path, "%s%s", dir, name);
    struct stat st;
    return stat(path, &st) == 0;
}

bool playback_card()
{
    DIR *d = opendir("/dev/snd");
    if (!d)
        return false;
    bool found = false;
    while (dirent *e = readdir(d)) {
        size_t len = strlen(e->d_name);
        if (strncmp(e->d_name, "pcmC", 4) == 0 && e->d_name[len - 1] == 'p') {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

bool open_named(const char *name)
{
    tried = true;
    if (!load())
        return false;
    snd_pcm_t *p;
    if (lib.snd_pcm_open(&p, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return false;
    if (!configure(p)) {
        lib.snd_pcm_close(p);
        return false;
    }
    pcm = p;
    return true;
}

// An underrun after each beep is the normal way the stream falls silent; a
// suspend is recovered without the library's own recovery, which sleeps.
bool recover(long err)
{
    if (err == -ESTRPIPE && lib.snd_pcm_resume(pcm) == 0)
        return true;
    if (err == -EPIPE || err == -ESTRPIPE)
        return lib.snd_pcm_prepare(pcm) == 0;
    return false;
}

long room()
{
    snd_pcm_sframes_t a = lib.snd_pcm_avail(pcm);
    if (a < 0) {
        if (!recover(a))
            return -1;
        a = lib.snd_pcm_avail(pcm);
    }
    return a < 0 ? -1 : (long)a;
}

void put(const int16_t *s, size_t n)
{
    if (n == 0)
        return;
    snd_pcm_sframes_t w = lib.snd_pcm_writei(pcm, s, n);
    if (w == -EPIPE || w == -ESTRPIPE) {
        if (recover(w))
            w = lib.snd_pcm_writei(pcm, s, n);
    }
    if (w < 0)
        w = 0;
    played += (unsigned long)w;
    dropped += (unsigned long)(n - (size_t)w);
}

timespec now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

timespec later(timespec t, long ns)
{
    t.tv_sec += ns / 1000000000L;
    t.tv_nsec += ns % 1000000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec++;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

bool before(timespec a, timespec b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void sleep_until(timespec t)
{
    while (compat::sleep_until(t) == EINTR) {
    }
}

// Hands n more samples of tone to the device, as fast as it takes them and no
// later than the deadline; whatever is left then is dropped.
void feed(size_t n, timespec deadline)
{
    while (n > 0) {
        long r = room();
        if (r < 0) {
            dropped += n;
            return;
        }
        size_t k = n < CHUNK ? n : CHUNK;
        if ((size_t)r < k)
            k = (size_t)r;
        if (k == 0) {
            timespec t = now();
            if (!before(t, deadline)) {
                dropped += n;
                return;
            }
            timespec nap = later(t, 1000000L);
            sleep_until(before(nap, deadline) ? nap : deadline);
            continue;
        }
        memcpy(buf, held, nheld * sizeof held[0]);
        int16_t *fresh = buf + nheld;
        tone_fill(&gen, fresh, k);
        if (since_on < ramp)
            tone_ramp(fresh, k, since_on, ramp, false);
        since_on += k;
        size_t total = nheld + k;
        size_t keep = total < ramp ? total : ramp;
        put(buf, total - keep);
        memcpy(held, buf + total - keep, keep * sizeof held[0]);
        nheld = keep;
        n -= k;
    }
}

} // namespace

bool audio_device_likely()
{
    // A sound server named, or a configuration put in ALSA's place.
    if (set("PULSE_SERVER") || set("PIPEWIRE_REMOTE") || set("ALSA_CONFIG_PATH") ||
        set("ALSA_CONFIG_DIR"))
        return true;
    // A running server's socket, in the user's runtime folder or system-wide.
    const char *run = getenv("XDG_RUNTIME_DIR");
    char uidrun[32];
    if (!run || !*run) {
        snprintf(uidrun, sizeof uidrun, "/run/user/%u", (unsigned)getuid());
        run = uidrun;
    }
    if (exists(run, "/pulse/native") || exists(run, "/pipewire-0") ||
        exists("/run/pulse/native", ""))
        return true;
    // A configuration of one's own or the machine's may name any default.
    const char *home = getenv("HOME");
    const char *conf = getenv("XDG_CONFIG_HOME");
    if (home && *home && (exists(home, "/.asoundrc") || exists(home, "/.config/alsa/asoundrc")))
        return true;
    if ((conf && *conf && exists(conf, "/alsa/asoundrc")) || exists("/etc/asound.conf", ""))
        return true;
    return playback_card();
}

bool audio_remote_session()
{
    // Over SSH the default device is the far machine's, which the player
    // can't hear. A user who sends audio back says where with PULSE_SERVER,
    // which the PulseAudio and PipeWire clients both follow.
    return (set("SSH_CONNECTION") || set("SSH_TTY")) && !set("PULSE_SERVER");
}

// The tone sounds only during delays: the game always follows a tone with a
// delay and then turns it off, so nothing is played between calls.
void audio_tone_on(int hz)
{
    if (hz <= 0) {
        audio_tone_off();
        return;
    }
    if (gen.rate == 0 || gen.hz == 0)
        reset_tone();
    tone_set(&gen, hz);
}

void audio_delay(int ms)
{
    if (ms > 0 && !audio_play(ms))
        sleep_until(later(now(), (long)ms * 1000000L));
}

bool audio_play(int ms)
{
    if (ms <= 0)
        return false;
    timespec deadline = later(now(), (long)ms * 1000000L);
    if (gen.hz != 0) {
        // Opened here rather than at tone on so that the one slow open is
        // counted within the first delay.
        if (!pcm && !tried) {
            tried = true;
            if (!audio_remote_session() && audio_device_likely() && open_named("default")) {
                int hz = gen.hz;  // the device may have chosen another rate
                reset_tone();
                tone_set(&gen, hz);
            }
        }
        if (pcm) {
            feed(tone_len(rate, ms, &rest), deadline);
            sleep_until(deadline);
            return true;
        }
    }
    return false;
}

void audio_tone_off()
{
    if (pcm && nheld > 0) {
        tone_ramp(held, nheld, 0, nheld, true);
        long r = room();
        size_t n = r < 0 ? 0 : (size_t)r < nheld ? (size_t)r : nheld;
        put(held, n);
        dropped += nheld - n;
    }
    nheld = 0;
    since_on = 0;
    rest = 0;
    tone_set(&gen, 0);
}

void audio_close()
{
    if (pcm) {
        // Drop, never drain: draining waits for the queue to play out.
        lib.snd_pcm_drop(pcm);
        lib.snd_pcm_close(pcm);
        pcm = nullptr;
    }
    nheld = 0;
    tone_set(&gen, 0);
}

bool audio_open_device(const char *name)
{
    audio_close();
    bool ok = open_named(name);
    reset_tone();
    return ok;
}

void audio_stat(audiostat *s)
{
    s->open = pcm != nullptr;
    s->rate = pcm ? rate : 0;
    s->played = played;
    s->dropped = dropped;
}
