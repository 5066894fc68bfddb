// The microphone and the speaker a call opens: the names stored in [Settings] MicName and
// SpeakerName matched against the engine's device list at each apply, and a choice in the
// Settings page's lists stored by name. User-interface thread.
#pragma once

#include <stdint.h>

// The engine's device `index`: its name (UTF-8 turned into at most 127 characters; name
// holds AUDIO_DEVICE_NAME_UNITS) and its input and output channel counts. Returns 0, or -1
// when the engine cannot read the device (then nothing is written).
int32_t audio_device_read(int32_t index, wchar_t* name, int32_t* inputs, int32_t* outputs);

// Selects the stored microphone and speaker in the engine: the first device with inputs
// (outputs) named exactly as stored, else the system default. A device in use switches at
// once. Called at start-up after the engine started and after each choice.
void audio_devices_apply(void);

// CBN_SELCHANGE of the microphone list (microphone 1) or the speaker list (0): stores the
// chosen entry's name ("" for "Windows default"), stops the tests, applies the devices,
// restarts a running microphone test on the new device while no call is going on, and
// says that calls will use it.
void audio_device_choose(int32_t microphone);
