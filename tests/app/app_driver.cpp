// Drives the real nuvphone.exe under Wine at the session's DPI (tests/app/gui-session.sh):
// its window by class, title, style and size; the first start's settings file, and a new
// user's first start without a data folder, on the bridge's default port; hand-over
// records sent directly; second starts without a link, and one that waits for the mutex; the
// tray start; the close button and the shut-down; a --data folder too long to use.
#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/handover.h"
#include "app/core/settings.h"
#include "app_fixture.h"
#include "app_process.h"
#include "bridge/agent_client.h"

namespace {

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
    app_process start(const std::wstring& arguments) { return process_start(arguments); }

    // A first instance on a fresh data folder, shown; its window.
    HWND start_first(std::wstring* folder_made, app_process* app_made,
                     const std::wstring& extra = L"")
    {
        *folder_made = folder_new(L"first");
        program_start(L"--null-audio " + extra, extra.empty());
        *app_made = app;
        return window;
    }

    // Waits until the program's message loop runs: its start-up is over.
    static void loop_wait(HWND window)
    {
        ASSERT_TRUE(app_loop_wait(window, START_TIMEOUT_MS)) << "the message loop did not begin";
    }

    // A second start with the arguments; it must end with 0.
    void second_start_ends(const std::wstring& arguments)
    {
        app_process second = start(arguments);
        DWORD code = 1;
        ASSERT_TRUE(app_exit_wait(second, START_TIMEOUT_MS, &code)) << "the second start did not end";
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

    HWND toast = app_window_wait(app, L"NuvPhoneToast", false, START_TIMEOUT_MS);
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

// The settings file as sections and keys in their order, one "[section]" or "key=value"
// line each, as the profile functions read it.
std::wstring settings_listing(const std::wstring& ini)
{
    std::wstring listing;
    std::vector<wchar_t> names(4096), keys(16384);
    GetPrivateProfileSectionNamesW(names.data(), (DWORD)names.size(), ini.c_str());
    for (const wchar_t* name = names.data(); *name; name += wcslen(name) + 1) {
        listing += L"[" + std::wstring(name) + L"]\n";
        GetPrivateProfileSectionW(name, keys.data(), (DWORD)keys.size(), ini.c_str());
        for (const wchar_t* key = keys.data(); *key; key += wcslen(key) + 1)
            listing += std::wstring(key) + L"\n";
    }
    return listing;
}

// A new user's first start: no data folder yet, so no settings file and no port of the
// session's (app_start gives one only to a folder that exists). The program makes its folder
// as it makes the default one, writes the settings of an absent file, shows the sign-in page
// alone and serves its bridge on the default port, which this case's entry holds.
TEST_F(AppWindow, NewUsersFirstStartWritesItsSettingsAndServesTheDefaultPort)
{
    const std::wstring parent = folder_new(L"new-user");
    folder = parent + L"\\Nuv Phone";
    ini = folder + L"\\nuvphone.ini";
    ASSERT_NE(nullptr, program_start(L"--null-audio")) << "no main window";
    loop_wait(window);

    EXPECT_TRUE(IsWindowVisible(control(ID_SIGNIN_USERNAME_EDIT))) << "the sign-in page shows";
    EXPECT_FALSE(IsWindowVisible(control(ID_DIAL_BOX)));

    const std::string bytes = file_read(L"nuvphone.ini");
    EXPECT_EQ(0u, bytes.rfind("\xFF\xFE", 0)) << "UTF-16 with its byte-order mark";
    EXPECT_EQ(std::wstring(L"[Account]\nDomain=") + default_sip_domain
                  + L"\nRemember=1\n[Settings]\nConfigVersion="
                  + std::to_wstring(SETTINGS_CONFIG_VERSION)
                  + L"\nLinksInit=1\nAutostartInit=1\n",
              settings_listing(ini));

    const std::string reply = http_loopback_request(
        CRM_PORT_DEFAULT, "OPTIONS /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", STEP_TIMEOUT_MS);
    EXPECT_EQ("HTTP/1.1 200 OK", reply.substr(0, reply.find("\r\n")))
        << "the bridge serves on the default port";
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
        ASSERT_TRUE(SendMessageTimeoutW(window, WM_COPYDATA, 0, (LPARAM)&record, SMTO_NORMAL,
                                        STEP_TIMEOUT_MS, &result))
            << c.why;
        EXPECT_EQ((DWORD_PTR)c.expected, result) << c.why;
    }
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(app.process, 0));
    EXPECT_TRUE(IsWindowVisible(window));

