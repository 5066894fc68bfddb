// A CRM page in headless chromium against the real program under Wine and Xvfb, signed in at
// the tests' kamailio: the page asks to pair, the pop-up's Connect is clicked with real mouse
// input, the page gets its token, which a restart keeps; it dials a baresip agent, hears the
// call's events over its WebSocket and hangs up; the history holds the call; it answers the
// agent's call by the reference it heard ring; a mute from the page shows on the Mute button.
// The guide's example page, used as a user uses it, pairs, dials and shows the call's events,
// keeps its pairing when a second one is declined and catches up after its socket closed; on a
// public https site it reaches the phone once the site has the loopback permission.
// A second request while the pop-up is open, Not now, Esc, the close button, a button held
// before the pop-up appeared, a page on another origin and Exit with the pop-up open. Dials the
// engine refuses end as failed without a box. The code the pop-up paints is the paint tests'.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/crm_rules.h"
#include "app/core/paint_palette.h"
#include "app/core/settings.h"
#include "app_fixture.h"
#include "app_process.h"
#include "app_crm_page.h"
#include "bridge/agent_client.h"
#include "support/sip_peers.h"

namespace {

const DWORD EXIT_CLEAN = 0;
const char listed_origin[] = "http://127.0.0.1:3000";

const BOOL dpi_aware = SetProcessDPIAware();

void key_press(WORD key)
{
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = key;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

class AppCrm : public AppProcesses {
protected:
    int bridge_port = 0;
    int pages_opened = 0;

    void SetUp() override
    {
        ASSERT_EQ(0, sip_env_load(NULL)) << "not under with-kamailio.sh";
        ASSERT_NE(nullptr, getenv("NUV_AGENT_PORT")) << "not under with-clients.sh --pages";
        bridge_port = test_free_port();
        folder_new(L"crm");
        ini_write(L"CRM", L"Port", std::to_wstring(bridge_port));
        ini_write(L"CRM", L"Origins", L"http://127.0.0.1:3000");
    }

    void TearDown() override
    {
        for (int i = 0; i < pages_opened; i++)
            agent_call("pageclose id=p" + std::to_string(i));
        sip_ua_stop_all();
        AppProcesses::TearDown();
    }

    void signed_in_account()
    {
        const sip_env* env = sip_env_get();
        ini_write(L"Account", L"Domain", L"127.0.0.1");
        ini_write(L"Account", L"Port", std::to_wstring(env->udp_port));
        ini_write(L"Account", L"Username", L"alice");
        // A plain password of an older file: the start-up protects it.
        ini_write(L"Account", L"Password", L"alice-pw");
    }

    void start()
    {
        ASSERT_NE(nullptr, program_start(L"--null-audio"));
        sync();
    }

    // Exit from the tray menu, as the menu sends it; the program must end cleanly.
    void exit_from_tray()
    {
        PostMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
        DWORD code = 99;
        ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code)) << "the program did not end";
        EXPECT_EQ(EXIT_CLEAN, code) << "a posted copy was never freed, or the end was not clean";
    }

    // The guide's example page, served from the listed origin as a developer serves it.
    example_page example_open(const std::string& origin = listed_origin)
    {
        example_page page = {"p" + std::to_string(pages_opened++)};
        const std::string url = origin + "/crm-example.html?port=" + std::to_string(bridge_port);
        agent_reply r = agent_call("pageopen id=" + page.id + " url=" + agent_base64(url));
        EXPECT_TRUE(r.ok) << r.bytes("msg");
        return page;
    }

