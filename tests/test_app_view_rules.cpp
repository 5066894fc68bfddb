// The pure decisions of the views and pages: which control groups each view shows (every
// page and call state, with the keypad and transfer flags, and the dial suggestion link's
// place), and the Settings page's sound-device lists.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/device_lists.h"
#include "app/core/view_rules.h"

namespace {

// The mask for one group index. It only works for indices 0 to 31 because the result is a
// uint32_t.
uint32_t bit(int group)
{
    return 1u << group;
}

// Page groups are numbered one after another from VIEW_GROUP_PAGE_FIRST, one group per page value.
uint32_t page_bit(int page)
{
    return bit(VIEW_GROUP_PAGE_FIRST + page);
}

// The rows set these rules. While idle, the page's group is shown with nav, except on the sign-in
// page. Ringing shows only the incoming group. A call shows the in-call group plus keypad and
// transfer as their flags say, never the page. A page or call state out of range shows nothing.
TEST(ViewRules, GroupsShownForEachPageCallStateAndFlag)
{
    const uint32_t nav = bit(VIEW_GROUP_NAV);
    const uint32_t in_call = bit(VIEW_GROUP_IN_CALL);
    struct {
        view_state state;
        uint32_t shown;
        const char* why;
    } rows[] = {
        {{PAGE_DIAL, CALL_IDLE, 0, 0}, page_bit(PAGE_DIAL) | nav, "idle dial page"},
        {{PAGE_HISTORY, CALL_IDLE, 0, 0}, page_bit(PAGE_HISTORY) | nav, "idle history"},
        {{PAGE_CONTACTS, CALL_IDLE, 0, 0}, page_bit(PAGE_CONTACTS) | nav, "idle contacts"},
        {{PAGE_SETTINGS, CALL_IDLE, 0, 0}, page_bit(PAGE_SETTINGS) | nav, "idle settings"},
        {{PAGE_HELP, CALL_IDLE, 0, 0}, page_bit(PAGE_HELP) | nav, "idle help"},
        {{PAGE_ADVANCED, CALL_IDLE, 0, 0}, page_bit(PAGE_ADVANCED) | nav,
         "the tabs stay on the Advanced page"},
        {{PAGE_SIGN_IN, CALL_IDLE, 0, 0}, page_bit(PAGE_SIGN_IN), "no header on the sign-in page"},
        {{PAGE_DIAL, CALL_IDLE, 1, 1}, page_bit(PAGE_DIAL) | nav,
         "flags left set after a call show nothing while idle"},
        {{PAGE_HISTORY, CALL_RINGING, 1, 1}, bit(VIEW_GROUP_INCOMING),
         "ringing: no page, no header, no call controls"},
        {{PAGE_SIGN_IN, CALL_RINGING, 0, 0}, bit(VIEW_GROUP_INCOMING), "ringing over sign-in"},
        {{PAGE_DIAL, CALL_ACTIVE, 0, 0}, in_call, "in a call"},
        {{PAGE_DIAL, CALL_ACTIVE, 1, 0}, in_call | bit(VIEW_GROUP_KEYPAD), "keypad open"},
        {{PAGE_DIAL, CALL_ACTIVE, 0, 1}, in_call | bit(VIEW_GROUP_TRANSFER), "transfer open"},
        {{PAGE_SETTINGS, CALL_ACTIVE, 1, 1},
         in_call | bit(VIEW_GROUP_KEYPAD) | bit(VIEW_GROUP_TRANSFER),
         "both flags: both panels, the page changed in the background stays hidden"},
        {{7, CALL_IDLE, 0, 0}, 0, "an unknown page shows nothing"},
        {{-1, CALL_IDLE, 0, 0}, 0, "a negative page shows nothing"},
        {{PAGE_DIAL, 3, 1, 1}, 0, "an unknown call state shows nothing"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.shown, view_groups_shown(&r.state)) << r.why;
}

// The link is allowed only while idle on the dial page. Any other page, ringing, or a call with
// the keypad open gives 0.
TEST(ViewRules, SuggestionLinkOnlyOnTheIdleDialPage)
{
    struct {
        view_state state;
        int32_t allowed;
    } rows[] = {
        {{PAGE_DIAL, CALL_IDLE, 0, 0}, 1},
        {{PAGE_CONTACTS, CALL_IDLE, 0, 0}, 0},
        {{PAGE_DIAL, CALL_RINGING, 0, 0}, 0},
        {{PAGE_DIAL, CALL_ACTIVE, 1, 0}, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.allowed, view_suggestion_allowed(&r.state))
            << "page " << r.state.page << " call state " << r.state.call_state;
}

struct device {
    std::wstring name;
    int inputs, outputs;
};

// The names in the order device_lists_add reported them added, together with the lists' own state.
// A selected index of 0 means Windows default, and n means the n-th name in the list.
struct listed {
    std::vector<std::wstring> mics, speakers;  // after "Windows default"
    device_lists lists;
};

// The page's loop over the engine's devices, without the combo boxes.
listed devices_list(const std::vector<device>& devices, const wchar_t* mic_name,
                    const wchar_t* speaker_name)
{
    // device_lists_start resets the state before the first device is added.
    listed out;
    device_lists_start(&out.lists);
    for (const device& d : devices) {
        int32_t added = device_lists_add(&out.lists, d.name.c_str(), d.inputs, d.outputs,
                                         mic_name, speaker_name);
        if (added & DEVICE_TO_MIC)
            out.mics.push_back(d.name);
        if (added & DEVICE_TO_SPEAKER)
            out.speakers.push_back(d.name);
        // The device that fills a list is recorded before the loop stops, and no later device is
        // offered.
        if (added & DEVICE_LISTS_FULL)
            break;
    }
    return out;
}

// Each stored name selects the first device in its own list whose name matches exactly, case
// included. No match keeps 0. For example, "Microphone" is the second microphone listed, so
// mic_selected is 2. The Wave mapper entry and the device with no inputs or outputs appear in
// neither list.
TEST(DeviceLists, DevicesEnterTheirListsAndTheStoredNamesAreSelected)
{
    const std::vector<device> devices = {
        {L"Wave mapper", 2, 2}, {L"Headset", 1, 2}, {L"Speakers", 0, 2},
        {L"Microphone", 1, 0},  {L"Headset", 1, 0}, {L"Silent", 0, 0},
    };
    const struct {
        const wchar_t* mic_name;
        const wchar_t* speaker_name;
        int mic_selected, speaker_selected;
        const char* why;
    } rows[] = {
        {L"", L"", 0, 0, "empty names keep Windows default"},
        {L"Microphone", L"Speakers", 2, 2, "the stored devices"},
        {L"Headset", L"Headset", 1, 1, "the first of two microphones with the name"},
        {L"microphone", L"SPEAKERS", 0, 0, "case counts"},
        {L"Unplugged", L"Wave mapper", 0, 0, "a name no listed device has"},
        {L"Speakers", L"Microphone", 0, 0, "a device only in the other list"},
    };
    for (const auto& r : rows) {
        listed out = devices_list(devices, r.mic_name, r.speaker_name);
        EXPECT_EQ((std::vector<std::wstring>{L"Headset", L"Microphone", L"Headset"}), out.mics);
        EXPECT_EQ((std::vector<std::wstring>{L"Headset", L"Speakers"}), out.speakers);
        EXPECT_EQ(r.mic_selected, out.lists.mic_selected) << r.why;
        EXPECT_EQ(r.speaker_selected, out.lists.speaker_selected) << r.why;
    }
}

// Mics 0 to 30 fill the microphone list at 31, so Mic 35 is never listed and mic_selected stays 0.
// Of those, 0, 4, …, 28 also have an output, which gives 8 speakers, and Mic 0 is the first of
// them, so speaker_selected is 1.
TEST(DeviceLists, ListingStopsWhenEitherListHolds31)
{
    std::vector<device> devices = {{L"Wave mapper", 1, 1}};
    for (int i = 0; i < 40; i++)
        devices.push_back({L"Mic " + std::to_wstring(i), 1, i % 4 == 0 ? 1 : 0});
    listed out = devices_list(devices, L"Mic 35", L"Mic 0");
    ASSERT_EQ(31u, out.mics.size()) << "Wave mapper not counted";
    EXPECT_EQ(L"Mic 30", out.mics.back());
    EXPECT_EQ(8u, out.speakers.size()) << "the speaker list stops at the same device";
    EXPECT_EQ(0, out.lists.mic_selected) << "the stored device came after the stop";
    EXPECT_EQ(1, out.lists.speaker_selected);

    // 31 output-only devices fill the speaker list, so the microphone after them is never offered.
    std::vector<device> outputs;
    for (int i = 0; i < 31; i++)
        outputs.push_back({L"Out " + std::to_wstring(i), 0, 1});
    outputs.push_back({L"Late mic", 1, 0});
    out = devices_list(outputs, L"Late mic", L"");
    EXPECT_EQ(31u, out.speakers.size());
    EXPECT_TRUE(out.mics.empty()) << "the full speaker list stops the microphones too";
}

}  // namespace