    // Marked as shutting down, as its shut-down's first step does: a good link is refused, so
    // that the second start waits for this process to end and starts with it on its own.
    ASSERT_TRUE(SetPropW(window, main_window_closing_mark, (HANDLE)1));
    COPYDATASTRUCT record = {TAG, (DWORD)good.size(), (void*)good.data()};
    DWORD_PTR result = 99;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_COPYDATA, 0, (LPARAM)&record, SMTO_ABORTIFHUNG,
                                    5000, &result));
    EXPECT_EQ((DWORD_PTR)FALSE, result) << "a window shutting down took a link";
}

TEST_F(AppWindow, SecondStartWithoutALinkShowsTheFirstUnlessForTheTray)
{
    std::wstring folder;
    app_process first;
    HWND window = start_first(&folder, &first);
    ASSERT_NE(nullptr, window);

    SendMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindowVisible(window)) << "closed to the tray";

    // A second start shows the first window, if at all, before it ends; the loop wait then
    // lets whatever that start sent or posted be handled.
    second_start_ends(L"--tray");
    loop_wait(window);
    EXPECT_FALSE(IsWindowVisible(window)) << "a second --tray start changes nothing";

    second_start_ends(L"");
    EXPECT_TRUE(wait_for(START_TIMEOUT_MS, [&] { return IsWindowVisible(window) != 0; }))
        << "a plain second start shows the first window";
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(first.process, 0));
}

TEST_F(AppWindow, TrayStartLeavesTheWindowHidden)
{
    std::wstring folder;
    app_process app;
    HWND window = start_first(&folder, &app, L"--tray");
    ASSERT_NE(nullptr, window);
    loop_wait(window);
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
    // A shut-down begun by the close would end the loop; the loop still handles a message.
    loop_wait(window);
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

// A window of the main class on a thread of the driver that never reads a message: a first
// instance that is hung, or busy for longer than a hand-over waits.
struct hung_first_window {
    HANDLE created = NULL;
    HANDLE release = NULL;
    HANDLE thread = NULL;
    HWND window = NULL;
};

DWORD WINAPI hung_first_window_run(void* arg)
{
    hung_first_window* hung = (hung_first_window*)arg;
    hung->window = app_main_class_window(DefWindowProcW, 0, main_window_title, WS_OVERLAPPEDWINDOW, 200);
    SetEvent(hung->created);
    WaitForSingleObject(hung->release, INFINITE);
    if (hung->window)
        DestroyWindow(hung->window);
    return 0;
}

// The first instance holds the mutex (here the driver does) and shows no window (it is still
// starting, or its window has gone while its process ends), or its window never answers. A
// second start with a link waits for the mutex, or sends its link again at each look, until
// its deadline; then it says so in a box and ends with 0, without a main window or a settings
// file of its own.
TEST_F(AppWindow, SecondStartWhileTheMutexStaysHeldWaitsItsDeadlineThenSaysSo)
{
    const struct {
        const char* why;
        bool hung_window;
    } cases[] = {
        {"no first window", false},
        {"regression: a first window that never takes the link", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        HANDLE mutex = CreateMutexW(NULL, TRUE, single_instance_mutex_name);
        ASSERT_NE(nullptr, mutex);
        ASSERT_NE((DWORD)ERROR_ALREADY_EXISTS, GetLastError()) << "an instance already runs";
        hung_first_window hung;
        if (c.hung_window) {
            hung.created = CreateEventW(NULL, TRUE, FALSE, NULL);
            hung.release = CreateEventW(NULL, TRUE, FALSE, NULL);
            hung.thread = CreateThread(NULL, 0, hung_first_window_run, &hung, 0, NULL);
            ASSERT_NE(nullptr, hung.thread);
            ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hung.created, START_TIMEOUT_MS));
            ASSERT_NE(nullptr, hung.window);
        }
        std::wstring other = folder_new(L"waiting");
        const std::string settings = settings_port_write(other);
        const DWORD started_at = GetTickCount();
        app_process second = start(L"--data \"" + other + L"\" --url tel:+15550100");
        HWND box = NULL;
        size_t mains_seen = 0;
        wait_for(SECOND_START_WAIT_MS + START_TIMEOUT_MS, [&] {
            mains_seen += app_windows_of(second.pid, main_window_class, true).size();
            box = app_window_find(second.pid, L"#32770", true);
            return box || WaitForSingleObject(second.process, 0) == WAIT_OBJECT_0;
        });
        const DWORD took = GetTickCount() - started_at;
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        if (hung.thread) {
            SetEvent(hung.release);
            WaitForSingleObject(hung.thread, END_TIMEOUT_MS);
            CloseHandle(hung.thread);
            CloseHandle(hung.created);
            CloseHandle(hung.release);
            app_main_class_unregister();
        }
        ASSERT_NE(nullptr, box) << "no box, after " << took << " ms";
        // The tick counts of two processes: a few milliseconds of slack for their granularity.
        EXPECT_GE(took + 50, (DWORD)SECOND_START_WAIT_MS) << "it tries until its deadline";
        wchar_t title[64] = L"";
        GetWindowTextW(box, title, 64);
        EXPECT_STREQ(L"Nuv Phone", title);
        std::wstring text = box_text(box, START_TIMEOUT_MS);
        EXPECT_NE(std::wstring::npos, text.find(L"try again in a moment"))
            << "box text: " << std::string(text.begin(), text.end());
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        DWORD code = 1;
        ASSERT_TRUE(app_exit_wait(second, START_TIMEOUT_MS, &code)) << "the box did not end it";
        EXPECT_EQ(0u, code);
        EXPECT_EQ(0u, mains_seen) << "no main window";
        EXPECT_EQ(0, app_main_window_count());
        EXPECT_EQ(settings, settings_of(other)) << "the waiting start wrote no settings";
    }
}

