// Signing in with the real program under Wine and Xvfb against the tests' kamailio: a wrong
// password and then the right one on the Sign-in page, and the Advanced page's Save &
// connect switching the account to TCP. What is checked is what the user's actions leave
// behind: the page shown, the header's status dot on the screen, the settings file and the
// requests kamailio received. The painted texts are the paint tests'.
#include <windows.h>

#include <gtest/gtest.h>
#include <string.h>
#include <string>

#include "app/core/app_names.h"
#include "app/core/paint_rules.h"
#include "app/core/ui_metrics.h"
#include "app_fixture.h"
#include "app_process.h"
#include "support/sip_peers.h"

namespace {

const int EXIT_COPIES_MATCH = 0;

const BOOL dpi_aware = SetProcessDPIAware();

class AppSignIn : public AppProcesses {
protected:
    void SetUp() override { ASSERT_EQ(0, sip_env_load(NULL)) << "not under with-kamailio.sh"; }

    void start(int udp_port)
    {
        folder_new(L"signin");
        ini_write(L"Domain", L"127.0.0.1");
        ini_write(L"Port", std::to_wstring(udp_port));
        restart();
    }

    // The program again on the same folder.
    void restart(void)
    {
        ASSERT_NE(nullptr, program_start(L"--null-audio"));
        sync();
    }

    // The account's values: the [Account] section of the settings file.
    using AppProcesses::ini_read;
    using AppProcesses::ini_write;
    void ini_write(const wchar_t* key, const std::wstring& value)
    {
        ini_write(L"Account", key, value);
    }
    std::wstring ini_read(const wchar_t* key) { return ini_read(L"Account", key); }

    void send(int id, UINT message, WPARAM wparam, LPARAM lparam)
    {
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutW(control(id), message, wparam, lparam, SMTO_NORMAL,
                                        STEP_TIMEOUT_MS, &result))
            << "message " << message << " to " << id;
    }

    bool sign_in_shown() { return IsWindowVisible(control(ID_SIGNIN_USERNAME_EDIT)) != 0; }

    // The colour of the status pill's dot as the screen shows it (the header is not shown
    // with the sign-in page).
    COLORREF pill_dot(void)
    {
        // The pill stands 148 from the right edge and 15 from the top; its dot of 10 sits
        // 9 in and 7 down.
        return app_client_pixel(window, UI_CLIENT_WIDTH - 148 + 9 + 5, 15 + 7 + 5);
    }

    bool online(void) { return pill_dot() == pill_dot_colour(REG_ONLINE); }

    // Messages kamailio received (received 1) or sent (0) whose first line begins with
    // `what` and for which match(message) holds.
    static int server_messages_where(int received, const char* what,
                                     bool (*match)(const char* message))
    {
        int count = sip_server_message_count(received, what);
        int found = 0;
        static char message[8192];
        for (int n = 1; n <= count; n++)
            if (sip_server_message(received, what, n, message, sizeof message) > 0
                && match(message))
                found++;
        return found;
    }

    static int registers_where(bool (*match)(const char* message))
    {
        return server_messages_where(1, "REGISTER", match);
    }

    static bool over_tcp(const char* message)
    {
        char via[256] = "";
        return sip_msg_header(message, "Via", via, sizeof via) > 0 && strstr(via, "SIP/2.0/TCP");
    }

    // An unregistration: "Expires: 0", or the contact's own expires=0.
    static bool unregistering(const char* message)
    {
        char value[512] = "";
        if (sip_msg_header(message, "Expires", value, sizeof value) > 0 && strcmp(value, "0") == 0)
            return true;
        return sip_msg_header(message, "Contact", value, sizeof value) > 0
               && strstr(value, "expires=0") != NULL;
    }

    // A 200 to a REGISTER over TCP.
    static bool tcp_register_accepted(const char* message)
    {
        char cseq[64] = "";
        return over_tcp(message) && sip_msg_header(message, "CSeq", cseq, sizeof cseq) > 0
               && strstr(cseq, "REGISTER");
    }

    int tcp_registers(void) { return registers_where(over_tcp); }

    // A 200 to a REGISTER, over any transport.
    static bool register_accepted(const char* message)
    {
        char cseq[64] = "";
        return sip_msg_header(message, "CSeq", cseq, sizeof cseq) > 0 && strstr(cseq, "REGISTER");
    }

    // Yes in the program's question box, which a posted click has opened.
    void question_answer_yes(void)
    {
        HWND box = NULL;
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
            box = FindWindowW(L"#32770", L"Nuv Phone");
            return box != NULL && IsWindowVisible(box);
        })) << "no question box";
        PostMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return !IsWindow(box); }));
    }
};