    // Connect on the example page and on the pop-up: the page shows itself paired and the
    // registration.
    void example_pair(const example_page& page)
    {
        page.click("#connect");
        HWND popup = popup_wait();
        ASSERT_NE(nullptr, popup) << "no pairing pop-up; the page says: " << page.text("#reply");
        EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return page.text("#code").size() == 6; }))
            << "the page shows no code: " << page.text("#code");
        popup_click(popup, PAIR_BUTTON_CONNECT);
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return page.text("#state") == "Paired"; }))
            << page.text("#state") << " " << page.text("#notice") << " " << page.text("#reply");
        EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return page.text("#registration") == "online"; }))
            << page.text("#registration") << "\n" << page.text("#events li");
    }

    // Whether the example page lists an event line holding these words, waiting for it.
    static bool example_shows(const example_page& page, const std::string& line, DWORD ms = STEP_TIMEOUT_MS)
    {
        return wait_for(ms, [&] { return page.text("#events li").find(line) != std::string::npos; });
    }

    // 2002 typed and Dial on the example page, the agent answers, then (after `answered`, when
    // given) Hang up: the page shows the call's events under its reference example-<dial>.
    void example_call(const example_page& page, int agent, int dial,
                      const std::function<void()>& answered = nullptr)
    {
        const std::string ref = "out 2002 example-" + std::to_string(dial);
        const int calls = sip_ua_event_count(agent, "CALL_INCOMING");
        page.type("#number", "2002");
        page.click("#dial");
        EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return page.text("#reply") == "{\"ok\":true}"; }))
            << page.text("#reply");
        EXPECT_TRUE(example_shows(page, "started calling " + ref)) << page.text("#events li");
        ASSERT_EQ(0, sip_ua_wait_event(agent, "CALL_INCOMING", calls + 1, STEP_TIMEOUT_MS, NULL));
        EXPECT_TRUE(example_shows(page, "ringing ringing " + ref + " SIP 180")) << page.text("#events li");
        ASSERT_EQ(0, sip_ua_answer(agent));
        EXPECT_TRUE(example_shows(page, "answered answered " + ref + " SIP 200")) << page.text("#events li");
        EXPECT_EQ("out 2002 answered", page.text("#call"));
        if (answered)
            answered();
        page.click("#hangup");
        EXPECT_TRUE(example_shows(page, "ended ended " + ref + " SIP ")) << page.text("#events li");
        EXPECT_EQ("none", page.text("#call"));
        EXPECT_EQ(0, sip_ua_wait_event(agent, "CALL_CLOSED", calls + 1, STEP_TIMEOUT_MS, NULL));
    }

    // Save & connect on the Advanced page with another CRM port, once the dial page shows; it
    // returns once the account has registered again.
    void crm_port_save(int port)
    {
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowVisible(GetDlgItem(window, ID_DIAL_BOX)) != 0; }));
        ASSERT_TRUE(app_click(window, ID_TAB_SETTINGS, STEP_TIMEOUT_MS));
        ASSERT_TRUE(app_click(window, ID_ADVANCED_BUTTON, STEP_TIMEOUT_MS));
        type(ID_CRM_PORT_EDIT, std::to_wstring(port));
        const int registered = sip_server_registrations("alice");
        ASSERT_TRUE(app_click(window, ID_SAVE_CONNECT_BUTTON, STEP_TIMEOUT_MS));
        ASSERT_EQ(std::to_wstring(port), ini_read(L"CRM", L"Port"));
        ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return sip_server_registrations("alice") > registered; }));
    }

    crm_page page_open(const std::string& origin = listed_origin)
    {
        crm_page page = {"p" + std::to_string(pages_opened++)};
        const std::string url = origin + "/?port=" + std::to_string(bridge_port) + "&mode=manual";
        agent_reply r = agent_call("pageopen id=" + page.id + " url=" + agent_base64(url));
        EXPECT_TRUE(r.ok) << r.bytes("msg");
        return page;
    }

    std::vector<HWND> pair_windows() const { return app_windows_of(app.pid, pair_window_class, false); }

    HWND popup_wait() { return app_window_wait(app, pair_window_class, true, STEP_TIMEOUT_MS); }

    // A click (press and release) on a button of the pop-up with real mouse input.
    void popup_click(HWND popup, int button) { pair_popup_click(popup, button); }

    // The page pairs through the pop-up's Connect; its token.
    std::string pair(const crm_page& page)
    {
        const std::string code = page.pair_start();
        EXPECT_EQ(6u, code.size()) << code;
        HWND popup = popup_wait();
        EXPECT_NE(nullptr, popup) << "no pairing pop-up";
        if (!popup)
            return "";
        popup_click(popup, PAIR_BUTTON_CONNECT);
        const std::string answer = page.pair_answer(code);
        const size_t at = answer.find("\"token\":\"");
        EXPECT_EQ(0u, answer.find("{\"status\":\"paired\"")) << answer;
        return at == std::string::npos ? "" : answer.substr(at + 9, 32);
    }
};

