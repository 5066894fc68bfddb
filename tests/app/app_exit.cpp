// The program's end against real peers: Exit from the tray menu while a call is up, and a
// start at once after Exit, while the old instance is still shutting down. The real program
// under Wine and Xvfb, signed in as alice at the tests' kamailio, with a baresip agent as the
// far end, or at a scripted registrar that never answers the un-REGISTER.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>
#include <algorithm>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/handover.h"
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

// A window of the program's class, marked as shutting down and above every other, on a thread
// of the driver that answers messages: a start that finds it waits and looks again every
// SECOND_START_LOOK_MS until it is gone. It holds a start ready to look at the moment the
// driver chooses, which a fresh start under Wine (a second or more) would reach only by luck.
struct closing_window {
    HANDLE ready = NULL;
    HANDLE thread = NULL;
    HWND window = NULL;
};

LRESULT CALLBACK closing_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

DWORD WINAPI closing_window_run(void* arg)
{
    closing_window* closing = (closing_window*)arg;
    closing->window = app_main_class_window(closing_window_proc, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"", WS_POPUP, 10);
    if (closing->window)
        SetPropW(closing->window, main_window_closing_mark, (HANDLE)1);
    SetEvent(closing->ready);
    MSG msg;
    while (closing->window && GetMessageW(&msg, NULL, 0, 0) > 0)
        DispatchMessageW(&msg);
    app_main_class_unregister();
    return 0;
}

// Makes the window; false when it could not be made.
bool closing_window_make(closing_window* closing)
{
    closing->ready = CreateEventW(NULL, TRUE, FALSE, NULL);
    closing->thread = CreateThread(NULL, 0, closing_window_run, closing, 0, NULL);
    return closing->thread && WaitForSingleObject(closing->ready, STEP_TIMEOUT_MS) == WAIT_OBJECT_0
           && closing->window;
}

// Destroys the window, if still there, and ends its thread.
void closing_window_remove(closing_window* closing)
{
    if (closing->thread) {
        if (closing->window)
            PostMessageW(closing->window, WM_CLOSE, 0, 0);
        WaitForSingleObject(closing->thread, STEP_TIMEOUT_MS);
        CloseHandle(closing->thread);
    }
    if (closing->ready)
        CloseHandle(closing->ready);
    *closing = closing_window();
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
        closing_window_remove(&closing);
        sip_ua_stop_all();
        if (registrar.pid > 0)
            sip_sipp_stop(&registrar);
        AppProcesses::TearDown();
    }

    // The scripted registrar of the folder's account, when a test moved it there.
    sip_sipp registrar = {};
    closing_window closing;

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

    // A baresip agent as bob calls alice and the phone answers: the call is up on both sides.
    // Returns the agent.
    int call_up(HWND window)
    {
        const int bob = sip_ua_start("exit-bob", "bob", "bob-pw", NULL);
        [&] { ASSERT_GE(bob, 0); }();
        if (bob < 0)
            return bob;
        char alice[128];
        snprintf(alice, sizeof alice, "sip:alice@127.0.0.1:%d", sip_env_get()->udp_port);
        [&] {
            ASSERT_EQ(0, sip_ua_dial(bob, alice)) << dump(bob);
            ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return shown(window, ID_ANSWER_BUTTON); }))
                << "the phone never rang\n" << dump(bob);
            ASSERT_TRUE(app_click(window, ID_ANSWER_BUTTON, STEP_TIMEOUT_MS));
            ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_ESTABLISHED", 1, STEP_TIMEOUT_MS, NULL))
                << dump(bob);
            ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return shown(window, ID_HANG_UP_BUTTON); }));
            ASSERT_EQ(0, sip_ua_received_count(bob, "BYE"));
        }();
        return bob;
    }

    // Moves the folder's account to the scripted registrar that never answers an
    // un-REGISTER (tests/sip/sipp/registrar-slow-unregister.xml), on 127.0.0.3.
    void account_at_slow_registrar()
    {
        ASSERT_EQ(0, sip_sipp_start("registrar-slow-unregister", "-i 127.0.0.3", &registrar));
        ini_write(L"Account", L"Domain", L"127.0.0.3");
        ini_write(L"Account", L"Port", std::to_wstring(registrar.port));
    }

    // The registrar's log: the Call-IDs of the REGISTERs it answered (each registration once),
    // and whether an un-REGISTER came.
    std::vector<std::string> registrations_at_registrar()
    {
        std::vector<std::string> calls;
        for (const std::string& line : registrar_log()) {
            const size_t at = line.find(" call=");
            if (line.find(" expires=") == std::string::npos || line.find(" expires=0 ") != std::string::npos
                || at == std::string::npos)
                continue;
            const std::string call = line.substr(at + 6, line.find(' ', at + 6) - at - 6);
            if (std::find(calls.begin(), calls.end(), call) == calls.end())
                calls.push_back(call);
        }
        return calls;
    }
    bool unregister_at_registrar()
    {
        for (const std::string& line : registrar_log())
            if (line.find(" expires=0 ") != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> registrar_log()
    {
        static char text[16384];
        std::vector<std::string> lines;
        if (sip_sipp_actions(&registrar, text, sizeof text) < 0)
            return lines;
        std::string all = text;
        for (size_t at = 0, end; at < all.size(); at = end + 1) {
            end = all.find('\n', at);
            if (end == std::string::npos)
                end = all.size();
            lines.push_back(all.substr(at, end - at));
        }
        return lines;
    }
};

TEST_F(AppExit, ExitFromTheTrayWithACallUpSendsTheFarEndItsByeAndEndsCleanly)
{
    const int before = sip_server_registrations("alice");
    app_process app;
    ASSERT_NO_FATAL_FAILURE(start(&app));
    HWND window = window_of(app);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(registered_after(before)) << "the stored account did not register";
    int bob = -1;
    ASSERT_NO_FATAL_FAILURE(bob = call_up(window));

    ASSERT_TRUE(app_tray_menu_pick(app, window, 3, STEP_TIMEOUT_MS)) << "no tray menu, or no Exit";
    EXPECT_EQ(0, sip_ua_wait_event(bob, "CALL_CLOSED", 1, STEP_TIMEOUT_MS, NULL)) << dump(bob);
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return sip_ua_received_count(bob, "BYE") >= 1; }))
        << "the far end got no BYE\n" << dump(bob);
    DWORD code = 99;
    ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code)) << "Exit did not end the program";
    EXPECT_EQ(EXIT_CLEAN, code) << "a posted copy was never freed, or the end was not clean";
}

