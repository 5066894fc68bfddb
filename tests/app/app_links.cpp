// Links reaching the real nuvphone.exe under Wine (tests/app/gui-session.sh, a prefix of the
// session's own): a second start's tel: link handed over to the first instance's dial box,
// and during a call to a baresip agent through the tests' kamailio; a tray start with a
// link; the Settings page's links and start-with-Windows boxes writing the registry; the
// administrator's first-run default.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app_fixture.h"
#include "app_process.h"
#include "support/sip_peers.h"

namespace {

const wchar_t link_key[] = L"Software\\Classes\\tel\\shell\\open\\command";
const wchar_t prog_id_key[] = L"Software\\Classes\\NuvPhone.URL\\shell\\open\\command";
const wchar_t run_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t admin_key[] = L"Software\\Halvoro\\Nuv Phone";

std::wstring reg_get(HKEY root, const wchar_t* subkey, const wchar_t* name)
{
    wchar_t text[600] = L"";
    DWORD bytes = sizeof text - sizeof(wchar_t);
    if (RegGetValueW(root, subkey, name, RRF_RT_REG_SZ, NULL, text, &bytes) != ERROR_SUCCESS)
        return L"<absent>";
    return text;
}

void reg_set(HKEY root, const wchar_t* subkey, const wchar_t* name, const std::wstring& text)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(root, subkey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL));
    RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text.c_str(),
                   (DWORD)((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void registry_clean(void)
{
    for (const wchar_t* key : {L"Software\\Classes\\tel", L"Software\\Classes\\sip",
                               L"Software\\Classes\\NuvPhone.URL", L"Software\\Halvoro",
                               L"Software\\RegisteredApplications"})
        RegDeleteTreeW(HKEY_CURRENT_USER, key);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, admin_key);
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, run_key, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"Nuv Phone");
        RegCloseKey(key);
    }
}

// A window of the test's own, made the foreground one, so that "brought forward" can fail.
class ForegroundDecoy {
public:
    ForegroundDecoy()
    {
        window = CreateWindowExW(0, L"STATIC", L"decoy", WS_POPUP | WS_VISIBLE, 600, 600, 100,
                                 100, NULL, NULL, GetModuleHandleW(NULL), NULL);
        SetForegroundWindow(window);
        pump();
    }
    ~ForegroundDecoy() { DestroyWindow(window); }
    static void pump(void)
    {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    HWND window;
};

class AppLinks : public AppProcesses {
protected:
    void SetUp() override { registry_clean(); }
    void TearDown() override
    {
        AppProcesses::TearDown();
        sip_ua_stop_all();
        registry_clean();
    }

    // A fresh data folder, with a stored account (on a loopback server nobody answers) when
    // asked.
    std::wstring folder_new(bool account)
    {
        AppProcesses::folder_new(L"links");
        if (account) {
            ini_write(L"Account", L"Username", L"alice");
            ini_write(L"Account", L"Password", L"secret");
            ini_write(L"Account", L"Domain", L"127.0.0.1");
        }
        return folder;
    }

    app_process start(const std::wstring& on, const std::wstring& extra)
    {
        return process_start(L"--null-audio --data \"" + on + L"\" " + extra);
    }

    // The main window once its message loop runs: the start-up, the command line's link
    // included, is then over.
    HWND window_of(const app_process& of, bool visible)
    {
        HWND found = app_window_wait(of, main_window_class, visible, START_TIMEOUT_MS);
        if (found) {
            EXPECT_TRUE(app_loop_wait(found, START_TIMEOUT_MS)) << "the message loop did not begin";
        }
        return found;
    }

    // A second start with the arguments; it must end with 0. The bound only ends a start that
    // hangs, as the other drivers' second starts.
    void second_start_ends(const std::wstring& arguments)
    {
        app_process second = process_start(arguments);
        DWORD code = 1;
        ASSERT_TRUE(app_exit_wait(second, START_TIMEOUT_MS, &code)) << "the second start did not end";
        EXPECT_EQ(0u, code);
    }