TEST_F(AppCrm, APagePairsThroughThePopUpDrivesACallHearsItsEventsAndKeepsItsTokenAfterARestart)
{
    // The agent answers as 2002, a number the page can dial; kamailio knows it as bob.
    const int agent = sip_ua_start("crm-callee", "2002", "bob-pw", "auth_user=bob");
    ASSERT_GE(agent, 0);
    signed_in_account();
    ASSERT_NO_FATAL_FAILURE(start());
    crm_page page = page_open();

    const std::string token = pair(page);
    ASSERT_EQ(32u, token.size());
    // The program stores the token once the bridge has handed it to the page.
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return ini_read(L"CRM", L"Token").rfind(L"dpapi:", 0) == 0; }))
        << "the token is stored protected";
    EXPECT_EQ(std::wstring::npos, ini_read(L"CRM", L"Token").find(std::wstring(token.begin(), token.end())));
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowEnabled(window) != 0; }))
        << "the main window is enabled again";

    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return page.status(token).find("\"registration\":\"online\"") != std::string::npos;
    })) << page.status(token);
    ASSERT_EQ("open", page.socket_open(token));

    EXPECT_EQ("{\"ok\":true}", page.command(token, "{\"cmd\":\"dial\",\"number\":\"2002\",\"crm_ref\":\"crm-1\"}"));
    ASSERT_EQ(0, sip_ua_wait_event(agent, "CALL_INCOMING", 1, STEP_TIMEOUT_MS, NULL));
    std::string events = page.event_wait("ringing");
    ASSERT_EQ(0, sip_ua_answer(agent));
    events = page.event_wait("answered");
    ASSERT_EQ(std::string::npos, events.find("ERROR")) << events;
    // The page hangs up over its WebSocket.
    page.eval("ws.send(JSON.stringify({cmd: 'hangup', crm_ref: 'crm-1'})), 'sent'");
    events = page.event_wait("ended");
    ASSERT_EQ(std::string::npos, events.find("ERROR")) << events;
    const char* expected[] = {
        "{\"event\":\"started\",\"crm_ref\":\"crm-1\",\"number\":\"2002\",\"duration\":0,\"sip_code\":0,"
        "\"status\":\"calling\",\"direction\":\"out\",\"name\":\"\"}",
        "{\"event\":\"ringing\",\"crm_ref\":\"crm-1\",\"number\":\"2002\",\"duration\":0,\"sip_code\":180,"
        "\"status\":\"ringing\",\"direction\":\"out\",\"name\":\"\"}",
        "\"event\":\"answered\",\"crm_ref\":\"crm-1\",\"number\":\"2002\",\"duration\":0,\"sip_code\":200,"
        "\"status\":\"answered\",\"direction\":\"out\"",
        "\"event\":\"ended\",\"crm_ref\":\"crm-1\",\"number\":\"2002\"",
    };
    size_t from = 0;
    for (const char* e : expected) {
        const size_t at = events.find(e, from);
        EXPECT_NE(std::string::npos, at) << "in order: " << e << "\n" << events;
        if (at != std::string::npos)
            from = at;
    }
    EXPECT_NE(std::string::npos, events.find("\"status\":\"ended\"", from)) << events;
    EXPECT_EQ(0, sip_ua_wait_event(agent, "CALL_CLOSED", 1, STEP_TIMEOUT_MS, NULL));

    // The history file holds the call.
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        HANDLE f = CreateFileW((folder + L"\\history.txt").c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
        if (f == INVALID_HANDLE_VALUE)
            return false;
        char bytes[4096] = "";
        DWORD got = 0;
        ReadFile(f, bytes, sizeof bytes - 1, &got, NULL);
        CloseHandle(f);
        return strstr(bytes, "2002") != NULL;
    })) << "no history entry of the call";

    // An incoming call: the page hears it ring, answers it by its reference and hangs up. It
    // comes once the ended call's screen has given way to the dial page, or it would be
    // refused as busy.
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return IsWindowVisible(GetDlgItem(window, ID_DIAL_BOX)) != 0;
    }));
    const sip_env* env = sip_env_get();
    ASSERT_EQ(0, sip_ua_dial(agent, ("sip:alice@127.0.0.1:" + std::to_string(env->udp_port)).c_str()));
    events = page.event_wait("incoming");
    const std::string incoming = page.event_last("incoming");
    ASSERT_NE(std::string::npos, incoming.find("\"status\":\"ringing\",\"direction\":\"in\"")) << incoming;
    const size_t ref_at = incoming.find("\"crm_ref\":\"in-");
    ASSERT_NE(std::string::npos, ref_at) << incoming;
    const std::string ref = incoming.substr(ref_at + 11, incoming.find('"', ref_at + 11) - ref_at - 11);
    EXPECT_EQ("{\"ok\":true}", page.command(token, "{\"cmd\":\"answer\",\"crm_ref\":\"in-0-9\"}"));
    events = page.event_wait("error");
    EXPECT_NE(std::string::npos, page.event_last("error").find("\"crm_ref\":\"in-0-9\""));
    EXPECT_NE(std::string::npos, page.event_last("error").find("no-ringing-call"));
    EXPECT_EQ(1, sip_ua_event_count(agent, "CALL_ESTABLISHED")) << "a wrong reference answers nothing";
    EXPECT_EQ("{\"ok\":true}", page.command(token, "{\"cmd\":\"answer\",\"crm_ref\":\"" + ref + "\"}"));
    ASSERT_EQ(0, sip_ua_wait_event(agent, "CALL_ESTABLISHED", 2, STEP_TIMEOUT_MS, NULL));
    events = page.event_wait("answered", ref);
    ASSERT_EQ(std::string::npos, events.find("ERROR")) << events;
    EXPECT_NE(std::string::npos, page.event_last("answered").find("\"direction\":\"in\"")) << events;
    EXPECT_EQ("{\"ok\":true}", page.command(token, "{\"cmd\":\"hangup\"}"));
    events = page.event_wait("ended", ref);
    ASSERT_EQ(std::string::npos, events.find("ERROR")) << events;
    const std::string ended = page.event_last("ended");
    EXPECT_NE(std::string::npos, ended.find("\"status\":\"ended\",\"direction\":\"in\"")) << ended;
    EXPECT_EQ(0, sip_ua_wait_event(agent, "CALL_CLOSED", 2, STEP_TIMEOUT_MS, NULL));

    // A restart loads the stored token: the page's token still works.
    ASSERT_NO_FATAL_FAILURE(exit_from_tray());
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return page.status(token).rfind("200 ", 0) == 0; }))
        << page.status(token);
    EXPECT_EQ(0u, page.status("0123456789abcdef0123456789abcdef").rfind("401 ", 0));
    ASSERT_NO_FATAL_FAILURE(exit_from_tray());
}

