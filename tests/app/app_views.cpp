// The real program's controls and views under Wine, driven from outside as a user's session
// would see them: every control at its place and size at the session's DPI, with its kind
// and caption; the first view for a stored account or none; the pages the tabs switch to,
// each loaded from the settings and the registry; Tab through the dial and Advanced pages.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <set>
#include <time.h>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "app_process.h"
#include "expected_layout.h"

namespace {

std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The window with the keyboard focus in the program's user-interface thread.
HWND focus_of(HWND window)
{
    // Only cbSize is set, as GetGUIThreadInfo requires; the rest starts zeroed. The focus is read
    // from the thread that owns the window, so it reflects the program's thread and not this
    // test's.
    GUITHREADINFO info = {sizeof info};
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &info))
        return NULL;
    return info.hwndFocus;
}

// Polls until the focus differs from `from` or STEP_TIMEOUT_MS passes. On a timeout it returns the
// last focus read, which may still equal `from`, so the caller's assertion reports the failure. A
// failed GetGUIThreadInfo yields NULL, which also counts as a change.
HWND focus_wait_change(HWND window, HWND from)
{
    HWND focus = from;
    wait_for(STEP_TIMEOUT_MS, [&] {
        focus = focus_of(window);
        return focus != from;
    });
    return focus;
}

// Context for child_count_step: the parent whose direct children are counted, and the running
// total.
struct child_count {
    HWND parent;
    int count;
};

// Counts the direct children only: a list view's header is its own child.
BOOL CALLBACK child_count_step(HWND child, LPARAM context)
{
    // EnumChildWindows visits every descendant, so the parent test is what keeps grandchildren
    // out. Returning TRUE lets the enumeration run to the end.
    child_count* c = (child_count*)context;
    if (GetParent(child) == c->parent)
        c->count++;
    return TRUE;
}

// One setting that start_with writes into the fresh data folder before the program starts, so the
// program reads it on its first load.
struct ini_value {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
};

// Builds on AppProcesses, whose folder_new, ini_write, program_start, sync and window start_with
// relies on. Each test starts its own program on its own settings and inspects the controls from
// this process.
class AppViews : public AppProcesses {
protected:
    // The program on a fresh data folder holding the given settings, shown; its window once
    // its message loop runs.
    HWND start_with(const std::vector<ini_value>& values)
    {
        // The folder and its settings must exist before the program starts, since the program
        // reads them then. Writing them afterwards would test the defaults instead.
        folder_new(L"views");
        for (const ini_value& v : values)
            ini_write(v.section, v.key, v.value);
        // When program_start fails, sync is skipped and window is returned as it stands; every
        // caller asserts it is not null.
        if (program_start(L"--null-audio"))
            sync();
        return window;
    }

    // Tab pressed from the focused control, once per entry of `order` after the first, which
    // must hold the focus already; each press must move the focus to the next entry.
    static void tab_walk(HWND window, const std::vector<int>& order)
    {
        // `order` must not be empty. An ASSERT here returns only from tab_walk, and gtest then
        // marks the test failed.
        HWND focus = focus_of(window);
        ASSERT_EQ(GetDlgItem(window, order[0]), focus);
        for (size_t i = 1; i < order.size(); i++) {
            // Posted, so that the key passes the program's message loop.
            PostMessageW(focus, WM_KEYDOWN, VK_TAB, 0x000F0001);
            PostMessageW(focus, WM_KEYUP, VK_TAB, 0xC00F0001);
            // The next press is posted to whichever control now holds the focus. If the focus
            // never moves, the wait times out and the assertion fails at that index.
            focus = focus_wait_change(window, focus);
            ASSERT_EQ(order[i], GetDlgCtrlID(focus)) << "Tab " << i;
        }
    }

    // Every control is visible exactly when its group is one of `shown`; but the history
    // list shows only with calls in it (these data folders hold none), so that the page's
    // "No calls yet" is seen.
    static void expect_visible_groups(HWND window, const std::set<int>& shown, const char* view)
    {
        // A control missing from the window gives a NULL handle, and IsWindowVisible(NULL) is
        // false. Such a control therefore fails only in the views where it should show. The `view`
        // text names the failing case.
        for (const expected_control& e : expected_layout())
            EXPECT_EQ(shown.count(e.group) > 0 && e.id != ID_HISTORY_LIST,
                      IsWindowVisible(GetDlgItem(window, e.id)) != 0)
                << view << ": control " << e.id;
    }
};

