// Drives the real nuvphone.exe under Wine at the session's DPI (tests/app/gui-session.sh):
// its window by class, title, style and size; the first start's settings file; hand-over
// records sent directly and by second starts; the tray start; the close button and the
// shut-down; a --data folder too long to use.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/settings.h"
#include "app_fixture.h"
#include "app_process.h"

namespace {

const DWORD START_TIMEOUT_MS = 30000;
const DWORD END_TIMEOUT_MS = 10000;
const ULONG_PTR TAG = 0x4E555655;

// The driver sees the screen as the program does.
const BOOL dpi_aware = SetProcessDPIAware();

int session_dpi(void)
{
    wchar_t text[16] = L"";
    GetEnvironmentVariableW(L"NUV_TEST_DPI", text, 16);
    return _wtoi(text);
}

class AppWindow : public AppProcesses {
protected:
    std::wstring folder_new(const wchar_t* tag)
    {
        folders.push_back(app_data_folder_new(tag));
        return folders.back();
    }

    app_process start(const std::wstring& arguments)
    {
        app_process app;
        EXPECT_TRUE(app_start(arguments, &app)) << "could not start " << app_exe_path().size();
        started.push_back(app);
        return app;
    }

    // A first instance on a fresh data folder, shown; its window.
    HWND start_first(std::wstring* folder, app_process* app, const std::wstring& extra = L"")
    {
        *folder = folder_new(L"first");
        app_crm_port_own(*folder);
        *app = start(L"--null-audio --data \"" + *folder + L"\" " + extra);
        return app_window_wait(*app, L"NuvPhoneWnd", extra.empty(), START_TIMEOUT_MS);
    }

    // Waits until the program's thread answers messages, that is until it runs a loop. Not
    // SMTO_ABORTIFHUNG: Wine counts a thread as hung once 5 s passed without a message read,
    // which a start-up on a loaded machine can take before its loop begins.
    static void loop_wait(HWND window)
    {
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result));
    }

    // A second start with the arguments; it must end with 0 within a few seconds.
    void second_start_ends(const std::wstring& arguments)
    {
        app_process second = start(arguments);
        DWORD code = 1;
        ASSERT_TRUE(app_exit_wait(second, 8000, &code)) << "the second start did not end";
        EXPECT_EQ(0u, code);
    }
};

TEST_F(AppWindow, FirstStartShowsOneFixedSizeWindow)
{
    const int dpi = session_dpi();
    HDC screen = GetDC(NULL);
    ASSERT_EQ(dpi, GetDeviceCaps(screen, LOGPIXELSY)) << "the session's DPI did not take";
    ReleaseDC(NULL, screen);

    std::wstring folder;
    app_process app;
    HWND window = start_first(&folder, &app);
    ASSERT_NE(nullptr, window);

    wchar_t title[64] = L"";
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(L"Nuv Phone", title);
    LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_EQ((LONG)WS_CAPTION, style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_CLIPCHILDREN);
    EXPECT_FALSE(style & WS_THICKFRAME) << "no sizing border";
    EXPECT_FALSE(style & WS_MAXIMIZEBOX) << "no maximise box";

    struct {
        int dpi, width, height;
    } sizes[] = {{96, 340, 588}, {120, 425, 735}, {144, 510, 882}};
    RECT client;
    GetClientRect(window, &client);
    for (const auto& s : sizes)
        if (s.dpi == dpi) {
            EXPECT_EQ(s.width, client.right) << dpi << " DPI";
            EXPECT_EQ(s.height, client.bottom) << dpi << " DPI";
        }

    HWND toast = app_window_wait(app, L"NuvPhoneToast", false, 1000);
    ASSERT_NE(nullptr, toast);
    EXPECT_FALSE(IsWindowVisible(toast));
    LONG toast_ex = GetWindowLongW(toast, GWL_EXSTYLE);
    EXPECT_EQ((LONG)(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              toast_ex & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST));

    // The first start writes what the settings migration writes into an absent file.
    std::wstring ini = folder + L"\\nuvphone.ini";
    EXPECT_EQ(3u, GetPrivateProfileIntW(L"Settings", L"ConfigVersion", 0, ini.c_str()));
    EXPECT_EQ(1u, GetPrivateProfileIntW(L"Account", L"Remember", 0, ini.c_str()));
    wchar_t domain[128] = L"";
    GetPrivateProfileStringW(L"Account", L"Domain", L"", domain, 128, ini.c_str());
    EXPECT_STREQ(default_sip_domain, domain);

    loop_wait(window);
    app_screenshot(L"first-start");
}

struct CopyCase {
    const char* why;
    ULONG_PTR tag;
    std::vector<unsigned char> bytes;
    bool null_data;
    DWORD size;
    LRESULT expected;
};

