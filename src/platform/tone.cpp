// The square-wave generator behind the speaker: pure, no device.
#include "platform/audio.h"

void tone_init(tonegen *g, int rate, int amp)
{
    g->rate = rate > 0 ? rate : 1;
    g->hz = 0;
    g->phase = 0;
    g->amp = amp < 0 ? 0 : amp > 32767 ? 32767 : amp;
}

void tone_set(tonegen *g, int hz)
{
    // Above half the rate a square wave only aliases into a lower pitch.
    if (hz < 0)
        hz = 0;
    if (hz > g->rate / 2)
        hz = g->rate / 2;
    // Every tone starts on the rising half, so two equal beeps sound alike.
    if (hz == 0 || g->hz == 0)
        g->phase = 0;
    g->hz = hz;
}

void tone_fill(tonegen *g, int16_t *out, size_t n)
{
    if (g->hz == 0) {
        for (size_t i = 0; i < n; i++)
            out[i] = 0;
        return;
    }
    // phase counts in steps of hz up to rate, so the period averages exactly
    // rate/hz samples even when that is not a whole number.
    uint32_t rate = (uint32_t)g->rate, hz = (uint32_t)g->hz, phase = g->phase;
    int16_t hi = (int16_t)g->amp, lo = (int16_t)-g->amp;
    for (size_t i = 0; i < n; i++) {
        out[i] = 2 * phase < rate ? hi : lo;
        phase += hz;
        if (phase >= rate)
            phase -= rate;
    }
    g->phase = phase;
}

size_t tone_len(int rate, int ms, int *rest)
{
    if (rate <= 0 || ms <= 0)
        return 0;
    long long total = (long long)rate * ms + *rest;
    *rest = (int)(total % 1000);
    return (size_t)(total / 1000);
}

void tone_ramp(int16_t *s, size_t n, size_t at, size_t len, bool down)
{
    for (size_t i = 0; i < n; i++) {
        size_t k = at + i;
        if (k >= len) {
            if (down)
                s[i] = 0;
            continue;
        }
        // Up: 0 .. (len-1)/len; down: (len-1)/len .. 0, so the edge sample is silent.
        long long w = down ? (long long)(len - 1 - k) : (long long)k;
        s[i] = (int16_t)(s[i] * w / (long long)len);
    }
}
