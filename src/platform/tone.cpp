// Placeholder square-wave generator (replaced by the audio work).
#include "platform/audio.h"

void tone_init(tonegen *g, int rate, int amp)
{
    g->rate = rate;
    g->hz = 0;
    g->phase = 0;
    g->amp = amp;
}

void tone_set(tonegen *g, int hz)
{
    g->hz = hz;
}

void tone_fill(tonegen *g, int16_t *out, size_t n)
{
    for (size_t i = 0; i < n; i++)
        out[i] = 0;
    (void)g;
}
