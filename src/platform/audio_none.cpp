// No audio system to build against: the speaker is silent, delays still last.
#include "platform/audio.h"
#include <ctime>

void audio_tone_on(int) {}
void audio_tone_off() {}
void audio_close() {}

void audio_delay(int ms)
{
    if (ms <= 0)
        return;
    timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}
