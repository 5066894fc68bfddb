// The controls made in this process under a plain parent window: each owner-drawn button's
// style, the members of every group in creation order, the slots of control_table, the
// fonts, the edits' cues, the combo boxes' first items and the list views' columns and order.
#include <windows.h>

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "app/core/account_rules.h"
#include "app/core/settings.h"
#include "app/ui/advanced_page.h"
#include "app/ui/button_style.h"
#include "app/ui/controls.h"
#include "app/ui/ui_scale.h"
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
        fonts_create();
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

TEST_F(Controls, FontsFollowTheKindWithTheFewReplacedOnes)
{
    for (const expected_control& e : expected_layout()) {
        int font = e.kind == K_BUTTON ? FONT_BOLD : FONT_TEXT;
        if (e.id == ID_DIAL_BOX)
            font = FONT_DIAL;
        if (e.id == ID_SIGNIN_USERNAME_EDIT || e.id == ID_SIGNIN_PASSWORD_EDIT)
            font = FONT_TITLE;
        ASSERT_NE(nullptr, ui_font(font));
        EXPECT_EQ((WPARAM)ui_font(font), SendMessageW(control_get(e.id), WM_GETFONT, 0, 0)) << e.id;
    }
}

TEST_F(Controls, EditsShowTheirCues)
{
    const struct {
        int id;
        const wchar_t* cue;
    } cues[] = {
        {ID_DIAL_BOX, L"Number"},
        {ID_CONTACT_SEARCH_EDIT, L"Search contacts"},
        {ID_CONTACT_NAME_EDIT, L"Name"},
        {ID_CONTACT_NUMBER_EDIT, L"Number / extension"},
        {ID_ADV_DISPLAY_NAME, L"shown to people you call"},
        {ID_ADV_USERNAME, L"Halvoro username"},
        {ID_ADV_AUTH_ID, L"only if different"},
        {ID_ADV_PASSWORD, L"password"},
        {ID_ADV_EXTENSION, L"e.g. 101 (display only)"},
        {ID_ADV_DOMAIN, default_sip_domain},
        {ID_ADV_PORT, L"5060"},
        {ID_ADV_PROXY, L"optional, host[:port]"},
        {ID_ADV_STUN, L"optional, host[:port]"},
        {ID_ADV_VOICEMAIL_CODE, L"ask admin"},
        {ID_ADV_PARK_CODE, L"*70"},
        {ID_ADV_PICKUP_CODE, L"*40"},
        {ID_ADV_EXPIRES, L"300"},
        {ID_CRM_PORT_EDIT, L"47017"},
        {ID_CRM_ORIGINS_EDIT, L"allowed CRM pages, comma separated"},
        {ID_SIGNIN_USERNAME_EDIT, L"Username"},
        {ID_SIGNIN_PASSWORD_EDIT, L"Password"},
        {ID_TRANSFER_EDIT, L"Extension or number, e.g. 102"},
    };
    for (const auto& c : cues) {
        wchar_t cue[64] = L"";
        SendMessageW(control_get(c.id), EM_GETCUEBANNER, (WPARAM)cue, 64);
        EXPECT_STREQ(c.cue, cue) << c.id;
    }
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

std::vector<std::wstring> list_rows(HWND list)
{
    std::vector<std::wstring> rows;
    int count = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        wchar_t text[64] = L"";
        LVITEMW item = {};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, i, (LPARAM)&item);
        rows.push_back(text);
    }
    return rows;
}

