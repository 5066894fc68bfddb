// A CRM page in headless chromium (tests/bridge/agent.js), driven a step at a time from a
// Windows test driver, and the pairing pop-up's buttons on the screen.
#pragma once

#include <windows.h>

#include <string>

#include "app/core/crm_rules.h"
#include "app_process.h"
#include "bridge/agent_client.h"

// The middle of a pop-up button in screen pixels, for a pop-up whose client area has its top
// left corner at `origin`.
inline POINT button_middle(POINT origin, int button)
{
    const int dpi = app_screen_dpi();
    const int left = button == PAIR_BUTTON_CONNECT ? PAIR_BUTTON_CONNECT_LEFT : PAIR_BUTTON_NOT_NOW_LEFT;
    return {origin.x + app_scaled(left + PAIR_BUTTON_WIDTH / 2, dpi),
            origin.y + app_scaled(PAIR_BUTTON_TOP + PAIR_BUTTON_HEIGHT / 2, dpi)};
}

inline POINT client_origin(HWND window)
{
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

// A click (press and release) on a button of the pairing pop-up with real mouse input.
inline void pair_popup_click(HWND popup, int button)
{
    SetForegroundWindow(popup);
    const POINT at = button_middle(client_origin(popup), button);
    app_mouse(at, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
}

// A CRM page in the browser, driven a step at a time through the client agent.
struct crm_page {
    std::string id;

    // Evaluates a script expression in the page; its value, or "ERROR: ..." when it threw.
    std::string eval(const std::string& js) const
    {
        agent_reply r = agent_call("pageeval id=" + id + " js=" + agent_base64(js));
        return r.ok ? r.bytes("value") : "ERROR: " + r.bytes("msg");
    }
    // POST /pair: the code.
    std::string pair_start() const
    {
        return eval("fetch(base + '/pair', {method: 'POST'}).then((r) => r.json())"
                    ".then((j) => j.code)");
    }
    // GET /pair for the code until it is no longer pending (or the wait ends): its body.
    std::string pair_answer(const std::string& code) const
    {
        return eval("(async () => { for (let i = 0; i < 300; i++) {"
                    " const j = await (await fetch(base + '/pair?code=" + code + "')).json();"
                    " if (j.status !== 'pending') return JSON.stringify(j); await sleep(50); }"
                    " return 'still pending'; })()");
    }
    std::string pair_once(const std::string& code) const
    {
        return eval("fetch(base + '/pair?code=" + code + "').then((r) => r.text())");
    }
    // GET /status with the token: "<HTTP status> <body>".
    std::string status(const std::string& token) const
    {
        return eval("fetch(base + '/status', {headers: {Authorization: 'Bearer " + token
                    + "'}}).then(async (r) => r.status + ' ' + await r.text())");
    }
    // The same at another port of the bridge; "ERROR: ..." when nothing answers there.
    std::string status_at(int port, const std::string& token) const
    {
        return eval("fetch('http://127.0.0.1:" + std::to_string(port) + "/status', {headers: "
                    "{Authorization: 'Bearer " + token + "'}}).then(async (r) => r.status + ' ' + "
                    "await r.text())");
    }
    std::string command(const std::string& token, const std::string& json) const
    {
        return eval("fetch(base + '/command', {method: 'POST', headers: {'Content-Type': "
                    "'application/json', Authorization: 'Bearer " + token + "'}, body: '" + json
                    + "'}).then((r) => r.text())");
    }
    std::string socket_open(const std::string& token) const
    {
        return eval("openSocket('" + token + "').then((ws) => { window.ws = ws; return 'open'; })");
    }
    // Waits for an event of that name (and of that call, when ref is given); all events so far
    // as JSON.
    std::string event_wait(const std::string& name, const std::string& ref = "") const
    {
        const std::string ref_test = ref.empty() ? "" : " && e.crm_ref === '" + ref + "'";
        return eval("until(() => result.events.some((e) => e.event === '" + name + "'" + ref_test
                    + "), 20000, '" + name + "').then(() => JSON.stringify(result.events))");
    }
    // The last event of that name, as JSON.
    std::string event_last(const std::string& name) const
    {
        return eval("JSON.stringify(result.events.filter((e) => e.event === '" + name
                    + "').pop() || null)");
    }
};

// The guide's example page (docs/crm-example.html) in the browser, used as a user uses it: it
// is clicked and typed into, and what it shows is read; nothing else is asked of it.
struct example_page {
    std::string id;

    void click(const std::string& selector) const
    {
        agent_reply r = agent_call("pageclick id=" + id + " selector=" + agent_base64(selector));
        EXPECT_TRUE(r.ok) << selector << ": " << r.bytes("msg");
    }
    void type(const std::string& selector, const std::string& text) const
    {
        agent_reply r = agent_call("pagefill id=" + id + " selector=" + agent_base64(selector)
                                   + " text=" + agent_base64(text));
        EXPECT_TRUE(r.ok) << selector << ": " << r.bytes("msg");
    }
    // The text an element shows; for a list, its lines one under the other.
    std::string text(const std::string& selector) const
    {
        const std::string js = "Array.from(document.querySelectorAll('" + selector
                               + "')).map((e) => e.textContent).join('\\n')";
        agent_reply r = agent_call("pageeval id=" + id + " js=" + agent_base64(js));
        return r.ok ? r.bytes("value") : "ERROR: " + r.bytes("msg");
    }
};
