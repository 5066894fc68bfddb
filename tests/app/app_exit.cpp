// The program's end against real peers: Exit from the tray menu while a call is up, and a
// start at once after Exit, while the old instance is still shutting down. The real program
// under Wine and Xvfb, signed in as alice at the tests' kamailio, with a baresip agent as the
// far end.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>
#include <string>

#include "app/core/app_names.h"
#include "app_fixture.h"
#include "app_process.h"
#include "bridge/agent_client.h"
#include "support/sip_peers.h"

namespace {

const DWORD EXIT_CLEAN = 0;

const BOOL dpi_aware = SetProcessDPIAware();

std::string dump(int ua)
{
    static char text[8192];
    text[0] = 0;
    sip_ua_dump(ua, text, sizeof text);
    return text;
}

class AppExit : public AppProcesses {
protected:
    // A data folder whose stored account is alice at kamailio, and a CRM port of its own.
    void SetUp() override
    {
        ASSERT_EQ(0, sip_env_load(NULL)) << "not under with-kamailio.sh";
        folder_new(L"exit");
        const struct {
            const wchar_t *section, *key;
            std::wstring value;
        } settings[] = {
            {L"Account", L"Domain", L"127.0.0.1"},
            {L"Account", L"Port", std::to_wstring(sip_env_get()->udp_port)},
            {L"Account", L"Username", L"alice"},
            // A plain password of an older file: the start-up protects it.
            {L"Account", L"Password", L"alice-pw"},
            {L"CRM", L"Port", std::to_wstring(test_free_port())},
        };
        for (const auto& s : settings)
            ini_write(s.section, s.key, s.value);
    }

    void TearDown() override
    {
        sip_ua_stop_all();
        AppProcesses::TearDown();
    }

    // Starts the program on the folder; the process is ended with the test.
    void start(app_process* app)
    {
        *app = process_start(L"--null-audio --data \"" + folder + L"\"");
        ASSERT_NE(nullptr, app->process);
    }

    // Its main window once shown and answering.
    HWND window_of(const app_process& app)
    {
        HWND window = app_window_wait(app, main_window_class, true, START_TIMEOUT_MS);
        EXPECT_NE(nullptr, window) << "no main window";
        return window;
    }

    // Waits until kamailio has accepted more of alice's registrations than `before`.
    static bool registered_after(int before)
    {
        return wait_for(STEP_TIMEOUT_MS, [&] { return sip_server_registrations("alice") > before; });
    }

    static bool shown(HWND window, int id) { return IsWindowVisible(GetDlgItem(window, id)) != 0; }
};

TEST_F(AppExit, ExitFromTheTrayWithACallUpSendsTheFarEndItsByeAndEndsCleanly)
{
    const int before = sip_server_registrations("alice");
    app_process app;
    ASSERT_NO_FATAL_FAILURE(start(&app));
    HWND window = window_of(app);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(registered_after(before)) << "the stored account did not register";

    const int bob = sip_ua_start("exit-bob", "bob", "bob-pw", NULL);
    ASSERT_GE(bob, 0);
    char alice[128];
    snprintf(alice, sizeof alice, "sip:alice@127.0.0.1:%d", sip_env_get()->udp_port);
    ASSERT_EQ(0, sip_ua_dial(bob, alice)) << dump(bob);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return shown(window, ID_ANSWER_BUTTON); }))
        << "the phone never rang\n" << dump(bob);
    ASSERT_TRUE(app_click(window, ID_ANSWER_BUTTON, STEP_TIMEOUT_MS));
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_ESTABLISHED", 1, STEP_TIMEOUT_MS, NULL)) << dump(bob);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return shown(window, ID_HANG_UP_BUTTON); }));
    ASSERT_EQ(0, sip_ua_received_count(bob, "BYE"));

    ASSERT_TRUE(app_tray_menu_pick(app, window, 3, STEP_TIMEOUT_MS)) << "no tray menu, or no Exit";
    EXPECT_EQ(0, sip_ua_wait_event(bob, "CALL_CLOSED", 1, STEP_TIMEOUT_MS, NULL)) << dump(bob);
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return sip_ua_received_count(bob, "BYE") >= 1; }))
        << "the far end got no BYE\n" << dump(bob);
    DWORD code = 99;
    ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code)) << "Exit did not end the program";
    EXPECT_EQ(EXIT_CLEAN, code) << "a posted copy was never freed, or the end was not clean";
}