// The guide's example page, its own code unchanged, used as a user uses it: Connect on the page
// and on the pop-up, a number typed and Dial, the call answered by the agent, Hang up. A second
// pairing, declined, leaves the first one working; the page opened again shows the call in
// progress. Save & connect moving the bridge away closes the page's socket; a call comes and
// goes meanwhile; back on its port, the page opens its socket again and shows the call it
// missed. What the page shows is all that is read.
TEST_F(AppCrm, TheGuidesExamplePagePairsDialsAndShowsTheCallsEvents)
{
    const int agent = sip_ua_start("crm-example", "2002", "bob-pw", "auth_user=bob");
    ASSERT_GE(agent, 0);
    signed_in_account();
    ASSERT_NO_FATAL_FAILURE(start());
    const example_page page = example_open();
    EXPECT_EQ("Not paired", page.text("#state"));
    ASSERT_NO_FATAL_FAILURE(example_pair(page));

    // One pairing at a time, and the page keeps its token until a new one comes.
    page.click("#connect");
    HWND popup = popup_wait();
    ASSERT_NE(nullptr, popup) << "no pairing pop-up";
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return page.text("#code").size() == 6; })) << page.text("#code");
    EXPECT_EQ("Connect to the phone", page.text("#connect:disabled")) << "a second pairing could start";
    popup_click(popup, PAIR_BUTTON_NOT_NOW);
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return page.text("#notice") == "Pairing declined on the phone."; }))
        << page.text("#notice");
    EXPECT_EQ("Paired", page.text("#state"));
    EXPECT_EQ("", page.text("#connect:disabled"));
    // The page opened again during the call, as after a reload: paired with the stored token,
    // it shows the call in progress.
    ASSERT_NO_FATAL_FAILURE(example_call(page, agent, 1, [&] {
        const example_page reloaded = example_open();
        EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return reloaded.text("#call") == "out 2002 answered"; }))
            << reloaded.text("#call") << "\n" << reloaded.text("#events li");
        EXPECT_EQ("Paired", reloaded.text("#state"));
    }));

    const int moved = test_free_port();
    ASSERT_NO_FATAL_FAILURE(crm_port_save(moved));
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return page.text("#socket").find("The event socket closed") == 0; }))
        << page.text("#socket");
    const sip_env* env = sip_env_get();
    ASSERT_EQ(0, sip_ua_dial(agent, ("sip:alice@127.0.0.1:" + std::to_string(env->udp_port)).c_str()));
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowVisible(GetDlgItem(window, ID_ANSWER_BUTTON)) != 0; }))
        << "the phone never rang";
    ASSERT_EQ(0, sip_ua_hangup(agent));
    ASSERT_EQ(0, sip_ua_wait_event(agent, "CALL_CLOSED", 2, STEP_TIMEOUT_MS, NULL));
    ASSERT_NO_FATAL_FAILURE(crm_port_save(bridge_port));
    // The page tries again after 1, 2, 4, 8, then every 10 seconds.
    EXPECT_TRUE(wait_for(2 * STEP_TIMEOUT_MS, [&] { return page.text("#socket").empty(); }))
        << "the socket was not opened again: " << page.text("#socket");
    EXPECT_TRUE(example_shows(page, "incoming ringing in 2002 in-")) << page.text("#events li");
    EXPECT_TRUE(example_shows(page, "ended missed in 2002 in-")) << page.text("#events li");
    // What comes now comes over the socket opened again: a dial the phone refuses.
    page.type("#number", "12ab");
    page.click("#dial");
    EXPECT_TRUE(example_shows(page, "ended bad-number out 12ab example-2 SIP 400")) << page.text("#events li");
    ASSERT_NO_FATAL_FAILURE(exit_from_tray());
}

