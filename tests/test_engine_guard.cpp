// The SIP-server guard with real packets: crafted requests from other loopback hosts are
// dropped without an answer or let through, rule by rule, and the server's addresses are
// learnt from the configured names and from a scripted registrar's answer on 127.0.0.3
// (Path 127.0.0.4, Service-Route 127.0.0.5 and sips: 127.0.0.7, Record-Route 127.0.0.6).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

#include <gtest/gtest.h>

#include "engine/engine_internal.h"
#include "support/event_recorder.h"
#include "support/sip_peers.h"
#include "support/unix_cmd.h"
#include "support/wait_for.h"

namespace {

const char kUserAgent[] = "NuvTest/7.2 (guard)";
// How long a probe listens: a probe that must get nothing listens a short while (its refusal
// report is the proof that it arrived); one that must be answered ends at the answer, and
// listens as long as the test may last.
const int kProbeMs = 400;
const int kAnswerMs = 60000;

sip_env env;
sip_sipp registrar;

class EngineUp : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(0, sip_env_load(&env)) << "run under with-kamailio.sh";
        ASSERT_EQ(0, engine_init(recorder_sink, 1, 0, nullptr, kUserAgent));
    }
    void TearDown() override
    {
        engine_shutdown();
        if (registrar.pid)
            sip_sipp_stop(&registrar);
    }
};

const char *events_dump(void)
{
    static char buf[RECORDER_CAPACITY * 200];
    recorder_dump(buf, sizeof buf);
    return buf;
}

int engine_port(void) { return engine_transport_port(TRANSPORT_UDP); }

// REGISTERs the registrar has logged with the expiry given (-1: any that binds, that is any
// but 0), each CSeq once (a retransmission is logged again).
int registers_logged(int expires)
{
    static char actions[65536];
    if (sip_sipp_actions(&registrar, actions, sizeof actions) < 0)
        return -1;
    int seen[256], n = 0;
    for (const char *p = strstr(actions, "REGISTER cseq="); p; p = strstr(p + 1, "REGISTER cseq=")) {
        int cseq = 0, exp = -1;
        if (sscanf(p, "REGISTER cseq=%d expires=%d", &cseq, &exp) != 2)
            continue;
        if (expires < 0 ? exp == 0 : exp != expires)
            continue;
        int i = 0;
        while (i < n && seen[i] != cseq)
            i++;
        if (i == n && n < 256)
            seen[n++] = cseq;
    }
    return n;
}

// Waits for the registrar to have logged at least want such REGISTERs; returns how many it
// has. The limit only ends a wait for a REGISTER that was never sent.
int wait_registers_logged(int expires, int want)
{
    int have = 0;
    wait_for(SIP_STEP_MS, [&] {
        have = registers_logged(expires);
        return have >= want;
    });
    return have;
}

int known(const char *ip)
{
    pj_str_t s = pj_str((char *)ip);
    pj_sockaddr a;
    if (pj_sockaddr_parse(pj_AF_UNSPEC(), 0, &s, &a) != PJ_SUCCESS)
        return -1;
    // Ports never matter: any port of a learnt host is the server.
    pj_sockaddr_set_port(&a, 40123);
    return engine_server_addr_known(&a);
}

// The account "guard", password guard-pw, on a sipp registrar at ip:port.
account_config registrar_account(const char *ip, int port, int server_only)
{
    account_config cfg;
    memset(&cfg, 0, sizeof cfg);
    strcpy(cfg.username, "guard");
    strcpy(cfg.password, "guard-pw");
    snprintf(cfg.domain, sizeof cfg.domain, "%s:%d", ip, port);
    cfg.server_only = server_only;
    return cfg;
}

// Applies cfg and waits until the stack reports it registered; code (may be null) gets the
// answer's status.
void apply_registered(const account_config &cfg, int *code = nullptr)
{
    int mark = recorder_mark();
    ASSERT_EQ(0, engine_account_apply(&cfg));
    engine_event ev;
    int one = 1;
    ASSERT_GE(recorder_wait_after(mark, EV_REGISTRATION, SIP_STEP_MS, &ev, recorder_match_value, &one), 0)
        << events_dump();
    if (code)
        *code = ev.code;
}

