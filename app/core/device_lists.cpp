// The decision behind the Settings page's device lists.
#include "app/core/device_lists.h"

#include <wchar.h>

// Numbers devices into the two lists as they arrive. Item numbers start at 1 after "Windows
// default", and the first device carrying the stored name fixes the selection. A device with this
// name is skipped outright.
inline constexpr wchar_t wave_mapper_name[] = L"Wave mapper";

void device_lists_start(device_lists* lists)
{
    lists->mic_next = 1;
    lists->speaker_next = 1;
    lists->mic_selected = 0;
    lists->speaker_selected = 0;
}

static int32_t stored_name_is(const wchar_t* stored, const wchar_t* name)
{
    return stored && stored[0] && wcscmp(stored, name) == 0;
}

int32_t device_lists_add(device_lists* lists, const wchar_t* name, int32_t inputs,
                         int32_t outputs, const wchar_t* mic_name, const wchar_t* speaker_name)
{
    if (wcscmp(name, wave_mapper_name) == 0)
        return 0;
    int32_t result = 0;
    if (inputs > 0) {
        if (lists->mic_selected == 0 && stored_name_is(mic_name, name))
            lists->mic_selected = lists->mic_next;
        lists->mic_next++;
        result |= DEVICE_TO_MIC;
    }
    if (outputs > 0) {
        if (lists->speaker_selected == 0 && stored_name_is(speaker_name, name))
            lists->speaker_selected = lists->speaker_next;
        lists->speaker_next++;
        result |= DEVICE_TO_SPEAKER;
    }
    // mic_next starts at 1, so the 31st device in a list makes it 32 and raises DEVICE_LISTS_FULL
    // in that device's own result.
    if (lists->mic_next > DEVICE_LIST_DEVICES_MAX || lists->speaker_next > DEVICE_LIST_DEVICES_MAX)
        result |= DEVICE_LISTS_FULL;
    return result;
}
