// The microphone test with its level meter, the test tone, and the Settings page's buttons
// that run them. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

// Starts the microphone test (a running test tone is stopped first): the level timer runs
// and the button reads "Stop test". When the engine cannot open the microphone its reason
// shows for 10 s and nothing else changes. Callers check that no call is going on.
void mic_test_start(void);

// Stops the microphone test and the test tone, when either runs: the engine's test ends,
// both timers are killed, the level falls to 0 and the button reads "Test microphone".
// Called by whatever needs the sound device or leaves the Settings page: leaving that page,
// a ringing call, dialling, answering, signing in or out, closing to the tray.
void audio_test_stop(void);

// What the level meter shows: 1 while the microphone test runs, and its level 0-100.
int32_t mic_test_running(void);
int32_t mic_level(void);

// WM_TIMER of TIMER_MIC_LEVEL (the meter follows the engine's level) and TIMER_TEST_TONE
// (the end of the tone).
void audio_tests_on_tick(HWND window, UINT_PTR id);

// BN_CLICKED of "Test microphone" / "Stop test", "Play test tone" and "Microphone
// privacy…". Returns 1 when `id` is one of them, else 0.
int32_t audio_tests_on_command(HWND window, int32_t id);

// The engine's warning when a call's sound device fell back to another one, shown in the
// status line; nothing when there is none.
void status_show_audio_warning(void);
