// The two ring sounds, kept for the life of the process: PlaySoundW with SND_MEMORY reads
// the image while it loops, so it must never be freed while playing.
#include "app/ui/ring_sounds.h"

#include <windows.h>
#include <mmsystem.h>

#include "app/core/call_flow.h"
#include "app/core/ring_sound.h"

static struct {
    unsigned char* ring;
    unsigned char* ringback;
} sounds;

void ring_sounds_build(void)
{
    int32_t size = 0;
    if (!sounds.ring)
        sounds.ring = make_ring_wav(1, &size);
    if (!sounds.ringback)
        sounds.ringback = make_ring_wav(0, &size);
}

void ring_sound_play(int32_t sound)
{
    const unsigned char* image = sound == RING_SOUND_RING ? sounds.ring : sounds.ringback;
    if (!image)
        return;
    PlaySoundW((LPCWSTR)image, NULL, SND_MEMORY | SND_ASYNC | SND_LOOP | SND_NODEFAULT);
}

void ring_sound_silence(void)
{
    PlaySoundW(NULL, NULL, 0);
}

void ring_sound_stop_at_exit(void)
{
    call_flow_state* state = call_flow();
    if (state->ring_sound == RING_SOUND_NONE)
        return;
    ring_sound_silence();
    state->ring_sound = RING_SOUND_NONE;
}
