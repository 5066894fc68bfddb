// A real browser against the bridge: headless chromium loads the CRM test page from the
// development origin http://127.0.0.1:3000, pairs, dials, hangs up over the WebSocket and
// receives the call's events; the same page on an unlisted origin is refused. This program
// plays the application: it approves the pairing and answers commands with events.

#include "crm_bridge/crm_bridge.h"

#include "bridge/agent_client.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Sink records waiting for the "UI thread" (the test's loop), as the application posts them.
struct inbox {
    // The vectors are touched both by the two callbacks below and by the test's loop, so every
    // access holds this lock. It is initialized at the start of the test, before crm_bridge_start
    // is given the callbacks.
    CRITICAL_SECTION lock;
    std::vector<crm_command> commands;
    // The two vectors are pushed together under one lock, so entry i of pair_origins is the origin
    // of the code in entry i of pair_codes.
    std::vector<std::string> pair_codes, pair_origins;
} box;

// The whole command struct is copied into the inbox, so the pointer only has to stay valid for the
// length of this call.
void post_command(const crm_command *command)
{
    EnterCriticalSection(&box.lock);
    box.commands.push_back(*command);
    LeaveCriticalSection(&box.lock);
}

// Every request is recorded and 0 is returned at once. Approval happens later, from the test's
// loop, through crm_bridge_pairing_approve.
int32_t post_pair_request(const char *code, const char *origin)
{
    EnterCriticalSection(&box.lock);
    box.pair_codes.push_back(code);
    box.pair_origins.push_back(origin);
    LeaveCriticalSection(&box.lock);
    return 0;
}

// A miss returns size + 1 rather than npos. A later search that starts from it also misses, so in
// a chain of lookups one missing step carries through to the end. The final EXPECT_LT against size
// then fails.
size_t position(const std::string &text, const std::string &needle, size_t from = 0)
{
    size_t at = text.find(needle, from);
    return at == std::string::npos ? text.size() + 1 : at;
}