// The account on the scripted registrar, registered. proxy may be null.
void use_registrar(int server_only, const char *domain = nullptr, const char *proxy = nullptr,
                   int expires = 0, const char *password = "guard-pw")
{
    if (!registrar.pid) {
        ASSERT_EQ(0, sip_registrar_start("127.0.0.3", &registrar));
    }
    account_config cfg = registrar_account("127.0.0.3", registrar.port, server_only);
    snprintf(cfg.password, sizeof cfg.password, "%s", password);
    cfg.expires = expires;
    if (domain)
        snprintf(cfg.domain, sizeof cfg.domain, "%s", domain);
    if (proxy) {
        snprintf(cfg.proxy, sizeof cfg.proxy, "%s", proxy);
        // The caller looks at the list before any answer.
        ASSERT_EQ(0, engine_account_apply(&cfg));
        return;
    }
    int code = 0;
    ASSERT_NO_FATAL_FAILURE(apply_registered(cfg, &code));
    EXPECT_EQ(200, code);
}

// Applies the registrar's account with password from below a large buffer of this frame, so
// that the engine's frames lie deeper than anything the caller's later calls overwrite; the
// record given is wiped here before returning.
__attribute__((noinline)) int apply_below_buffer(const char *password)
{
    volatile char pad[16384];
    pad[0] = 1;
    account_config cfg;
    memset(&cfg, 0, sizeof cfg);
    strcpy(cfg.username, "guard");
    memcpy(cfg.password, password, strlen(password) + 1);
    snprintf(cfg.domain, sizeof cfg.domain, "127.0.0.3:%d", registrar.port);
    cfg.server_only = 1;
    int rc = engine_account_apply(&cfg);
    SecureZeroMemory(&cfg, sizeof cfg);
    pad[sizeof pad - 1] = 1;
    return rc;
}

// 1 when the stack below the caller's frame (64 KiB of it, which earlier calls left as they
// were) still holds text.
__attribute__((noinline)) int dead_stack_holds(const char *text, size_t n)
{
    volatile char here = 0;
    uintptr_t top = (uintptr_t)&here;
    const volatile char *end = (const volatile char *)(top - 256);
    for (const volatile char *p = (const volatile char *)(top - 65536); p + n < end; p++) {
        size_t i = 0;
        while (i < n && p[i] == text[i])
            i++;
        if (i == n)
            return 1;
    }
    return 0;
}

// What a probe from a host got back: the number of messages and the first line of the first;
// received -1 and the reason in error when the probe could not tell.
struct Reply {
    int received;
    std::string first;
    std::string error;
};

Reply probe(int kind, const char *from_ip, const char *extra = nullptr, int wait_ms = kProbeMs, int tcp = 0)
{
    sip_probe_result r;
    int port = engine_transport_port(tcp ? TRANSPORT_TCP : TRANSPORT_UDP);
    if (sip_probe(kind, from_ip, "127.0.0.1", port, tcp, wait_ms, extra, &r) != 0)
        return {-1, "", r.error};
    return {r.received, r.first, ""};
}

// Sends a BYE and a re-INVITE with a To tag from from_ip (tests/sip/sipp/probe-in-dialog.xml).
// Returns sipp's status (0: each was answered 481), or -1 when it could not run; log gets the
// message log.
int probe_in_dialog(const char *from_ip, char *log, int log_size)
{
    char cmd[1024], out[1024];
    snprintf(cmd, sizeof cmd,
             "NUV_SIP_DIR='%s' exec bash '%s/sipp-run.sh' fg probe-in-dialog -i %s -s alice -m 1 -nr -nd "
             "-timeout 40s -key from_user probe -key from_tag ft1 -key to_tag tt1 127.0.0.1:%d",
             env.dir, env.scripts, from_ip, engine_port());
    log[0] = 0;
    // sipp's own limit, past a transaction's time-out, ends a run that got no answer.
    if (unix_cmd_run(cmd, 60000, out, sizeof out, nullptr, 0) != 0)
        return -1;
    sip_sipp run;
    memset(&run, 0, sizeof run);
    const char *dir = strstr(out, "dir=");
    const char *status = strstr(out, "status=");
    if (!dir || !status)
        return -1;
    snprintf(run.dir, sizeof run.dir, "%.*s", (int)strcspn(dir + 4, "\r\n"), dir + 4);
    sip_sipp_messages(&run, log, log_size);
    return atoi(status + 7);
}

