// The whole phone as a new user meets it, in one run: the real program under Wine and Xvfb
// with PulseAudio's null sink as its sound devices, the tests' kamailio, two baresip agents
// (2002 and 2003) and a CRM page in headless chromium. From a first start on an empty data
// folder through signing in, calls in and out, a contact's speed key, a CRM pairing, a link,
// do-not-disturb and the tray to Exit, then a second run on the same folder. Each step is a
// trace that failures name, and leaves a screenshot (artifacts/whole/96dpi).
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <string.h>
#include <string>

#include "app/core/app_names.h"
#include "app/core/settings.h"
#include "app/core/toast_rules.h"
#include "app_crm_page.h"
#include "app_fixture.h"
#include "app_listview.h"
#include "app_process.h"
#include "app_shots.h"
#include "bridge/agent_client.h"
#include "support/sip_peers.h"
#include "support/test_paths.h"

namespace {

// The exit code a clean Exit must leave.
const DWORD EXIT_CLEAN = 0;
// The origin the CRM page is served from; step 6 adds the bridge's port and the manual mode.
const char page_origin[] = "http://127.0.0.1:3000";
// Wine's own notification area, shown at the screen's top left when the display has no
// system tray, is narrower than this.
const int TRAY_AREA_RIGHT = 240;

// Runs before any test, so this process's screen coordinates are physical pixels like the
// program's. The value is kept only to make the call.
const BOOL dpi_aware = SetProcessDPIAware();

// REGISTERs of alice that kamailio received with an expiry of 0: her unregistrations.
int alice_unregistrations(void)
{
    // Static, so the 8 KiB buffer is not on the stack. Server messages are numbered from 1.
    static char message[8192];
    char to[256], value[512];
    int found = 0;
    int count = sip_server_message_count(1, "REGISTER");
    // Skips any message that cannot be read, or whose To header is not alice's.
    for (int n = 1; n <= count; n++) {
        if (sip_server_message(1, "REGISTER", n, message, sizeof message) <= 0
            || sip_msg_header(message, "To", to, sizeof to) <= 0 || !strstr(to, "sip:alice@"))
            continue;
        // An expiry of 0 in either the Expires header or a Contact parameter counts, once per
        // message.
        if ((sip_msg_header(message, "Expires", value, sizeof value) > 0 && strcmp(value, "0") == 0)
            || (sip_msg_header(message, "Contact", value, sizeof value) > 0
                && strstr(value, "expires=0")))
            found++;
    }
    return found;
}

// Whether a listening socket could be bound to 127.0.0.1:port right now.
bool port_free(int port)
{
    // Winsock is started and cleaned up within each call, so each check stands alone.
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons((u_short)port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A port held by another socket makes bind fail. A failed socket() also makes bind fail, so
    // the answer is then false.
    bool bound = bind(s, (sockaddr*)&at, sizeof at) == 0 && listen(s, 1) == 0;
    closesocket(s);
    WSACleanup();
    return bound;
}

// The integer centre of the control's window rect in screen coordinates, where app_mouse clicks.
POINT screen_middle(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class AppWhole : public AppProcesses {
protected:
    sip_env env = {};
    // The call pop-up found by start; the start in step 12 replaces it.
    HWND toast = NULL;
    // Agent handles stay -1 until SetUp starts the agents.
    int caller = -1;   // 2002, kamailio's bob
    int callee = -1;   // 2003, kamailio's carol
    // The address the agents dial, using kamailio's UDP port from env.
    std::string phone_uri;
    // Set once the CRM page is open, so that TearDown closes only a page that exists.
    bool page_opened = false;

    void SetUp() override
    {
        // Each assertion names the wrapper script whose environment is missing.
        ASSERT_EQ(0, sip_env_load(&env)) << "not under with-kamailio.sh";
        ASSERT_NE(nullptr, getenv("NUV_AGENT_PORT")) << "not under with-clients.sh --pages";
        ASSERT_NE(nullptr, getenv("NUV_PULSE_DIR")) << "not under with-pulse.sh";
        phone_uri = "sip:alice@127.0.0.1:" + std::to_string(env.udp_port);
        caller = sip_ua_start("whole-2002", "2002", "bob-pw", "auth_user=bob");
        ASSERT_GE(caller, 0);
        callee = sip_ua_start("whole-2003", "2003", "carol-pw", "auth_user=carol");
        ASSERT_GE(callee, 0);
        folder_new(L"whole");
        // A new user's bridge serves on the default port, which this entry holds: named here,
        // the folder's only setting, since a start gives every other program the session's.
        ini_write(L"CRM", L"Port", std::to_wstring(CRM_PORT_DEFAULT));
    }

    void TearDown() override
    {
        // The page is closed before the agents stop, and both before the base class ends the
        // program.
        if (page_opened)
            agent_call("pageclose id=whole");
        sip_ua_stop_all();
        AppProcesses::TearDown();
    }

    // The program on the data folder, as a user starts it: its window shown and its
    // message loop running.
    void start(void)
    {
        ASSERT_NE(nullptr, program_start()) << "no main window";
        sync();
        // Beside Wine's notification area at the screen's top left, whose icon is clicked.
        SetWindowPos(window, NULL, TRAY_AREA_RIGHT, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The pop-up exists from the start; step 3 waits for this window to become visible.
        toast = app_window_wait(app, toast_window_class, false, STEP_TIMEOUT_MS);
        ASSERT_NE(nullptr, toast) << "no pop-up waiting for calls";
    }

    bool shows(int id) { return IsWindowVisible(control(id)) != 0; }
    int rows(int id) { return (int)SendMessageW(control(id), LVM_GETITEMCOUNT, 0, 0); }

    // A screenshot once the main window's picture has settled.
    void shot(const char* name) { app_shot_when_painted(window, name, {}, STEP_TIMEOUT_MS); }

    // The call screen has given way to the page `id` belongs to.
    void call_screen_gone(int id)
    {
        // Both must hold: the hang-up button hidden and the given page's control shown.
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return !shows(ID_HANG_UP_BUTTON) && shows(id); }))
            << "the call screen did not give way to the page of control " << id;
    }

    // The window's close button on the screen, found by the window's own hit test.
    bool close_button_point(POINT* out)
    {
        // Scans the top 60 pixels and the rightmost 80 pixels of the window in 2-pixel steps,
        // asking the window's own WM_NCHITTEST. It averages every point that answers HTCLOSE: hits
        // at (900, 4) and (910, 20) give (905, 12). Each query times out, so a hung window cannot
        // block it.
        RECT r;
        GetWindowRect(window, &r);
        long xs = 0, ys = 0, n = 0;
        for (int y = r.top; y < r.top + 60 && y < r.bottom; y += 2)
            for (int x = r.right - 80; x < r.right; x += 2) {
                DWORD_PTR hit = 0;
                if (SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL,
                                        STEP_TIMEOUT_MS, &hit) && hit == HTCLOSE) {
                    xs += x;
                    ys += y;
                    n++;
                }
            }
        // No HTCLOSE point: the caller asserts on the false.
        if (n == 0)
            return false;
        *out = {(LONG)(xs / n), (LONG)(ys / n)};
        return true;
    }