TEST_F(AppSignIn, WrongPasswordStaysOnSignInThenTheRightOneGoesOnlineAndTcpReRegisters)
{
    const sip_env* env = sip_env_get();
    ASSERT_NO_FATAL_FAILURE(start(env->udp_port));
    ASSERT_TRUE(sign_in_shown()) << "no account yet: the sign-in page comes first";

    type(ID_SIGNIN_USERNAME_EDIT, L"alice");
    type(ID_SIGNIN_PASSWORD_EDIT, L"not-alice-pw");
    send(ID_REMEMBER_CHECKBOX, BM_SETCHECK, BST_CHECKED, 0);
    click(ID_SIGN_IN_BUTTON);
    // Sign in shows the dial page at once and the refusal brings the sign-in page back; on
    // loopback the refusal can come before this driver looks, so only the end is checked, and
    // the stored username shows the sign-in ran.
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return sign_in_shown(); }))
        << "the refused sign-in did not come back to the sign-in page";
    EXPECT_EQ(L"", ini_read(L"Password")) << "a refused password is not kept";
    EXPECT_EQ(L"alice", ini_read(L"Username"));

    type(ID_SIGNIN_PASSWORD_EDIT, L"alice-pw");
    click(ID_SIGN_IN_BUTTON);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return online(); }))
        << "the header's dot never showed online";
    EXPECT_FALSE(sign_in_shown());
    std::wstring stored = ini_read(L"Password");
    EXPECT_EQ(0u, stored.rfind(L"dpapi:", 0)) << "Remember on keeps the password protected";
    EXPECT_EQ(std::wstring::npos, stored.find(L"alice-pw"));
    EXPECT_EQ(L"", text_of(ID_SIGNIN_PASSWORD_EDIT)) << "the typed password is emptied";
    EXPECT_EQ(0, tcp_registers());

    click(ID_TAB_SETTINGS);
    click(ID_ADVANCED_BUTTON);
    ASSERT_TRUE(IsWindowVisible(control(ID_SAVE_CONNECT_BUTTON)));
    send(ID_ADV_TRANSPORT, CB_SETCURSEL, 1, 0);
    type(ID_ADV_PORT, std::to_wstring(env->tcp_port).c_str());
    click(ID_SAVE_CONNECT_BUTTON);
    EXPECT_FALSE(IsWindowVisible(control(ID_SAVE_CONNECT_BUTTON)))
        << "Save & connect leaves the page";
    EXPECT_EQ(L"1", ini_read(L"Transport"));
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return tcp_registers() > 0; }))
        << "kamailio saw no REGISTER over TCP";
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] {
        return server_messages_where(0, "SIP/2.0 200", tcp_register_accepted) > 0;
    })) << "kamailio never accepted the REGISTER over TCP";
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] { return online(); }));

    // Defaults fills the page only; Back leaves it with nothing written.
    click(ID_TAB_SETTINGS);
    click(ID_ADVANCED_BUTTON);
    EXPECT_EQ(std::to_wstring(env->tcp_port), text_of(ID_ADV_PORT));
    PostMessageW(control(ID_DEFAULTS_BUTTON), BM_CLICK, 0, 0);
    ASSERT_NO_FATAL_FAILURE(question_answer_yes());
    EXPECT_EQ(L"5060", text_of(ID_ADV_PORT));
    EXPECT_EQ(0, SendMessageW(control(ID_ADV_TRANSPORT), CB_GETCURSEL, 0, 0));
    EXPECT_EQ(L"1", ini_read(L"Transport"));
    click(ID_BACK_BUTTON);
    EXPECT_EQ(L"1", ini_read(L"Transport"));
    EXPECT_EQ(std::to_wstring(env->tcp_port), ini_read(L"Port"));

    // The shut-down's exit code says whether every posted event's copy was freed.
    PostMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
    DWORD code = 1;
    ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code));
    EXPECT_EQ((DWORD)EXIT_COPIES_MATCH, code);
}