// The header's controls in Tab order; both walks append them after their own page's controls
// before wrapping back.
const std::vector<int> header_order = {ID_DND_BUTTON, ID_AUTO_ANSWER_BUTTON, ID_TAB_DIAL,
                                       ID_TAB_HISTORY, ID_TAB_CONTACTS, ID_TAB_SETTINGS,
                                       ID_TAB_HELP};

// The server is on loopback, where nothing answers at once; the provider's domain would hold
// every start on a name server this network cannot reach.
const ini_value loopback_server = {L"Account", L"Domain", L"127.0.0.1"};
// Username, password and loopback server: enough to start on the dial page with the header.
const std::vector<ini_value> stored_account = {
    {L"Account", L"Username", L"alice"},
    {L"Account", L"Password", L"secret"},
    loopback_server,
};

TEST_F(AppViews, EveryControlStandsAtItsPlaceWithItsKindAndCaption)
{
    const int dpi = app_screen_dpi();
    HWND window = start_with({});
    ASSERT_NE(nullptr, window);

    const std::vector<expected_control> layout = expected_layout();
    // Comparing the number of direct children with the layout's size makes an extra or missing
    // control fail, even when every listed control matches.
    child_count children = {window, 0};
    EnumChildWindows(window, child_count_step, (LPARAM)&children);
    EXPECT_EQ((int)layout.size(), children.count) << "no control more or less";

    for (const expected_control& e : layout) {
        HWND control = GetDlgItem(window, e.id);
        ASSERT_NE(nullptr, control) << e.id;
        RECT r;
        GetWindowRect(control, &r);
        // With a NULL source, the RECT's two corners are treated as two POINTs and mapped from
        // screen coordinates into the window's client coordinates.
        MapWindowPoints(NULL, window, (POINT*)&r, 2);
        // Each number is scaled on its own: the right edge is scaled x plus scaled width.
        EXPECT_EQ(app_scaled(e.x, dpi), r.left) << e.id;
        EXPECT_EQ(app_scaled(e.y, dpi), r.top) << e.id;
        EXPECT_EQ(app_scaled(e.w, dpi), r.right - r.left) << e.id;
        // A drop-down combo box's window is only as tall as its selection field, not the height
        // given at creation, which includes the list. Its height is therefore not compared.
        if (e.kind != K_COMBO) {
            EXPECT_EQ(app_scaled(e.h, dpi), r.bottom - r.top) << e.id;
        }

        wchar_t class_name[32] = L"";
        GetClassNameW(control, class_name, 32);
        LONG style = GetWindowLongW(control, GWL_STYLE);
        EXPECT_TRUE(style & WS_TABSTOP) << e.id;
        // Indexed by kind, so K_BUTTON through K_LIST must be 0 to 4 in this order. Push buttons
        // and check boxes are both of class Button. Names are compared without regard to case.
        const wchar_t* classes[] = {L"Button", L"Button", L"Edit", L"ComboBox", L"SysListView32"};
        EXPECT_EQ(0, _wcsicmp(classes[e.kind], class_name)) << e.id << " " << narrow(class_name);
        switch (e.kind) {
        case K_BUTTON:
            // BS_TYPEMASK keeps only the button type, so other style bits do not disturb the
            // check.
            EXPECT_EQ(BS_OWNERDRAW, style & BS_TYPEMASK) << e.id;
            break;
        case K_CHECK:
            EXPECT_EQ(BS_AUTOCHECKBOX, style & BS_TYPEMASK) << e.id;
            break;
        case K_EDIT: {
            // Only these three bits are compared with e.bits; every edit must also scroll sideways
            // and have the sunken client edge.
            const DWORD extras = ES_CENTER | ES_PASSWORD | ES_NUMBER;
            EXPECT_EQ(e.bits, style & extras) << e.id;
            EXPECT_TRUE(style & ES_AUTOHSCROLL) << e.id;
            EXPECT_TRUE(GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) << e.id;
            break;
        }
        case K_COMBO:
            // The low two bits hold the combo box kind, and CBS_DROPDOWNLIST uses both of them.
            EXPECT_EQ(CBS_DROPDOWNLIST, style & 3) << e.id;
            break;
        case K_LIST:
            EXPECT_EQ(e.bits, (DWORD)style & (LVS_TYPEMASK | LVS_SINGLESEL | LVS_SHOWSELALWAYS
                                              | LVS_NOSORTHEADER | LVS_SORTASCENDING))
                << e.id;
            break;
        }
        // Controls whose expected caption is null are not compared.
        if (e.caption) {
            EXPECT_EQ(e.caption, text_of(control)) << e.id;
        }
    }
    // The Park button carries the park code from the start.
    EXPECT_EQ(L"Park call (*70)", text_of(GetDlgItem(window, ID_PARK_BUTTON)));
}