    // A right click on the icon in the notification area, then Exit from its menu: the
    // program must end cleanly.
    void exit_from_tray(void)
    {
        HWND icon = app_wine_tray_icon_wait(STEP_TIMEOUT_MS);
        ASSERT_NE(nullptr, icon) << "no icon in the notification area";
        app_mouse(screen_middle(icon), {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP});
        ASSERT_TRUE(app_menu_pick(app, 3, STEP_TIMEOUT_MS)) << "the icon's right click opened no menu";
        // Preset to 99, so a code that is never filled in cannot pass as clean.
        DWORD code = 99;
        ASSERT_TRUE(app_exit_wait(app, STEP_TIMEOUT_MS, &code)) << "Exit did not end the program";
        EXPECT_EQ(EXIT_CLEAN, code) << "a posted copy was never freed, or the end was not clean";
    }
};

TEST_F(AppWhole, ANewUserSignsInCallsPairsACrmPageGoesToTheTrayAndFindsItAllAgain)
{
    {
        SCOPED_TRACE("step 1: the first start on an empty data folder");
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_TRUE(shows(ID_SIGNIN_USERNAME_EDIT)) << "no account yet: the sign-in page comes first";
        shot("01-first-start");
    }
    // Reads list views of this run's process; step 12 makes a new one for the second run.
    RemoteBlock lists(app.process);
    ASSERT_TRUE(lists.ok());
    {
        SCOPED_TRACE("step 2: the server set on the Advanced page, then signed in");
        click(ID_ADVANCED_SETTINGS_LINK);
        type(ID_ADV_DOMAIN, L"127.0.0.1");
        type(ID_ADV_PORT, std::to_wstring(env.udp_port));
        click(ID_SAVE_CONNECT_BUTTON);
        ASSERT_TRUE(shows(ID_SIGNIN_USERNAME_EDIT)) << "without credentials Save goes back to Sign in";
        // Counted before signing in, so that only a new registration satisfies the wait.
        const int registered = sip_server_registrations("alice");
        type(ID_SIGNIN_USERNAME_EDIT, L"alice");
        type(ID_SIGNIN_PASSWORD_EDIT, L"alice-pw");
        click(ID_SIGN_IN_BUTTON);
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return sip_server_registrations("alice") > registered; }))
            << "kamailio never accepted alice's registration";
        EXPECT_TRUE(shows(ID_DIAL_BOX));
        shot("02-signed-in");
    }
    {
        SCOPED_TRACE("step 3: a call answered from the pop-up, then hung up");
        ASSERT_EQ(0, sip_ua_dial(caller, phone_uri.c_str()));
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowVisible(toast) != 0; }))
            << "the pop-up never showed\n" << sip_ua_dump_text(caller);
        shot("03-ringing");
        RECT answer;
        // The Answer button's rect at the session's DPI in the pop-up's client coordinates,
        // converted to screen coordinates through the pop-up.
        toast_button_rect_at(TOAST_TARGET_ANSWER, app_screen_dpi(), &answer);
        POINT at = {(answer.left + answer.right) / 2, (answer.top + answer.bottom) / 2};
        ClientToScreen(toast, &at);
        app_mouse(at, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
        // The count grows with each call on the same agent. For 2002, CALL_CLOSED is 1 here, 2 in
        // step 4 and 3 in step 6.
        ASSERT_EQ(0, sip_ua_wait_event(caller, "CALL_ESTABLISHED", 1, STEP_TIMEOUT_MS, nullptr))
            << "the caller never saw the call answered\n" << sip_ua_dump_text(caller);
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return shows(ID_HANG_UP_BUTTON); }));
        shot("04-answered");
        click(ID_HANG_UP_BUTTON);
        ASSERT_EQ(0, sip_ua_wait_event(caller, "CALL_CLOSED", 1, STEP_TIMEOUT_MS, nullptr)) << sip_ua_dump_text(caller);
        ASSERT_NO_FATAL_FAILURE(call_screen_gone(ID_DIAL_BOX));
    }
    {
        SCOPED_TRACE("step 4: the call back from History, by a double-click on its row");
        click(ID_TAB_HISTORY);
        ASSERT_EQ(1, rows(ID_HISTORY_LIST));
        HWND list = control(ID_HISTORY_LIST);
        // The first row's rect in the list's coordinates; its centre is mapped to the screen for
        // the double click.
        RECT row = lists.row_rect(list, 0);
        POINT at = {(row.left + row.right) / 2, (row.top + row.bottom) / 2};
        MapWindowPoints(list, NULL, &at, 1);
        // Brought to the foreground, so that the synthesized clicks reach the window.
        SetForegroundWindow(window);
        app_mouse(at, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
        sip_ua_event incoming = {};
        ASSERT_EQ(0, sip_ua_wait_event(caller, "CALL_INCOMING", 1, STEP_TIMEOUT_MS, &incoming))
            << "the call back never reached 2002\n" << sip_ua_dump_text(caller);
        EXPECT_NE(nullptr, strstr(incoming.peer, "sip:alice@")) << incoming.peer;
        shot("05-call-back");
        // Ended by 2002, after which the phone must return to History, the page shown before the
        // call.
        ASSERT_EQ(0, sip_ua_hangup(caller));
        ASSERT_EQ(0, sip_ua_wait_event(caller, "CALL_CLOSED", 2, STEP_TIMEOUT_MS, nullptr)) << sip_ua_dump_text(caller);
        ASSERT_NO_FATAL_FAILURE(call_screen_gone(ID_HISTORY_LIST));
    }
    {
        SCOPED_TRACE("step 5: a contact added with speed key 2, called by a long press on 2");
        click(ID_TAB_CONTACTS);
        type(ID_CONTACT_NAME_EDIT, L"Carol");
        type(ID_CONTACT_NUMBER_EDIT, L"2003");
        SendMessageW(control(ID_SPEED_KEY_COMBO), CB_SETCURSEL, 2, 0);
        click(ID_CONTACT_ADD_BUTTON);
        ASSERT_EQ(1, rows(ID_CONTACTS_LIST));
        EXPECT_EQ(L"Carol", lists.text(control(ID_CONTACTS_LIST), 0, 0));
        EXPECT_EQ(L"2", lists.text(control(ID_CONTACTS_LIST), 0, 2)) << "Carol's speed key";
        shot("06-contact-added");
        click(ID_TAB_DIAL);
        const POINT key = screen_middle(control(ID_DIAL_KEYS + 1));
        SetForegroundWindow(window);
        // The key stays pressed until Carol's phone rings, so that the long press acts before the
        // release.
        app_mouse(key, {MOUSEEVENTF_LEFTDOWN});
        const int rang = sip_ua_wait_event(callee, "CALL_INCOMING", 1, STEP_TIMEOUT_MS, nullptr);
        app_mouse(key, {MOUSEEVENTF_LEFTUP});
        ASSERT_EQ(0, rang) << "a long press on 2 did not call Carol\n" << sip_ua_dump_text(callee);
        ASSERT_EQ(0, sip_ua_answer(callee));
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return shows(ID_HANG_UP_BUTTON); }));
        shot("07-speed-dial");
        click(ID_HANG_UP_BUTTON);
        ASSERT_EQ(0, sip_ua_wait_event(callee, "CALL_CLOSED", 1, STEP_TIMEOUT_MS, nullptr)) << sip_ua_dump_text(callee);
        ASSERT_NO_FATAL_FAILURE(call_screen_gone(ID_DIAL_BOX));
        EXPECT_EQ(L"", text_of(ID_DIAL_BOX)) << "the release that ends the long press appends no 2";
    }
    crm_page page = {"whole"};
    std::string token;
    {
        SCOPED_TRACE("step 6: a CRM page pairs through Connect on the pop-up and dials 2002");
        const std::string url = std::string(page_origin) + "/?port=" + std::to_string(CRM_PORT_DEFAULT)
                                + "&mode=manual";
        agent_reply opened = agent_call("pageopen id=whole url=" + agent_base64(url));
        ASSERT_TRUE(opened.ok) << opened.bytes("msg");
        page_opened = true;
        // The pairing code must have six characters.
        const std::string code = page.pair_start();
        ASSERT_EQ(6u, code.size()) << code;
        HWND popup = app_window_wait(app, pair_window_class, true, STEP_TIMEOUT_MS);
        ASSERT_NE(nullptr, popup) << "no pairing pop-up";
        shot("08-pairing");
        pair_popup_click(popup, PAIR_BUTTON_CONNECT);
        const std::string answer = page.pair_answer(code);
        ASSERT_EQ(0u, answer.find("{\"status\":\"paired\"")) << answer;
        // The token is the 32 characters after `"token":"`, which is 9 characters long.
        token = answer.substr(answer.find("\"token\":\"") + 9, 32);
        ASSERT_EQ("open", page.socket_open(token));
        ASSERT_EQ("{\"ok\":true}", page.command(token, "{\"cmd\":\"dial\",\"number\":\"2002\",\"crm_ref\":\"whole-1\"}"));
        ASSERT_EQ(0, sip_ua_wait_event(caller, "CALL_INCOMING", 2, STEP_TIMEOUT_MS, nullptr))
            << "the page's call never reached 2002\n" << sip_ua_dump_text(caller);
        // Answered once the page has heard it ring, as a person answers.
        std::string events = page.event_wait("ringing");
        ASSERT_EQ(std::string::npos, events.find("ERROR"))
            << events << "\n" << sip_ua_dump_text(caller);
        ASSERT_EQ(0, sip_ua_answer(caller));
        events = page.event_wait("answered");
        ASSERT_EQ(std::string::npos, events.find("ERROR")) << events;
        shot("09-crm-call");
        // The hang-up is sent from the page's own socket, as a CRM page would send it.
        page.eval("ws.send(JSON.stringify({cmd: 'hangup', crm_ref: 'whole-1'})), 'sent'");
        events = page.event_wait("ended");
        ASSERT_EQ(std::string::npos, events.find("ERROR")) << events;
        // All four events must carry the page's crm_ref.
        for (const char* e : {"\"event\":\"started\",\"crm_ref\":\"whole-1\"", "\"event\":\"ringing\",\"crm_ref\":\"whole-1\"",
                              "\"event\":\"answered\",\"crm_ref\":\"whole-1\"", "\"event\":\"ended\",\"crm_ref\":\"whole-1\""})
            EXPECT_NE(std::string::npos, events.find(e)) << e << "\n" << events;
        ASSERT_EQ(0, sip_ua_wait_event(caller, "CALL_CLOSED", 3, STEP_TIMEOUT_MS, nullptr)) << sip_ua_dump_text(caller);
        ASSERT_NO_FATAL_FAILURE(call_screen_gone(ID_DIAL_BOX));
    }
    {
        SCOPED_TRACE("step 7: a tel: link from a second start fills the dial box");
        // A second start with a link; it must end with code 0, and the running window's dial box
        // must show the number without spaces.
        app_process second = process_start(L"--url \"tel:+49 30 1234567\"");
        ASSERT_NE(nullptr, second.process);
        DWORD code = 99;
        ASSERT_TRUE(app_exit_wait(second, START_TIMEOUT_MS, &code)) << "the second start did not end";
        EXPECT_EQ(0u, code);
        EXPECT_EQ(L"+49301234567", text_of(ID_DIAL_BOX));
        // Synchronized before checking that the link started no call.
        ASSERT_TRUE(app_sync(window, STEP_TIMEOUT_MS));
        EXPECT_TRUE(shows(ID_CALL_BUTTON) && !shows(ID_HANG_UP_BUTTON)) << "a link never dials";
        shot("10-link");
    }
    {
        SCOPED_TRACE("step 8: do-not-disturb rejects 2003's call with 486");
        click(ID_DND_BUTTON);
        // The setting is written to the file at the click.
        ASSERT_EQ(L"1", ini_read(L"Settings", L"DND"));
        ASSERT_EQ(0, sip_ua_dial(callee, phone_uri.c_str()));
        // 2003's second CALL_CLOSED; the first ended step 5's call.
        ASSERT_EQ(0, sip_ua_wait_event(callee, "CALL_CLOSED", 2, STEP_TIMEOUT_MS, nullptr)) << sip_ua_dump_text(callee);
        EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return sip_ua_invite_answers(callee, "SIP/2.0 486") == 1; }))
            << sip_ua_dump_text(callee);
        EXPECT_FALSE(IsWindowVisible(toast)) << "a rejected call never rings";
        shot("11-dnd");
    }
    int history_rows = 0;
    {
        SCOPED_TRACE("step 9: the window's close button with CloseToTray on hides it to the tray");
        click(ID_TAB_SETTINGS);
        // Checked on a folder whose only stored setting is the CRM port.
        EXPECT_EQ(BST_CHECKED, (int)SendMessageW(control(ID_CLOSE_TO_TRAY_CHECKBOX), BM_GETCHECK, 0, 0));
        click(ID_TAB_HISTORY);
        history_rows = rows(ID_HISTORY_LIST);
        EXPECT_EQ(5, history_rows) << "in, call back, speed dial, the page's call, the rejected call";
        POINT close = {};
        ASSERT_TRUE(close_button_point(&close)) << "no close button in the window's frame";
        SetForegroundWindow(window);
        app_mouse(close, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return !IsWindowVisible(window); }))
            << "the close button did not hide the window";
        ASSERT_TRUE(app_sync(window, STEP_TIMEOUT_MS));
        // A zero wait that times out means the process still runs.
        EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(app.process, 0)) << "the program ended";
        // The whole screen, since the window is hidden.
        EXPECT_TRUE(app_screenshot(L"12-in-the-tray")) << "the screenshot was not taken";
    }
    {
        SCOPED_TRACE("step 10: a click on the tray icon brings the window back");
        HWND icon = app_wine_tray_icon_wait(STEP_TIMEOUT_MS);
        ASSERT_NE(nullptr, icon) << "no icon in the notification area";
        app_mouse(screen_middle(icon), {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowVisible(window) != 0; }))
            << "the icon's click did not bring the window back";
        shot("13-reopened");
    }
    {
        SCOPED_TRACE("step 11: Exit from the tray menu ends the program in its shut-down order");
        // Counted before Exit, so that only the unregistration sent at shut-down counts.
        const int unregistered = alice_unregistrations();
        ASSERT_NO_FATAL_FAILURE(exit_from_tray());
        EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return alice_unregistrations() > unregistered; }))
            << "the engine's shut-down never unregistered";
        EXPECT_TRUE(port_free(CRM_PORT_DEFAULT)) << "the bridge's port is still taken";
        EXPECT_EQ(0, app_main_window_count());
        // A wait of 0 checks just once.
        EXPECT_EQ(nullptr, app_wine_tray_icon_wait(0)) << "the icon stayed in the notification area";
    }
    {
        SCOPED_TRACE("step 12: a second run finds its contacts, history and paired page");
        // Counted before the second start, so that the stored account's new registration shows as
        // an increase.
        const int registered = sip_server_registrations("alice");
        ASSERT_NO_FATAL_FAILURE(start());
        RemoteBlock again(app.process);
        ASSERT_TRUE(again.ok());
        EXPECT_TRUE(shows(ID_DIAL_BOX)) << "signed in: the dial page first";
        EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return sip_server_registrations("alice") > registered; }))
            << "the stored account did not register";
        click(ID_TAB_CONTACTS);
        ASSERT_EQ(1, rows(ID_CONTACTS_LIST));
        EXPECT_EQ(L"Carol", again.text(control(ID_CONTACTS_LIST), 0, 0));
        click(ID_TAB_HISTORY);
        EXPECT_EQ(history_rows, rows(ID_HISTORY_LIST));
        // A status beginning "200 " means the token paired in step 6 still works after the
        // restart.
        EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return page.status(token).rfind("200 ", 0) == 0; }))
            << page.status(token);
        // What step 11's "port free" would see if the bridge had stayed: a port in use. It shows
        // that check can fail, not how the bridge holds its port.
        EXPECT_FALSE(port_free(CRM_PORT_DEFAULT)) << "port_free saw a serving bridge's port as free";
        shot("14-second-run");
        // Exited again, so that no program is left running after the test.
        ASSERT_NO_FATAL_FAILURE(exit_from_tray());
    }
}

}  // namespace
