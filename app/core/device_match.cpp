// The match of stored device names against the engine's device list.
#include "app/core/device_match.h"

#include <wchar.h>

#include "app/core/text_utf.h"

// Finds the engine indices of the stored microphone and speaker. Start resets both to the default,
// then each readable device is offered once. A field still at AUDIO_DEVICE_DEFAULT takes only the
// first matching index, so later devices with the same name are ignored.
void audio_device_match_start(audio_device_match* match)
{
    match->capture = AUDIO_DEVICE_DEFAULT;
    match->playback = AUDIO_DEVICE_DEFAULT;
}

static int32_t stored_name_matches(const wchar_t* stored, const wchar_t* name)
{
    return stored && stored[0] && name && wcscmp(stored, name) == 0;
}

void audio_device_match_add(audio_device_match* match, int32_t index, const wchar_t* name,
                            int32_t inputs, int32_t outputs, const wchar_t* mic_name,
                            const wchar_t* speaker_name)
{
    if (match->capture == AUDIO_DEVICE_DEFAULT && inputs > 0
        && stored_name_matches(mic_name, name))
        match->capture = index;
    if (match->playback == AUDIO_DEVICE_DEFAULT && outputs > 0
        && stored_name_matches(speaker_name, name))
        match->playback = index;
}

void audio_device_choice_name(int32_t selected, const wchar_t* item_text, wchar_t* out)
{
    // Entry 0 and negative selections store the empty name, which matches no device and so keeps
    // the default.
    text_copy(selected >= 1 ? item_text : L"", -1, out, AUDIO_DEVICE_NAME_UNITS);
}
