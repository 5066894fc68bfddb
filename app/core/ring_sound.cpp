// The ring sounds: a cadence of 0.4 s on, 0.2 s off, 0.4 s on and 2 s of silence.
#include "app/core/ring_sound.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

static void put_u32(unsigned char* at, uint32_t v)
{
    at[0] = (unsigned char)v;
    at[1] = (unsigned char)(v >> 8);
    at[2] = (unsigned char)(v >> 16);
    at[3] = (unsigned char)(v >> 24);
}

static void put_u16(unsigned char* at, uint32_t v)
{
    at[0] = (unsigned char)v;
    at[1] = (unsigned char)(v >> 8);
}

// t is the time in seconds into the 3 s image. Sound falls in 0 to 0.4 and 0.6 to 1.0, and the
// remaining 2 s stay silent.
static int sounding(double t)
{
    return t < 0.4 || (t >= 0.6 && t < 1.0);
}

unsigned char* make_ring_wav(int32_t two_tone, int32_t* size)
{
    *size = 0;
    // calloc zeroes the image, so silent samples need no writing.
    unsigned char* wav = (unsigned char*)calloc(1, RING_WAV_BYTES);
    if (!wav)
        return nullptr;
    // With 24000 samples, that is 48000 data bytes. The RIFF size field is 48044 - 8 = 48036.
    const uint32_t data_bytes = 2 * RING_WAV_SAMPLES;
    memcpy(wav, "RIFF", 4);
    put_u32(wav + 4, RING_WAV_BYTES - 8);
    memcpy(wav + 8, "WAVEfmt ", 8);
    put_u32(wav + 16, 16);
    // Format chunk: PCM (1), one channel, 8000 Hz, 16000 bytes a second, 2-byte frames, 16 bits.
    put_u16(wav + 20, 1);
    put_u16(wav + 22, 1);
    put_u32(wav + 24, RING_WAV_RATE);
    put_u32(wav + 28, 2 * RING_WAV_RATE);
    put_u16(wav + 32, 2);
    put_u16(wav + 34, 16);
    memcpy(wav + 36, "data", 4);
    put_u32(wav + 40, data_bytes);

    const double two_pi = 6.283185307179586;
    for (int32_t i = 0; i < RING_WAV_SAMPLES; i++) {
        const double t = (double)i / RING_WAV_RATE;
        if (!sounding(t))
            continue;
        double v;
        if (two_tone)
            v = (sin(two_pi * 400 * t) + sin(two_pi * 450 * t)) * 0.45 * 32767 * 0.8;
        else
            v = sin(two_pi * 400 * t) * 0.25 * 32767 * 0.8;
        // Converting through int16_t and uint16_t stores the sample as little-endian two's
        // complement.
        put_u16(wav + RING_WAV_HEADER_BYTES + 2 * i, (uint32_t)(uint16_t)(int16_t)v);
    }
    *size = RING_WAV_BYTES;
    return wav;
}
