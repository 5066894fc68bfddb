// Incoming calls with the real program under Wine and Xvfb, signed in at the tests' kamailio
// with PulseAudio's null sink as its sound devices, and a baresip agent as the caller. The
// driver works in a window of its own, as a user in another program would; the pop-up must
// appear over it without taking the activation, and its Answer and Decline are clicked with
// the mouse (SendInput). What is checked is what the clicks leave behind: the windows shown,
// the caller's view of the call, the history file and the History list. The painted texts are
// the paint tests'.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/toast_rules.h"
#include "app_fixture.h"
#include "app_process.h"
#include "support/sip_peers.h"
#include "support/test_paths.h"

namespace {

const int EXIT_COPIES_MATCH = 0;
const COLORREF answer_face = RGB(255, 199, 44);
const COLORREF answer_held = RGB(220, 173, 41);

const BOOL dpi_aware = SetProcessDPIAware();

// The driver's own window: the program the user is working in when the call comes.
HWND work_window_make(void)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"NuvToastTestWork";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"Work", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400,
                           300, 400, 300, NULL, NULL, wc.hInstance, NULL);
}

// Handles whatever has come for the driver's own window.
void pump(void)
{
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class AppToast : public AppProcesses {
protected:
    HWND toast = NULL;
    HWND work = NULL;
    int ua = -1;
    int dpi = 96;
    char phone_uri[128] = "";

    void SetUp() override
    {
        ASSERT_EQ(0, sip_env_load(NULL)) << "not under with-kamailio.sh";
        dpi = app_screen_dpi();
        ua = sip_ua_start("caller", "bob", "bob-pw", NULL);
        ASSERT_GE(ua, 0) << "the caller did not start";
        snprintf(phone_uri, sizeof phone_uri, "sip:alice@127.0.0.1:%d", sip_env_get()->udp_port);
        ASSERT_NO_FATAL_FAILURE(start());
        work = work_window_make();
        ASSERT_NE(nullptr, work);
    }

    void TearDown() override
    {
        sip_ua_stop_all();
        if (work)
            DestroyWindow(work);
        AppProcesses::TearDown();
    }

    // The program signed in as alice with its real sound devices; returns once kamailio
    // has accepted its registration.
    void start(void)
    {
        folder_new(L"toast");
        file_write(L"nuvphone.ini",
                   "[Account]\r\nUsername=alice\r\nPassword=alice-pw\r\nDomain=127.0.0.1\r\n"
                   "Port=" + std::to_string(sip_env_get()->udp_port) + "\r\n");
        int accepted = registrations_accepted();
        ASSERT_NE(nullptr, program_start());
        sync();
        toast = app_window_wait(app, toast_window_class, false, STEP_TIMEOUT_MS);
        ASSERT_NE(nullptr, toast);
        ASSERT_FALSE(IsWindowVisible(toast)) << "the pop-up waits hidden for a call";
        ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return registrations_accepted() > accepted; }))
            << "kamailio never accepted alice's registration";
    }

    static int registrations_accepted(void) { return sip_server_registrations("alice"); }

    // The history file's lines, "kind|time|duration|number|name", without its mark.
    std::vector<std::string> history_lines(void)
    {
        std::string text = file_read(L"history.txt");
        if (text.rfind("\xEF\xBB\xBF", 0) == 0)
            text.erase(0, 3);
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end == std::string::npos ? end : end - at);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.pop_back();
            if (!line.empty())
                lines.push_back(line);
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        return lines;
    }

    static std::string field(const std::string& line, int n)
    {
        size_t at = 0;
        for (int i = 0; i < n && at != std::string::npos; i++) {
            at = line.find('|', at);
            if (at != std::string::npos)
                at++;
        }
        if (at == std::string::npos)
            return "";
        return line.substr(at, line.find('|', at) - at);
    }

    // The driver's window in front, as the program the user works in.
    void work_in_front(void)
    {
        SetForegroundWindow(work);
        pump();
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { pump(); return GetForegroundWindow() == work; }))
            << "the driver's window did not come to the front";
    }

    // The agent calls the phone; returns once the pop-up shows, checking that it stands at
    // the work area's bottom right, topmost, without having taken the activation.
    void agent_calls(void)
    {
        ASSERT_NO_FATAL_FAILURE(work_in_front());
        ASSERT_EQ(0, sip_ua_dial(ua, phone_uri));
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowVisible(toast) != 0; }))
            << "the pop-up never showed\n" << sip_ua_dump_text(ua);
        pump();
        EXPECT_EQ(work, GetForegroundWindow()) << "the pop-up took the activation";
        EXPECT_NE(toast, GetActiveWindow());
        EXPECT_TRUE(GetWindowLongW(toast, GWL_EXSTYLE) & WS_EX_TOPMOST);
        RECT work_area, placed;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
        RECT want = toast_place(&work_area, dpi);
        GetWindowRect(toast, &placed);
        EXPECT_EQ(want.left, placed.left);
        EXPECT_EQ(want.top, placed.top);
        EXPECT_EQ(want.right, placed.right);
        EXPECT_EQ(want.bottom, placed.bottom);
    }

    // The middle of the pop-up's button n on the screen, and a point of its face left of
    // its caption.
    POINT button_middle(int n)
    {
        RECT r;
        toast_button_rect_at(n, dpi, &r);
        POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(toast, &p);
        return p;
    }
    POINT button_face_point(int n)
    {
        RECT r;
        toast_button_rect_at(n, dpi, &r);
        POINT p = {r.left + app_scaled(20, dpi), (r.top + r.bottom) / 2};
        ClientToScreen(toast, &p);
        return p;
    }


    static void mouse(POINT at, DWORD button) { app_mouse(at, {button}); }

    // A click on the pop-up's button n: pressed (its look shows it for Answer), released.
    void click(int n)
    {
        POINT at = button_middle(n);
        mouse(at, MOUSEEVENTF_LEFTDOWN);
        if (n == TOAST_TARGET_ANSWER) {
            ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS,
                                 [&] { return app_screen_pixel(button_face_point(n)) == answer_held; }))
                << "the press on Answer did not arrive";
        }
        mouse(at, MOUSEEVENTF_LEFTUP);
    }

    // The call screen's clock as the screen shows it: the band of rows 214 to 248 (96 DPI)
    // across the client area.
    std::vector<DWORD> clock_band()
    {
        RECT client;
        GetClientRect(window, &client);
        std::vector<DWORD> pixels = client_capture(window);
        size_t top = (size_t)app_scaled(214, dpi) * client.right;
        size_t bottom = (size_t)app_scaled(248, dpi) * client.right;
        if (pixels.size() < bottom)
            return {};
        return std::vector<DWORD>(pixels.begin() + top, pixels.begin() + bottom);
    }

    int agent_events(const char* type) { return sip_ua_event_count(ua, type); }

    int agent_invite_answers(const char* status) { return sip_ua_invite_answers(ua, status); }

    void quit(void)
    {
        PostMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
        DWORD code = 1;
        ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code));
        EXPECT_EQ((DWORD)EXIT_COPIES_MATCH, code) << "an engine event's copy was not freed";
    }
};