TEST_F(AppViews, FirstViewFollowsTheStoredAccount)
{
    // Each page's visibility group is VIEW_GROUP_PAGE_FIRST plus the page's index.
    const int sign_in = VIEW_GROUP_PAGE_FIRST + PAGE_SIGN_IN;
    // Per row: the settings stored, the groups expected visible, the control expected to hold the
    // focus, and the texts of the sign-in username box and the Park button.
    const struct {
        const char* why;
        std::vector<ini_value> stored;
        std::set<int> shown;
        int focus;
        const wchar_t* username;
        const wchar_t* park;
    } rows[] = {
        {"no account: the sign-in page alone, without the header", {}, {sign_in},
         ID_SIGNIN_USERNAME_EDIT, L"", L"Park call (*70)"},
        {"a username without a password: the caret waits in the password field",
         {{L"Account", L"Username", L"alice"}, {L"Account", L"Remember", L"0"}}, {sign_in},
         ID_SIGNIN_PASSWORD_EDIT, L"alice", L"Park call (*70)"},
        {"a stored account: the dial page with the header, the dial box focused",
         {stored_account[0], stored_account[1], loopback_server, {L"Account", L"ParkCode", L"*71"}},
         {VIEW_GROUP_PAGE_FIRST + PAGE_DIAL, VIEW_GROUP_NAV}, ID_DIAL_BOX,
         L"" /* the sign-in page was never loaded */, L"Park call (*71)"},
    };
    // Each row starts a program on a new folder and kills it at the end of the row, so the rows do
    // not share a program.
    for (const auto& row : rows) {
        HWND window = start_with(row.stored);
        ASSERT_NE(nullptr, window) << row.why;
        expect_visible_groups(window, row.shown, row.why);
        EXPECT_EQ(GetDlgItem(window, row.focus), focus_of(window)) << row.why;
        EXPECT_EQ(row.username, text_of(GetDlgItem(window, ID_SIGNIN_USERNAME_EDIT))) << row.why;
        EXPECT_EQ(row.park, text_of(GetDlgItem(window, ID_PARK_BUTTON))) << row.why;
        LRESULT remember = SendMessageW(GetDlgItem(window, ID_REMEMBER_CHECKBOX), BM_GETCHECK, 0, 0);
        // The Remember box is checked only on the sign-in page. With no settings (size 0) it must
        // be checked; the username row stores Remember=0 (size 2) and must be unchecked.
        if (row.shown.count(sign_in)) {
            EXPECT_EQ(row.stored.size() > 1 ? BST_UNCHECKED : BST_CHECKED, remember) << row.why;
        }
        app_kill(&started.back());
    }
}

TEST_F(AppViews, TabWalksTheDialPageAndTheHeaderInCreationOrder)
{
    HWND window = start_with(stored_account);
    ASSERT_NE(nullptr, window);
    // Dial box, backspace, every dial key in ID order, the four call buttons, then the header. The
    // walk ends back on the dial box to show that Tab wraps.
    std::vector<int> order = {ID_DIAL_BOX, ID_BACKSPACE};
    for (int id = ID_DIAL_KEYS; id <= ID_DIAL_KEYS_LAST; id++)
        order.push_back(id);
    order.insert(order.end(), {ID_CALL_BUTTON, ID_VOICEMAIL_BUTTON, ID_PICKUP_BUTTON,
                               ID_REDIAL_BUTTON});
    order.insert(order.end(), header_order.begin(), header_order.end());
    order.push_back(ID_DIAL_BOX);

    tab_walk(window, order);
    // The dialog navigation must not turn a focused owner-drawn button into a default one.
    for (int id = ID_DIAL_KEYS; id <= ID_DIAL_KEYS_LAST; id++)
        EXPECT_EQ(BS_OWNERDRAW, GetWindowLongW(GetDlgItem(window, id), GWL_STYLE) & BS_TYPEMASK) << id;
}