std::vector<unsigned char> text_bytes(const std::wstring& text)
{
    std::vector<unsigned char> bytes((text.size() + 1) * 2, 0);
    memcpy(bytes.data(), text.c_str(), text.size() * 2);
    return bytes;
}

TEST_F(AppWindow, HandOverRecordsAreChecked)
{
    std::wstring folder;
    app_process app;
    HWND window = start_first(&folder, &app);
    ASSERT_NE(nullptr, window);

    const auto good = text_bytes(L"tel:+15550100");
    const auto longest = text_bytes(std::wstring(513, L'5'));
    auto unterminated = text_bytes(L"tel:123");
    unterminated[unterminated.size() - 2] = '4';
    const std::vector<unsigned char> big(1030, '1');
    const CopyCase cases[] = {
        {"a good link", TAG, good, false, (DWORD)good.size(), TRUE},
        {"the empty text", TAG, {0, 0}, false, 2, TRUE},
        {"1028 bytes", TAG, longest, false, 1028, TRUE},
        {"1030 bytes", TAG, big, false, 1030, FALSE},
        {"an odd size", TAG, good, false, 7, FALSE},
        {"no terminator", TAG, unterminated, false, (DWORD)unterminated.size(), FALSE},
        {"another tag", 0x4E555656, good, false, (DWORD)good.size(), FALSE},
        {"no data", TAG, good, true, (DWORD)good.size(), FALSE},
        {"no bytes", TAG, good, false, 0, FALSE},
    };
    for (const CopyCase& c : cases) {
        COPYDATASTRUCT record = {c.tag, c.size, c.null_data ? nullptr : (void*)c.bytes.data()};
        DWORD_PTR result = 99;
        ASSERT_TRUE(SendMessageTimeoutW(window, WM_COPYDATA, 0, (LPARAM)&record, SMTO_ABORTIFHUNG,
                                        5000, &result))
            << c.why;
        EXPECT_EQ((DWORD_PTR)c.expected, result) << c.why;
    }
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(app.process, 0));
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(AppWindow, SecondStartHandsOverItsLinkAndEnds)
{
    std::wstring folder;
    app_process first;
    HWND window = start_first(&folder, &first);
    ASSERT_NE(nullptr, window);

    // A second start reads and writes no settings: its own --data folder stays empty.
    std::wstring other = folder_new(L"second");
    second_start_ends(L"--data \"" + other + L"\" --url tel:+15550100");
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((other + L"\\nuvphone.ini").c_str()));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(first.process, 0));
    EXPECT_EQ(1, app_main_window_count());
}

TEST_F(AppWindow, SecondStartWithoutALinkShowsTheFirstUnlessForTheTray)
{
    std::wstring folder;
    app_process first;
    HWND window = start_first(&folder, &first);
    ASSERT_NE(nullptr, window);

    SendMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindowVisible(window)) << "closed to the tray";

    second_start_ends(L"--tray");
    Sleep(300);
    EXPECT_FALSE(IsWindowVisible(window)) << "a second --tray start changes nothing";

    second_start_ends(L"");
    for (int i = 0; i < 100 && !IsWindowVisible(window); i++)
        Sleep(20);
    EXPECT_TRUE(IsWindowVisible(window)) << "a plain second start shows the first window";
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(first.process, 0));
}

TEST_F(AppWindow, TrayStartLeavesTheWindowHidden)
{
    std::wstring folder;
    app_process app;
    HWND window = start_first(&folder, &app, L"--tray");
    ASSERT_NE(nullptr, window);
    loop_wait(window);
    Sleep(500);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(3u, GetPrivateProfileIntW(L"Settings", L"ConfigVersion", 0,
                                        (folder + L"\\nuvphone.ini").c_str()))
        << "the start-up wrote its settings file";
}

TEST_F(AppWindow, CloseHidesOrShutsDown)
{
    std::wstring folder;
    app_process app;
    HWND window = start_first(&folder, &app);
    ASSERT_NE(nullptr, window);

    EXPECT_EQ(0, SendMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(window));
    Sleep(300);
    ASSERT_EQ(WAIT_TIMEOUT, WaitForSingleObject(app.process, 0)) << "still running in the tray";

    // The setting is read at each close.
    std::wstring ini = folder + L"\\nuvphone.ini";
    WritePrivateProfileStringW(L"Settings", L"CloseToTray", L"0", ini.c_str());
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code)) << "the shut-down did not end the program";
    EXPECT_EQ(0u, code);
    EXPECT_FALSE(IsWindow(window));
}