    static bool send_text(HWND control, const wchar_t* text)
    {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(control, WM_SETTEXT, 0, (LPARAM)text, SMTO_NORMAL,
                                   STEP_TIMEOUT_MS, &result) != 0;
    }
};

TEST_F(AppLinks, SecondStartHandsItsTelLinkToTheFirstDialBoxAndBringsItForward)
{
    app_process first = start(folder_new(true), L"");
    HWND window = window_of(first, true);
    ASSERT_NE(nullptr, window);
    HWND dial_box = GetDlgItem(window, ID_DIAL_BOX);
    // Away on the Settings page, minimised, another window in front.
    click(window, ID_TAB_SETTINGS);
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(app_sync(window, STEP_TIMEOUT_MS));
    ForegroundDecoy decoy;
    ASSERT_NE(window, GetForegroundWindow());

    // The hand-over is sent and handled before the second start ends. The second start reads
    // and writes no settings in its own --data folder.
    std::wstring other = folder_new(false);
    const std::string settings = settings_port_write(other);
    second_start_ends(L"--data \"" + other + L"\" --url \"tel:+49 30 1234567\"");
    EXPECT_EQ(settings, settings_of(other)) << "the second start wrote no settings";
    EXPECT_EQ(1, app_main_window_count());
    EXPECT_EQ(L"+49301234567", text_of(dial_box));
    EXPECT_TRUE(IsWindowVisible(dial_box)) << "the dial page shows";
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, ID_LINKS_CHECKBOX)));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(window, GetForegroundWindow()) << "the window came forward";
    DWORD start = 0, end = 0;
    SendMessageW(dial_box, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(12u, start) << "the caret at the end";
    EXPECT_EQ(12u, end);
    app_screenshot(L"link-handed-over");

    // No call was placed: the dial page stays, with its Call button.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, ID_CALL_BUTTON)));

    // A link that is no number leaves the dial box as it was.
    second_start_ends(L"--url \"mailto:someone@example.com\"");
    EXPECT_EQ(L"+49301234567", text_of(dial_box));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(first.process, 0));
}

TEST_F(AppLinks, LinkDuringACallBringsTheWindowForwardAndLeavesTheDialBoxAlone)
{
    sip_env env;
    ASSERT_EQ(0, sip_env_load(&env)) << "not under with-kamailio.sh";
    int bob = sip_ua_start("links-bob", "bob", "bob-pw", "answer=auto codecs=pcma");
    ASSERT_LE(0, bob);
    std::wstring folder = folder_new(false);
    std::wstring ini = folder + L"\\nuvphone.ini";
    for (const auto& v : {std::make_pair(L"Username", std::wstring(L"alice")),
                          std::make_pair(L"Password", std::wstring(L"alice-pw")),
                          std::make_pair(L"Domain", std::wstring(L"127.0.0.1")),
                          std::make_pair(L"Port", std::to_wstring(env.udp_port))})
        WritePrivateProfileStringW(L"Account", v.first, v.second.c_str(), ini.c_str());
    app_process first = start(folder, L"");
    HWND window = window_of(first, true);
    ASSERT_NE(nullptr, window);
    HWND dial_box = GetDlgItem(window, ID_DIAL_BOX);
    ASSERT_TRUE(send_text(dial_box, L"bob"));
    click(window, ID_CALL_BUTTON);
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_ESTABLISHED", 1, (int)STEP_TIMEOUT_MS, NULL));
    HWND hang_up = GetDlgItem(window, ID_HANG_UP_BUTTON);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowVisible(hang_up) != 0; }))
        << "no call screen";
    // What a call to the link's number would send: kamailio answers it 404, bob never sees it.
    const char link_invite[] = "INVITE sip:+49301234567@";
    const int link_invites = sip_server_message_count(1, link_invite);
    const int byes = sip_server_message_count(1, "BYE");
    // Something of the user's own in the hidden box, and the window minimised.
    ASSERT_TRUE(send_text(dial_box, L"7"));
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(app_sync(window, STEP_TIMEOUT_MS));

    second_start_ends(L"--url \"tel:+49 30 1234567\"");
    EXPECT_FALSE(IsIconic(window)) << "the window came forward";
    EXPECT_EQ(L"7", text_of(dial_box)) << "the dial box is left alone";
    EXPECT_TRUE(IsWindowVisible(hang_up)) << "the call screen stays";
    EXPECT_FALSE(IsWindowVisible(dial_box));
    app_screenshot(L"link-during-call");

    click(window, ID_HANG_UP_BUTTON);
    EXPECT_EQ(0, sip_ua_wait_event(bob, "CALL_CLOSED", 1, (int)STEP_TIMEOUT_MS, NULL));
    // A call the link had placed would have reached kamailio before the hang-up's BYE, which
    // kamailio's dump shows once it is written.
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return sip_server_message_count(1, "BYE") > byes; }))
        << "kamailio's dump never showed the hang-up";
    EXPECT_LE(1, sip_server_message_count(1, "INVITE sip:bob@")) << "the dump holds the INVITEs";
    EXPECT_EQ(link_invites, sip_server_message_count(1, link_invite)) << "the link placed no call";
    EXPECT_EQ(1, sip_ua_event_count(bob, "CALL_ESTABLISHED"));
}