// The example page on a public https site (crm.public.test, an address the browser counts as
// public): the browser lets none of its requests to 127.0.0.1 out, fetch or WebSocket, until the
// site has the loopback permission; once the user has allowed it (here by the DevTools
// protocol, as headless chromium asks nobody), it pairs, dials and shows the call's events.
TEST_F(AppCrm, TheExamplePageOnAPublicHttpsSiteNeedsTheLoopbackPermission)
{
    const char* public_port = getenv("NUV_PAGE_PUBLIC_PORT");
    ASSERT_NE(nullptr, public_port) << "not under with-clients.sh --pages";
    const std::string site = std::string("https://crm.public.test:") + public_port;
    ini_write(L"CRM", L"Origins", L"http://127.0.0.1:3000," + std::wstring(site.begin(), site.end()));
    const int agent = sip_ua_start("crm-public", "2002", "bob-pw", "auth_user=bob");
    ASSERT_GE(agent, 0);
    signed_in_account();
    ASSERT_NO_FATAL_FAILURE(start());

    // A token paired on the development origin: the phone takes it from any allowed origin.
    const std::string token = pair(page_open());
    ASSERT_EQ(32u, token.size());

    // Without the permission the browser lets no request out: fetch fails, the WebSocket does
    // not open, and the example page's Connect says that the browser does not let it through.
    const crm_page probe = page_open(site);
    const auto blocked = [](const std::string& result) {
        return result.find("Failed to fetch") != std::string::npos;
    };
    EXPECT_TRUE(blocked(probe.status(token))) << probe.status(token);
    EXPECT_TRUE(blocked(probe.pair_start())) << probe.pair_start();
    EXPECT_NE(std::string::npos, probe.socket_open(token).find("websocket refused"));
    const example_page page = example_open(site);
    page.click("#connect");
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return page.text("#reply").rfind("This browser does not let " + site + " reach apps on this device", 0) == 0;
    })) << page.text("#reply");
    EXPECT_TRUE(pair_windows().empty()) << "a pairing request reached the phone";

    // The site's permission, for every page of it.
    agent_reply r = agent_call("pagegrant id=" + page.id + " permission=" + agent_base64("loopback-network"));
    ASSERT_TRUE(r.ok) << r.bytes("msg");
    EXPECT_EQ(0u, probe.status(token).rfind("200 ", 0)) << probe.status(token);
    EXPECT_EQ("open", probe.socket_open(token));
    ASSERT_NO_FATAL_FAILURE(example_pair(page));
    ASSERT_NO_FATAL_FAILURE(example_call(page, agent, 1));
    ASSERT_NO_FATAL_FAILURE(exit_from_tray());
}

