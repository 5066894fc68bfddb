// The microphone test and its level meter, the test tone, and the microphone privacy button.
#include "app/ui/audio_tests.h"

#include <shellapi.h>

#include "app/core/app_names.h"
#include "app/core/audio_test_rules.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"
#include "app/ui/controls.h"
#include "app/ui/main_window.h"
#include "app/ui/timers.h"
#include "app/ui/ui_scale.h"
#include "engine/engine.h"

// Timer periods in milliseconds: the meter is refreshed about ten times a second and the tone is
// polled four times a second.
enum {
    MIC_LEVEL_MS = 100,
    TEST_TONE_MS = 250,
    // The level meter's band of the Settings page, at 96 DPI.
    METER_LEFT = 140,
    METER_TOP = 274,
    METER_RIGHT = 332,
    METER_BOTTOM = 306
};

inline constexpr wchar_t text_mic_test[] = L"Test microphone";
inline constexpr wchar_t text_stop_test[] = L"Stop test";
inline constexpr wchar_t text_speak[] = L"Speak: the bar moves when the microphone hears you.";
inline constexpr wchar_t text_no_microphone[] = L"Could not open the microphone.";
inline constexpr wchar_t text_no_speaker[] = L"Could not open the speaker.";
inline constexpr wchar_t text_tone_playing[] =
    L"Playing a test tone\u2026 you should hear three beeps.";
inline constexpr wchar_t privacy_settings[] = L"ms-settings:privacy-microphone";

// Shared by every function here; apart from one line in the tone's failure path, it changes only
// through the audio_test_rules helpers.
static audio_tests_state tests = {0, 0, 0};

int32_t mic_test_running(void)
{
    return tests.mic_test_running;
}

int32_t mic_level(void)
{
    return tests.mic_level;
}

static void mic_test_caption_set(const wchar_t* caption)
{
    HWND button = control_get(ID_MIC_TEST_BUTTON);
    SetWindowTextW(button, caption);
    InvalidateRect(button, NULL, FALSE);
}

static void audio_failure_show(const wchar_t* fallback)
{
    wchar_t text[AUDIO_FAILURE_UNITS];
    audio_failure_text(engine_last_error(), fallback, text);
    status_show(text, STATUS_MS_AUDIO_FAILED);
}

void mic_test_start(void)
{
    // A tone that is playing is stopped first, so the microphone test does not start while the
    // tone still holds the devices.
    if (tests.tone_test_running)
        audio_test_stop();
    // If the engine cannot start the test, the state, the timers and the caption stay as they
    // were.
    if (engine_audio_test_start() != 0) {
        audio_failure_show(text_no_microphone);
        return;
    }
    mic_test_started(&tests);
    SetTimer(main_window(), TIMER_MIC_LEVEL, MIC_LEVEL_MS, NULL);
    mic_test_caption_set(text_stop_test);
    status_show(text_speak, STATUS_MS);
}

void audio_test_stop(void)
{
    // With neither test running, the engine, the timers and the caption are left alone.
    if (!tests.mic_test_running && !tests.tone_test_running)
        return;
    engine_audio_test_stop();
    audio_tests_stopped(&tests);
    KillTimer(main_window(), TIMER_MIC_LEVEL);
    KillTimer(main_window(), TIMER_TEST_TONE);
    mic_test_caption_set(text_mic_test);
}

static void mic_level_on_tick(HWND window)
{
    // The tick stores the engine's level in the test state; the rules may ask for both tests to
    // stop.
    if (mic_level_tick(&tests, engine_mic_level()) == AUDIO_STEP_TESTS_STOP)
        audio_test_stop();
    // Only the meter's band is repainted; its 96-DPI corners are scaled by ui_scale to the
    // window's DPI.
    RECT meter = {ui_scale(METER_LEFT), ui_scale(METER_TOP), ui_scale(METER_RIGHT),
                  ui_scale(METER_BOTTOM)};
    InvalidateRect(window, &meter, FALSE);
}

static void test_tone_on_tick(HWND window)
{
    int32_t step = test_tone_tick(&tests, engine_test_tone_busy());
    // AUDIO_STEP_NONE keeps polling; any other step ends the timer, and only AUDIO_STEP_TESTS_STOP
    // also stops the tests.
    if (step == AUDIO_STEP_NONE)
        return;
    KillTimer(window, TIMER_TEST_TONE);
    if (step == AUDIO_STEP_TESTS_STOP)
        audio_test_stop();
}

void audio_tests_on_tick(HWND window, UINT_PTR id)
{
    if (id == TIMER_MIC_LEVEL)
        mic_level_on_tick(window);
    else if (id == TIMER_TEST_TONE)
        test_tone_on_tick(window);
}

static void mic_test_on_click(HWND window)
{
    int32_t step = mic_test_button_decide(&tests, call_state_current());
    if (step == AUDIO_STEP_TESTS_STOP) {
        audio_test_stop();
        // The whole window is repainted so the meter falls back to its idle look.
        InvalidateRect(window, NULL, FALSE);
    } else if (step == AUDIO_STEP_MIC_TEST_START) {
        mic_test_start();
    }
}

static void test_tone_on_click(HWND window)
{
    // The rules may refuse the tone, depending on the call state; then nothing happens.
    if (test_tone_button_decide(call_state_current()) != AUDIO_STEP_TONE_PLAY)
        return;
    if (engine_test_tone_play() != 0) {
        // The engine may have opened the devices before the tone failed. Without the
        // microphone test the tone owns them, and its stop closes them.
        if (!tests.mic_test_running) {
            tests.tone_test_running = 1;
            audio_test_stop();
        }
        audio_failure_show(text_no_speaker);
        return;
    }
    test_tone_started(&tests);
    // The timer polls engine_test_tone_busy every 250 ms until the rules see the tone end.
    SetTimer(window, TIMER_TEST_TONE, TEST_TONE_MS, NULL);
    status_show(text_tone_playing, STATUS_MS);
}

int32_t audio_tests_on_command(HWND window, int32_t id)
{
    switch (id) {
    case ID_MIC_TEST_BUTTON:
        mic_test_on_click(window);
        return 1;
    case ID_TEST_TONE_BUTTON:
        test_tone_on_click(window);
        return 1;
    case ID_MIC_PRIVACY_BUTTON:
        // Opens the system's microphone privacy settings through their settings URI.
        ShellExecuteW(window, L"open", privacy_settings, NULL, NULL, SW_SHOWNORMAL);
        return 1;
    }
    return 0;
}

// The engine's warning when the call's sound device fell back to another one.
void status_show_audio_warning(void)
{
    const char* warning = engine_last_warning();
    // A null or empty warning shows nothing.
    if (!warning || !warning[0])
        return;
    wchar_t text[STATUS_TEXT_UNITS];
    text_from_utf8(warning, -1, text, STATUS_TEXT_UNITS);
    status_show(text, STATUS_MS_WARNING);
}
