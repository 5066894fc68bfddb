// The real program's controls and views under Wine, driven from outside as a user's session
// would see them: every control at its place and size at the session's DPI, with its kind
// and caption; the first view for a stored account or none; Tab through the dial page.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "app_process.h"
#include "expected_layout.h"

namespace {

const DWORD START_TIMEOUT_MS = 30000;
const DWORD STEP_TIMEOUT_MS = 10000;

int scaled(int v, int dpi)
{
    return MulDiv(v, dpi, 96);
}

int screen_dpi(void)
{
    HDC screen = GetDC(NULL);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(NULL, screen);
    return dpi;
}

std::wstring window_text(HWND window)
{
    wchar_t text[512] = L"";
    SendMessageW(window, WM_GETTEXT, 512, (LPARAM)text);
    return text;
}

std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The window with the keyboard focus in the program's user-interface thread.
HWND focus_of(HWND window)
{
    GUITHREADINFO info = {sizeof info};
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &info))
        return NULL;
    return info.hwndFocus;
}

HWND focus_wait_change(HWND window, HWND from)
{
    DWORD start = GetTickCount();
    HWND focus = focus_of(window);
    while (focus == from && GetTickCount() - start < STEP_TIMEOUT_MS) {
        Sleep(10);
        focus = focus_of(window);
    }
    return focus;
}

struct child_count {
    HWND parent;
    int count;
};

// Counts the direct children only: a list view's header is its own child.
BOOL CALLBACK child_count_step(HWND child, LPARAM context)
{
    child_count* c = (child_count*)context;
    if (GetParent(child) == c->parent)
        c->count++;
    return TRUE;
}

struct ini_value {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
};

class AppViews : public ::testing::Test {
protected:
    std::vector<app_process> started;
    std::vector<std::wstring> folders;
    std::wstring ini;

    void TearDown() override
    {
        for (app_process& app : started)
            app_kill(&app);
        for (const std::wstring& folder : folders)
            app_data_folder_remove(folder);
    }

    // The program on a fresh data folder holding the given settings, shown; its window once
    // its message loop runs.
    HWND start_with(const std::vector<ini_value>& values)
    {
        folders.push_back(app_data_folder_new(L"views"));
        ini = folders.back() + L"\\nuvphone.ini";
        for (const ini_value& v : values)
            WritePrivateProfileStringW(v.section, v.key, v.value, ini.c_str());
        app_process app;
        EXPECT_TRUE(app_start(L"--null-audio --data \"" + folders.back() + L"\"", &app));
        started.push_back(app);
        HWND window = app_window_wait(app, L"NuvPhoneWnd", true, START_TIMEOUT_MS);
        DWORD_PTR result = 0;
        if (window) {
            EXPECT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &result));
        }
        return window;
    }

    // Every control is visible exactly when its group is one of `shown`.
    static void expect_visible_groups(HWND window, const std::set<int>& shown, const char* view)
    {
        for (const expected_control& e : expected_layout())
            EXPECT_EQ(shown.count(e.group) > 0, IsWindowVisible(GetDlgItem(window, e.id)) != 0)
                << view << ": control " << e.id;
    }
};

const std::vector<ini_value> stored_account = {
    {L"Account", L"Username", L"alice"},
    {L"Account", L"Password", L"secret"},
};

