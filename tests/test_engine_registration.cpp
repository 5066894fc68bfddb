// The account against the tests' kamailio: every result of engine_account_apply, registration
// over UDP, TCP and TLS and its failures, expiry and transport changes, removal, the User-Agent,
// dialled URIs per account, a server whose certificate is not trusted, and, against scripted
// registrars, where calls go after a move to another server.
#include <windows.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

#include <gtest/gtest.h>

#include "engine/engine_internal.h"
#include "support/event_recorder.h"
#include "support/sip_peers.h"
#include "support/wait_for.h"

namespace {

const char kUserAgent[] = "NuvTest/7.1 (registration)";

sip_env env;

// While set, every memory block the stack's pools take is filled with ";" first: a parse that
// reads past the end of a string the stack copied without a terminator then meets a ";" every
// time, where it would otherwise meet whatever the heap held before.
volatile LONG fill_pool_blocks;
void *(*stack_block_alloc)(pj_pool_factory *factory, pj_size_t size);

void *filled_block_alloc(pj_pool_factory *factory, pj_size_t size)
{
    void *block = stack_block_alloc(factory, size);
    if (block && fill_pool_blocks)
        memset(block, ';', size);
    return block;
}

// One engine start for the program. NUV_TEST_TRUST_CA=1 puts the test CA into the ROOT store
// after the start: the engine reads the store at the first apply of a TLS account, so the TLS
// cases pass only when it does. The CA is taken out at the end, so the prefix is left as it
// was found.
class EngineUp : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(0, sip_env_load(&env)) << "run under with-kamailio.sh";
        account_config cfg;
        memset(&cfg, 0, sizeof cfg);
        EXPECT_EQ(-1, engine_account_apply(&cfg)) << "before the start";
        const char *trust = getenv("NUV_TEST_TRUST_CA");
        int trusted = trust && strcmp(trust, "1") == 0;
        ASSERT_EQ(0, sip_ca_remove(env.ca_pem_win));
        // The stack copies the policy when it starts.
        stack_block_alloc = pj_pool_factory_default_policy.block_alloc;
        pj_pool_factory_default_policy.block_alloc = filled_block_alloc;
        ASSERT_EQ(0, engine_init(recorder_sink, 1, 0, nullptr, kUserAgent));
        if (trusted) {
            ASSERT_EQ(0, sip_ca_install(env.ca_pem_win));
        }
        EXPECT_EQ(-1, engine_account_apply(nullptr));
    }
    void TearDown() override
    {
        engine_shutdown();
        sip_ca_remove(env.ca_pem_win);
        // Nothing of the account, and no password, outlives the stack.
        const account_config *saved = engine_saved_account();
        EXPECT_EQ(1, saved->server_only);
        const char *bytes = (const char *)saved;
        for (size_t i = 0; i < offsetof(account_config, server_only); i++)
            ASSERT_EQ(0, bytes[i]) << "byte " << i;
    }
};

account_config account(const char *user, const char *password, int transport)
{
    account_config a;
    memset(&a, 0, sizeof a);
    snprintf(a.username, sizeof a.username, "%s", user);
    snprintf(a.password, sizeof a.password, "%s", password);
    sip_server_hostport(transport, a.domain, sizeof a.domain);
    a.transport = transport;
    a.server_only = 1;
    return a;
}

const char *events_dump(void)
{
    static char buf[RECORDER_CAPACITY * 200];
    recorder_dump(buf, sizeof buf);
    return buf;
}

// Applies cfg and waits for the registration outcome that follows. Returns the apply's result;
// ev gets the first EV_REGISTRATION after it (kind 0 when none came).
int apply_and_wait(const account_config &cfg, engine_event *ev)
{
    memset(ev, 0, sizeof *ev);
    int mark = recorder_mark();
    int rc = engine_account_apply(&cfg);
    recorder_wait_after(mark, EV_REGISTRATION, SIP_STEP_MS, ev);
    return rc;
}

// Applies cfg and asserts that it registers.
void register_ok(const account_config &cfg)
{
    engine_event ev;
    ASSERT_EQ(0, apply_and_wait(cfg, &ev));
    ASSERT_EQ(1, ev.value) << events_dump();
    ASSERT_EQ(200, ev.code);
}