// Asserts that a probe got no answer and was reported as refused, with nothing else raised.
void expect_dropped(const Reply &r, int mark, const char *method, const char *from_ip)
{
    ASSERT_GE(r.received, 0) << "the probe could not tell: " << r.error;
    EXPECT_EQ(0, r.received) << r.first;
    engine_event ev;
    ASSERT_GE(recorder_wait_after(mark, EV_REQUEST_REFUSED, kAnswerMs, &ev, recorder_match_text, method), 0)
        << events_dump();
    EXPECT_EQ(-1, ev.call_id);
    EXPECT_STREQ(from_ip, ev.number);
    EXPECT_STREQ("", ev.name);
    EXPECT_EQ(-1, recorder_wait_after(mark, EV_INCOMING_CALL, 0, nullptr));
}

// Asserts that a probe was answered and not refused.
void expect_answered(const Reply &r, int mark, const char *status_prefix)
{
    ASSERT_GE(r.received, 0) << "the probe could not tell: " << r.error;
    EXPECT_GE(r.received, 1);
    EXPECT_EQ(0, r.first.compare(0, strlen(status_prefix), status_prefix)) << r.first;
    EXPECT_EQ(-1, recorder_wait_after(mark, EV_REQUEST_REFUSED, 0, nullptr)) << events_dump();
}

// The probe key that puts the registered Contact's secret parameter into an INVITE's
// Request-URI, as a server that routes to the Contact does.
std::string contact_key_param(void)
{
    return std::string("ruri_params='") + engine_contact_key() + "'";
}

// An INVITE from from_ip that must reach the application: answered, reported with the value
// given, then hung up. ruri_params: the probe key for its Request-URI's parameters, or empty
// for the Contact's secret parameter.
void expect_incoming(const char *from_ip, int value, std::string ruri_params = "")
{
    if (ruri_params.empty())
        ruri_params = contact_key_param();
    int mark = recorder_mark();
    Reply r = probe(SIP_PROBE_INVITE, from_ip, ("from_user=caller7 " + ruri_params).c_str(), kAnswerMs);
    ASSERT_GE(r.received, 0) << "the probe could not tell: " << r.error;
    EXPECT_GE(r.received, 1);
    engine_event ev;
    ASSERT_GE(recorder_wait_after(mark, EV_INCOMING_CALL, kAnswerMs, &ev), 0) << events_dump();
    EXPECT_EQ(value, ev.value);
    EXPECT_STREQ("caller7", ev.number);
    EXPECT_STREQ("Probe", ev.name);
    EXPECT_EQ(-1, recorder_wait_after(mark, EV_REQUEST_REFUSED, 0, nullptr)) << events_dump();
    EXPECT_EQ(0, engine_call_hangup(ev.call_id));
}

} // namespace

static ::testing::Environment *const engine_up = ::testing::AddGlobalTestEnvironment(new EngineUp);

TEST(Guard, BeforeAnyAccountEveryRequestOutsideADialogIsDropped)
{
    struct Row {
        int kind;
        const char *method;
    };
    const Row rows[] = {{SIP_PROBE_INVITE, "INVITE"}, {SIP_PROBE_OPTIONS, "OPTIONS"}, {SIP_PROBE_REFER, "REFER"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.method);
        int mark = recorder_mark();
        expect_dropped(probe(row.kind, "127.0.0.2"), mark, row.method, "127.0.0.2");
    }
}

