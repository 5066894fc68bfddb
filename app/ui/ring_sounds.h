// The incoming ring and the ring-back, built once at start-up and looped from memory.
// User-interface thread.
#pragma once

#include <stdint.h>

// Builds both sounds; one that cannot be built plays nothing later.
void ring_sounds_build(void);
// Loops the incoming ring (RING_SOUND_RING) or the ring-back (RING_SOUND_RINGBACK), in
// place of whatever played.
void ring_sound_play(int32_t sound);
// Stops the looping sound.
void ring_sound_silence(void);
// At shut-down: stops the sound when the call flow has one playing.
void ring_sound_stop_at_exit(void);