// Returns the selected item's text, or an empty string when CB_GETCURSEL reports no selection.
std::wstring combo_text(HWND combo)
{
    LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    wchar_t text[256] = L"";
    if (selected != CB_ERR)
        SendMessageW(combo, CB_GETLBTEXT, selected, (LPARAM)text);
    return text;
}

// BM_GETCHECK state of the check box with this ID.
LRESULT checked(HWND window, int id)
{
    return SendMessageW(GetDlgItem(window, id), BM_GETCHECK, 0, 0);
}

// The registry values the Settings page compares with this copy of the program.
const wchar_t link_command_key[] = L"Software\\Classes\\NuvPhone.URL\\shell\\open\\command";
const wchar_t run_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Creates the key under HKEY_CURRENT_USER if it is absent and stores a REG_SZ. Its byte size
// includes the terminating null. A NULL name sets the key's default value.
void registry_set(const wchar_t* subkey, const wchar_t* name, const std::wstring& value)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, NULL, 0, KEY_SET_VALUE,
                                             NULL, &key, NULL));
    RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)value.c_str(),
                   (DWORD)((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Removes the link class tree and the Run entry. Either may be absent; a missing key is passed
// over, so this can run when nothing is registered.
void registry_clear(void)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\NuvPhone.URL");
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, run_key, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"Nuv Phone");
        RegCloseKey(key);
    }
}

// towupper on each character; it builds the letter-case row from this copy's own commands.
std::wstring upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = towupper(c);
    return text;
}

TEST_F(AppViews, TabsShowEachPageAndLoadItFromTheSettings)
{
    std::vector<ini_value> stored = stored_account;
    // DNDMode 7 checks that any non-zero value maps to voicemail. MissedSeen is larger than 2^32
    // (4294967296) and lies ahead of the present time. The microphone name matches no device.
    stored.insert(stored.end(), {{L"Settings", L"DNDMode", L"7"},
                                 {L"Settings", L"CloseToTray", L"0"},
                                 {L"Settings", L"Log", L"1"},
                                 {L"Settings", L"MissedSeen", L"5000000000"},
                                 {L"Settings", L"MicName", L"No such microphone"}});
    HWND window = start_with(stored);
    ASSERT_NE(nullptr, window);

    const struct {
        int tab;
        int page;
    } tabs[] = {{ID_TAB_HISTORY, PAGE_HISTORY}, {ID_TAB_CONTACTS, PAGE_CONTACTS},
                {ID_TAB_SETTINGS, PAGE_SETTINGS}, {ID_TAB_HELP, PAGE_HELP},
                {ID_TAB_DIAL, PAGE_DIAL}};
    for (const auto& t : tabs) {
        // The click is bracketed by two readings of time(), so a time the History page stores on
        // entry must fall between them, inclusive.
        time_t before = time(NULL);
        click(window, t.tab);
        time_t after = time(NULL);
        std::string view = "page " + std::to_string(t.page);
        expect_visible_groups(window, {VIEW_GROUP_PAGE_FIRST + t.page, VIEW_GROUP_NAV},
                              view.c_str());
        // _wtoi64 reads all 64 bits. A stored 5000000000 squeezed into 32 bits would come out far
        // from the present, and the bounds would fail.
        if (t.page == PAGE_HISTORY) {
            // Now, also when the stored time lay ahead; all 64 bits.
            wchar_t seen[32] = L"";
            // Reads the settings file directly, to see what the program wrote rather than what it
            // shows.
            GetPrivateProfileStringW(L"Settings", L"MissedSeen", L"", seen, 32, ini.c_str());
            long long value = _wtoi64(seen);
            EXPECT_LE((long long)before, value);
            EXPECT_GE((long long)after, value);
        }
        if (t.page == PAGE_SETTINGS) {
            HWND mic = GetDlgItem(window, ID_MIC_COMBO);
            // The device list must hold at least its default entry, even with no devices present.
            EXPECT_LE(1, SendMessageW(mic, CB_GETCOUNT, 0, 0));
            EXPECT_EQ(L"Windows default", combo_text(mic)) << "a stored name no device has";
            EXPECT_EQ(L"Windows default", combo_text(GetDlgItem(window, ID_SPEAKER_COMBO)));
            EXPECT_EQ(1, SendMessageW(GetDlgItem(window, ID_DND_MODE_COMBO), CB_GETCURSEL, 0, 0))
                << "any DNDMode other than 0 is voicemail";
            EXPECT_EQ(BST_UNCHECKED, checked(window, ID_CLOSE_TO_TRAY_CHECKBOX));
            EXPECT_EQ(BST_CHECKED, checked(window, ID_LOG_CHECKBOX));
            EXPECT_EQ(BST_UNCHECKED, checked(window, ID_LINKS_CHECKBOX)) << "nothing registered";
        }
        if (t.page == PAGE_DIAL) {
            // Coming back to the dial page puts the focus in the dial box again.
            EXPECT_EQ(GetDlgItem(window, ID_DIAL_BOX), focus_of(window));
        }
    }
}