// A user starts the phone again 300 ms after Exit, as a call is being ended: nothing is held.
// The old window is then on its way out (Wine hides it first and takes two seconds more to
// destroy it, as there is no window manager), and the shut-down is still to come. The new
// start must wait for the old process to end and then show its own window, not take the old
// window for a live one, show it and end. The new start is started beforehand and held ready
// by a closing window of the driver's, removed 300 ms after the Exit was taken, so that its
// look at the old window comes then.
TEST_F(AppExit, AStartRightAfterExitWithACallUpShowsItsWindowOnceTheOldProgramHasEnded)
{
    const DWORD USER_PAUSE_MS = 300;
    const int before = sip_server_registrations("alice");
    app_process old;
    ASSERT_NO_FATAL_FAILURE(start(&old));
    HWND old_window = window_of(old);
    ASSERT_NE(nullptr, old_window);
    ASSERT_TRUE(registered_after(before)) << "the stored account did not register";
    int bob = -1;
    ASSERT_NO_FATAL_FAILURE(bob = call_up(old_window));

    ASSERT_TRUE(closing_window_make(&closing));
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, single_instance_mutex_name);
    ASSERT_NE(nullptr, mutex) << "the old instance holds no mutex";
    const unsigned long opened_before = app_handle_count(mutex);
    app_process again;
    start(&again);
    const bool opened = again.process
                        && wait_for(START_TIMEOUT_MS, [&] { return app_handle_count(mutex) > opened_before; });
    CloseHandle(mutex);
    ASSERT_TRUE(opened) << "the new start never opened the mutex";

    ASSERT_TRUE(app_tray_menu_pick(old, old_window, 3, STEP_TIMEOUT_MS)) << "no tray menu, or no Exit";
    // Wine hides a window first as it destroys it.
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return !IsWindowVisible(old_window); }))
        << "Exit did not take the window away";
    ASSERT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(again.process, 0))
        << "the new start did not wait while the driver's closing window was there";
    Sleep(USER_PAUSE_MS);
    ASSERT_TRUE(IsWindow(old_window)) << "the old window went before the new start could look";
    closing_window_remove(&closing);

    HWND window = NULL;
    bool old_ended = false;
    wait_for(END_TIMEOUT_MS + START_TIMEOUT_MS, [&] {
        window = app_window_find(again.pid, main_window_class, true);
        old_ended = WaitForSingleObject(old.process, 0) == WAIT_OBJECT_0;
        return window || WaitForSingleObject(again.process, 0) == WAIT_OBJECT_0;
    });
    DWORD again_code = STILL_ACTIVE;
    GetExitCodeProcess(again.process, &again_code);
    EXPECT_NE(nullptr, window) << "the new start showed no window"
                               << (again_code != STILL_ACTIVE
                                       ? ", and ended with " + std::to_string(again_code) : "");
    EXPECT_TRUE(old_ended || !window) << "a new window before the old program had ended";

    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return sip_ua_received_count(bob, "BYE") >= 1; }))
        << "the far end got no BYE\n" << dump(bob);
    DWORD code = 99;
    ASSERT_TRUE(app_exit_wait(old, END_TIMEOUT_MS, &code)) << "Exit did not end the program";
    EXPECT_EQ(EXIT_CLEAN, code);
    ASSERT_NE(nullptr, window);
    window = window_of(again);
    ASSERT_NE(nullptr, window);
    EXPECT_NE(old_window, window);
    EXPECT_EQ(1, app_main_window_count());
    ASSERT_TRUE(app_tray_menu_pick(again, window, 3, STEP_TIMEOUT_MS));
    ASSERT_TRUE(app_exit_wait(again, END_TIMEOUT_MS, &code));
    EXPECT_EQ(EXIT_CLEAN, code);
}