TEST_F(AppSignIn, RememberOffKeepsThePasswordForThisRunOnlyAndSignOutForgetsIt)
{
    const sip_env* env = sip_env_get();
    ASSERT_NO_FATAL_FAILURE(start(env->udp_port));
    // 64 characters of two bytes each: one byte past what the engine takes, so refused whole
    // rather than cut into another password.
    type(ID_SIGNIN_USERNAME_EDIT, L"bob");
    type(ID_SIGNIN_PASSWORD_EDIT, std::wstring(64, L'\u00e9').c_str());
    click(ID_SIGN_IN_BUTTON);
    EXPECT_TRUE(sign_in_shown());
    EXPECT_EQ(L"", ini_read(L"Username")) << "nothing is stored";
    EXPECT_EQ(L"", ini_read(L"Password"));

    type(ID_SIGNIN_USERNAME_EDIT, L"  bob\t");
    type(ID_SIGNIN_PASSWORD_EDIT, L"bob-pw");
    send(ID_REMEMBER_CHECKBOX, BM_SETCHECK, BST_UNCHECKED, 0);
    click(ID_SIGN_IN_BUTTON);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return online(); }))
        << "the password kept in memory did not sign in";
    EXPECT_EQ(L"bob", ini_read(L"Username")) << "the username is trimmed";
    EXPECT_EQ(L"", ini_read(L"Password"));
    EXPECT_EQ(L"0", ini_read(L"Remember"));

    // The Advanced page shows the password in use, and Back leaves with nothing saved.
    click(ID_TAB_SETTINGS);
    click(ID_ADVANCED_BUTTON);
    EXPECT_EQ(L"bob-pw", text_of(ID_ADV_PASSWORD));
    click(ID_BACK_BUTTON);
    EXPECT_TRUE(IsWindowVisible(control(ID_SIGN_OUT_BUTTON))) << "Back goes to Settings";
    EXPECT_EQ(L"", ini_read(L"Password"));

    int unregisters = registers_where(unregistering);
    PostMessageW(control(ID_SIGN_OUT_BUTTON), BM_CLICK, 0, 0);
    ASSERT_NO_FATAL_FAILURE(question_answer_yes());
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return sign_in_shown(); }));
    EXPECT_EQ(L"bob", text_of(ID_SIGNIN_USERNAME_EDIT)) << "the username stays";
    EXPECT_EQ(L"bob", ini_read(L"Username"));
    EXPECT_TRUE(wait_for(SIP_STEP_MS,
                         [&] { return registers_where(unregistering) > unregisters; }))
        << "sign-out did not unregister";

    // Signed in again, with Enter in the password field and without Remember: the password
    // is gone after a restart.
    type(ID_SIGNIN_PASSWORD_EDIT, L"bob-pw");
    PostMessageW(control(ID_SIGNIN_PASSWORD_EDIT), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(control(ID_SIGNIN_PASSWORD_EDIT), WM_KEYUP, VK_RETURN, 0xC01C0001);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return online(); }));
    PostMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
    DWORD code = 1;
    ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code));
    EXPECT_EQ((DWORD)EXIT_COPIES_MATCH, code);
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_TRUE(sign_in_shown());
    EXPECT_EQ(L"bob", text_of(ID_SIGNIN_USERNAME_EDIT));
}

// Closing to the tray on the Advanced page leaves no clear password in the hidden window;
// reopened, the page shows the password in use again beside the other unsaved edits, and
// Save & connect keeps it: the account stays signed in.
TEST_F(AppSignIn, AdvancedPageClosedToTheTrayKeepsThePasswordForSaveAndConnect)
{
    const sip_env* env = sip_env_get();
    ASSERT_NO_FATAL_FAILURE(start(env->udp_port));
    type(ID_SIGNIN_USERNAME_EDIT, L"alice");
    type(ID_SIGNIN_PASSWORD_EDIT, L"alice-pw");
    send(ID_REMEMBER_CHECKBOX, BM_SETCHECK, BST_CHECKED, 0);
    click(ID_SIGN_IN_BUTTON);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return online(); }));

    click(ID_TAB_SETTINGS);
    click(ID_ADVANCED_BUTTON);
    ASSERT_TRUE(IsWindowVisible(control(ID_SAVE_CONNECT_BUTTON)));
    EXPECT_EQ(L"alice-pw", text_of(ID_ADV_PASSWORD));
    type(ID_ADV_DISPLAY_NAME, L"Alice at home");

    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, STEP_TIMEOUT_MS, &result));
    ASSERT_FALSE(IsWindowVisible(window)) << "closed to the tray";
    EXPECT_EQ(L"", text_of(ID_ADV_PASSWORD))
        << "a clear password stayed in the hidden window";

    // Open Nuv Phone, as the tray menu sends it.
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_COMMAND, ID_TRAY_OPEN, 0, SMTO_NORMAL,
                                    STEP_TIMEOUT_MS, &result));
    ASSERT_TRUE(IsWindowVisible(window));
    ASSERT_TRUE(IsWindowVisible(control(ID_SAVE_CONNECT_BUTTON))) << "the Advanced page again";
    EXPECT_EQ(L"alice-pw", text_of(ID_ADV_PASSWORD)) << "filled again as the page shows";
    EXPECT_EQ(L"Alice at home", text_of(ID_ADV_DISPLAY_NAME)) << "the unsaved edit stays";

    const int accepted = server_messages_where(0, "SIP/2.0 200", register_accepted);
    click(ID_SAVE_CONNECT_BUTTON);
    EXPECT_FALSE(sign_in_shown()) << "Save & connect signed the account out";
    EXPECT_EQ(L"Alice at home", ini_read(L"DisplayName"));
    EXPECT_EQ(0u, ini_read(L"Password").rfind(L"dpapi:", 0)) << "the password was not kept";
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] {
        return server_messages_where(0, "SIP/2.0 200", register_accepted) > accepted;
    })) << "Save & connect did not register again";
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] { return online(); }));

    PostMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
    DWORD code = 1;
    ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code));
    EXPECT_EQ((DWORD)EXIT_COPIES_MATCH, code);
}

}  // namespace
