// Start-up time of the SIP engine under Wine with the sound devices Wine shows: one start
// per process (the engine starts once), then the first open of a call's sound device and
// the shut-down. Run by tests/audio/bench-engine-start.sh, with Wine's pulse driver and off.
#include <windows.h>
#include <stdio.h>

#include "engine/engine.h"

static double ms_since(const LARGE_INTEGER &start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)(now.QuadPart - start.QuadPart) * 1000.0 / (double)frequency.QuadPart;
}

int main(void)
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    int rc = engine_init(nullptr, 0, 0, nullptr, nullptr);
    double start_ms = ms_since(t);
    if (rc != 0) {
        fprintf(stderr, "engine_init failed: %d\n", rc);
        return 1;
    }
    int devices = engine_audio_device_count();
    QueryPerformanceCounter(&t);
    engine_open_sound_device();
    double open_ms = ms_since(t);
    QueryPerformanceCounter(&t);
    engine_shutdown();
    double shutdown_ms = ms_since(t);
    printf("start_ms %.1f open_ms %.1f shutdown_ms %.1f devices %d\n", start_ms, open_ms, shutdown_ms,
           devices);
    return 0;
}