TEST_F(AppViews, SettingsCheckBoxesShowWhatTheRegistryHoldsForThisCopy)
{
    // The path of the program under test, from which the commands that count as this copy's own
    // are built.
    const std::wstring exe = app_exe_path();
    const struct {
        const char* why;
        std::wstring command;  // the link command; empty: none registered
        std::wstring run;      // the Run value; empty: none
        // Per row: the link command and Run value written before the page is entered, and the
        // expected states of the two check boxes.
        LRESULT links, autostart;
    } rows[] = {
        {"registered by this copy", L"\"" + exe + L"\" --url \"%1\"", L"\"" + exe + L"\" --tray",
         BST_CHECKED, BST_CHECKED},
        {"the same commands in other letter case", upper(L"\"" + exe + L"\" --url \"%1\""),
         upper(L"\"" + exe + L"\" --tray"), BST_CHECKED, BST_CHECKED},
        {"another copy at another path", L"\"C:\\Other\\nuvphone.exe\" --url \"%1\"",
         L"\"C:\\Other\\nuvphone.exe\" --tray", BST_UNCHECKED, BST_UNCHECKED},
        {"the start without --tray", L"", L"\"" + exe + L"\"", BST_UNCHECKED, BST_UNCHECKED},
    };
    // One program serves all rows; only the registry changes between them.
    HWND window = start_with(stored_account);
    ASSERT_NE(nullptr, window);
    for (const auto& r : rows) {
        // Cleared first, so an earlier row's link command cannot carry over into a row that
        // registers none.
        registry_clear();
        if (!r.command.empty())
            registry_set(link_command_key, NULL, r.command);
        registry_set(run_key, L"Nuv Phone", r.run);
        // The page loads on every entry, also from itself.
        click(window, ID_TAB_SETTINGS);
        EXPECT_EQ(r.links, checked(window, ID_LINKS_CHECKBOX)) << r.why;
        EXPECT_EQ(r.autostart, checked(window, ID_AUTOSTART_CHECKBOX)) << r.why;
    }
    // Leaves neither entry behind for later tests.
    registry_clear();
}

