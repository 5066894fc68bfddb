// What the status line shows after a click, with the program's own main window, controls and
// engine in this process: the sign-in click's warning stands over its "Signing in…", and a
// CRM bridge whose port is taken is told with its port and starts once the port is free.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

#include "app/core/app_names.h"
#include "app/core/call_flow.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/startup.h"
#include "app/ui/controls.h"
#include "app/ui/crm_glue.h"
#include "app/ui/main_window.h"
#include "app/ui/ui_scale.h"
#include "data_folder_fixture.h"
#include "engine/engine.h"

// The start-up's sound flag as this process has it: no sound device. Closing and the
// shut-down are the test's own (tests/support/entry_stubs.cpp).
int32_t null_audio(void)
{
    return 1;
}

namespace {

void no_events(const engine_event*) {}

// Runs the window's messages until done() holds or ms have passed; returns done().
template <typename F> bool pump_until(F done, DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < end) {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
    }
    return done();
}

class StatusClicks : public DataFolderTest {
protected:
    static HWND window;

    static void SetUpTestSuite()
    {
        HINSTANCE instance = GetModuleHandleW(NULL);
        // Under Wine the desktop comes with a helper process, which a loaded machine can
        // start later than Wine waits for it; no window can be made before it is there.
        const ULONGLONG desktop_end = GetTickCount64() + 60000;
        while (!IsWindow(GetDesktopWindow()) && GetTickCount64() < desktop_end)
            Sleep(100);
        ui_dpi_read();
        fonts_create();
        ASSERT_EQ(0, main_window_register(instance));
        window = main_window_create(instance);
        ASSERT_NE(nullptr, window) << GetLastError();
        ASSERT_EQ(0, controls_create(window, instance));
        ASSERT_EQ(0, engine_init(no_events, 1, 0, NULL, NULL));
    }

    static void TearDownTestSuite()
    {
        engine_shutdown();
        crm_shutdown(window);
    }

    void TearDown() override
    {
        status_line_set(nullptr);
        DataFolderTest::TearDown();
    }

    static void click(int32_t id)
    {
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)control_get(id));
    }
};
HWND StatusClicks::window = NULL;

// SRTP chosen on UDP is turned off by the apply inside the click; its warning must not be
// replaced by the same click's "Signing in…".
TEST_F(StatusClicks, SignInWithSrtpOnUdpLeavesTheWarningShown)
{
    ini_write_text(L"Account", L"Domain", L"127.0.0.1:9");
    ini_write_int(L"Account", L"Transport", TRANSPORT_UDP);
    ini_write_int(L"Account", L"Srtp", SRTP_REQUIRED);
    SetWindowTextW(control_get(ID_SIGNIN_USERNAME_EDIT), L"alice");
    SetWindowTextW(control_get(ID_SIGNIN_PASSWORD_EDIT), L"secret");
    click(ID_SIGN_IN_BUTTON);
    EXPECT_STREQ(L"SRTP needs TLS: switch Transport to TLS. SRTP is off for now.", status_line_text());
    engine_account_remove();
}

TEST_F(StatusClicks, ABridgeWhosePortIsTakenIsToldAndStartsOnceItIsFree)
{
    WSADATA wsa;
    ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &wsa));
    SOCKET taken = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    ASSERT_EQ(0, bind(taken, (sockaddr*)&addr, sizeof addr));
    ASSERT_EQ(0, listen(taken, 1));
    getsockname(taken, (sockaddr*)&addr, &len);
    const int port = ntohs(addr.sin_port);
    ini_write_text(L"CRM", L"Port", std::to_wstring(port).c_str());

    crm_settings_apply();
    EXPECT_EQ(0, call_flow()->crm_running);
    const std::wstring told =
        L"The CRM connection could not start: port " + std::to_wstring(port) + L" is in use.";
    EXPECT_EQ(told, status_line_text());

    closesocket(taken);
    EXPECT_TRUE(pump_until([] { return call_flow()->crm_running != 0; }, 30000))
        << "tried again while it stays down";
    EXPECT_EQ(port, crm_bridge_port());
    crm_shutdown(window);
    WSACleanup();
}

}  // namespace
