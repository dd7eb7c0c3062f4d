// The PC speaker, heard through the audio system. The terminal platform's
// plat_sound / plat_delay / plat_nosound call these. Silent, without a word,
// when there is no device.
#pragma once
#include <cstddef>
#include <cstdint>

void audio_tone_on(int hz);   // the tone sounds during the following delays
void audio_delay(int ms);     // lasts ms milliseconds, playing the tone if on
// Plays the tone that is on for ms milliseconds and returns when they are
// over; where nothing can be heard (no tone, no device) returns false at
// once, and the wait is the caller's.
bool audio_play(int ms);
void audio_tone_off();
void audio_close();           // on the way out

// Square-wave generator, pure, for the sample buffers (and its tests).
struct tonegen {
    int rate;          // samples per second
    int hz;            // 0: silence
    uint32_t phase;    // position within the period, in samples * hz
    int amp;
};
void tone_init(tonegen *g, int rate, int amp);
void tone_set(tonegen *g, int hz);
// Fills n mono 16-bit samples.
void tone_fill(tonegen *g, int16_t *out, size_t n);
// Samples that ms milliseconds take at rate. *rest (start it at 0) carries
// the fraction to the next call, so many short delays add up exactly.
size_t tone_len(int rate, int ms, int *rest);
// Fades s[0..n) in from silence, or out to silence when down, along a linear
// ramp of len samples of which s[0] is step `at`. Past the ramp a fade-in
// leaves samples as they are and a fade-out silences them.
void tone_ramp(int16_t *s, size_t n, size_t at, size_t len, bool down);

// For tests and diagnostics.
// Closes any open device and opens the named one ("null" plays to nowhere),
// whatever audio_device_likely says. Afterwards the default device is no
// longer tried. False when it can't be opened.
bool audio_open_device(const char *name);
// A playback device, a running sound server or a configuration that may
// lead to one is there: only then is the default device tried, since
// loading the audio library to find out costs far more than looking.
bool audio_device_likely();
// The player is over SSH with no audio sent back: the default device would
// sound on the far machine, so it is never opened.
bool audio_remote_session();
struct audiostat {
    bool open;              // a device is open
    int rate;               // its samples per second
    unsigned long played;   // samples handed to it so far
    unsigned long dropped;  // samples it had no room for
};
void audio_stat(audiostat *s);
