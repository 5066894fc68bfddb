// The controls made in this process under a plain parent window: each owner-drawn button's
// style, the members of every group in creation order and the slots of control_table.
#include <windows.h>

#include <gtest/gtest.h>
#include <map>

#include "app/ui/button_style.h"
#include "app/ui/controls.h"
#include "app/expected_layout.h"

namespace {

class Controls : public ::testing::Test {
protected:
    static HWND parent;

    static void SetUpTestSuite()
    {
        HINSTANCE instance = GetModuleHandleW(NULL);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = instance;
        wc.lpszClassName = L"ControlsTestParent";
        RegisterClassW(&wc);
        parent = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 700,
                                 NULL, NULL, instance, NULL);
        ASSERT_NE(nullptr, parent);
        ASSERT_EQ(0, controls_create(parent, instance));
    }
};
HWND Controls::parent = NULL;

TEST_F(Controls, EveryOwnerDrawnButtonHasItsStyle)
{
    for (const expected_control& e : expected_layout()) {
        if (e.kind != K_BUTTON)
            continue;
        EXPECT_EQ((uint32_t)e.style, button_style_get(e.id)) << "button " << e.id;
        EXPECT_NE((uint32_t)STYLE_PLAIN, button_style_get(e.id)) << "button " << e.id;
    }
}

TEST_F(Controls, GroupsHoldTheirControlsInCreationOrder)
{
    std::map<int, std::vector<int>> expected;
    for (const expected_control& e : expected_layout())
        if (e.group != G_NONE)
            expected[e.group].push_back(e.id);
    // The page lists' sizes as the layout counts them.
    const size_t page_sizes[] = {18, 7, 10, 12, 3, 24, 5};
    for (int page = PAGE_DIAL; page <= PAGE_SIGN_IN; page++)
        EXPECT_EQ(page_sizes[page], expected[VIEW_GROUP_PAGE_FIRST + page].size()) << page;

    for (int group = 0; group < VIEW_GROUP_COUNT; group++) {
        int32_t count = -1;
        const HWND* members = control_group(group, &count);
        ASSERT_NE(nullptr, members);
        ASSERT_EQ((int32_t)expected[group].size(), count) << "group " << group;
        for (int32_t i = 0; i < count; i++) {
            EXPECT_EQ(parent, GetParent(members[i]));
            EXPECT_EQ(expected[group][i], GetDlgCtrlID(members[i])) << "group " << group << " #" << i;
            EXPECT_FALSE(IsWindowVisible(members[i])) << "made hidden";
        }
    }
    int32_t count = -1;
    EXPECT_EQ(nullptr, control_group(VIEW_GROUP_COUNT, &count));
    EXPECT_EQ(0, count);
}

TEST_F(Controls, TableSlotsHoldTheirControls)
{
    const struct {
        int slot;
        int id;
    } slots[] = {
        {19, ID_TRANSFER_EDIT},       {20, ID_CONTACT_ADD_BUTTON},  {21, ID_CONTACT_SEARCH_EDIT},
        {22, ID_SPEED_KEY_COMBO},     {23, ID_CONTACT_NUMBER_EDIT}, {24, ID_CONTACT_NAME_EDIT},
        {25, ID_CONTACTS_LIST},       {26, ID_HISTORY_LIST},        {27, ID_SUGGESTION_LINK},
        {28, ID_DIAL_BOX},
    };
    for (int k = 0; k <= 18; k++)
        EXPECT_EQ(1300 + k, GetDlgCtrlID((HWND)control_table(k))) << "slot " << k;
    for (const auto& s : slots)
        EXPECT_EQ(s.id, GetDlgCtrlID((HWND)control_table(s.slot))) << "slot " << s.slot;
    EXPECT_EQ((HANDLE)parent, control_table(29));
    EXPECT_EQ((HANDLE)GetModuleHandleW(NULL), control_table(30));
    EXPECT_EQ(nullptr, control_table(31));
    EXPECT_EQ(nullptr, control_table(-1));
}

TEST_F(Controls, CombosStartOnTheirFirstItem)
{
    const struct {
        int id;
        int count;
    } combos[] = {{ID_SPEED_KEY_COMBO, 10}, {ID_DND_MODE_COMBO, 2}, {ID_ADV_TRANSPORT, 3},
                  {ID_ADV_DTMF, 2},         {ID_ADV_CODECS, 3},     {ID_ADV_SRTP, 3},
                  {ID_MIC_COMBO, 0},        {ID_SPEAKER_COMBO, 0}};
    for (const auto& c : combos) {
        HWND combo = control_get(c.id);
        EXPECT_EQ(c.count, SendMessageW(combo, CB_GETCOUNT, 0, 0)) << c.id;
        EXPECT_EQ(c.count ? 0 : CB_ERR, SendMessageW(combo, CB_GETCURSEL, 0, 0)) << c.id;
    }
    wchar_t item[64] = L"";
    SendMessageW(control_get(ID_ADV_CODECS), CB_GETLBTEXT, 1, (LPARAM)item);
    EXPECT_STREQ(L"G.711 \u00b5-law first", item);
    SendMessageW(control_get(ID_SPEED_KEY_COMBO), CB_GETLBTEXT, 9, (LPARAM)item);
    EXPECT_STREQ(L"Speed key 9", item);
}

}  // namespace
