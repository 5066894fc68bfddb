// The stored microphone and speaker, applied to the engine and chosen in the Settings page.
#include "app/ui/audio_devices.h"

#include <windows.h>

#include "app/core/app_names.h"
#include "app/core/audio_test_rules.h"
#include "app/core/device_match.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"
#include "app/ui/audio_tests.h"
#include "app/ui/controls.h"
#include "app/ui/main_window.h"
#include "app/ui/timers.h"
#include "engine/engine.h"

enum { DEVICE_NAME_BYTES = 128 };  // the engine's UTF-8 name: at most 127 bytes

inline constexpr wchar_t text_device_saved[] = L"Saved. Calls will use this device.";

int32_t audio_device_read(int32_t index, wchar_t* name, int32_t* inputs, int32_t* outputs)
{
    char utf8[DEVICE_NAME_BYTES];
    int in = 0, out = 0;
    // On a failed read the function returns -1 before name, inputs or outputs are written.
    if (engine_audio_device_info(index, utf8, DEVICE_NAME_BYTES, &in, &out) != 0)
        return -1;
    text_from_utf8(utf8, -1, name, AUDIO_DEVICE_NAME_UNITS);
    *inputs = in;
    *outputs = out;
    return 0;
}

void audio_devices_apply(void)
{
    wchar_t mic_name[AUDIO_DEVICE_NAME_UNITS];
    wchar_t speaker_name[AUDIO_DEVICE_NAME_UNITS];
    // An empty default means that no device name is stored for that role.
    ini_read_text(L"Settings", L"MicName", L"", mic_name, AUDIO_DEVICE_NAME_UNITS);
    ini_read_text(L"Settings", L"SpeakerName", L"", speaker_name, AUDIO_DEVICE_NAME_UNITS);
    audio_device_match match;
    audio_device_match_start(&match);
    int32_t count = engine_audio_device_count();
    // Each device that can be read is offered to the matcher with its channel counts; unreadable
    // ones are skipped.
    for (int32_t i = 0; i < count; i++) {
        wchar_t name[AUDIO_DEVICE_NAME_UNITS];
        int32_t inputs = 0, outputs = 0;
        if (audio_device_read(i, name, &inputs, &outputs) == 0)
            audio_device_match_add(&match, i, name, inputs, outputs, mic_name, speaker_name);
    }
    // Whatever the matcher settled on for capture and playback goes to the engine in one call.
    engine_set_audio_devices(match.capture, match.playback);
}

void audio_device_choose(int32_t microphone)
{
    HWND list = control_get(microphone ? ID_MIC_COMBO : ID_SPEAKER_COMBO);
    int32_t selected = (int32_t)SendMessageW(list, CB_GETCURSEL, 0, 0);
    // CB_GETLBTEXT has no size: an entry longer than the buffer is refused, not cut.
    wchar_t item[AUDIO_DEVICE_NAME_UNITS] = L"";
    // Index 0 and no selection (-1) skip the read, as does an entry too long for the buffer, so
    // item stays empty.
    if (selected >= 1 && SendMessageW(list, CB_GETLBTEXTLEN, (WPARAM)selected, 0)
                             < AUDIO_DEVICE_NAME_UNITS)
        SendMessageW(list, CB_GETLBTEXT, (WPARAM)selected, (LPARAM)item);
    wchar_t stored[AUDIO_DEVICE_NAME_UNITS];
    // audio_device_choice_name turns the selection and its text into the name that is stored.
    audio_device_choice_name(selected, item, stored);
    ini_write_text(L"Settings", microphone ? L"MicName" : L"SpeakerName", stored);

    // Read before audio_test_stop, which clears the running flag.
    int32_t was_running = mic_test_running();
    audio_test_stop();
    audio_devices_apply();
    // Whether to restart is decided from the earlier test state and the current call state.
    if (mic_test_restarts_after_choice(was_running, call_state_current()))
        mic_test_start();
    status_show(text_device_saved, STATUS_MS);
}
