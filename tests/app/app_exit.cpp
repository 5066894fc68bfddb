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

// How long a new start is watched while the old instance is held in its shut-down: far above
// one look and far below the wait's deadline, so that a start that went on without waiting,
// or gave up, has shown it by then.
const DWORD HELD_WATCH_MS = 2000;
static_assert(HELD_WATCH_MS >= 10 * SECOND_START_LOOK_MS, "many looks");
static_assert(HELD_WATCH_MS * 5 <= SECOND_START_WAIT_MS, "far from the deadline");

// A new start made while the old instance was held (suspended) in its shut-down.
struct held_start {
    bool held = false;       // the old process suspended before its end, its window still there
    bool marked = false;     // that window then marked as shutting down
    bool opened = false;     // the new start opened the single-instance mutex
    bool waiting = false;    // and still ran at the end of the watch
    size_t windows = 0;      // its main windows seen while the old one was held
    DWORD watched = 0;       // ms
};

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
        if (suspended.process)
            app_resume(suspended);
        sip_ua_stop_all();
        if (registrar.pid > 0)
            sip_sipp_stop(&registrar);
        AppProcesses::TearDown();
    }

    // The scripted registrar of the folder's account, when a test moved it there.
    sip_sipp registrar = {};
    // The old instance while a test holds it, resumed at the latest with the test.
    app_process suspended;

    // Starts the program on the folder (a failure when it could not be started); the process
    // is ended with the test.
    app_process start()
    {
        return process_start(L"--null-audio --data \"" + folder + L"\"");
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

    // Starts the program on the folder whose account is at kamailio. Returns its main window
    // once shown and registered; null, with a failure, when not.
    HWND start_signed_in(app_process* app)
    {
        const int before = sip_server_registrations("alice");
        *app = start();
        HWND window = app->process ? window_of(*app) : NULL;
        const bool registered = window && registered_after(before);
        EXPECT_TRUE(!window || registered) << "the stored account did not register";
        return registered ? window : NULL;
    }

    // Exit from the tray menu; once hold_now() says the old instance is in its shut-down, it
    // is suspended, a new start is made as `again` and watched for HELD_WATCH_MS, and the old
    // instance resumed. The new start is made only then, so that all its looks fall in the
    // hold.
    template <typename Hold>
    held_start exit_then_start_held(const app_process& old, HWND old_window, Hold hold_now,
                                    app_process* again)
    {
        held_start h;
        HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, single_instance_mutex_name);
        EXPECT_NE(nullptr, mutex) << "the old instance holds no mutex";
        const unsigned long opened_before = mutex ? app_handle_count(mutex) : 0;
        if (!mutex || !app_tray_menu_pick(old, old_window, 3, STEP_TIMEOUT_MS)) {
            ADD_FAILURE() << "no tray menu, or no Exit";
            if (mutex)
                CloseHandle(mutex);
            return h;
        }
        const bool suspended_now = wait_for(STEP_TIMEOUT_MS, [&] {
            return WaitForSingleObject(old.process, 0) == WAIT_OBJECT_0 || hold_now();
        }) && app_suspend(old);
        if (suspended_now)
            suspended = old;
        h.held = suspended_now && WaitForSingleObject(old.process, 0) == WAIT_TIMEOUT
                 && IsWindow(old_window);
        h.marked = h.held && GetPropW(old_window, main_window_closing_mark) != NULL;
        if (h.held) {
            *again = start();
            h.opened = again->process && wait_for(START_TIMEOUT_MS, [&] {
                return app_handle_count(mutex) > opened_before;
            });
            const DWORD from = GetTickCount();
            h.waiting = h.opened;
            while (h.waiting && h.windows == 0 && h.watched < HELD_WATCH_MS) {
                h.waiting = WaitForSingleObject(again->process, 20) == WAIT_TIMEOUT;
                h.windows = app_windows_of(again->pid, main_window_class, false).size();
                h.watched = GetTickCount() - from;
            }
        }
        if (suspended.process) {
            EXPECT_TRUE(app_resume(suspended));
            suspended = app_process();
        }
        CloseHandle(mutex);
        return h;
    }

    // The checks of a start made while the old instance was held.
    static void expect_held_start(const held_start& h)
    {
        ASSERT_TRUE(h.held) << "could not hold the old instance in its shut-down (it had ended, "
                               "or its window was gone, before the suspend): nothing was tried";
        EXPECT_TRUE(h.marked) << "the old window was not marked as shutting down";
        ASSERT_TRUE(h.opened) << "the new start never opened the mutex";
        EXPECT_TRUE(h.waiting) << "the new start ended after " << h.watched << " ms instead of waiting";
        EXPECT_EQ(0u, h.windows) << "a window after " << h.watched << " ms, while the old instance was held";
    }

    // Once the old instance was let go: it ends cleanly, and the new start shows its own
    // window after that, as the only main window. Returns that window, answering.
    HWND expect_shown_once_old_ended(const app_process& old, HWND old_window, const app_process& again)
    {
        // The old process is read before the window in each poll: one that ended only after
        // the window came does not count as ended.
        HWND window = NULL;
        bool old_ended = false;
        wait_for(END_TIMEOUT_MS + START_TIMEOUT_MS, [&] {
            old_ended = WaitForSingleObject(old.process, 0) == WAIT_OBJECT_0;
            window = app_window_find(again.pid, main_window_class, true);
            return window || WaitForSingleObject(again.process, 0) == WAIT_OBJECT_0;
        });
        DWORD again_code = STILL_ACTIVE;
        GetExitCodeProcess(again.process, &again_code);
        EXPECT_NE(nullptr, window) << "the new start showed no window"
                                   << (again_code != STILL_ACTIVE
                                           ? ", and ended with " + std::to_string(again_code) : "");
        EXPECT_TRUE(old_ended || !window) << "a new window before the old program had ended";
        DWORD code = 99;
        EXPECT_TRUE(app_exit_wait(old, END_TIMEOUT_MS, &code)) << "Exit did not end the program";
        EXPECT_EQ(EXIT_CLEAN, code);
        if (!window)
            return NULL;
        window = window_of(again);
        EXPECT_NE(old_window, window);
        EXPECT_EQ(1, app_main_window_count());
        return window;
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
    app_process app;
    HWND window = start_signed_in(&app);
    ASSERT_NE(nullptr, window);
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

// A user starts the phone again right after Exit, as a call is being ended. The old window is
// then on its way out (Wine hides it first, and destroys it only later), and the shut-down is
// still to come. The new start must wait for the old process to end and then show its own
// window, not take the old window for a live one, show it and end. The old instance is held
// at the first sign of its going, its window marked or hidden, so that the new start looks
// at that moment as often as it likes: a window hidden while still unmarked is what a start
// would take for a live one.
TEST_F(AppExit, AStartRightAfterExitWithACallUpShowsItsWindowOnceTheOldProgramHasEnded)
{
    app_process old;
    HWND old_window = start_signed_in(&old);
    ASSERT_NE(nullptr, old_window);
    int bob = -1;
    ASSERT_NO_FATAL_FAILURE(bob = call_up(old_window));

    // Hidden, then marked, then whether it is still a window: hidden and unmarked counts only
    // for a window that was there at both looks.
    bool hidden_unmarked = false;
    auto going = [&] {
        const bool hidden = !IsWindowVisible(old_window);
        const bool marked = GetPropW(old_window, main_window_closing_mark) != NULL;
        hidden_unmarked = hidden_unmarked || (hidden && !marked && IsWindow(old_window));
        return hidden || marked;
    };
    app_process again;
    const held_start h = exit_then_start_held(old, old_window, going, &again);
    EXPECT_FALSE(hidden_unmarked) << "the old window was hidden before it was marked as shutting down";
    ASSERT_NO_FATAL_FAILURE(expect_held_start(h));

    HWND window = expect_shown_once_old_ended(old, old_window, again);
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return sip_ua_received_count(bob, "BYE") >= 1; }))
        << "the far end got no BYE\n" << dump(bob);
    ASSERT_NE(nullptr, window);
    DWORD code = 99;
    ASSERT_TRUE(app_tray_menu_pick(again, window, 3, STEP_TIMEOUT_MS));
    ASSERT_TRUE(app_exit_wait(again, END_TIMEOUT_MS, &code));
    EXPECT_EQ(EXIT_CLEAN, code);
}