TEST_F(Controls, ListsHaveTheirColumnsAndTheContactsSortByName)
{
    const struct {
        int id;
        std::vector<std::wstring> titles;
        std::vector<int> widths;
        std::vector<std::wstring> rows;  // after inserting Zed, Amy, Mia at the end in turn
    } lists[] = {
        {ID_HISTORY_LIST, {L"", L"Name / number", L"When", L"Time"}, {52, 134, 92, 36},
         {L"Zed", L"Amy", L"Mia"}},
        {ID_CONTACTS_LIST, {L"Name", L"Number", L"Key"}, {150, 116, 40}, {L"Amy", L"Mia", L"Zed"}},
    };
    for (const auto& l : lists) {
        HWND list = control_get(l.id);
        const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
        EXPECT_EQ(extended, SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & extended);
        HWND header = (HWND)SendMessageW(list, LVM_GETHEADER, 0, 0);
        ASSERT_EQ((LRESULT)l.titles.size(), SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) << l.id;
        for (size_t i = 0; i < l.titles.size(); i++) {
            wchar_t title[64] = L"";
            LVCOLUMNW column = {};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = title;
            column.cchTextMax = 64;
            ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, i, (LPARAM)&column));
            EXPECT_EQ(l.titles[i], title) << l.id;
            EXPECT_EQ(l.widths[i], column.cx) << l.id << " column " << i;
        }
        for (const wchar_t* name : {L"Zed", L"Amy", L"Mia"}) {
            LVITEMW item = {};
            item.mask = LVIF_TEXT;
            item.iItem = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
            item.pszText = (wchar_t*)name;
            SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
        }
        EXPECT_EQ(l.rows, list_rows(list)) << l.id;
        SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    }
}

// The Advanced page's controls are the account table's: each row's control is of its kind,
// and the page's load shows in them what account_page_load reads, which the page's read (the
// start of Save & connect and of Defaults) gives back. Runs last: it changes the controls.
TEST_F(Controls, AdvancedFieldsAreTheAccountTablesControls)
{
    for (int i = 0; i < ACCOUNT_FIELD_COUNT; i++) {
        const account_field* row = account_field_at(i);
        HWND field = control_get(row->id);
        ASSERT_NE(nullptr, field) << row->id;
        wchar_t name[32] = L"";
        GetClassNameW(field, name, 32);
        const LONG style = GetWindowLongW(field, GWL_STYLE);
        if (row->kind == FIELD_LIST) {
            EXPECT_EQ(0, _wcsicmp(L"ComboBox", name)) << row->id;
        } else if (row->kind == FIELD_CHECK) {
            EXPECT_EQ(0, _wcsicmp(L"Button", name)) << row->id;
            EXPECT_EQ(BS_AUTOCHECKBOX, style & BS_TYPEMASK) << row->id;
        } else {
            EXPECT_EQ(0, _wcsicmp(L"Edit", name)) << row->id;
            EXPECT_EQ(row->kind == FIELD_SECRET, (style & ES_PASSWORD) != 0) << row->id;
        }
    }

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"nuvcontrols-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), NULL);
    ASSERT_EQ(0, data_dir_set(folder.c_str()));
    const wchar_t* const values[][2] = {
        {L"DisplayName", L"Zo\u00eb"}, {L"Domain", L"pbx.test"}, {L"Port", L"5080"},
        {L"Transport", L"2"},        {L"Codecs", L"1"},        {L"Srtp", L"1"},
        {L"ServerOnly", L"0"},       {L"ParkCode", L""},
    };
    for (const auto& v : values)
        ini_write_text(L"Account", v[0], v[1]);
    ASSERT_EQ(PASSWORD_SAVED, password_save(L"pw", 0));

    static account_page_fields stored, shown;
    account_page_load(&stored);
    advanced_fields_load();
    advanced_fields_read(&shown);
    for (int i = 0; i < ACCOUNT_FIELD_COUNT; i++) {
        EXPECT_STREQ(stored.text[i], shown.text[i]) << account_field_at(i)->id;
        EXPECT_EQ(stored.choice[i], shown.choice[i]) << account_field_at(i)->id;
    }
    EXPECT_STREQ(L"pw", shown.text[ACCOUNT_PASSWORD_FIELD]);
    EXPECT_STREQ(L"5080", shown.text[ACCOUNT_PORT_FIELD]);
    EXPECT_STREQ(L"*40", shown.text[ACCOUNT_PICKUP_CODE_FIELD]) << "absent: its default";
    EXPECT_EQ(2, shown.choice[ACCOUNT_TRANSPORT_FIELD]);
    EXPECT_EQ(0, shown.choice[ACCOUNT_SERVER_ONLY_FIELD]);

    unsaved_password_wipe();
    DeleteFileW((folder + L"\\nuvphone.ini").c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