// The nth REGISTER kamailio received (0: the last), once at least count of them are in its
// dump (written about every 100 ms). Returns the length, or -1.
int server_register(int count, int nth, char *buf, int size)
{
    wait_for(SIP_STEP_MS, [&] { return sip_server_message_count(1, "REGISTER ") >= count; });
    return sip_server_message(1, "REGISTER ", nth, buf, size);
}

std::string header(const char *msg, const char *name)
{
    char v[512];
    return sip_msg_header(msg, name, v, sizeof v) >= 0 ? v : "";
}

} // namespace

TEST(Registration, OutcomesAgainstTheServer)
{
    char closed[32];
    int port = sip_free_port();
    ASSERT_GT(port, 0);
    snprintf(closed, sizeof closed, "127.0.0.1:%d", port);

    struct Row {
        const char *why, *user, *auth_id, *password;
        int transport, srtp;
        const char *domain; // null: kamailio's address for the transport
        int result, use_srtp; // the apply's result, and the SRTP use the stack was given
        int value, code;
        const char *text;
    };
    const int off = PJMEDIA_SRTP_DISABLED, mandatory = PJMEDIA_SRTP_MANDATORY, optional = PJMEDIA_SRTP_OPTIONAL;
    const Row rows[] = {
        {"UDP", "alice", "", "alice-pw", TRANSPORT_UDP, SRTP_OFF, nullptr, 0, off, 1, 200, "OK"},
        {"TCP", "bob", "", "bob-pw", TRANSPORT_TCP, SRTP_OFF, nullptr, 0, off, 1, 200, "OK"},
        {"TLS, certificate from the trusted test CA", "carol", "", "carol-pw", TRANSPORT_TLS, SRTP_REQUIRED, nullptr,
         0, mandatory, 1, 200, "OK"},
        {"TLS, SRTP optional", "carol", "", "carol-pw", TRANSPORT_TLS, SRTP_OPTIONAL, nullptr, 0, optional, 1, 200,
         "OK"},
        {"digest user apart from the user part", "dave", "dave-auth", "dave-pw", TRANSPORT_UDP, SRTP_OFF, nullptr, 0,
         off, 1, 200, "OK"},
        {"SRTP asked for over UDP: registered, SRTP off", "alice", "", "alice-pw", TRANSPORT_UDP, SRTP_REQUIRED,
         nullptr, 1, off, 1, 200, "OK"},
        {"SRTP optional over TCP", "bob", "", "bob-pw", TRANSPORT_TCP, SRTP_OPTIONAL, nullptr, 1, off, 1, 200, "OK"},
        {"wrong password", "alice", "", "wrong", TRANSPORT_UDP, SRTP_OFF, nullptr, 0, off, 0, 401, "Unauthorized"},
        {"server forbids", "forbidden", "", "x", TRANSPORT_UDP, SRTP_OFF, nullptr, 0, off, 0, 403, "Forbidden"},
        {"server unavailable", "unavailable", "", "x", TRANSPORT_TCP, SRTP_OFF, nullptr, 0, off, 0, 503,
         "Service Unavailable"},
        // A row that waited for its transaction to time out would end with 408.
        {"nothing listens on the TCP port: refused at once", "alice", "", "alice-pw", TRANSPORT_TCP, SRTP_OFF, closed,
         0, off, 0, 503, "Service Unavailable"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        account_config cfg = account(r.user, r.password, r.transport);
        snprintf(cfg.auth_id, sizeof cfg.auth_id, "%s", r.auth_id);
        cfg.srtp = r.srtp;
        if (r.domain)
            snprintf(cfg.domain, sizeof cfg.domain, "%s", r.domain);
        engine_event ev;
        EXPECT_EQ(r.result, apply_and_wait(cfg, &ev));
        pj_pool_t *pool = pjsua_pool_create("regtest", 1024, 1024);
        pjsua_acc_config ac;
        ASSERT_EQ(PJ_SUCCESS, pjsua_acc_get_config(engine_account_id(), pool, &ac));
        EXPECT_EQ(r.use_srtp, (int)ac.use_srtp);
        pj_pool_release(pool);
        EXPECT_EQ(EV_REGISTRATION, ev.kind) << events_dump();
        EXPECT_EQ(r.value, ev.value) << ev.text;
        EXPECT_EQ(r.code, ev.code) << ev.text;
        EXPECT_STREQ(r.text, ev.text);
        EXPECT_EQ(0, ev.call_id);
        EXPECT_STREQ("", engine_last_error());
    }
    // The refused TCP connection was a plain transport's: not reported as a TLS failure.
    EXPECT_EQ(0, recorder_count(EV_TLS_ERROR)) << events_dump();
}

TEST(Registration, TlsServerThatRefusesTheConnection)
{
    int port = sip_free_port();
    ASSERT_GT(port, 0);
    account_config cfg = account("carol", "carol-pw", TRANSPORT_TLS);
    snprintf(cfg.domain, sizeof cfg.domain, "127.0.0.1:%d", port);
    int mark = recorder_mark();
    EXPECT_EQ(0, engine_account_apply(&cfg));
    engine_event ev;
    ASSERT_GE(recorder_wait_after(mark, EV_TLS_ERROR, SIP_STEP_MS, &ev), 0) << events_dump();
    EXPECT_EQ(-1, ev.call_id);
    EXPECT_NE(0, ev.code);
    EXPECT_NE(171173, ev.code);
    EXPECT_EQ(0, strncmp(ev.text, "TLS connection failed: ", 23)) << ev.text;
    EXPECT_GT(strlen(ev.text), 23u) << "the stack's reason follows";
    // The failed connection fails the REGISTER waiting on it with 503. When the connection
    // fails before the REGISTER is queued on it, the stack leaves the request queued until its
    // transaction times out (408, about 32 s): rare, but seen under load.
    ASSERT_GE(recorder_wait_after(mark, EV_REGISTRATION, SIP_STEP_MS, &ev), 0) << events_dump();
    EXPECT_EQ(0, ev.value);
    EXPECT_TRUE(ev.code == 503 || ev.code == 408) << ev.code << " " << ev.text;
    engine_account_remove();
}

TEST(Registration, RegisterCarriesTheUserAgentAndTheEngineNoPassword)
{
    int before = sip_server_message_count(1, "REGISTER ");
    ASSERT_NO_FATAL_FAILURE(register_ok(account("alice", "alice-pw", TRANSPORT_UDP)));
    static char msg[16384];
    ASSERT_GT(server_register(before + 1, 0, msg, sizeof msg), 0);
    EXPECT_EQ(kUserAgent, header(msg, "User-Agent"));
    // Once the stack has it, the engine keeps no clear password.
    const account_config *saved = engine_saved_account();
    for (size_t i = 0; i < sizeof saved->password; i++)
        ASSERT_EQ(0, saved->password[i]) << i;
    EXPECT_STREQ("alice", saved->username);
}

TEST(Registration, RefusalsAndWhatTheyLeave)
{
    ASSERT_NO_FATAL_FAILURE(register_ok(account("alice", "alice-pw", TRANSPORT_UDP)));
    int id = engine_account_id();
    char uri[512], before_uri[512];
    engine_make_call_uri("100", before_uri, sizeof before_uri);

    // A bad transport changes nothing: the same account, the same dialling.
    account_config bad = account("bob", "bob-pw", TRANSPORT_TCP);
    bad.transport = 7;
    EXPECT_EQ(-5, engine_account_apply(&bad));
    EXPECT_STREQ("", engine_last_error());
    EXPECT_EQ(id, engine_account_id());
    EXPECT_TRUE(pjsua_acc_is_valid(id));
    engine_make_call_uri("100", uri, sizeof uri);
    EXPECT_STREQ(before_uri, uri);

    // A user part with a blank makes the identity an invalid URI: refused before the stack is
    // asked, so the running account and its dialling stay as they were.
    account_config broken = account("al ice", "alice-pw", TRANSPORT_UDP);
    EXPECT_EQ(-3, engine_account_apply(&broken));
    EXPECT_EQ(0, strncmp(engine_last_error(), "Could not update the SIP account: ", 34)) << engine_last_error();
    EXPECT_EQ(id, engine_account_id());
    EXPECT_TRUE(pjsua_acc_is_valid(id));
    engine_make_call_uri("100", uri, sizeof uri);
    EXPECT_STREQ(before_uri, uri);

    // With no account running, the same identity creates none.
    engine_account_remove();
    EXPECT_EQ(-3, engine_account_apply(&broken));
    EXPECT_EQ(0, strncmp(engine_last_error(), "Could not create the SIP account: ", 34)) << engine_last_error();
    EXPECT_EQ(-1, engine_account_id());
    EXPECT_EQ(0u, pjsua_acc_get_count());

    // An empty user part removes a running account, which unregisters at the server.
    ASSERT_NO_FATAL_FAILURE(register_ok(account("alice", "alice-pw", TRANSPORT_UDP)));
    int before = sip_server_message_count(1, "REGISTER ");
    account_config empty = account("", "alice-pw", TRANSPORT_UDP);
    EXPECT_EQ(-2, engine_account_apply(&empty));
    EXPECT_STREQ("", engine_last_error());
    EXPECT_EQ(-1, engine_account_id());
    EXPECT_EQ(0u, pjsua_acc_get_count());
    static char msg[16384];
    ASSERT_GT(server_register(before + 1, 0, msg, sizeof msg), 0);
    EXPECT_EQ("0", header(msg, "Expires")) << msg;
}

// A name the stack would read as something else is refused before the running account is
// touched: it stays registered as it was, and the Contact of its next REGISTER is unchanged.
TEST(Registration, IdentitiesTheStackWouldMisreadLeaveTheAccountRunning)
{
    struct Row {
        const char *why, *user, *display;
    };
    const Row rows[] = {
        // The stack decodes the escape and, on a modify, prints the blank back into the
        // REGISTER's Contact, which it then cannot parse (it asserted and ended the program).
        {"an escaped blank", "al%20ice", ""},
        {"an escaped angle bracket", "al%3Eice", ""},
        {"a colon starts a password", "al:ice", ""},
        {"a line break in the name ends the quoted string", "alice", "Al\r\nIce"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_NO_FATAL_FAILURE(register_ok(account("alice", "alice-pw", TRANSPORT_UDP)));
        int id = engine_account_id();
        account_config cfg = account(r.user, "alice-pw", TRANSPORT_UDP);
        snprintf(cfg.display_name, sizeof cfg.display_name, "%s", r.display);
        EXPECT_EQ(-3, engine_account_apply(&cfg));
        EXPECT_EQ(0, strncmp(engine_last_error(), "Could not update the SIP account: ", 34)) << engine_last_error();
        EXPECT_STREQ("alice", engine_saved_account()->username);
        ASSERT_EQ(id, engine_account_id());
        ASSERT_TRUE(pjsua_acc_is_valid(id));
        int before = sip_server_message_count(1, "REGISTER ");
        int mark = recorder_mark();
        ASSERT_EQ(PJ_SUCCESS, pjsua_acc_set_registration(id, PJ_TRUE));
        engine_event ev;
        ASSERT_GE(recorder_wait_after(mark, EV_REGISTRATION, SIP_STEP_MS, &ev), 0) << events_dump();
        EXPECT_EQ(1, ev.value) << ev.code << " " << ev.text;
        static char msg[16384];
        ASSERT_GT(server_register(before + 1, 0, msg, sizeof msg), 0);
        EXPECT_EQ(0, strncmp(header(msg, "Contact").c_str(), "<sip:alice@", 11)) << msg;
    }
    engine_account_remove();
}

// The REGISTER's Contact with the auto-answer key is made by parsing the account's Contact;
// what lies in memory after it must not matter. Both ways in: a new account, and a new user
// name on a running one.
TEST(Registration, RegistersWhateverFollowsTheContactInMemory)
{
    engine_account_remove();
    InterlockedExchange(&fill_pool_blocks, 1);
    for (const char *user : {"alice", "bob"}) {
        SCOPED_TRACE(user);
        char password[32];
        snprintf(password, sizeof password, "%s-pw", user);
        EXPECT_NO_FATAL_FAILURE(register_ok(account(user, password, TRANSPORT_UDP)));
    }
    InterlockedExchange(&fill_pool_blocks, 0);
    EXPECT_EQ(1u, pjsua_acc_get_count());
    engine_account_remove();
}

TEST(Registration, ExpiryChangeModifiesAndReRegisters)
{
    account_config cfg = account("bob", "bob-pw", TRANSPORT_UDP);
    cfg.expires = 60;
    ASSERT_NO_FATAL_FAILURE(register_ok(cfg));
    int id = engine_account_id();
    int before = sip_server_message_count(1, "REGISTER ");
    cfg.expires = 120;
    ASSERT_NO_FATAL_FAILURE(register_ok(cfg));
    EXPECT_EQ(id, engine_account_id());
    EXPECT_EQ(1u, pjsua_acc_get_count());
    static char msg[16384];
    static char earlier[16384];
    ASSERT_GT(server_register(before + 1, 0, msg, sizeof msg), 0);
    ASSERT_GT(sip_server_message(1, "REGISTER ", before, earlier, sizeof earlier), 0);
    // The stack gives a re-added account the same slot, so only the registration tells a
    // modify: it goes on under the same Call-ID, where a new account starts another one.
    EXPECT_EQ(header(earlier, "Call-ID"), header(msg, "Call-ID")) << "modified, not re-added";
    EXPECT_EQ("120", header(msg, "Expires")) << msg;
    EXPECT_EQ(0, strncmp(header(msg, "Via").c_str(), "SIP/2.0/UDP", 11));
}

// With an outbound proxy the REGISTER goes to the proxy, whatever the domain's own port: here
// nothing listens on the domain's port, and the proxy (kamailio) registers the account.
TEST(Registration, RegisterGoesThroughTheOutboundProxy)
{
    int closed = sip_free_port();
    ASSERT_GT(closed, 0);
    account_config cfg = account("bob", "bob-pw", TRANSPORT_UDP);
    snprintf(cfg.domain, sizeof cfg.domain, "127.0.0.1:%d", closed);
    sip_server_hostport(TRANSPORT_UDP, cfg.proxy, sizeof cfg.proxy);
    char request_line[64];
    snprintf(request_line, sizeof request_line, "REGISTER sip:127.0.0.1:%d ", closed);
    int before = sip_server_message_count(1, request_line);
    ASSERT_NO_FATAL_FAILURE(register_ok(cfg));
    static char msg[16384];
    wait_for(SIP_STEP_MS, [&] { return sip_server_message_count(1, request_line) >= before + 1; });
    ASSERT_GT(sip_server_message(1, request_line, 0, msg, sizeof msg), 0) << "the proxy never saw it";
    EXPECT_NE(std::string::npos, header(msg, "Route").find(";lr")) << msg;
}

TEST(Registration, TransportChangeDeletesAndReAdds)
{
    ASSERT_NO_FATAL_FAILURE(register_ok(account("carol", "carol-pw", TRANSPORT_UDP)));
    int before = sip_server_message_count(1, "REGISTER ");
    ASSERT_NO_FATAL_FAILURE(register_ok(account("carol", "carol-pw", TRANSPORT_TCP)));
    EXPECT_EQ(1u, pjsua_acc_get_count());
    // The old account's un-REGISTER over UDP and the new one's REGISTER over TCP. Each of them
    // is challenged and sent again, and under load they may reach the server in either order.
    static char msg[16384];
    bool udp_unbinds = false, tcp_binds = false;
    wait_for(SIP_STEP_MS, [&] {
        int count = sip_server_message_count(1, "REGISTER ");
        for (int nth = before + 1; nth <= count; nth++) {
            if (sip_server_message(1, "REGISTER ", nth, msg, sizeof msg) <= 0)
                continue;
            bool unbinds = header(msg, "Expires") == "0";
            if (strncmp(header(msg, "Via").c_str(), "SIP/2.0/UDP", 11) == 0 && unbinds)
                udp_unbinds = true;
            if (strncmp(header(msg, "Via").c_str(), "SIP/2.0/TCP", 11) == 0 && !unbinds)
                tcp_binds = true;
        }
        return udp_unbinds && tcp_binds;
    });
    EXPECT_TRUE(udp_unbinds) << "no un-REGISTER over UDP";
    EXPECT_TRUE(tcp_binds) << "no REGISTER over TCP that binds";
}

TEST(Registration, UnregisterReportsZeroWithTheAnswersCode)
{
    ASSERT_NO_FATAL_FAILURE(register_ok(account("alice", "alice-pw", TRANSPORT_UDP)));
    // The stack's own un-REGISTER, as it sends when an account's address changes: the answer
    // is a 200 with no binding left, which is not a registration.
    int mark = recorder_mark();
    ASSERT_EQ(PJ_SUCCESS, pjsua_acc_set_registration(engine_account_id(), PJ_FALSE));
    engine_event ev;
    ASSERT_GE(recorder_wait_after(mark, EV_REGISTRATION, SIP_STEP_MS, &ev), 0) << events_dump();
    EXPECT_EQ(0, ev.value);
    EXPECT_EQ(200, ev.code);

    // Removal unregisters at the server and forgets the account.
    ASSERT_NO_FATAL_FAILURE(register_ok(account("alice", "alice-pw", TRANSPORT_UDP)));
    int before = sip_server_message_count(1, "REGISTER ");
    engine_account_remove();
    EXPECT_EQ(-1, engine_account_id());
    EXPECT_EQ(0u, pjsua_acc_get_count());
    static char msg[16384];
    ASSERT_GT(server_register(before + 1, 0, msg, sizeof msg), 0);
    EXPECT_EQ("0", header(msg, "Expires")) << msg;
    engine_account_remove(); // twice is harmless
}

TEST(Registration, DialledUrisFollowTheAccount)
{
    char nines[301];
    memset(nines, '9', 300);
    nines[300] = 0;
    struct Row {
        const char *dial, *user_part; // user_part null: the URI is the dial string unchanged
        int with_domain;              // the account's domain and suffix follow
    };
    const Row rows[] = {
        {"5551234567", "sip:5551234567@", 1},
        {"+1 (555) 123-4567", "sip:+15551234567@", 1},
        {"*72#", "sip:*72%23@", 1},
        {"a.b_c", "sip:a.b_c@", 1},
        {"()-", "sip:@", 1}, // nothing kept: an empty user part
        {"bob@example.com", "sip:bob@example.com", 0},
        {"sips:bob@example.com", nullptr, 0},
        {"sip:bob@example.com;transport=udp", nullptr, 0},
    };
    for (int transport : {TRANSPORT_UDP, TRANSPORT_TLS}) {
        account_config cfg = account("alice", "alice-pw", transport);
        ASSERT_NO_FATAL_FAILURE(register_ok(cfg));
        const char *suffix = transport == TRANSPORT_TLS ? ";transport=tls" : "";
        for (const Row &r : rows) {
            SCOPED_TRACE(r.dial);
            char uri[512];
            engine_make_call_uri(r.dial, uri, sizeof uri);
            std::string want = r.user_part ? r.user_part : r.dial;
            if (r.with_domain)
                want += cfg.domain;
            if (r.user_part)
                want += suffix;
            EXPECT_EQ(want, uri);
        }
        char uri[512];
        engine_make_call_uri(nines, uri, sizeof uri);
        EXPECT_EQ("sip:" + std::string(255, '9') + "@" + cfg.domain + suffix, uri) << "300 digits keep 255";
    }
    engine_account_remove();
}

TEST(UntrustedServer, TlsWithoutTheCaFailsVerification)
{
    account_config cfg = account("carol", "carol-pw", TRANSPORT_TLS);
    int mark = recorder_mark();
    EXPECT_EQ(0, engine_account_apply(&cfg));
    engine_event ev;
    ASSERT_GE(recorder_wait_after(mark, EV_TLS_ERROR, SIP_STEP_MS, &ev), 0) << events_dump();
    EXPECT_EQ(171173, ev.code);
    EXPECT_EQ(-1, ev.call_id);
    EXPECT_EQ(0, strncmp(ev.text, "Server certificate not trusted: ", 32)) << ev.text;
    EXPECT_GT(strlen(ev.text), 32u) << "the stack's reason follows";
    ASSERT_GE(recorder_wait_after(mark, EV_REGISTRATION, SIP_STEP_MS, &ev), 0) << events_dump();
    EXPECT_EQ(0, ev.value) << ev.code << " " << ev.text;
}

// The Route headers of the message at msg, up to its blank line, joined with ", ".
static std::string route_set(const char *msg)
{
    std::string routes;
    for (const char *line = msg; *line && *line != '\r' && *line != '\n';) {
        size_t len = strcspn(line, "\r\n");
        if (len > 6 && _strnicmp(line, "Route:", 6) == 0) {
            const char *v = line + 6 + strspn(line + 6, " \t");
            if (!routes.empty())
                routes += ", ";
            routes.append(v, (size_t)(line + len - v));
        }
        line += len;
        line += *line == '\r' ? 1 : 0;
        line += *line == '\n' ? 1 : 0;
    }
    return routes;
}

// After the account moves to another registrar or proxy, the next call goes where the new one
// says: nothing of the old registrar's Service-Route, or of the old proxy, is left in the
// INVITE's first hop or its Route set. Each server is a scripted registrar that refuses calls.
TEST(Registration, AMoveLeavesNoRouteOfThePreviousServer)
{
    enum { S, A, B, C, PEERS, NONE = -1 };
    const char *ips[PEERS] = {"127.0.0.4", "127.0.0.3", "127.0.0.5", "127.0.0.6"};
    sip_sipp peers[PEERS] = {};
    // S only stands at the end of A's Service-Route; the others name none.
    for (int i = 0; i < PEERS; i++) {
        char args[256];
        if (i == A)
            snprintf(args, sizeof args, "-i %s -key route_header 'Service-Route: <sip:%s:%d;lr>'", ips[i], ips[S],
                     peers[S].port);
        else
            snprintf(args, sizeof args, "-i %s -key route_header 'Subject: no Service-Route'", ips[i]);
        ASSERT_EQ(0, sip_sipp_start("registrar-route", args, &peers[i])) << ips[i];
    }
    struct Server {
        int registrar, proxy; // peers; proxy NONE: no outbound proxy
    };
    struct Row {
        const char *why;
        Server from, to;
        int hop, route; // the peer the INVITE reaches, and its one Route (NONE: no Route)
    };
    const Row rows[] = {
        {"a registrar naming a Service-Route, then one naming none (regression: the call followed "
         "the old Service-Route)",
         {A, NONE}, {B, NONE}, B, NONE},
        {"a proxy whose registration named a Service-Route, then another proxy (regression: the call "
         "went to the old proxy)",
         {B, A}, {B, C}, C, C},
        {"a change of proxy alone", {B, B}, {B, C}, C, C},
    };
    int n = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        engine_account_remove();
        int one = 1;
        for (const Server &at : {r.from, r.to}) {
            account_config cfg = account("mover", "mover-pw", TRANSPORT_UDP);
            snprintf(cfg.domain, sizeof cfg.domain, "%s:%d", ips[at.registrar], peers[at.registrar].port);
            if (at.proxy != NONE)
                snprintf(cfg.proxy, sizeof cfg.proxy, "%s:%d", ips[at.proxy], peers[at.proxy].port);
            int mark = recorder_mark();
            ASSERT_EQ(0, engine_account_apply(&cfg));
            ASSERT_GE(recorder_wait_after(mark, EV_REGISTRATION, SIP_STEP_MS, nullptr, recorder_match_value, &one), 0)
                << events_dump();
        }
        char dial[16];
        snprintf(dial, sizeof dial, "mover%d", ++n);
        int mark = recorder_mark();
        int id = engine_call_make(dial);
        ASSERT_GE(id, 0) << engine_last_error();
        int six = 6;
        ASSERT_GE(recorder_wait_after(mark, EV_CALL_STATE, SIP_STEP_MS, nullptr, recorder_match_value, &six), 0)
            << events_dump();

        char request[64];
        snprintf(request, sizeof request, "\nINVITE sip:%s@", dial);
        static char messages[PEERS][65536];
        int hop = NONE;
        wait_for(SIP_STEP_MS, [&] {
            for (int i = 0; i < PEERS && hop == NONE; i++)
                if (sip_sipp_messages(&peers[i], messages[i], sizeof messages[i]) > 0 && strstr(messages[i], request))
                    hop = i;
            return hop != NONE;
        });
        ASSERT_NE(NONE, hop) << "no peer logged the INVITE";
        EXPECT_EQ(ips[r.hop], std::string(ips[hop])) << "the first hop";
        std::string want;
        if (r.route != NONE)
            want = "<sip:" + std::string(ips[r.route]) + ":" + std::to_string(peers[r.route].port) + ";lr>";
        EXPECT_EQ(want, route_set(strstr(messages[hop], request) + 1)) << "the Route set";
    }
    engine_account_remove();
    for (sip_sipp &p : peers)
        sip_sipp_stop(&p);
}

static ::testing::Environment *const engine_up = ::testing::AddGlobalTestEnvironment(new EngineUp);
