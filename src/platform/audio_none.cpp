// The speaker where there is no audio library to build against: silence,
// and delays that only sleep.
#include "platform/audio.h"
#include <errno.h>
#include <stdlib.h>
#include <time.h>

void audio_tone_on(int) {}
void audio_tone_off() {}
void audio_close() {}

void audio_delay(int ms)
{
    if (ms <= 0)
        return;
    timespec left = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) < 0 && errno == EINTR) {
    }
}

bool audio_play(int) { return false; }
bool audio_open_device(const char *) { return false; }
bool audio_device_likely() { return false; }
static bool set(const char *name)
{
    const char *v = getenv(name);
    return v && *v;
}

// Kept the same as the ALSA build's, though nothing here would be opened.
bool audio_remote_session()
{
    return (set("SSH_CONNECTION") || set("SSH_TTY")) && !set("PULSE_SERVER");
}

void audio_stat(audiostat *s)
{
    s->open = false;
    s->rate = 0;
    s->played = 0;
    s->dropped = 0;
}
