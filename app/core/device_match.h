// Which sound devices the engine opens: the microphone and the speaker stored by name in
// [Settings] MicName and SpeakerName, matched against the engine's device list at each apply,
// and the name a choice in the Settings page's lists stores. Pure; any thread.
#pragma once

#include <stdint.h>

enum {
    AUDIO_DEVICE_NAME_UNITS = 128,  // a device name: at most 127 characters and the NUL
    AUDIO_DEVICE_DEFAULT = -1       // the system's default device
};

struct audio_device_match {
    int32_t capture;   // engine device index for the microphone, or AUDIO_DEVICE_DEFAULT
    int32_t playback;  // ... for the speaker
};

// Both devices at the system default, before the first device is looked at.
void audio_device_match_start(audio_device_match* match);

// Looks at the engine's device `index` (devices whose information cannot be read are not
// passed in): the first device with inputs whose name equals `mic_name` exactly (case
// counts) becomes the capture device, the first with outputs named `speaker_name` the
// playback device. An empty or null stored name matches nothing.
void audio_device_match_add(audio_device_match* match, int32_t index, const wchar_t* name,
                            int32_t inputs, int32_t outputs, const wchar_t* mic_name,
                            const wchar_t* speaker_name);

// The name stored for a choice of the microphone or speaker list: `item_text` for entry 1 or
// later, the empty text for entry 0 ("Windows default") or no selection (negative). Cut to
// AUDIO_DEVICE_NAME_UNITS - 1 characters; out holds AUDIO_DEVICE_NAME_UNITS.
void audio_device_choice_name(int32_t selected, const wchar_t* item_text, wchar_t* out);
