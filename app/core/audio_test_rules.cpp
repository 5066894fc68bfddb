// The decisions of the Settings page's microphone test and test tone.
#include "app/core/audio_test_rules.h"

#include "app/core/app_names.h"
#include "app/core/text_utf.h"

int32_t mic_test_button_decide(const audio_tests_state* s, int32_t call_state)
{
    // A running test is stopped even during a call; only a start needs the idle state.
    if (s->mic_test_running)
        return AUDIO_STEP_TESTS_STOP;
    return call_state == CALL_IDLE ? AUDIO_STEP_MIC_TEST_START : AUDIO_STEP_NONE;
}

int32_t test_tone_button_decide(int32_t call_state)
{
    return call_state == CALL_IDLE ? AUDIO_STEP_TONE_PLAY : AUDIO_STEP_NONE;
}

void test_tone_started(audio_tests_state* s)
{
    // While the microphone test runs the tone does not own the stop, so the tone's end kills only
    // its timer and the microphone test keeps running.
    if (!s->mic_test_running)
        s->tone_test_running = 1;
}

void mic_test_started(audio_tests_state* s)
{
    s->mic_test_running = 1;
    s->mic_level = 0;
}

void audio_tests_stopped(audio_tests_state* s)
{
    s->mic_test_running = 0;
    s->tone_test_running = 0;
    s->mic_level = 0;
}

int32_t mic_level_tick(audio_tests_state* s, int32_t level)
{
    // A negative level stops the tests without touching mic_level.
    if (level < 0)
        return AUDIO_STEP_TESTS_STOP;
    // Levels above the maximum are cut: 130 becomes 100.
    s->mic_level = level > MIC_LEVEL_MAX ? MIC_LEVEL_MAX : level;
    return AUDIO_STEP_NONE;
}

int32_t test_tone_tick(const audio_tests_state* s, int32_t busy)
{
    if (busy)
        return AUDIO_STEP_NONE;
    return s->tone_test_running ? AUDIO_STEP_TESTS_STOP : AUDIO_STEP_TONE_TIMER_KILL;
}

int32_t mic_test_restarts_after_choice(int32_t was_running, int32_t call_state)
{
    return was_running && call_state == CALL_IDLE;
}

void audio_failure_text(const char* engine_error, const wchar_t* fallback, wchar_t* out)
{
    // An empty engine error counts as none, so the fallback is shown.
    if (engine_error && engine_error[0])
        text_from_utf8(engine_error, -1, out, AUDIO_FAILURE_UNITS);
    else
        text_copy(fallback, -1, out, AUDIO_FAILURE_UNITS);
}
