// The decisions of the Settings page's microphone test and test tone: the two buttons, the
// ticks of the level timer and of the tone timer, the restart after a device choice, and the
// text of a test that could not start.
#include <gtest/gtest.h>
#include <string>

#include "app/core/app_names.h"
#include "app/core/audio_test_rules.h"

namespace {

// Each row pairs a test state and a call state with the step each button must return: a running
// microphone test always maps to AUDIO_STEP_TESTS_STOP, even while a call rings, but starting a
// test or a tone needs CALL_IDLE. A tone that plays alone does not block Test microphone.
TEST(AudioTestRules, ButtonsStopAlwaysAndStartOnlyWithoutACall)
{
    const audio_tests_state idle = {0, 0, 0}, mic = {1, 0, 40}, tone = {0, 1, 0};
    struct {
        audio_tests_state state;
        int32_t call_state;
        int32_t mic_button;
        int32_t tone_button;
        const char* why;
    } rows[] = {
        {idle, CALL_IDLE, AUDIO_STEP_MIC_TEST_START, AUDIO_STEP_TONE_PLAY, "nothing runs"},
        {idle, CALL_RINGING, AUDIO_STEP_NONE, AUDIO_STEP_NONE, "a ringing call has the device"},
        {idle, CALL_ACTIVE, AUDIO_STEP_NONE, AUDIO_STEP_NONE, "so has a call that is up"},
        {mic, CALL_IDLE, AUDIO_STEP_TESTS_STOP, AUDIO_STEP_TONE_PLAY,
         "Stop test; a tone may play into the running test"},
        {mic, CALL_RINGING, AUDIO_STEP_TESTS_STOP, AUDIO_STEP_NONE,
         "a running test can always be stopped"},
        {tone, CALL_IDLE, AUDIO_STEP_MIC_TEST_START, AUDIO_STEP_TONE_PLAY,
         "the tone alone: Test microphone starts (and stops the tone first)"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.mic_button, mic_test_button_decide(&r.state, r.call_state)) << r.why;
        // The tone button is decided from the call state alone, so the row's test state is not
        // passed to it.
        EXPECT_EQ(r.tone_button, test_tone_button_decide(r.call_state)) << r.why;
    }
}

TEST(AudioTestRules, TimerTicks)
{
    struct {
        audio_tests_state state;
        int32_t level;
        int32_t level_step;
        int32_t level_kept;
        const char* why;
    } levels[] = {
        {{1, 0, 30}, 55, AUDIO_STEP_NONE, 55, "the meter follows the engine"},
        {{1, 0, 30}, 0, AUDIO_STEP_NONE, 0, "silence"},
        {{1, 0, 30}, 250, AUDIO_STEP_NONE, 100, "never past the meter's end"},
        {{1, 0, 30}, -1, AUDIO_STEP_TESTS_STOP, 30, "the engine ended the test: stop cleanly"},
    };
    // Each row is copied, not referenced, because mic_level_tick writes the kept level into the
    // state that the next line reads.
    for (auto l : levels) {
        EXPECT_EQ(l.level_step, mic_level_tick(&l.state, l.level)) << l.why;
        // Worked rows: 250 is held at 100, and -1 returns the stop step while the level stays at
        // the earlier 30.
        EXPECT_EQ(l.level_kept, l.state.mic_level) << l.why;
    }

    struct {
        audio_tests_state state;
        int32_t busy;
        int32_t step;
        const char* why;
    } tones[] = {
        {{0, 1, 0}, 1, AUDIO_STEP_NONE, "the tone still plays"},
        {{0, 1, 0}, 0, AUDIO_STEP_TESTS_STOP, "the tone alone ended: it closes the device"},
        {{1, 0, 20}, 0, AUDIO_STEP_TONE_TIMER_KILL,
         "played during the microphone test: only its timer ends, the test goes on"},
        {{1, 0, 20}, 1, AUDIO_STEP_NONE, "played during the microphone test, still playing"},
    };
    // Here a const reference serves, so test_tone_tick takes a pointer to a const state and only
    // its return value is checked.
    for (const auto& t : tones)
        EXPECT_EQ(t.step, test_tone_tick(&t.state, t.busy)) << t.why;
}

// Runs one state through the calls in order. A tone started alone sets tone_test_running, but
// after mic_test_started it does not, so the tone's end only kills its timer. audio_tests_stopped
// then resets both the running flag and the level that was set to 70.
TEST(AudioTestRules, StateAcrossStartToneAndStop)
{
    audio_tests_state s = {0, 0, 0};
    test_tone_started(&s);
    EXPECT_EQ(1, s.tone_test_running) << "a tone alone owns the stop";
    audio_tests_stopped(&s);
    mic_test_started(&s);
    s.mic_level = 70;
    test_tone_started(&s);
    EXPECT_EQ(0, s.tone_test_running) << "during the microphone test the tone owns nothing";
    EXPECT_EQ(AUDIO_STEP_TONE_TIMER_KILL, test_tone_tick(&s, 0));
    audio_tests_stopped(&s);
    EXPECT_EQ(0, s.mic_test_running);
    EXPECT_EQ(0, s.mic_level) << "the meter falls back when the test stops";
}

TEST(AudioTestRules, DeviceChoiceRestartsARunningTestOnlyWithoutACall)
{
    // The first argument says whether a test runs; only 1 together with CALL_IDLE asks for a
    // restart.
    EXPECT_EQ(1, mic_test_restarts_after_choice(1, CALL_IDLE));
    EXPECT_EQ(0, mic_test_restarts_after_choice(0, CALL_IDLE)) << "no test to restart";
    EXPECT_EQ(0, mic_test_restarts_after_choice(1, CALL_ACTIVE))
        << "during a call the call's device switches and no test starts";
    EXPECT_EQ(0, mic_test_restarts_after_choice(1, CALL_RINGING));
}

TEST(AudioTestRules, FailureTextIsTheEngineReasonOrTheFallback)
{
    // 400 bytes is more than the output holds, so the last row checks the cut.
    const std::string long_reason(400, 'r');
    struct {
        const char* engine_error;
        std::wstring shown;
        const char* why;
    } rows[] = {
        {"Could not open the microphone/speaker: Invalid device (status 420003)",
         L"Could not open the microphone/speaker: Invalid device (status 420003)",
         "the engine's reason"},
        {"", L"Could not open the microphone.", "no reason: the fallback"},
        {nullptr, L"Could not open the microphone.", "no text at all"},
        {"Ger\xC3\xA4t fehlt", L"Ger\u00e4t fehlt", "UTF-8 from the engine"},
        {long_reason.c_str(), std::wstring(AUDIO_FAILURE_UNITS - 1, L'r'), "cut to 319"},
    };
    for (const auto& r : rows) {
        // The buffer is exactly AUDIO_FAILURE_UNITS wide, and the last row expects one unit less
        // of text, which leaves room for the terminator.
        wchar_t out[AUDIO_FAILURE_UNITS];
        // Both an empty and a null engine error fall back to the given text, and UTF-8 from the
        // engine comes out as wide characters.
        audio_failure_text(r.engine_error, L"Could not open the microphone.", out);
        EXPECT_EQ(r.shown, std::wstring(out)) << r.why;
    }
}

}  // namespace