TEST_F(AppViews, EveryControlStandsAtItsPlaceWithItsKindAndCaption)
{
    const int dpi = screen_dpi();
    HWND window = start_with({});
    ASSERT_NE(nullptr, window);

    const std::vector<expected_control> layout = expected_layout();
    child_count children = {window, 0};
    EnumChildWindows(window, child_count_step, (LPARAM)&children);
    EXPECT_EQ((int)layout.size(), children.count) << "no control more or less";

    for (const expected_control& e : layout) {
        HWND control = GetDlgItem(window, e.id);
        ASSERT_NE(nullptr, control) << e.id;
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(NULL, window, (POINT*)&r, 2);
        // Each number is scaled on its own: the right edge is scaled x plus scaled width.
        EXPECT_EQ(scaled(e.x, dpi), r.left) << e.id;
        EXPECT_EQ(scaled(e.y, dpi), r.top) << e.id;
        EXPECT_EQ(scaled(e.w, dpi), r.right - r.left) << e.id;
        if (e.kind != K_COMBO) {
            EXPECT_EQ(scaled(e.h, dpi), r.bottom - r.top) << e.id;
        }

        wchar_t class_name[32] = L"";
        GetClassNameW(control, class_name, 32);
        LONG style = GetWindowLongW(control, GWL_STYLE);
        EXPECT_TRUE(style & WS_TABSTOP) << e.id;
        const wchar_t* classes[] = {L"Button", L"Button", L"Edit", L"ComboBox", L"SysListView32"};
        EXPECT_EQ(0, _wcsicmp(classes[e.kind], class_name)) << e.id << " " << narrow(class_name);
        switch (e.kind) {
        case K_BUTTON:
            EXPECT_EQ(BS_OWNERDRAW, style & BS_TYPEMASK) << e.id;
            break;
        case K_CHECK:
            EXPECT_EQ(BS_AUTOCHECKBOX, style & BS_TYPEMASK) << e.id;
            break;
        case K_EDIT: {
            const DWORD extras = ES_CENTER | ES_PASSWORD | ES_NUMBER;
            EXPECT_EQ(e.bits, style & extras) << e.id;
            EXPECT_TRUE(style & ES_AUTOHSCROLL) << e.id;
            EXPECT_TRUE(GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) << e.id;
            break;
        }
        case K_COMBO:
            EXPECT_EQ(CBS_DROPDOWNLIST, style & 3) << e.id;
            break;
        case K_LIST:
            EXPECT_EQ(e.bits, (DWORD)style & (LVS_TYPEMASK | LVS_SINGLESEL | LVS_SHOWSELALWAYS
                                              | LVS_NOSORTHEADER | LVS_SORTASCENDING))
                << e.id;
            break;
        }
        if (e.caption) {
            EXPECT_EQ(e.caption, window_text(control)) << e.id;
        }
    }
    // The Park button carries the park code from the start.
    EXPECT_EQ(L"Park call (*70)", window_text(GetDlgItem(window, ID_PARK_BUTTON)));
}

TEST_F(AppViews, FirstViewFollowsTheStoredAccount)
{
    const int sign_in = VIEW_GROUP_PAGE_FIRST + PAGE_SIGN_IN;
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
         {stored_account[0], stored_account[1], {L"Account", L"ParkCode", L"*71"}},
         {VIEW_GROUP_PAGE_FIRST + PAGE_DIAL, VIEW_GROUP_NAV}, ID_DIAL_BOX,
         L"" /* the sign-in page was never loaded */, L"Park call (*71)"},
    };
    for (const auto& row : rows) {
        HWND window = start_with(row.stored);
        ASSERT_NE(nullptr, window) << row.why;
        expect_visible_groups(window, row.shown, row.why);
        EXPECT_EQ(GetDlgItem(window, row.focus), focus_of(window)) << row.why;
        EXPECT_EQ(row.username, window_text(GetDlgItem(window, ID_SIGNIN_USERNAME_EDIT))) << row.why;
        EXPECT_EQ(row.park, window_text(GetDlgItem(window, ID_PARK_BUTTON))) << row.why;
        LRESULT remember = SendMessageW(GetDlgItem(window, ID_REMEMBER_CHECKBOX), BM_GETCHECK, 0, 0);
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
    std::vector<int> order = {ID_DIAL_BOX, ID_BACKSPACE};
    for (int id = ID_DIAL_KEYS; id <= ID_DIAL_KEYS_LAST; id++)
        order.push_back(id);
    const int rest[] = {ID_CALL_BUTTON, ID_VOICEMAIL_BUTTON, ID_PICKUP_BUTTON, ID_REDIAL_BUTTON,
                        ID_DND_BUTTON, ID_AUTO_ANSWER_BUTTON, ID_TAB_DIAL, ID_TAB_HISTORY,
                        ID_TAB_CONTACTS, ID_TAB_SETTINGS, ID_TAB_HELP, ID_DIAL_BOX};
    order.insert(order.end(), rest, rest + sizeof rest / sizeof rest[0]);

    HWND focus = focus_of(window);
    ASSERT_EQ(GetDlgItem(window, ID_DIAL_BOX), focus);
    for (size_t i = 1; i < order.size(); i++) {
        // Posted, so that the key passes the program's message loop.
        PostMessageW(focus, WM_KEYDOWN, VK_TAB, 0x000F0001);
        PostMessageW(focus, WM_KEYUP, VK_TAB, 0xC00F0001);
        focus = focus_wait_change(window, focus);
        ASSERT_EQ(order[i], GetDlgCtrlID(focus)) << "Tab " << i;
    }
    // The dialog navigation must not turn a focused owner-drawn button into a default one.
    for (int id = ID_DIAL_KEYS; id <= ID_DIAL_KEYS_LAST; id++)
        EXPECT_EQ(BS_OWNERDRAW, GetWindowLongW(GetDlgItem(window, id), GWL_STYLE) & BS_TYPEMASK) << id;
}

}  // namespace