TEST_F(AppCrm, OnePopUpPairsOnlyTheNewerPageAndEveryOtherWayOutDeclines)
{
    ASSERT_NO_FATAL_FAILURE(start());
    crm_page older = page_open(), newer = page_open();

    // A second request while the pop-up is open: still one pop-up, now with the newer code.
    const std::string older_code = older.pair_start();
    HWND popup = popup_wait();
    ASSERT_NE(nullptr, popup);
    EXPECT_FALSE(IsWindowEnabled(window)) << "the main window waits for the answer";
    // Its first picture, painted whole: the title band is red.
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return pixel_at(client_capture(popup), popup, 4, 4) == CLR_RED;
    }));
    const std::vector<DWORD> older_picture = client_capture(popup);
    const std::string newer_code = newer.pair_start();
    ASSERT_NE(older_code, newer_code);
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return client_capture(popup) != older_picture; }))
        << "the pop-up did not change to the newer code";
    EXPECT_EQ(std::vector<HWND>{popup}, pair_windows()) << "one pop-up at most, the one shown";

    popup_click(popup, PAIR_BUTTON_CONNECT);
    const std::string answer = newer.pair_answer(newer_code);
    ASSERT_EQ(0u, answer.find("{\"status\":\"paired\",\"token\":\"")) << answer;
    const std::string token = answer.substr(28, 32);
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return pair_windows().empty(); }));
    EXPECT_EQ("{\"status\":\"pending\"}", older.pair_once(older_code))
        << "the older page never gets a token";

    // Not now, Esc and the close button decline; so does Not now after a button held before
    // the pop-up appeared was let go over Connect.
    const struct {
        int way;
        const char* why;
    } ways[] = {{0, "Not now"}, {1, "Esc"}, {2, "the close button"}, {3, "a held button let go on Connect"}};
    HWND held_under = NULL;
    for (const auto& w : ways) {
        POINT connect = {0, 0};
        if (w.way == 3) {
            // Where Connect will be: the pop-up is centred on the main window.
            RECT main_rect;
            GetWindowRect(window, &main_rect);
            RECT outer = {0, 0, app_scaled(PAIR_CLIENT_WIDTH, app_screen_dpi()),
                          app_scaled(PAIR_CLIENT_HEIGHT, app_screen_dpi())};
            AdjustWindowRectEx(&outer, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE,
                               WS_EX_DLGMODALFRAME | WS_EX_TOPMOST);
            const int left = main_rect.left + (main_rect.right - main_rect.left - (outer.right - outer.left)) / 2;
            const int top = main_rect.top + (main_rect.bottom - main_rect.top - (outer.bottom - outer.top)) / 2;
            connect = button_middle({left - outer.left, top - outer.top}, PAIR_BUTTON_CONNECT);
            // The press lands on a plain window of this process, which takes no capture, so
            // the release goes to whatever window is under the pointer then: the pop-up.
            held_under = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE,
                                         connect.x - 10, connect.y - 10, 20, 20, NULL, NULL,
                                         GetModuleHandleW(NULL), NULL);
            ASSERT_NE(nullptr, held_under);
            app_mouse(connect, {MOUSEEVENTF_LEFTDOWN});
        }
        const std::string code = newer.pair_start();
        popup = popup_wait();
        ASSERT_NE(nullptr, popup) << w.why;
        switch (w.way) {
        case 0:
            popup_click(popup, PAIR_BUTTON_NOT_NOW);
            break;
        case 1:
            ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return GetForegroundWindow() == popup; }));
            key_press(VK_ESCAPE);
            break;
        case 2:
            PostMessageW(popup, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case 3:
            EXPECT_EQ(PAIR_BUTTON_CONNECT,
                      pair_button_at(app_screen_dpi(), connect.x - client_origin(popup).x,
                                     connect.y - client_origin(popup).y));
            app_mouse(connect, {MOUSEEVENTF_LEFTUP});
            // Were the release taken as a click, the page would now be paired; Not now
            // follows it and must be what answers.
            popup_click(popup, PAIR_BUTTON_NOT_NOW);
            break;
        }
        EXPECT_EQ("{\"status\":\"denied\"}", newer.pair_answer(code)) << w.why;
        if (held_under)
            DestroyWindow(held_under);
        held_under = NULL;
        EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return pair_windows().empty(); })) << w.why;
    }

    // A page on another origin gets nothing. Its requests would come before the "status"
    // command sent after them, so once that command's event is back, no pop-up came of them.
    const char* other_port = getenv("NUV_PAGE_OTHER_PORT");
    ASSERT_NE(nullptr, other_port);
    crm_page other = page_open(std::string("http://127.0.0.1:") + other_port);
    EXPECT_EQ("{\"pairRefused\":true,\"statusRefused\":true,\"socketRefused\":true}",
              other.eval("runRefused().then(() => JSON.stringify({pairRefused: result.pairRefused, "
                         "statusRefused: result.statusRefused, socketRefused: result.socketRefused}))"));
    ASSERT_EQ("open", newer.socket_open(token));
    EXPECT_EQ("{\"ok\":true}", newer.command(token, "{\"cmd\":\"status\"}"));
    const std::string events = newer.event_wait("registration");
    EXPECT_NE(std::string::npos, events.find("\"status\":\"offline\"")) << events;
    EXPECT_TRUE(pair_windows().empty());

    // Exit from the tray while the pop-up is open ends the program cleanly.
    newer.pair_start();
    ASSERT_NE(nullptr, popup_wait());
    ASSERT_NO_FATAL_FAILURE(exit_from_tray());
}

