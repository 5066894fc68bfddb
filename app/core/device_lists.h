// The Settings page's two sound-device lists: which device enters the microphone list and
// the speaker list, which entry each list selects, and where the listing stops. Item 0 of
// each list is "Windows default". Pure; any thread.
#pragma once

#include <stdint.h>

enum {
    DEVICE_LIST_DEVICES_MAX = 31,  // devices a list holds after "Windows default"
    DEVICE_TO_MIC = 1,             // device_lists_add: the device enters the microphone list
    DEVICE_TO_SPEAKER = 2,         // ... the speaker list
    DEVICE_LISTS_FULL = 4          // ... and the listing stops after this device
};

struct device_lists {
    int32_t mic_next;          // the item number the next microphone gets
    int32_t speaker_next;
    int32_t mic_selected;      // the item to select; 0 until a device carries the stored name
    int32_t speaker_selected;
};

// Both lists holding only "Windows default", selected.
void device_lists_start(device_lists* lists);

// Takes the next readable device in the engine's order: with inputs it enters the
// microphone list, with outputs the speaker list; a device named exactly "Wave mapper" enters
// neither. A device named exactly as the stored name (not empty; case counts) becomes the
// selection, the first of two with that name: the one a call opens (device_match.h).
// Returns the DEVICE_* bits; once either list holds 31 devices DEVICE_LISTS_FULL is set and
// no further device may be added.
int32_t device_lists_add(device_lists* lists, const wchar_t* name, int32_t inputs,
                         int32_t outputs, const wchar_t* mic_name, const wchar_t* speaker_name);