TEST_F(AppLinks, LinkBeforeSignInShowsTheSignInPageAndLeavesTheDialBoxEmpty)
{
    app_process first = start(folder_new(false), L"");
    HWND window = window_of(first, true);
    ASSERT_NE(nullptr, window);
    second_start_ends(L"--url sip:100@127.0.0.1");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, ID_SIGNIN_USERNAME_EDIT)));
    EXPECT_EQ(L"", text_of(GetDlgItem(window, ID_DIAL_BOX)));
}

TEST_F(AppLinks, TrayStartComesForwardForAValidLinkAndStaysHiddenForOneTooLong)
{
    app_process hidden = start(folder_new(true), L"--tray --url tel:+" + std::wstring(508, L'5'));
    HWND window = window_of(hidden, false);
    ASSERT_NE(nullptr, window);
    // The loop begins after the start-up's link: the link has had its effect.
    EXPECT_FALSE(IsWindowVisible(window)) << "513 characters are no link";
    EXPECT_EQ(L"", text_of(GetDlgItem(window, ID_DIAL_BOX)));
    app_kill(&started.back());

    app_process shown = start(folder_new(true), L"--tray --url \"tel:+49 30 1234567\"");
    window = window_of(shown, false);
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(IsWindowVisible(window)) << "the link brought the window of a tray start forward";
    EXPECT_EQ(L"+49301234567", text_of(GetDlgItem(window, ID_DIAL_BOX)));
    EXPECT_EQ(window, GetForegroundWindow());
}