TEST(CrmBrowser, PagePairsDialsAndReceivesEventsAndAnUnlistedOriginIsRefused)
{
    InitializeCriticalSection(&box.lock);
    // The second port serves the same page from an origin that is not in the list given to
    // crm_bridge_start.
    const char *other = getenv("NUV_PAGE_OTHER_PORT");
    ASSERT_NE(other, nullptr) << "run through tests/bridge/with-clients.sh --pages";
    int port = test_free_port();
    // The page's origin is the second entry of the comma-separated list; the first entry is
    // another origin that the page never uses.
    ASSERT_EQ(crm_bridge_start(port, "https://crm.example,http://127.0.0.1:3000", "", post_command, post_pair_request), 0);
    crm_bridge_set_registration("online");
    ASSERT_TRUE(agent_send("browser port=" + std::to_string(port) + " other=" + other));

    std::string token;
    std::vector<crm_command> handled;
    std::vector<std::string> origins;
    agent_reply reply;
    // Until the agent reports the browser run finished, each round moves the inbox's contents out
    // under the lock. The bridge calls below are then made with the lock released.
    while (!agent_poll(&reply, 20)) {
        EnterCriticalSection(&box.lock);
        std::vector<std::string> codes;
        codes.swap(box.pair_codes);
        // Codes are consumed each round, but origins accumulate over the whole run for the count
        // check at the end.
        origins.insert(origins.end(), box.pair_origins.begin(), box.pair_origins.end());
        box.pair_origins.clear();
        std::vector<crm_command> commands;
        commands.swap(box.commands);
        LeaveCriticalSection(&box.lock);

        for (const std::string &code : codes) {
            char out[80];
            // The token written into out is kept; the last approval wins, and the checks expect
            // exactly one.
            EXPECT_EQ(crm_bridge_pairing_approve(code.c_str(), out, sizeof out), 0);
            token = out;
        }
        for (const crm_command &c : commands) {
            handled.push_back(c);
            // The name carries a stray byte, which must not break the page's WebSocket.
            const char *name = "Zo\xC3\xAB \xFF";
            // A dial is answered with started, ringing and answered under its own crm_ref and
            // number. A hangup gets a single ended with duration 5 and an empty number.
            if (strcmp(c.cmd, "dial") == 0) {
                crm_bridge_push_event("started", c.crm_ref, c.number, name, "out", 0, 0, "calling");
                crm_bridge_push_event("ringing", c.crm_ref, c.number, name, "out", 0, 180, "ringing");
                crm_bridge_push_event("answered", c.crm_ref, c.number, name, "out", 0, 200, "answered");
            } else if (strcmp(c.cmd, "hangup") == 0) {
                crm_bridge_push_event("ended", c.crm_ref, "", name, "out", 5, 200, "ended");
            }
        }
    }
    // The bridge is stopped before any assertion, so it is stopped on every path out of the test
    // after the loop.
    crm_bridge_stop();
    ASSERT_TRUE(reply.ok) << reply.bytes("msg");
    std::string result = reply.bytes("result");
    printf("%s\n", result.c_str());

    // A single origin means the unlisted page's pairing attempt never reached post_pair_request.
    ASSERT_EQ(origins.size(), 1u) << "one pairing, from the listed page only";
    EXPECT_EQ(origins[0], "http://127.0.0.1:3000");
    ASSERT_EQ(token.size(), 32u);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_STREQ(handled[0].cmd, "dial");
    EXPECT_STREQ(handled[0].number, "+49 30 1234567");
    EXPECT_STREQ(handled[0].crm_ref, "crm-42");
    EXPECT_STREQ(handled[1].cmd, "hangup") << "sent as a WebSocket text frame";
    EXPECT_STREQ(handled[1].crm_ref, "crm-42");

    // The agent's result puts the listed page's report before the "refused": key, so everything
    // before that key belongs to the listed page.
    std::string listed = result.substr(0, result.find("\"refused\":"));
    EXPECT_EQ(listed.find("\"error\""), std::string::npos);
    EXPECT_NE(listed.find("\"token\":\"" + token + "\""), std::string::npos);
    EXPECT_NE(listed.find("\"registration\":\"online\""), std::string::npos);
    EXPECT_NE(listed.find("\"commandReply\":{\"ok\":true}"), std::string::npos);
    // Each search starts where the previous event was found, so the four events must appear in
    // this order after "events":[.
    size_t events = position(listed, "\"events\":[");
    size_t started = position(listed, "\"event\":\"started\"", events);
    size_t ringing = position(listed, "\"event\":\"ringing\"", started);
    size_t answered = position(listed, "\"event\":\"answered\"", ringing);
    size_t ended = position(listed, "\"event\":\"ended\"", answered);
    EXPECT_LT(ended, listed.size()) << "started, ringing, answered, ended arrived in order over the WebSocket";
    // The valid multi-byte name passes through unchanged, while the trailing stray byte is
    // expected to reach the page as "?".
    EXPECT_NE(listed.find("\"name\":\"Zo\xC3\xAB ?\""), std::string::npos);
    EXPECT_NE(listed.find("\"listedEvents\":[\"started\",\"ringing\",\"answered\",\"ended\"]"), std::string::npos);
    EXPECT_NE(listed.find("\"last\":4"), std::string::npos);
    EXPECT_NE(listed.find("\"wsStillOpen\":true"), std::string::npos);

    // Everything from the "refused": key on is the unlisted page's report. It tried the paired
    // page's 32-character token and was refused for pairing, status and the socket.
    std::string refused = result.substr(result.find("\"refused\":"));
    EXPECT_NE(refused.find("\"tokenLength\":32"), std::string::npos) << "refused with the paired page's own token";
    EXPECT_NE(refused.find("\"pairRefused\":true"), std::string::npos);
    EXPECT_NE(refused.find("\"statusRefused\":true"), std::string::npos);
    EXPECT_NE(refused.find("\"socketRefused\":true"), std::string::npos);
}

}  // namespace