TEST_F(AppToast, AnsweredFromThePopUpThenHungUpLeavesAnInLineWithItsDuration)
{
    ASSERT_NO_FATAL_FAILURE(agent_calls());
    app_screenshot(L"toast-ringing");
    ASSERT_NO_FATAL_FAILURE(click(TOAST_TARGET_ANSWER));
    ASSERT_EQ(0, sip_ua_wait_event(ua, "CALL_ESTABLISHED", 1, STEP_TIMEOUT_MS, nullptr))
        << "the caller never saw the call answered\n" << sip_ua_dump_text(ua);
    HWND hang_up = GetDlgItem(window, ID_HANG_UP_BUTTON);
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowVisible(hang_up) != 0; }))
        << "no in-call controls";
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return !IsWindowVisible(toast); }));
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { pump(); return GetForegroundWindow() == window; }))
        << "Answer brings the main window forward";

    // The call is held until the program's own clock on the call screen has counted two
    // seconds: the duration is counted from when the program took the call as connected,
    // which a loaded machine puts seconds after the caller's side and the in-call controls
    // (a hold of the test's own of 2.1 s then gave a duration of 0).
    std::vector<DWORD> shown = clock_band();
    int counted = 0;
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        std::vector<DWORD> now = clock_band();
        if (now != shown) {
            shown = now;
            counted++;
        }
        return counted >= 2;
    })) << "the call clock did not count two seconds";
    ASSERT_TRUE(app_click(window, ID_HANG_UP_BUTTON, STEP_TIMEOUT_MS));
    EXPECT_EQ(0, sip_ua_wait_event(ua, "CALL_CLOSED", 1, STEP_TIMEOUT_MS, nullptr)) << sip_ua_dump_text(ua);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return history_lines().size() == 1; }));
    std::string line = history_lines()[0];
    EXPECT_EQ("0", field(line, 0)) << line;
    EXPECT_GE(atoi(field(line, 2).c_str()), 1) << line;
    EXPECT_NE(std::string::npos, field(line, 3).find("bob")) << line;
    ASSERT_NO_FATAL_FAILURE(quit());
}