TEST(Guard, ConfiguredServerNamesResolve)
{
    const char *const hosts[] = {"127.0.0.1", "127.0.0.9", "127.0.0.10", "::1"};
    struct Row {
        const char *text;
        int want[4]; // known afterwards, per host above; -1: either
    };
    const Row rows[] = {
        {"sip:alice@127.0.0.9:5070;transport=tcp", {0, 1, 0, 0}},
        {"sips:127.0.0.10", {0, 0, 1, 0}},
        {"127.0.0.9/x", {0, 1, 0, 0}},
        {"localhost:5060", {1, 0, 0, -1}},
        {"[::1]:5060", {0, 0, 0, 1}}, // an IPv6 literal
        {"sip:200@[::1]", {0, 0, 0, 1}},
        {":5060", {0, 0, 0, 0}},
        {"sip:@", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"nuv-guard.invalid", {0, 0, 0, 0}}, // does not resolve: nothing added, nothing fails
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        engine_server_addr_reset();
        engine_server_addr_resolve(row.text);
        for (int i = 0; i < 4; i++) {
            if (row.want[i] >= 0) {
                EXPECT_EQ(row.want[i], known(hosts[i])) << hosts[i];
            }
        }
    }
    engine_server_addr_reset();
}

TEST(Guard, ListKeepsSixteenAddresses)
{
    engine_server_addr_reset();
    for (int i = 1; i <= 17; i++) {
        char ip[32];
        snprintf(ip, sizeof ip, "127.0.1.%d", i);
        pj_str_t s = pj_str(ip);
        pj_sockaddr a;
        ASSERT_EQ(PJ_SUCCESS, pj_sockaddr_parse(pj_AF_UNSPEC(), 0, &s, &a));
        pj_sockaddr_set_port(&a, (pj_uint16_t)(5000 + i));
        engine_server_addr_add(&a);
        engine_server_addr_add(&a); // a duplicate takes no room
    }
    EXPECT_EQ(1, known("127.0.1.1"));
    EXPECT_EQ(1, known("127.0.1.16"));
    EXPECT_EQ(0, known("127.0.1.17"));
    engine_server_addr_reset();
    EXPECT_EQ(0, known("127.0.1.1"));
}

TEST(Guard, LearnsTheServerFromTheRegisterAnswer)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(1));
    struct Row {
        const char *ip;
        int want;
        const char *why;
    };
    const Row rows[] = {
        {"127.0.0.3", 1, "the registrar"},       {"127.0.0.4", 1, "Path"},
        {"127.0.0.5", 1, "Service-Route"},       {"127.0.0.6", 1, "Record-Route"},
        {"127.0.0.7", 0, "a sips: Service-Route"}, {"127.0.0.1", 0, "ourselves"},
        {"127.0.0.2", 0, "a stranger"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.want, known(row.ip)) << row.ip << ": " << row.why;

    ASSERT_GE(wait_registers_logged(-1, 1), 1);
    char actions[8192];
    ASSERT_GT(sip_sipp_actions(&registrar, actions, sizeof actions), 0);
    EXPECT_NE(nullptr, strstr(actions, (std::string("ua=") + kUserAgent + " contact=").c_str())) << actions;

    // A learnt host is answered; the sips: one is not.
    int mark = recorder_mark();
    expect_answered(probe(SIP_PROBE_OPTIONS, "127.0.0.4", nullptr, kAnswerMs), mark, "SIP/2.0 200");
    mark = recorder_mark();
    expect_dropped(probe(SIP_PROBE_OPTIONS, "127.0.0.7"), mark, "OPTIONS", "127.0.0.7");
}

TEST(Guard, ApplyForgetsLearntAddressesAndResolvesDomainAndProxy)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(1));
    ASSERT_EQ(1, known("127.0.0.4"));
    // The REGISTER now goes to a proxy that never answers, so only the configured names count.
    int port = sip_free_port();
    ASSERT_GT(port, 0);
    char domain[64], proxy[64];
    snprintf(domain, sizeof domain, " sip:127.0.0.3:%d;transport=udp", registrar.port);
    snprintf(proxy, sizeof proxy, " 127.0.0.9:%d\t", port);
    ASSERT_NO_FATAL_FAILURE(use_registrar(1, domain, proxy));
    EXPECT_EQ(1, known("127.0.0.3"));
    EXPECT_EQ(1, known("127.0.0.9"));
    EXPECT_EQ(0, known("127.0.0.4"));
    int mark = recorder_mark();
    expect_answered(probe(SIP_PROBE_OPTIONS, "127.0.0.9", nullptr, kAnswerMs), mark, "SIP/2.0 200");
    mark = recorder_mark();
    expect_dropped(probe(SIP_PROBE_OPTIONS, "127.0.0.4"), mark, "OPTIONS", "127.0.0.4");
}