// The new start meets the old instance later in its shut-down (its window still there,
// marked, and the mutex held until its process ends): it waits for the old one to end and
// starts. The old one is held in its shut-down by its registrar, which never answers the
// un-REGISTER (the stack waits for it up to its limit, 4 s), and suspended there while the
// new one starts.
TEST_F(AppExit, AStartAtOnceAfterExitWaitsForTheOldInstanceThenShowsItsWindowAndRegisters)
{
    ASSERT_NO_FATAL_FAILURE(account_at_slow_registrar());
    app_process old = start();
    HWND old_window = window_of(old);
    ASSERT_NE(nullptr, old_window);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return registrations_at_registrar().size() == 1; }))
        << "the stored account did not register";

    app_process again;
    const held_start h = exit_then_start_held(old, old_window, [&] { return unregister_at_registrar(); },
                                              &again);
    ASSERT_NO_FATAL_FAILURE(expect_held_start(h));

    HWND window = expect_shown_once_old_ended(old, old_window, again);
    ASSERT_NE(nullptr, window) << "the new start never showed its window";
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] { return registrations_at_registrar().size() == 2; }))
        << "the new start did not register";
    EXPECT_TRUE(shown(window, ID_DIAL_BOX)) << "signed in: the dial page";
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(again.process, 0)) << "the new start ended";

    DWORD code = 99;
    ASSERT_TRUE(app_tray_menu_pick(again, window, 3, STEP_TIMEOUT_MS));
    ASSERT_TRUE(app_exit_wait(again, END_TIMEOUT_MS, &code));
    EXPECT_EQ(EXIT_CLEAN, code);
}

}  // namespace