TEST_F(AppToast, DeclinedGivesTheCaller603AndAnInLineOfNoDurationWithTheUserLeftWhereHeWas)
{
    ASSERT_NO_FATAL_FAILURE(agent_calls());
    ASSERT_NO_FATAL_FAILURE(click(TOAST_TARGET_DECLINE));
    ASSERT_EQ(0, sip_ua_wait_event(ua, "CALL_CLOSED", 1, STEP_TIMEOUT_MS, nullptr)) << sip_ua_dump_text(ua);
    EXPECT_EQ(1, agent_invite_answers("SIP/2.0 603")) << sip_ua_dump_text(ua);
    EXPECT_EQ(0, agent_events("CALL_ESTABLISHED"));
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return !IsWindowVisible(toast); }));
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return history_lines().size() == 1; }));
    std::string line = history_lines()[0];
    EXPECT_EQ("0", field(line, 0)) << line;
    EXPECT_EQ("0", field(line, 2)) << line;
    ASSERT_TRUE(app_sync(window, STEP_TIMEOUT_MS));
    pump();
    EXPECT_EQ(work, GetForegroundWindow()) << "Decline leaves the main window where it is";
    ASSERT_NO_FATAL_FAILURE(quit());
}

TEST_F(AppToast, ClickOffTheButtonsOrPressReleasedElsewhereLeavesItRingingUntilMissed)
{
    // The History page is open when the call comes, so the finished call must refill it.
    ASSERT_TRUE(app_click(window, ID_TAB_HISTORY, STEP_TIMEOUT_MS));
    ASSERT_NO_FATAL_FAILURE(agent_calls());
    // A click on the logo brings the main window forward and leaves the call ringing.
    POINT logo = {app_scaled(30, dpi), app_scaled(34, dpi)};
    ClientToScreen(toast, &logo);
    mouse(logo, MOUSEEVENTF_LEFTDOWN);
    mouse(logo, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { pump(); return GetForegroundWindow() == window; }))
        << "the main window did not come forward";
    EXPECT_TRUE(IsWindowVisible(toast));

    POINT answer = button_middle(TOAST_TARGET_ANSWER);
    mouse(answer, MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return app_screen_pixel(button_face_point(TOAST_TARGET_ANSWER)) == answer_held;
    })) << "the press on Answer did not arrive";
    // Dragged over Decline, Answer keeps its pressed look until the release.
    POINT decline = button_middle(TOAST_TARGET_DECLINE);
    mouse(decline, 0);
    ASSERT_TRUE(app_sync(toast, STEP_TIMEOUT_MS));
    EXPECT_EQ(answer_held, app_screen_pixel(button_face_point(TOAST_TARGET_ANSWER)));
    mouse(decline, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return app_screen_pixel(button_face_point(TOAST_TARGET_ANSWER)) == answer_face;
    })) << "the release did not arrive";

    // The release has been handled, and the pop-up still rings.
    EXPECT_TRUE(IsWindowVisible(toast));

    // Held on Answer again, the capture goes (as a message box would take it): the pressed
    // look goes with it, and the release on Answer finds nothing pressed.
    mouse(answer, MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return app_screen_pixel(button_face_point(TOAST_TARGET_ANSWER)) == answer_held;
    })) << "the second press on Answer did not arrive";
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(toast, WM_CAPTURECHANGED, 0, 0, SMTO_NORMAL, STEP_TIMEOUT_MS,
                                    &result));
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return app_screen_pixel(button_face_point(TOAST_TARGET_ANSWER)) == answer_face;
    })) << "the pressed look stayed after the capture went";
    mouse(answer, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(app_sync(toast, STEP_TIMEOUT_MS));

    // Nobody answers: the caller gives up, and its INVITE ends with 487. Had a release
    // answered or declined the call, that answer would have come first.
    ASSERT_EQ(0, sip_ua_hangup(ua));
    ASSERT_EQ(0, sip_ua_wait_event(ua, "CALL_CLOSED", 1, STEP_TIMEOUT_MS, nullptr)) << sip_ua_dump_text(ua);
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return agent_invite_answers("SIP/2.0 487") == 1; }))
        << sip_ua_dump_text(ua);
    EXPECT_EQ(0, agent_events("CALL_ESTABLISHED"));
    EXPECT_EQ(0, agent_invite_answers("SIP/2.0 603"));
    EXPECT_EQ(0, agent_invite_answers("SIP/2.0 200"));
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return !IsWindowVisible(toast); }));
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return history_lines().size() == 1; }));
    std::string line = history_lines()[0];
    EXPECT_EQ("2", field(line, 0)) << "a Missed line: " << line;
    EXPECT_EQ("0", field(line, 2)) << line;

    HWND list = GetDlgItem(window, ID_HISTORY_LIST);
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowVisible(list) != 0; }))
        << "the History page did not come back after the call";
    EXPECT_EQ(1, (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    ASSERT_NO_FATAL_FAILURE(quit());
}

TEST_F(AppToast, AnAnswerHeldWhenTheCallerGivesUpIsNotCarriedToTheNextCall)
{
    ASSERT_NO_FATAL_FAILURE(agent_calls());
    POINT answer = button_middle(TOAST_TARGET_ANSWER);
    mouse(answer, MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return app_screen_pixel(button_face_point(TOAST_TARGET_ANSWER)) == answer_held;
    })) << "the press on Answer did not arrive";
    ASSERT_EQ(0, sip_ua_hangup(ua));
    ASSERT_EQ(0, sip_ua_wait_event(ua, "CALL_CLOSED", 1, STEP_TIMEOUT_MS, nullptr)) << sip_ua_dump_text(ua);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return !IsWindowVisible(toast); }));

    // The button is still down as the next call rings: its Answer shows up, and the release
    // over it answers nothing, since it was not pressed on this call.
    ASSERT_NO_FATAL_FAILURE(agent_calls());
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return app_screen_pixel(button_face_point(TOAST_TARGET_ANSWER)) == answer_face;
    })) << "the new call shows Answer held";
    mouse(answer, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(app_sync(toast, STEP_TIMEOUT_MS));
    ASSERT_NO_FATAL_FAILURE(click(TOAST_TARGET_DECLINE));
    ASSERT_EQ(0, sip_ua_wait_event(ua, "CALL_CLOSED", 2, STEP_TIMEOUT_MS, nullptr)) << sip_ua_dump_text(ua);
    EXPECT_EQ(0, agent_events("CALL_ESTABLISHED")) << "the release answered the new call";
    EXPECT_EQ(1, agent_invite_answers("SIP/2.0 603"));
    ASSERT_NO_FATAL_FAILURE(quit());
}

}  // namespace