TEST(Guard, ServerOnlyLetsTheServerInAndNoOneElse)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(1));
    ASSERT_NO_FATAL_FAILURE(expect_incoming("127.0.0.5", 1));
    int mark = recorder_mark();
    expect_dropped(probe(SIP_PROBE_INVITE, "127.0.0.2"), mark, "INVITE", "127.0.0.2");
}

TEST(Guard, ServerOnlyOffLetsAForeignInviteIn)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(0));
    ASSERT_NO_FATAL_FAILURE(expect_incoming("127.0.0.2", 0));
    ASSERT_NO_FATAL_FAILURE(expect_incoming("127.0.0.6", 1));
}

// A call counts as the server's (and may be auto-answered) only when it comes from a learnt
// address and its Request-URI carries the secret parameter of the Contact we registered.
TEST(Guard, FromTheServerNeedsALearntAddressAndTheContactKey)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(0));
    const std::string key = engine_contact_key();
    ASSERT_EQ(0u, key.find(";nuv-key=")) << key;
    EXPECT_GE(key.size() - strlen(";nuv-key="), 16u) << "at least 64 bits as hex";
    // The registrar logged the Contact of our REGISTER: it carries the parameter.
    ASSERT_GE(wait_registers_logged(-1, 1), 1);
    static char actions[65536];
    ASSERT_GT(sip_sipp_actions(&registrar, actions, sizeof actions), 0);
    EXPECT_NE(nullptr, strstr(actions, key.c_str())) << actions;

    std::string wrong = key;
    wrong[wrong.size() - 1] = wrong[wrong.size() - 1] == '0' ? '1' : '0';
    struct Row {
        const char *ip;
        std::string ruri_params;
        int value;
        const char *why;
    };
    const Row rows[] = {
        {"127.0.0.6", contact_key_param(), 1, "a learnt address, to our Contact"},
        {"127.0.0.6", "ruri_params=';probe=1'", 0, "a learnt address, no parameter (forged from the server's address)"},
        {"127.0.0.6", "ruri_params='" + wrong + "'", 0, "a learnt address, a wrong value"},
        {"127.0.0.6", "ruri_params=';nuv-key'", 0, "a learnt address, the name without a value"},
        {"127.0.0.2", contact_key_param(), 0, "the parameter from a stranger"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        ASSERT_NO_FATAL_FAILURE(expect_incoming(row.ip, row.value, row.ruri_params));
    }
    // The same value for the whole run: another apply keeps it.
    ASSERT_NO_FATAL_FAILURE(use_registrar(0));
    EXPECT_EQ(key, engine_contact_key());
}

TEST(Guard, ReferInADialogFromAForeignHostIsDroppedEvenWithServerOnlyOff)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(0));
    int mark = recorder_mark();
    expect_dropped(probe(SIP_PROBE_REFER, "127.0.0.2", "to_tag=tt1 dlg_call_id=refer-a@127.0.0.2"), mark, "REFER",
                   "127.0.0.2");
}

TEST(Guard, ReferFromTheServerGoesThrough)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(1));
    // No such dialog here: the stack itself answers, which shows the guard let it pass.
    int mark = recorder_mark();
    expect_answered(probe(SIP_PROBE_REFER, "127.0.0.6", "to_tag=tt1 dlg_call_id=refer-b@127.0.0.6", kAnswerMs), mark,
                    "SIP/2.0 481");
}

TEST(Guard, OtherRequestsInADialogGoThroughFromAnyHost)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(1));
    int mark = recorder_mark();
    static char log[65536];
    EXPECT_EQ(0, probe_in_dialog("127.0.0.2", log, sizeof log)) << log;
    EXPECT_EQ(-1, recorder_wait_after(mark, EV_REQUEST_REFUSED, 0, nullptr)) << events_dump();
}