TEST_F(AppViews, AdvancedPageLoadsTheAccountAndEmptiesThePasswordWhenLeft)
{
    // Transport 2 and Codecs 1 must select the items checked below, and Srtp 9 names no item. No
    // AuthId, Port, ParkCode, PickupCode or Expires is stored, so the defaults shown are 5060,
    // *70, *40 and 300. The CRM port 99999 is shown as stored.
    HWND window = start_with({{L"Account", L"Username", L"alice"},
                              {L"Account", L"Password", L"secret"},
                              loopback_server,
                              {L"Account", L"DisplayName", L"Alice A"},
                              {L"Account", L"Transport", L"2"},
                              {L"Account", L"Codecs", L"1"},
                              {L"Account", L"Srtp", L"9"},
                              {L"Account", L"ServerOnly", L"0"},
                              {L"CRM", L"Port", L"99999"}});
    ASSERT_NE(nullptr, window);
    // The Advanced page is reached through a button on the Settings page.
    click(window, ID_TAB_SETTINGS);
    click(window, ID_ADVANCED_BUTTON);
    expect_visible_groups(window, {VIEW_GROUP_PAGE_FIRST + PAGE_ADVANCED, VIEW_GROUP_NAV},
                          "advanced");

    const struct {
        int id;
        const wchar_t* text;
    } texts[] = {
        {ID_ADV_DISPLAY_NAME, L"Alice A"}, {ID_ADV_USERNAME, L"alice"}, {ID_ADV_AUTH_ID, L""},
        {ID_ADV_PORT, L"5060"},            {ID_ADV_PARK_CODE, L"*70"},  {ID_ADV_PICKUP_CODE, L"*40"},
        {ID_ADV_EXPIRES, L"300"},          {ID_CRM_PORT_EDIT, L"99999"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(t.text, text_of(GetDlgItem(window, t.id))) << t.id;
    EXPECT_EQ(L"TLS", combo_text(GetDlgItem(window, ID_ADV_TRANSPORT)));
    EXPECT_EQ(L"G.711 \u00b5-law first", combo_text(GetDlgItem(window, ID_ADV_CODECS)));
    EXPECT_EQ(CB_ERR, SendMessageW(GetDlgItem(window, ID_ADV_SRTP), CB_GETCURSEL, 0, 0))
        << "a stored index that names no item leaves no selection";
    EXPECT_EQ(BST_CHECKED, checked(window, ID_ADV_PUBLIC_ADDRESS)) << "absent reads as on";
    EXPECT_EQ(BST_UNCHECKED, checked(window, ID_ADV_SERVER_ONLY));
    EXPECT_FALSE(text_of(GetDlgItem(window, ID_CRM_ORIGINS_EDIT)).empty())
        << "the built-in pages stand in for an empty list";

    HWND password = GetDlgItem(window, ID_ADV_PASSWORD);
    // 6 is the length of "secret"; WM_GETTEXTLENGTH reports the real length of a masked edit.
    EXPECT_EQ(6, SendMessageW(password, WM_GETTEXTLENGTH, 0, 0)) << "the stored password, masked";
    // Leaving for the dial page must empty the password field.
    click(window, ID_TAB_DIAL);
    EXPECT_EQ(0, SendMessageW(password, WM_GETTEXTLENGTH, 0, 0))
        << "no clear password stays in the hidden page";
    click(window, ID_TAB_SETTINGS);
    click(window, ID_ADVANCED_BUTTON);
    EXPECT_EQ(6, SendMessageW(password, WM_GETTEXTLENGTH, 0, 0)) << "loaded again on entry";

    // Tab through the page from its first field, round through the header.
    HWND first = GetDlgItem(window, ID_ADV_DISPLAY_NAME);
    // A posted click at client point (2, 2), inside the first field, so that it passes the
    // program's message loop and gives that field the focus.
    PostMessageW(first, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(first, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    // If the field already held the focus, the wait times out and returns it unchanged, so the
    // assertion still holds.
    ASSERT_EQ(first, focus_wait_change(window, focus_of(window)));
    std::vector<int> order;
    // Every advanced field in ID order, then the page's buttons, the two CRM fields and the
    // header, wrapping back to the first field.
    for (int id = ID_ADVANCED_FIELDS; id <= ID_ADVANCED_FIELDS_LAST; id++)
        order.push_back(id);
    order.insert(order.end(), {ID_SAVE_CONNECT_BUTTON, ID_DEFAULTS_BUTTON, ID_BACK_BUTTON,
                               ID_CRM_PORT_EDIT, ID_CRM_ORIGINS_EDIT});
    order.insert(order.end(), header_order.begin(), header_order.end());
    order.push_back(ID_ADV_DISPLAY_NAME);
    tab_walk(window, order);
}

}  // namespace
