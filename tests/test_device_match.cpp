// The sound devices a call opens: the stored microphone and speaker names matched against the
// engine's device list, and the name a choice in the Settings page's lists stores.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/device_lists.h"
#include "app/core/device_match.h"

namespace {

// One row of the engine's device list as the tests feed it: a name, then the counts of input and
// output channels. The rows below expect a zero count to keep a device from the side that needs
// it.
struct device {
    const wchar_t* name;
    int32_t inputs;
    int32_t outputs;
};

// The engine's list, in its order; index 4 could not be read and is never passed in.
const device engine_devices[] = {
    {L"Mic A", 1, 0},     {L"Headset", 1, 1}, {L"Headset", 2, 2}, {L"Speakers", 0, 2},
    {L"(unreadable)", 0, 0}, {L"USB", 1, 0},  {L"USB", 0, 1},
};

// Builds a match for the given stored names. Each row's own index is passed in, so the results are
// engine indices: "USB" gives 5 for capture and 6 for playback. Because index 4 is skipped, no
// name can resolve to it.
audio_device_match match_of(const wchar_t* mic, const wchar_t* speaker)
{
    audio_device_match m;
    // Start comes before any add. The rows for empty, null and unmatched names expect
    // AUDIO_DEVICE_DEFAULT to survive every add that follows.
    audio_device_match_start(&m);
    // The count comes from the array's size, so rows added to engine_devices are fed in without
    // changing the loop.
    for (int32_t i = 0; i < (int32_t)(sizeof engine_devices / sizeof engine_devices[0]); i++)
        if (i != 4)
            audio_device_match_add(&m, i, engine_devices[i].name, engine_devices[i].inputs,
                                   engine_devices[i].outputs, mic, speaker);
    return m;
}

TEST(DeviceMatch, StoredNamesAgainstTheEngineList)
{
    struct {
        const wchar_t* mic;
        const wchar_t* speaker;
        int32_t capture;
        int32_t playback;
        const char* why;
    } rows[] = {
        {L"Mic A", L"Speakers", 0, 3, "exact names"},
        {L"Headset", L"Headset", 1, 1, "the first of two with one name"},
        {L"", L"", AUDIO_DEVICE_DEFAULT, AUDIO_DEVICE_DEFAULT, "empty: the system default"},
        {nullptr, nullptr, AUDIO_DEVICE_DEFAULT, AUDIO_DEVICE_DEFAULT, "no stored name"},
        {L"Unplugged", L"Gone", AUDIO_DEVICE_DEFAULT, AUDIO_DEVICE_DEFAULT,
         "a name that matches nothing"},
        {L"mic a", L"Speaker", AUDIO_DEVICE_DEFAULT, AUDIO_DEVICE_DEFAULT,
         "case counts and a prefix is not the name"},
        {L"Speakers", L"Mic A", AUDIO_DEVICE_DEFAULT, AUDIO_DEVICE_DEFAULT,
         "a device without inputs is never the microphone, nor one without outputs the speaker"},
        {L"USB", L"USB", 5, 6, "one name, the input and the output side listed apart"},
    };
    // Each row builds a fresh match, so one row's result cannot carry into the next.
    for (const auto& row : rows) {
        audio_device_match m = match_of(row.mic, row.speaker);
        EXPECT_EQ(row.capture, m.capture) << row.why;
        EXPECT_EQ(row.playback, m.playback) << row.why;
    }
}

TEST(DeviceMatch, ChoiceStoresTheEntryNameOrEmptyForWindowsDefault)
{
    // Two hundred characters overflow the stored name, so this row checks the cut:
    // AUDIO_DEVICE_NAME_UNITS - 1 characters are kept, and the last unit holds the end.
    const std::wstring long_name(200, L'x');
    struct {
        int32_t selected;
        const wchar_t* item;
        std::wstring stored;
        const char* why;
    } rows[] = {
        {0, L"Windows default", L"", "entry 0 stores the empty name"},
        {-1, L"Headset", L"", "no selection stores the empty name"},
        {2, L"Headset", L"Headset", "a device entry stores its name"},
        {1, long_name.c_str(), std::wstring(AUDIO_DEVICE_NAME_UNITS - 1, L'x'),
         "cut to 127 characters"},
    };
    for (const auto& row : rows) {
        // The call is given no length, and out has exactly AUDIO_DEVICE_NAME_UNITS units.
        wchar_t out[AUDIO_DEVICE_NAME_UNITS];
        audio_device_choice_name(row.selected, row.item, out);
        EXPECT_EQ(row.stored, std::wstring(out)) << row.why;
    }
}

// The Settings page's lists and the apply walk the same engine list apart: the entry a list
// selects must be the device a call opens, or the page shows one device and calls use another.
TEST(DeviceMatch, TheListsSelectTheDeviceACallOpens)
{
    struct {
        std::vector<device> devices;
        const wchar_t* name;
        const char* why;
    } rows[] = {
        {{{L"Headset", 1, 1}, {L"Headset", 1, 1}}, L"Headset",
         "two devices with one name: the first, in the list as in the call"},
        {{{L"Wave mapper", 2, 2}, {L"USB", 1, 0}, {L"Desk", 1, 1}, {L"USB", 1, 1}}, L"USB",
         "the list leaves out the wave mapper, so its entries are not the engine's indices"},
        {{{L"Desk", 1, 1}}, L"", "Windows default: entry 0, the system default"},
        {{{L"Desk", 1, 1}}, L"Gone", "an absent name: entry 0, the system default"},
    };
    for (const auto& row : rows) {
        audio_device_match match;
        audio_device_match_start(&match);
        device_lists lists;
        device_lists_start(&lists);
        // Entry 0 of each list is the system default, and each device a list takes appends its
        // engine index. In the wave mapper row, the microphone entries map to default, 1, 2 and 3,
        // and the speaker entries to default, 2 and 3.
        std::vector<int32_t> mic_items = {AUDIO_DEVICE_DEFAULT};  // entry -> engine index
        std::vector<int32_t> speaker_items = {AUDIO_DEVICE_DEFAULT};
        for (int32_t i = 0; i < (int32_t)row.devices.size(); i++) {
            const device& d = row.devices[i];
            // Both walks get the same name for microphone and speaker, so one row checks both
            // sides.
            audio_device_match_add(&match, i, d.name, d.inputs, d.outputs, row.name, row.name);
            int32_t added =
                device_lists_add(&lists, d.name, d.inputs, d.outputs, row.name, row.name);
            // The returned flags say which lists took the device. The mapping must follow them, or
            // its entries would fall out of step with the lists' entries.
            if (added & DEVICE_TO_MIC)
                mic_items.push_back(i);
            if (added & DEVICE_TO_SPEAKER)
                speaker_items.push_back(i);
        }
        // Maps the selected entry back to an engine index and compares it with the device a call
        // opens. In the wave mapper row, "USB" is microphone entry 1, which maps to 1, and speaker
        // entry 2, which maps to 3. An empty or absent name selects entry 0, which maps to
        // AUDIO_DEVICE_DEFAULT.
        EXPECT_EQ(match.capture, mic_items[lists.mic_selected]) << row.why;
        EXPECT_EQ(match.playback, speaker_items[lists.speaker_selected]) << row.why;
    }
}

}  // namespace