// Each apply sends one REGISTER that binds, whether the stack re-registers by itself (a
// changed expiry, changed credentials) or not (the same settings again). The expiries tell
// the applies apart at the registrar; the last apply's REGISTER, logged after all the others,
// shows that nothing more of the earlier ones is on its way.
TEST(Guard, EachApplySendsOneBindingRegister)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(1, nullptr, nullptr, 301));
    struct Row {
        int expires;
        const char *password;
        const char *why;
    };
    const Row rows[] = {
        {301, "guard-pw", "the same settings again"},
        {302, "guard-pw", "a changed expiry"},
        {303, "guard-pw-2", "a changed password (after the stack's own un-REGISTER)"},
        {304, "guard-pw-2", "the barrier"},
    };
    for (const Row &row : rows)
        ASSERT_NO_FATAL_FAILURE(use_registrar(1, nullptr, nullptr, row.expires, row.password)) << row.why;
    ASSERT_EQ(1, wait_registers_logged(304, 1));
    EXPECT_EQ(2, registers_logged(301)) << "the first apply and the same settings again";
    EXPECT_EQ(1, registers_logged(302)) << rows[1].why;
    EXPECT_EQ(1, registers_logged(303)) << rows[2].why;
}

TEST(Guard, ReferOutsideADialogFromAForeignHostGoesThroughWithServerOnlyOff)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(0));
    // The stack answers no REFER outside a dialog; an OPTIONS from the same host after it,
    // answered, shows that the REFER was seen and not refused.
    int mark = recorder_mark();
    probe(SIP_PROBE_REFER, "127.0.0.2");
    expect_answered(probe(SIP_PROBE_OPTIONS, "127.0.0.2", nullptr, kAnswerMs), mark, "SIP/2.0 200");
}

TEST(Guard, DropsOverTcpToo)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(1));
    int mark = recorder_mark();
    expect_dropped(probe(SIP_PROBE_OPTIONS, "127.0.0.2", nullptr, kProbeMs, 1), mark, "OPTIONS", "127.0.0.2");
    mark = recorder_mark();
    expect_answered(probe(SIP_PROBE_OPTIONS, "127.0.0.4", nullptr, kAnswerMs, 1), mark, "SIP/2.0 200");
}

// The engine's working copy of the record, password included, is wiped on every path: no
// copy of the password is left in the stack memory the apply used.
TEST(Guard, ApplyLeavesNoPasswordOnTheStack)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(1));
    static const char secret[] = "wipe-me-4f1c9a7e2b";
    int one = 1;
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "a changed password" : "the same again");
        int mark = recorder_mark();
        ASSERT_EQ(0, apply_below_buffer(secret));
        EXPECT_EQ(0, dead_stack_holds(secret, strlen(secret)));
        ASSERT_GE(recorder_wait_after(mark, EV_REGISTRATION, SIP_STEP_MS, nullptr, recorder_match_value, &one), 0)
            << events_dump();
    }
}

// Starts the challenging registrar on 127.0.0.3 with realm and applies an account on it that
// registers. out gets the run (the caller stops it).
void use_challenging_registrar(const char *realm, sip_sipp *out)
{
    char args[128];
    snprintf(args, sizeof args, "-i 127.0.0.3 -key realm %s", realm);
    ASSERT_EQ(0, sip_sipp_start("registrar-challenge", args, out));
    ASSERT_NO_FATAL_FAILURE(apply_registered(registrar_account("127.0.0.3", out->port, 1)));
}

// The realms of the server's challenges to our REGISTER are learnt afresh at each apply: the
// table never fills up with the realms of earlier accounts.
TEST(Guard, EachApplyLearnsItsServersRealmAfresh)
{
    char previous[32] = "";
    for (int i = 1; i <= 9; i++) {
        char realm[32];
        snprintf(realm, sizeof realm, "apply-realm-%d", i);
        SCOPED_TRACE(realm);
        sip_sipp reg = {};
        ASSERT_NO_FATAL_FAILURE(use_challenging_registrar(realm, &reg));
        // Stopped before the next apply, so that the un-REGISTER that apply sends here is
        // not challenged again.
        sip_sipp_stop(&reg);
        EXPECT_EQ(1, engine_server_realm_known(realm));
        if (previous[0]) {
            EXPECT_EQ(0, engine_server_realm_known(previous)) << "kept from the last apply";
        }
        snprintf(previous, sizeof previous, "%s", realm);
    }
}

