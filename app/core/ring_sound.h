// The two ring sounds as in-memory WAV images: the incoming ring (two tones) and the
// ring-back (one tone), each 3 s of 8 kHz 16-bit mono that loops. Any thread.
#pragma once

#include <stdint.h>

enum {
    RING_WAV_HEADER_BYTES = 44,
    RING_WAV_RATE = 8000,
    RING_WAV_SAMPLES = 3 * RING_WAV_RATE,
    RING_WAV_BYTES = RING_WAV_HEADER_BYTES + 2 * RING_WAV_SAMPLES
};

// Builds the incoming ring (two_tone not 0) or the ring-back. Returns a heap image of
// RING_WAV_BYTES bytes with *size set to that (free with free), or null with *size 0 when
// the memory could not be had.
unsigned char* make_ring_wav(int32_t two_tone, int32_t* size);