// Visible top-level windows of a process: of one class, or of any when window_class is null.
struct visible_search {
    DWORD pid;
    const wchar_t* window_class;
    HWND found;
    int count;
};

BOOL CALLBACK visible_search_step(HWND window, LPARAM context)
{
    visible_search* s = (visible_search*)context;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t name[16];
    if (pid == s->pid && IsWindowVisible(window)
        && (!s->window_class
            || (GetClassNameW(window, name, 16) && wcscmp(name, s->window_class) == 0))) {
        s->found = window;
        s->count++;
    }
    return TRUE;
}

// The first instance is still starting: it holds the mutex (here the driver does) and has
// no window yet. A second start with a link looks for the window for about 5 s, then ends
// without a window, a box or a settings file of its own: its link goes nowhere.
TEST_F(AppWindow, SecondStartWhileTheFirstHasNoWindowEndsWithinSixSeconds)
{
    HANDLE mutex = CreateMutexW(NULL, TRUE, single_instance_mutex_name);
    ASSERT_NE(nullptr, mutex);
    ASSERT_NE((DWORD)ERROR_ALREADY_EXISTS, GetLastError()) << "an instance already runs";
    std::wstring other = folder_new(L"waiting");
    DWORD started = GetTickCount();
    app_process second = start(L"--data \"" + other + L"\" --url tel:+15550100");
    visible_search shown = {second.pid, NULL, NULL, 0};
    while (WaitForSingleObject(second.process, 50) == WAIT_TIMEOUT && GetTickCount() - started < 10000)
        EnumWindows(visible_search_step, (LPARAM)&shown);
    DWORD took = GetTickCount() - started;
    DWORD code = 1;
    bool ended = app_exit_wait(second, 0, &code);
    CloseHandle(mutex);
    ASSERT_TRUE(ended) << "still waiting after 10 s";
    EXPECT_EQ(0u, code);
    EXPECT_GE(took, 4500u) << "it looks for the first window for about 5 s";
    EXPECT_LE(took, 6000u);
    EXPECT_EQ(0, shown.count) << "no window and no box";
    EXPECT_EQ(0, app_main_window_count());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((other + L"\\nuvphone.ini").c_str()));
    printf("the second start ended after %lu ms\n", (unsigned long)took);
}

BOOL CALLBACK static_text_step(HWND child, LPARAM context)
{
    wchar_t name[16];
    if (GetClassNameW(child, name, 16) && _wcsicmp(name, L"Static") == 0) {
        wchar_t text[256] = L"";
        GetWindowTextW(child, text, 256);
        if (text[0])
            *(std::wstring*)context += text;
    }
    return TRUE;
}

TEST_F(AppWindow, DataFolderTooLongIsRefusedWithAWarning)
{
    // 250 characters: short enough for a path, too long for "\contacts.txt" after it.
    std::wstring parent = folder_new(L"long");
    std::wstring too_long = parent + L"\\" + std::wstring(249 - parent.size(), L'd');
    ASSERT_EQ(250u, too_long.size());

    wchar_t appdata[MAX_PATH];
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(NULL, CSIDL_APPDATA, NULL, SHGFP_TYPE_CURRENT, appdata)));
    std::wstring fallback = std::wstring(appdata) + L"\\Nuv Phone";
    app_data_folder_remove(fallback);
    folders.push_back(fallback);
    CreateDirectoryW(fallback.c_str(), NULL);
    app_crm_port_own(fallback);

    app_process app = start(L"--null-audio --data \"" + too_long + L"\"");
    visible_search search = {app.pid, L"#32770", NULL, 0};
    for (int i = 0; i < 1500 && !search.found; i++) {
        EnumWindows(visible_search_step, (LPARAM)&search);
        Sleep(20);
    }
    ASSERT_NE(nullptr, search.found) << "no message box";
    wchar_t title[64] = L"";
    GetWindowTextW(search.found, title, 64);
    EXPECT_STREQ(L"Nuv Phone", title);
    std::wstring text;
    EnumChildWindows(search.found, static_text_step, (LPARAM)&text);
    EXPECT_NE(std::wstring::npos,
              text.find(L"The data folder given with --data is too long; the default folder is used."))
        << "box text: " << std::string(text.begin(), text.end());
    app_screenshot(L"data-folder-warning");
    PostMessageW(search.found, WM_COMMAND, IDOK, 0);

    HWND window = app_window_wait(app, L"NuvPhoneWnd", true, START_TIMEOUT_MS);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(too_long.c_str()))
        << "the refused folder is never created";
    EXPECT_EQ(3u, GetPrivateProfileIntW(L"Settings", L"ConfigVersion", 0,
                                        (fallback + L"\\nuvphone.ini").c_str()))
        << "the default folder is used";
}

}  // namespace