// The new start meets the old instance shutting down (its window still there, marked, and
// the mutex held until its process ends): it waits for the old one to end and starts. A start
// under Wine takes longer than the old one's shut-down, so the old one is held (suspended)
// in its shut-down while the new one starts: the new start then has the mutex open and no
// window, and its window comes only after the old process has ended.
TEST_F(AppExit, AStartAtOnceAfterExitWaitsForTheOldInstanceThenShowsItsWindowAndRegisters)
{
    const int before = sip_server_registrations("alice");
    app_process old;
    ASSERT_NO_FATAL_FAILURE(start(&old));
    HWND old_window = window_of(old);
    ASSERT_NE(nullptr, old_window);
    ASSERT_TRUE(registered_after(before)) << "the stored account did not register";
    const int first_run = sip_server_registrations("alice");
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, single_instance_mutex_name);
    ASSERT_NE(nullptr, mutex) << "the old instance holds no mutex";
    const unsigned long opened_before = app_handle_count(mutex);

    ASSERT_TRUE(app_tray_menu_pick(old, old_window, 3, STEP_TIMEOUT_MS)) << "no tray menu, or no Exit";
    // The mark is the shut-down's first step; the stack's own shut-down after it takes more
    // than a second.
    bool held = wait_for(STEP_TIMEOUT_MS, [&] {
        return GetPropW(old_window, main_window_closing_mark) != NULL
               || WaitForSingleObject(old.process, 0) == WAIT_OBJECT_0;
    }) && app_suspend(old);
    held = held && WaitForSingleObject(old.process, 0) == WAIT_TIMEOUT;
    app_process again;
    bool opened = false, waiting = false;
    size_t windows_while_held = 0;
    if (held) {
        start(&again);
        opened = wait_for(START_TIMEOUT_MS, [&] { return app_handle_count(mutex) > opened_before; });
        windows_while_held = app_windows_of(again.pid, main_window_class, false).size();
        waiting = WaitForSingleObject(again.process, 0) == WAIT_TIMEOUT;
        EXPECT_TRUE(app_resume(old));
    }
    CloseHandle(mutex);
    ASSERT_TRUE(held) << "the old instance could not be held in its shut-down";
    ASSERT_TRUE(opened) << "the new start never opened the mutex";
    EXPECT_TRUE(waiting) << "the new start ended instead of waiting for the old instance";
    EXPECT_EQ(0u, windows_while_held) << "a window while the old instance still ran";

    DWORD code = 99;
    ASSERT_TRUE(app_exit_wait(old, END_TIMEOUT_MS, &code)) << "Exit did not end the program";
    EXPECT_EQ(EXIT_CLEAN, code);
    HWND window = window_of(again);
    ASSERT_NE(nullptr, window) << "the new start never showed its window";
    EXPECT_NE(old_window, window);
    EXPECT_TRUE(registered_after(first_run)) << "the new start did not register";
    EXPECT_TRUE(shown(window, ID_DIAL_BOX)) << "signed in: the dial page";
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(again.process, 0)) << "the new start ended";
    EXPECT_EQ(1, app_main_window_count());

    ASSERT_TRUE(app_tray_menu_pick(again, window, 3, STEP_TIMEOUT_MS));
    ASSERT_TRUE(app_exit_wait(again, END_TIMEOUT_MS, &code));
    EXPECT_EQ(EXIT_CLEAN, code);
}

}  // namespace