// A challenge to our REGISTER teaches its realm whatever its source: after a start whose
// server names did not resolve, or from a registrar that answers from an address its name
// does not give, nothing is learnt yet when the REGISTER is challenged.
TEST(Guard, AChallengeToOurRegisterTeachesItsRealmFromAnyAddress)
{
    sip_sipp reg = {};
    ASSERT_NO_FATAL_FAILURE(use_challenging_registrar("renewed-realm", &reg));
    ASSERT_EQ(1, engine_server_realm_known("renewed-realm"));
    engine_server_addr_reset();
    engine_server_realms_reset();
    ASSERT_EQ(0, known("127.0.0.3"));
    ASSERT_EQ(0, engine_server_realm_known("renewed-realm"));
    int mark = recorder_mark();
    int one = 1;
    ASSERT_EQ(PJ_SUCCESS, pjsua_acc_set_registration(engine_account_id(), PJ_TRUE));
    ASSERT_GE(recorder_wait_after(mark, EV_REGISTRATION, SIP_STEP_MS, nullptr, recorder_match_value, &one), 0)
        << events_dump();
    sip_sipp_stop(&reg);
    EXPECT_EQ(1, engine_server_realm_known("renewed-realm"));
    EXPECT_EQ(1, known("127.0.0.3")) << "the answer teaches the address";
}

// 401s that answer no REGISTER of ours, from a host that is not the server, teach nothing,
// however many come: a later server's realm is still learnt.
TEST(Guard, StrayChallengesTeachNoRealm)
{
    ASSERT_NO_FATAL_FAILURE(use_registrar(1));
    char cmd[1024], out[1024];
    snprintf(cmd, sizeof cmd,
             "NUV_SIP_DIR='%s' exec bash '%s/sipp-run.sh' fg stray-challenge -i 127.0.0.2 -m 8 -nr -nd "
             "-timeout 20s 127.0.0.1:%d",
             env.dir, env.scripts, engine_port());
    ASSERT_EQ(0, unix_cmd_run(cmd, 30000, out, sizeof out, nullptr, 0));
    ASSERT_NE(nullptr, strstr(out, "status=0")) << out;
    // The stack's one thread takes the datagrams in order: once a request sent after the
    // 401s is refused, the 401s were seen.
    int mark = recorder_mark();
    expect_dropped(probe(SIP_PROBE_OPTIONS, "127.0.0.2"), mark, "OPTIONS", "127.0.0.2");
    for (int i = 1; i <= 8; i++) {
        char realm[32];
        snprintf(realm, sizeof realm, "stray-%d", i);
        EXPECT_EQ(0, engine_server_realm_known(realm)) << realm;
    }
    sip_sipp reg = {};
    ASSERT_NO_FATAL_FAILURE(use_challenging_registrar("real-realm", &reg));
    sip_sipp_stop(&reg);
    EXPECT_EQ(1, engine_server_realm_known("real-realm"));
}

// An un-REGISTER teaches no realm, and a REGISTER only the first its answer names. Regression:
// a 401 naming nine realms, answering the un-REGISTER an apply sends for the previous
// account, filled the table (which each apply empties) before the new account's REGISTER
// was challenged, and the server's challenge to our INVITE then went unanswered. One sipp
// program is both accounts' server, so it answers in the order the requests came: the
// un-REGISTER first.
TEST(Guard, ARealmFloodAtTheUnRegisterLeavesTheNewRealmToLearn)
{
    // A new account: the stack keeps the Service-Route an earlier registrar named until an
    // answer names another, and our INVITE would follow it.
    engine_account_remove();
    sip_sipp srv = {};
    ASSERT_EQ(0, sip_sipp_start("registrar-realm-flood", "-i 127.0.0.3 -key realm flood-server", &srv));
    account_config cfg = registrar_account("127.0.0.3", srv.port, 1);
    for (const char *user : {"guard", "guard-next"}) {
        SCOPED_TRACE(user);
        snprintf(cfg.username, sizeof cfg.username, "%s", user);
        ASSERT_NO_FATAL_FAILURE(apply_registered(cfg));
    }
    static char actions[65536];
    ASSERT_GT(sip_sipp_actions(&srv, actions, sizeof actions), 0);
    const char *unregister = strstr(actions, "REGISTER expires=0 ");
    ASSERT_NE(nullptr, unregister) << actions;
    int challenged_before = 0;
    for (const char *p = strstr(actions, "authorization=\n"); p && p < unregister; p = strstr(p + 1, "authorization=\n"))
        challenged_before++;
    ASSERT_EQ(1, challenged_before) << "the new account's REGISTER came before the un-REGISTER:\n" << actions;

    EXPECT_EQ(1, engine_server_realm_known("flood-server"));
    EXPECT_EQ(0, engine_server_realm_known("flood-server-too")) << "a second realm in the REGISTER's answer";
    for (int i = 1; i <= 9; i++) {
        char realm[16];
        snprintf(realm, sizeof realm, "flood-%d", i);
        EXPECT_EQ(0, engine_server_realm_known(realm)) << realm;
    }
    // The server's challenge to our INVITE is answered: the call ends at its next answer, 486.
    int mark = recorder_mark();
    int id = engine_call_make("callee");
    ASSERT_GE(id, 0) << engine_last_error();
    int six = 6;
    engine_event ev;
    ASSERT_GE(recorder_wait_after(mark, EV_CALL_STATE, SIP_STEP_MS, &ev, recorder_match_value, &six), 0)
        << events_dump();
    EXPECT_EQ(486, ev.code) << ev.text;
    sip_sipp_stop(&srv);
    sip_sipp_actions(&srv, actions, sizeof actions);
    static char messages[262144];
    sip_sipp_messages(&srv, messages, sizeof messages);
    EXPECT_NE(nullptr, strstr(actions, "INVITE authorization=Digest")) << actions << messages;
}