TEST_F(AppCrm, DialsTheEngineRefusesEndAsFailedWithoutBoxesWhileTheWindowsDialKeepsItsBox)
{
    // A user name the stack refuses: no SIP account is active, so every call is refused.
    const sip_env* env = sip_env_get();
    ini_write(L"Account", L"Domain", L"127.0.0.1");
    ini_write(L"Account", L"Port", std::to_wstring(env->udp_port));
    ini_write(L"Account", L"Username", L"no such user");
    ini_write(L"Account", L"Password", L"alice-pw");
    ASSERT_NO_FATAL_FAILURE(start());
    crm_page page = page_open();
    const std::string token = pair(page);
    ASSERT_EQ(32u, token.size());
    ASSERT_EQ("open", page.socket_open(token));
    const auto boxes = [&] { return app_windows_of(app.pid, L"#32770", true); };

    // A dial from the window: its refusal is told in a box.
    DWORD_PTR result = 0;
    SendMessageTimeoutW(GetDlgItem(window, ID_DIAL_BOX), WM_SETTEXT, 0, (LPARAM)L"2002",
                        SMTO_NORMAL, STEP_TIMEOUT_MS, &result);
    PostMessageW(GetDlgItem(window, ID_CALL_BUTTON), BM_CLICK, 0, 0);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return boxes().size() == 1; })) << "no box";
    const HWND box = boxes().front();

    // Regression: two dials from the page while that box is open, as a page that retries
    // sends them. Each ends "failed" under its own reference, and neither opens a box.
    EXPECT_EQ("{\"ok\":true}", page.command(token, "{\"cmd\":\"dial\",\"number\":\"2002\",\"crm_ref\":\"crm-a\"}"));
    EXPECT_EQ("{\"ok\":true}", page.command(token, "{\"cmd\":\"dial\",\"number\":\"2002\",\"crm_ref\":\"crm-b\"}"));
    page.event_wait("ended", "crm-a");
    const std::string events = page.event_wait("ended", "crm-b");
    for (const char* ref : {"crm-a", "crm-b"}) {
        const std::string ended = std::string("{\"event\":\"ended\",\"crm_ref\":\"") + ref
                                  + "\",\"number\":\"2002\",\"duration\":0,\"sip_code\":0,"
                                    "\"status\":\"failed\",\"direction\":\"out\",\"name\":\"\"}";
        EXPECT_NE(std::string::npos, events.find(ended)) << ended << "\n" << events;
    }
    EXPECT_EQ(std::string::npos, events.find("\"started\"")) << events;
    EXPECT_EQ(std::vector<HWND>{box}, boxes()) << "a dial from the page opened a box";

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return !IsWindow(box); }));
    ASSERT_TRUE(app_sync(window, STEP_TIMEOUT_MS));
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(IsWindowEnabled(window));
    ASSERT_NO_FATAL_FAILURE(exit_from_tray());
}