// The mutex is given up while a second start waits for it (the old instance's process
// ended): the waiting start goes on as the first instance, with its own data folder.
TEST_F(AppWindow, SecondStartWaitingForTheMutexStartsAsTheFirstOnceItIsGivenUp)
{
    ASSERT_LT(0, app_session_crm_port()) << "not in a GUI session";
    HANDLE mutex = CreateMutexW(NULL, TRUE, single_instance_mutex_name);
    ASSERT_NE(nullptr, mutex);
    ASSERT_NE((DWORD)ERROR_ALREADY_EXISTS, GetLastError()) << "an instance already runs";
    std::wstring other = folder_new(L"after");
    app_process second = start(L"--null-audio --data \"" + other + L"\"");
    // Its own handle on the mutex: it found the mutex taken and waits.
    const bool waiting = wait_for(START_TIMEOUT_MS, [&] { return app_handle_count(mutex) >= 2; });
    const size_t mains = app_windows_of(second.pid, main_window_class, true).size();
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    ASSERT_TRUE(waiting) << "the second start never opened the mutex";
    EXPECT_EQ(0u, mains) << "a window while the mutex was held";
    HWND window = app_window_wait(second, main_window_class, true, START_TIMEOUT_MS);
    ASSERT_NE(nullptr, window) << "it did not start once the mutex was given up";
    loop_wait(window);
    EXPECT_EQ(3u, GetPrivateProfileIntW(L"Settings", L"ConfigVersion", 0,
                                        (other + L"\\nuvphone.ini").c_str()))
        << "the start-up ran on its own folder";
    // A first instance now: it serves its bridge on the session's port, never on the default
    // one, which this entry does not hold.
    EXPECT_EQ((UINT)app_session_crm_port(),
              GetPrivateProfileIntW(L"CRM", L"Port", 0, (other + L"\\nuvphone.ini").c_str()));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(second.process, 0));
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
    HWND box = NULL;
    ASSERT_TRUE(wait_for(START_TIMEOUT_MS, [&] {
        box = app_window_find(app.pid, L"#32770", true);
        return box != NULL;
    })) << "no message box";
    wchar_t title[64] = L"";
    GetWindowTextW(box, title, 64);
    EXPECT_STREQ(L"Nuv Phone", title);
    std::wstring text = box_text(box, START_TIMEOUT_MS);
    EXPECT_NE(std::wstring::npos,
              text.find(L"The data folder given with --data is too long; the default folder is used."))
        << "box text: " << std::string(text.begin(), text.end());
    app_screenshot(L"data-folder-warning");
    PostMessageW(box, WM_COMMAND, IDOK, 0);

    HWND window = app_window_wait(app, L"NuvPhoneWnd", true, START_TIMEOUT_MS);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(too_long.c_str()))
        << "the refused folder is never created";
    EXPECT_EQ(3u, GetPrivateProfileIntW(L"Settings", L"ConfigVersion", 0,
                                        (fallback + L"\\nuvphone.ini").c_str()))
        << "the default folder is used";
}

}  // namespace