TEST_F(AppLinks, SettingsBoxesRegisterAndRemoveThisCopy)
{
    const std::wstring exe = app_exe_path();
    const std::wstring open = L"\"" + exe + L"\" --url \"%1\"";
    // Another program owns sip: for this user.
    reg_set(HKEY_CURRENT_USER, L"Software\\Classes\\sip\\shell\\open\\command", NULL,
            L"\"C:\\Other\\dialer.exe\" \"%1\"");
    std::wstring folder = folder_new(true);
    app_process app = start(folder, L"");
    HWND window = window_of(app, true);
    ASSERT_NE(nullptr, window);
    click(window, ID_TAB_SETTINGS);
    ASSERT_EQ(BST_UNCHECKED, SendDlgItemMessageW(window, ID_LINKS_CHECKBOX, BM_GETCHECK, 0, 0));

    click(window, ID_LINKS_CHECKBOX);
    EXPECT_EQ(BST_CHECKED, SendDlgItemMessageW(window, ID_LINKS_CHECKBOX, BM_GETCHECK, 0, 0));
    EXPECT_EQ(open, reg_get(HKEY_CURRENT_USER, link_key, NULL));
    EXPECT_EQ(open, reg_get(HKEY_CURRENT_USER, prog_id_key, NULL));
    EXPECT_EQ(L"\"C:\\Other\\dialer.exe\" \"%1\"",
              reg_get(HKEY_CURRENT_USER, L"Software\\Classes\\sip\\shell\\open\\command", NULL));
    EXPECT_EQ(1u, GetPrivateProfileIntW(L"Settings", L"Links", 9,
                                        (folder + L"\\nuvphone.ini").c_str()));
    click(window, ID_AUTOSTART_CHECKBOX);
    EXPECT_EQ(L"\"" + exe + L"\" --tray", reg_get(HKEY_CURRENT_USER, run_key, L"Nuv Phone"));
    app_screenshot(L"links-registered");

    // The page shows what is registered when it opens again.
    click(window, ID_TAB_DIAL);
    click(window, ID_TAB_SETTINGS);
    EXPECT_EQ(BST_CHECKED, SendDlgItemMessageW(window, ID_LINKS_CHECKBOX, BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_CHECKED, SendDlgItemMessageW(window, ID_AUTOSTART_CHECKBOX, BM_GETCHECK, 0, 0));

    // Unchecked: this copy's keys go (its file is nuvphone.exe), the other program's stay.
    click(window, ID_LINKS_CHECKBOX);
    click(window, ID_AUTOSTART_CHECKBOX);
    EXPECT_EQ(L"<absent>", reg_get(HKEY_CURRENT_USER, link_key, NULL));
    EXPECT_EQ(L"<absent>", reg_get(HKEY_CURRENT_USER, prog_id_key, NULL));
    EXPECT_EQ(L"<absent>", reg_get(HKEY_CURRENT_USER, run_key, L"Nuv Phone"));
    EXPECT_EQ(L"\"C:\\Other\\dialer.exe\" \"%1\"",
              reg_get(HKEY_CURRENT_USER, L"Software\\Classes\\sip\\shell\\open\\command", NULL));
}

TEST_F(AppLinks, AdministratorsDefaultsTakeEffectAtTheFirstStartOnly)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, admin_key, 0, NULL, 0,
                                             KEY_SET_VALUE, NULL, &key, NULL));
    DWORD one = 1;
    RegSetValueExW(key, L"LinksDefault", 0, REG_DWORD, (const BYTE*)&one, sizeof one);
    RegSetValueExW(key, L"AutostartDefault", 0, REG_DWORD, (const BYTE*)&one, sizeof one);
    RegCloseKey(key);

    const std::wstring exe = app_exe_path();
    std::wstring folder = folder_new(true);
    app_process app = start(folder, L"");
    HWND window = window_of(app, true);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(L"\"" + exe + L"\" --url \"%1\"", reg_get(HKEY_CURRENT_USER, link_key, NULL));
    EXPECT_EQ(L"\"" + exe + L"\" --tray", reg_get(HKEY_CURRENT_USER, run_key, L"Nuv Phone"));
    std::wstring ini = folder + L"\\nuvphone.ini";
    EXPECT_EQ(1u, GetPrivateProfileIntW(L"Settings", L"LinksInit", 0, ini.c_str()));
    EXPECT_EQ(1u, GetPrivateProfileIntW(L"Settings", L"AutostartInit", 0, ini.c_str()));

    // The user turns both off; the next start of the same settings leaves them off.
    click(window, ID_TAB_SETTINGS);
    click(window, ID_LINKS_CHECKBOX);
    click(window, ID_AUTOSTART_CHECKBOX);
    ASSERT_EQ(L"<absent>", reg_get(HKEY_CURRENT_USER, link_key, NULL));
    PostMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
    DWORD code = 1;
    ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code));
    app_process again = start(folder, L"");
    ASSERT_NE(nullptr, window_of(again, true));
    EXPECT_EQ(L"<absent>", reg_get(HKEY_CURRENT_USER, link_key, NULL));
    EXPECT_EQ(L"<absent>", reg_get(HKEY_CURRENT_USER, run_key, L"Nuv Phone"));
}

}  // namespace