// The new start meets the old instance shutting down (its window still there, marked, and
// the mutex held until its process ends): it waits for the old one to end and starts. The old
// one is held in its shut-down by its registrar, which never answers the un-REGISTER (the
// stack waits for it up to its limit, 4 s), and suspended there while the new one starts: the
// new start then has the mutex open and runs with no window for many looks, and its window
// comes only after the old process has ended.
TEST_F(AppExit, AStartAtOnceAfterExitWaitsForTheOldInstanceThenShowsItsWindowAndRegisters)
{
    // Far above one look and far below the wait's deadline: a start that went on without
    // waiting, or gave up, has shown it by then.
    const DWORD HELD_WATCH_MS = 2000;
    static_assert(HELD_WATCH_MS >= 10 * SECOND_START_LOOK_MS, "many looks");
    static_assert(HELD_WATCH_MS * 5 <= SECOND_START_WAIT_MS, "far from the deadline");

    ASSERT_NO_FATAL_FAILURE(account_at_slow_registrar());
    app_process old;
    ASSERT_NO_FATAL_FAILURE(start(&old));
    HWND old_window = window_of(old);
    ASSERT_NE(nullptr, old_window);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return registrations_at_registrar().size() == 1; }))
        << "the stored account did not register";
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, single_instance_mutex_name);
    ASSERT_NE(nullptr, mutex) << "the old instance holds no mutex";
    const unsigned long opened_before = app_handle_count(mutex);

    ASSERT_TRUE(app_tray_menu_pick(old, old_window, 3, STEP_TIMEOUT_MS)) << "no tray menu, or no Exit";
    bool held = wait_for(STEP_TIMEOUT_MS, [&] {
        return unregister_at_registrar() || WaitForSingleObject(old.process, 0) == WAIT_OBJECT_0;
    }) && app_suspend(old);
    held = held && WaitForSingleObject(old.process, 0) == WAIT_TIMEOUT;
    const bool marked = held && GetPropW(old_window, main_window_closing_mark) != NULL;
    app_process again;
    bool opened = false, waiting = false;
    size_t windows_while_held = 0;
    DWORD watched = 0;
    if (held) {
        start(&again);
        opened = wait_for(START_TIMEOUT_MS, [&] { return app_handle_count(mutex) > opened_before; });
        const DWORD from = GetTickCount();
        waiting = opened;
        while (waiting && windows_while_held == 0 && watched < HELD_WATCH_MS) {
            waiting = WaitForSingleObject(again.process, 20) == WAIT_TIMEOUT;
            windows_while_held = app_windows_of(again.pid, main_window_class, false).size();
            watched = GetTickCount() - from;
        }
        EXPECT_TRUE(app_resume(old));
    }
    CloseHandle(mutex);
    ASSERT_TRUE(held) << "the old instance could not be held in its shut-down";
    EXPECT_TRUE(marked) << "the old window was not marked as shutting down";
    ASSERT_TRUE(opened) << "the new start never opened the mutex";
    EXPECT_TRUE(waiting) << "the new start ended after " << watched << " ms instead of waiting";
    EXPECT_EQ(0u, windows_while_held) << "a window after " << watched << " ms, while the old instance ran";

    DWORD code = 99;
    ASSERT_TRUE(app_exit_wait(old, END_TIMEOUT_MS, &code)) << "Exit did not end the program";
    EXPECT_EQ(EXIT_CLEAN, code);
    HWND window = window_of(again);
    ASSERT_NE(nullptr, window) << "the new start never showed its window";
    EXPECT_NE(old_window, window);
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] { return registrations_at_registrar().size() == 2; }))
        << "the new start did not register";
    EXPECT_TRUE(shown(window, ID_DIAL_BOX)) << "signed in: the dial page";
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(again.process, 0)) << "the new start ended";
    EXPECT_EQ(1, app_main_window_count());

    ASSERT_TRUE(app_tray_menu_pick(again, window, 3, STEP_TIMEOUT_MS));
    ASSERT_TRUE(app_exit_wait(again, END_TIMEOUT_MS, &code));
    EXPECT_EQ(EXIT_CLEAN, code);
}

}  // namespace