TEST_F(AppCrm, SaveAndConnectRestartsTheBridgeWithTheAdvancedPagesPortAndPages)
{
    ASSERT_NO_FATAL_FAILURE(start());
    crm_page page = page_open();
    const std::string token = pair(page);
    ASSERT_EQ(32u, token.size());

    ASSERT_TRUE(app_click(window, ID_ADVANCED_SETTINGS_LINK, STEP_TIMEOUT_MS));
    EXPECT_EQ(std::to_wstring(bridge_port), text_of(ID_CRM_PORT_EDIT));
    EXPECT_EQ(L"http://127.0.0.1:3000", text_of(ID_CRM_ORIGINS_EDIT));

    // A port outside 1-65535 is put back as 47017, in the edit too; empty pages are the
    // built-in ones.
    type(ID_CRM_PORT_EDIT, L"70000");
    type(ID_CRM_ORIGINS_EDIT, L"   ");
    ASSERT_TRUE(app_click(window, ID_SAVE_CONNECT_BUTTON, STEP_TIMEOUT_MS));
    EXPECT_EQ(L"47017", ini_read(L"CRM", L"Port"));
    EXPECT_EQ(L"47017", text_of(ID_CRM_PORT_EDIT));
    EXPECT_EQ(default_crm_origins, ini_read(L"CRM", L"Origins"));

    // Another port: the bridge moves there with the stored token and the pages typed.
    const int moved = test_free_port();
    ASSERT_TRUE(app_click(window, ID_ADVANCED_SETTINGS_LINK, STEP_TIMEOUT_MS));
    type(ID_CRM_PORT_EDIT, (L" " + std::to_wstring(moved) + L" ").c_str());
    type(ID_CRM_ORIGINS_EDIT, L" http://127.0.0.1:3000 ");
    ASSERT_TRUE(app_click(window, ID_SAVE_CONNECT_BUTTON, STEP_TIMEOUT_MS));
    EXPECT_EQ(std::to_wstring(moved), ini_read(L"CRM", L"Port"));
    EXPECT_EQ(L"http://127.0.0.1:3000", ini_read(L"CRM", L"Origins"));
    EXPECT_EQ(0u, page.status_at(moved, token).rfind("200 ", 0)) << page.status_at(moved, token);
    EXPECT_EQ(0u, page.status_at(bridge_port, token).rfind("ERROR", 0)) << "the old port is closed";
    ASSERT_NO_FATAL_FAILURE(exit_from_tray());
}

// The window clips its children: a mute from the page must repaint the Mute button itself,
// as a click does, for its face to show the flag.
TEST_F(AppCrm, AMuteFromThePageShowsOnTheMuteButton)
{
    const int agent = sip_ua_start("crm-mute", "2002", "bob-pw", "auth_user=bob");
    ASSERT_GE(agent, 0);
    signed_in_account();
    ASSERT_NO_FATAL_FAILURE(start());
    crm_page page = page_open();
    const std::string token = pair(page);
    ASSERT_EQ(32u, token.size());
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return page.status(token).find("\"registration\":\"online\"") != std::string::npos;
    })) << page.status(token);
    ASSERT_EQ("{\"ok\":true}", page.command(token, "{\"cmd\":\"dial\",\"number\":\"2002\",\"crm_ref\":\"mute-1\"}"));
    ASSERT_EQ(0, sip_ua_wait_event(agent, "CALL_INCOMING", 1, STEP_TIMEOUT_MS, NULL));
    ASSERT_EQ(0, sip_ua_answer(agent));
    ASSERT_EQ(0, sip_ua_wait_event(agent, "CALL_ESTABLISHED", 1, STEP_TIMEOUT_MS, NULL));
    HWND mute = GetDlgItem(window, ID_MUTE_BUTTON);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return IsWindowVisible(mute) != 0; }));
    // Clear of Wine's notification area at the screen's top left.
    SetWindowPos(window, NULL, 240, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(app_sync(window, STEP_TIMEOUT_MS));

    // Inside the button (72 x 48 at 14, 252), clear of its caption: yellow while muted.
    const int dpi = app_screen_dpi();
    const auto face = [&] {
        return pixel_at(client_capture(window), window, app_scaled(19, dpi), app_scaled(276, dpi));
    };
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return face() != CLR_YELLOW && face() != 0; }))
        << "the in-call screen with Mute off never showed";
    EXPECT_EQ("{\"ok\":true}", page.command(token, "{\"cmd\":\"mute\",\"on\":true}"));
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return face() == CLR_YELLOW; }))
        << "the Mute button does not show the mute: " << std::hex << face();
    EXPECT_EQ("{\"ok\":true}", page.command(token, "{\"cmd\":\"mute\",\"on\":false}"));
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return face() != CLR_YELLOW; }))
        << "the Mute button still shows the mute";

    EXPECT_EQ("{\"ok\":true}", page.command(token, "{\"cmd\":\"hangup\"}"));
    EXPECT_EQ(0, sip_ua_wait_event(agent, "CALL_CLOSED", 1, STEP_TIMEOUT_MS, NULL));
    ASSERT_NO_FATAL_FAILURE(exit_from_tray());
}

}  // namespace
