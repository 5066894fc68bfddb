// The decisions of the Settings page's microphone test and test tone: what the two buttons
// do, what each tick of the level timer and of the tone timer does, when a device choice
// restarts the microphone test, and the text of a test that could not start. Pure; any
// thread.
#pragma once

#include <stdint.h>

enum {
    AUDIO_FAILURE_UNITS = 320,  // the engine's reason: at most 319 characters
    MIC_LEVEL_MAX = 100
};

// What the page shows of the two tests.
struct audio_tests_state {
    int32_t mic_test_running;   // the microphone test runs (the level timer with it)
    int32_t tone_test_running;  // a test tone started outside the microphone test plays
    int32_t mic_level;          // 0-100 while the microphone test runs, else 0
};

enum audio_test_step {
    AUDIO_STEP_NONE = 0,
    AUDIO_STEP_MIC_TEST_START,  // mic_test_start
    AUDIO_STEP_TESTS_STOP,      // audio_test_stop
    AUDIO_STEP_TONE_PLAY,       // the engine's three beeps and the tone timer
    AUDIO_STEP_TONE_TIMER_KILL  // the tone is over: its timer ends, nothing else
};

// "Test microphone" / "Stop test": stops a running microphone test at any time; starts one
// only while no call rings or is up (call_state CALL_IDLE). Returns an AUDIO_STEP_*.
int32_t mic_test_button_decide(const audio_tests_state* s, int32_t call_state);

// "Play test tone": plays only while no call rings or is up. Returns AUDIO_STEP_TONE_PLAY or
// AUDIO_STEP_NONE.
int32_t test_tone_button_decide(int32_t call_state);

// The tone has started: it owns the stop only when the microphone test does not run.
void test_tone_started(audio_tests_state* s);

// The microphone test has started on the engine: running, level 0.
void mic_test_started(audio_tests_state* s);

// Both tests have ended: nothing runs, the level is 0.
void audio_tests_stopped(audio_tests_state* s);

// A tick of the level timer with the engine's level (0-100, negative when the engine no
// longer runs the test): AUDIO_STEP_TESTS_STOP for a negative level (the level left as
// it is, 0 once stopped); otherwise the level is kept, cut to 0-100, and AUDIO_STEP_NONE.
int32_t mic_level_tick(audio_tests_state* s, int32_t level);

// A tick of the tone timer: AUDIO_STEP_NONE while the tone plays (busy not 0); once it is
// over, AUDIO_STEP_TESTS_STOP when the tone owns the stop, else AUDIO_STEP_TONE_TIMER_KILL,
// which leaves a running microphone test alone.
int32_t test_tone_tick(const audio_tests_state* s, int32_t busy);

// After a device was chosen and the tests stopped: 1 when the microphone test had been
// running and no call rings or is up, so that it restarts on the new device; else 0.
int32_t mic_test_restarts_after_choice(int32_t was_running, int32_t call_state);

// The status text of a test that could not open its device: the engine's last error (UTF-8,
// may be null), or `fallback` when it is empty, cut to AUDIO_FAILURE_UNITS - 1 characters.
// out holds AUDIO_FAILURE_UNITS.
void audio_failure_text(const char* engine_error, const wchar_t* fallback, wchar_t* out);