// Applies an account on a registrar on 127.0.0.8 whose answers name the route hosts of keys
// (sipp keys path_host, service_host, rr_host, sips_host), twice, and refreshes each
// registration twice: the answer's one host name is looked up once per apply, at its first
// answer, and never at a refresh. Then learnt (an address an answer teaches) and 127.0.0.5
// (the Service-Route) are known.
void expect_one_lookup_per_apply(const char *keys, const char *learnt)
{
    sip_sipp named = {};
    char args[256];
    snprintf(args, sizeof args, "-i 127.0.0.8 %s", keys);
    ASSERT_EQ(0, sip_sipp_start("registrar", args, &named));
    const account_config cfg = registrar_account("127.0.0.8", named.port, 1);
    int one = 1;
    for (int apply = 0; apply < 2; apply++) {
        SCOPED_TRACE(apply);
        int before = engine_server_name_lookups();
        ASSERT_NO_FATAL_FAILURE(apply_registered(cfg));
        EXPECT_EQ(before + 1, engine_server_name_lookups());
        for (int refresh = 0; refresh < 2; refresh++) {
            int mark = recorder_mark();
            ASSERT_EQ(PJ_SUCCESS, pjsua_acc_set_registration(engine_account_id(), PJ_TRUE));
            ASSERT_GE(recorder_wait_after(mark, EV_REGISTRATION, SIP_STEP_MS, nullptr, recorder_match_value, &one), 0)
                << events_dump();
        }
        EXPECT_EQ(before + 1, engine_server_name_lookups());
        EXPECT_EQ(1, known(learnt));
        EXPECT_EQ(1, known("127.0.0.5")) << "the other routes are learnt";
    }
    sip_sipp_stop(&named);
}

// A route header's host name is looked up once per apply and never again at a refresh: the
// registration callback runs on the stack's thread, which a slow name server would stall
// each time. A name that did not resolve is not tried at each refresh either (each try may
// stall for the resolver's time-out); the next apply tries it again.
TEST(Guard, RouteNamesAreLookedUpOncePerApply)
{
    struct Row {
        const char *why;
        const char *keys;
        const char *learnt;
    };
    const Row rows[] = {
        {"a name that resolves: Path names it, and Record-Route again",
         "-key path_host localhost -key service_host 127.0.0.5 -key rr_host localhost -key sips_host 127.0.0.7",
         "127.0.0.1"},
        {"a name that does not resolve",
         "-key path_host nuv-route.invalid -key service_host 127.0.0.5 -key rr_host 127.0.0.6 -key sips_host 127.0.0.7",
         "127.0.0.6"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        ASSERT_NO_FATAL_FAILURE(expect_one_lookup_per_apply(row.keys, row.learnt));
    }
}
