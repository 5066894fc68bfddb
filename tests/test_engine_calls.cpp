// Call control and the call events on real calls through the tests' kamailio, with baresip
// agents (bob, carol) and sipp as the far ends and real sound devices under Wine: placing,
// answering, rejecting, hold, mute, DTMF both ways and by SIP INFO, blind transfer both
// ways, the REFER guard, a TLS call with SRTP, and no stack thread after shut-down.
// The engine starts once per process: the Calls suite runs its cases in order on one start;
// the CallsSoundFail suite is a ctest entry of its own (engine_calls.cmake).
#include <windows.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

#include "engine/engine_internal.h"
#include "support/event_recorder.h"
#include "support/sip_peers.h"
#include "support/stack_threads.h"
#include "support/test_paths.h"
#include "support/wait_for.h"

namespace {

sip_env env;
std::string log_path;
int bob = -1, carol = -1;

// What the stack said of an incoming call while its EV_INCOMING_CALL was being reported.
struct {
    int state;
    int last_status;
} incoming_seen;

void calls_sink(const engine_event *ev)
{
    if (ev->kind == EV_INCOMING_CALL) {
        pjsua_call_info ci;
        incoming_seen.state = incoming_seen.last_status = -1;
        if (pjsua_call_get_info(ev->call_id, &ci) == PJ_SUCCESS) {
            incoming_seen.state = ci.state;
            incoming_seen.last_status = ci.last_status;
        }
    }
    recorder_sink(ev);
}

// ---- Waiting for events

struct call_value {
    int call;  // -1: any call
    int value; // -1: any value
};

int match_call_value(const engine_event *ev, const void *ctx)
{
    const call_value *w = (const call_value *)ctx;
    return (w->call < 0 || ev->call_id == w->call) && (w->value < 0 || ev->value == w->value);
}

// The first event of kind for call with value (-1: any) at or after mark, within ms (the
// limit only ends a wait for what never comes).
int wait_event(int mark, int kind, int call, int value, engine_event *out = nullptr, int ms = SIP_STEP_MS)
{
    call_value w = {call, value};
    return recorder_wait_after(mark, kind, ms, out, match_call_value, &w);
}

// The values of the call's events of kind since mark, as "1 3 6".
std::string values_since(int mark, int kind, int call)
{
    std::string s;
    engine_event ev;
    for (int i = mark; recorder_get(i, &ev) == 0; i++) {
        if (ev.kind == kind && ev.call_id == call)
            s += (s.empty() ? "" : " ") + std::to_string(ev.value);
    }
    return s;
}

const char *events(void)
{
    static char buf[RECORDER_CAPACITY * 120];
    recorder_dump(buf, sizeof buf);
    return buf;
}

// Messages starting with what that the agent sent (the support code counts received ones).
int ua_sent_count(int ua, const char *what)
{
    char probe[16];
    int n = 0;
    while (sip_ua_sent(ua, what, n + 1, probe, sizeof probe) > 0)
        n++;
    return n;
}

// Waits up to ms for the agent to have received (or sent) n messages starting with what;
// returns how many it has.
int wait_ua(int ua, const char *what, int n, int received = 1, DWORD ms = SIP_STEP_MS)
{
    int have = 0;
    wait_for(ms, [&] {
        have = received ? sip_ua_received_count(ua, what) : ua_sent_count(ua, what);
        return have >= n;
    });
    return have;
}

// ---- The engine's account and peers

account_config alice_account(int transport, int srtp)
{
    account_config a = {};
    snprintf(a.username, sizeof a.username, "alice");
    snprintf(a.password, sizeof a.password, "alice-pw");
    sip_server_hostport(transport, a.domain, sizeof a.domain);
    a.transport = transport;
    a.srtp = srtp;
    a.dtmf = DTMF_RFC2833;
    a.server_only = 1;
    return a;
}

// Applies alice's account and waits for its registration. 0 or -1.
int register_alice(int transport, int srtp)
{
    int mark = recorder_mark();
    account_config a = alice_account(transport, srtp);
    if (engine_account_apply(&a) != 0)
        return -1;
    return wait_event(mark, EV_REGISTRATION, 0, 1) >= 0 ? 0 : -1;
}

// Whether the conference sends src's audio to dst.
bool conf_connected(int src, int dst)
{
    pjsua_conf_port_info info;
    if (src < 0 || pjsua_conf_get_port_info(src, &info) != PJ_SUCCESS)
        return false;
    for (unsigned i = 0; i < info.listener_cnt; i++)
        if (info.listeners[i] == dst)
            return true;
    return false;
}

// The n-th message starting with what that the agent received, into a static buffer.
const char *ua_message(int ua, const char *what, int nth)
{
    static char msg[16384];
    if (sip_ua_received(ua, what, nth, msg, sizeof msg) < 0)
        msg[0] = 0;
    return msg;
}

std::string sdp_direction(const char *msg)
{
    char d[32] = "";
    sip_sdp_direction(msg, d, sizeof d);
    return d;
}

// Starts a sipp scenario as the far end on 127.0.0.1 (args: sipp arguments such as keys)
// and calls it: straight at its address, or, behind_server, as "dave" through kamailio,
// where it is registered first. Returns the call id once the call's media is up, or -1;
// mark gets the event position before the call.
int call_far_end(const char *scenario, const char *args, sip_sipp *uas, int *mark, bool behind_server = false)
{
    char all[256];
    snprintf(all, sizeof all, "-i 127.0.0.1 -m 1 %s", args);
    if (sip_sipp_start(scenario, all, uas) != 0)
        return -1;
    char uri[128];
    snprintf(uri, sizeof uri, "127.0.0.1:%d", uas->port);
    if (behind_server && sip_server_bind("dave", "dave-auth", "dave-pw", uri, 300) != 0)
        return -1;
    if (behind_server)
        snprintf(uri, sizeof uri, "dave");
    else
        snprintf(uri, sizeof uri, "sip:uas@127.0.0.1:%d", uas->port);
    *mark = recorder_mark();
    int id = engine_call_make(uri);
    if (id < 0 || wait_event(*mark, EV_MEDIA_STATE, id, 1) < 0)
        return -1;
    return id;
}

// Calls bob once no call is left. Returns the call id once bob's agent rings, or -1; mark
// gets the event position before the call.
int call_bob(int *mark)
{
    if (!wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }))
        return -1;
    *mark = recorder_mark();
    int incoming = sip_ua_event_count(bob, "CALL_INCOMING") + 1;
    int id = engine_call_make("bob");
    if (id < 0 || sip_ua_wait_event(bob, "CALL_INCOMING", incoming, SIP_STEP_MS, nullptr) != 0)
        return -1;
    return id;
}

// Requests the stack sent with digest credentials inside a dialog (with a To tag) or to
// anyone but kamailio, counted as they leave, so that none can be missed by a look at the far
// end's log; and the ACKs it sent with the CSeq number of its last INVITE inside a dialog,
// which tell that the re-INVITE's own answer was taken in (a far end resending its 200 to the
// first INVITE draws ACKs with another number).
LONG credentials_sent_astray;
LONG reinvite_cseq = -1;
LONG reinvite_acks;

bool sent_to_server(const pjsip_tx_data *tdata)
{
    int port = tdata->tp_info.dst_port;
    return strcmp(tdata->tp_info.dst_name, "127.0.0.1") == 0 &&
           (port == env.udp_port || port == env.tcp_port || port == env.tls_port);
}

pj_status_t credentials_on_tx_request(pjsip_tx_data *tdata)
{
    const pjsip_msg *msg = tdata->msg;
    const pjsip_to_hdr *to = (const pjsip_to_hdr *)pjsip_msg_find_hdr(msg, PJSIP_H_TO, nullptr);
    const pjsip_cseq_hdr *cseq = (const pjsip_cseq_hdr *)pjsip_msg_find_hdr(msg, PJSIP_H_CSEQ, nullptr);
    int in_dialog = to && to->tag.slen > 0;
    if (in_dialog && cseq && msg->line.req.method.id == PJSIP_INVITE_METHOD)
        InterlockedExchange(&reinvite_cseq, cseq->cseq);
    if (cseq && msg->line.req.method.id == PJSIP_ACK_METHOD && cseq->cseq == reinvite_cseq)
        InterlockedIncrement(&reinvite_acks);
    if ((in_dialog || !sent_to_server(tdata)) &&
        (pjsip_msg_find_hdr(msg, PJSIP_H_AUTHORIZATION, nullptr) ||
         pjsip_msg_find_hdr(msg, PJSIP_H_PROXY_AUTHORIZATION, nullptr)))
        InterlockedIncrement(&credentials_sent_astray);
    return PJ_SUCCESS;
}

pjsip_module credentials_watch = {
    nullptr, nullptr, {(char *)"mod-test-credentials", 20}, -1, PJSIP_MOD_PRIORITY_APPLICATION,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, credentials_on_tx_request, nullptr, nullptr,
};

// The call the Calls suite keeps up from one case to the next; -1 when none.
int live_call = -1;

#define NEED_LIVE_CALL()                                                                         \
    if (live_call < 0)                                                                           \
    GTEST_SKIP() << "needs the call of the earlier case"

} // namespace

TEST(Calls, RefusedWithoutNumberOrAccount)
{
    ASSERT_EQ(0, sip_env_load(&env)) << "run under with-kamailio.sh";
    // The test CA must be trusted before the TLS transport reads the roots.
    ASSERT_EQ(0, sip_ca_install(env.ca_pem_win));
    log_path = test_temp_dir("engine-calls") + "\\nuvphone.log";
    ASSERT_EQ(0, engine_init(calls_sink, 0, 0, log_path.c_str(), nullptr));
    ASSERT_EQ(0, stack_threads_learn());

    EXPECT_EQ(-1, engine_call_make(""));
    EXPECT_STREQ("No number to call", engine_last_error());
    EXPECT_EQ(-1, engine_call_make(nullptr));
    engine_clear_error();
    EXPECT_EQ(-1, engine_call_make("bob"));
    EXPECT_STREQ("No SIP account is active", engine_last_error());

    // After an account the stack refused, the reason stays visible behind the sentence.
    account_config bad = alice_account(TRANSPORT_UDP, SRTP_OFF);
    snprintf(bad.username, sizeof bad.username, "no such user");
    ASSERT_EQ(-3, engine_account_apply(&bad));
    std::string why = engine_last_error();
    EXPECT_EQ(0u, why.find("Could not create the SIP account: ")) << why;
    EXPECT_EQ(-1, engine_call_make("bob"));
    EXPECT_EQ("No SIP account is active. " + why, engine_last_error());
    EXPECT_EQ(0, engine_call_count());
}

TEST(Calls, RegistersAtTheServer)
{
    ASSERT_TRUE(engine_is_started());
    recorder_reset();
    ASSERT_EQ(0, register_alice(TRANSPORT_UDP, SRTP_OFF)) << events();
    for (int t = TRANSPORT_UDP; t <= TRANSPORT_TLS; t++)
        EXPECT_GT(engine_transport_port(t), 0) << t;
    // One codec in bob's answers: else the stack sends a re-INVITE of its own to settle on
    // one, and a hold or resume asked for meanwhile is refused.
    bob = sip_ua_start("bob", "bob", "bob-pw", "codecs=pcma");
    carol = sip_ua_start("carol", "carol", "carol-pw", "answer=auto");
    ASSERT_GE(bob, 0);
    ASSERT_GE(carol, 0);
}

// Each row places a call to bob, looks at the offer he received while it rings and
// cancels it. Nothing is up yet: no DTMF, no statistics.
TEST(Calls, OfferListsCodecsInProfileOrder)
{
    ASSERT_GE(bob, 0);
    struct Row {
        int profile; // -1: as started
        const char *payloads;
    };
    const Row rows[] = {
        {-1, "8 0 9 3 120"},
        {CODEC_PROFILE_ULAW, "0 8 9 3 120"},
        {CODEC_PROFILE_G722, "9 8 0 3 120"},
        {CODEC_PROFILE_ALAW, "8 0 9 3 120"},
    };
    int nth = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.profile);
        if (r.profile >= 0) {
            EXPECT_EQ(0, engine_set_codec_profile((unsigned)r.profile));
        }
        int mark = recorder_mark();
        int id = engine_call_make("bob");
        ASSERT_GE(id, 0) << engine_last_error();
        ASSERT_LT(id, 4);
        nth++;
        ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_INCOMING", nth, SIP_STEP_MS, nullptr)) << sip_ua_dump_text(bob);
        char payloads[64] = "";
        ASSERT_GT(sip_sdp_payloads(ua_message(bob, "INVITE", nth), payloads, sizeof payloads), 0);
        EXPECT_STREQ(r.payloads, payloads);
        engine_event ev;
        ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 3, &ev), 0) << events();
        EXPECT_EQ(180, ev.code);
        EXPECT_EQ(1, ev.outgoing);
        EXPECT_STREQ("bob", ev.number);
        EXPECT_EQ(1, engine_call_count());
        // Ringing without early media: nothing to send digits on, no stream to read.
        EXPECT_EQ(-1, engine_call_send_dtmf(id, "1"));
        int rx = -7, tx = -7;
        EXPECT_EQ(-1, engine_call_stats(id, &rx, &tx, nullptr, 0));
        EXPECT_EQ(-7, rx);

        EXPECT_EQ(0, engine_call_hangup(id));
        ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6, &ev), 0) << events();
        EXPECT_EQ(487, ev.code);
        EXPECT_EQ("1 3 6", values_since(mark, EV_CALL_STATE, id));
        EXPECT_EQ(0, sip_ua_wait_event(bob, "CALL_CLOSED", nth, SIP_STEP_MS, nullptr));
    }
    EXPECT_LE(nth, sip_ua_received_count(bob, "CANCEL"));
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
}

// The stack's table holds four calls: a fifth is refused with the stack's reason, and
// hanging up all cancels the four.
TEST(Calls, FourCallsAtMostAndHangUpAll)
{
    ASSERT_GE(bob, 0);
    int mark = recorder_mark();
    int rang = sip_ua_event_count(bob, "CALL_INCOMING");
    int ids[4];
    for (int i = 0; i < 4; i++) {
        ids[i] = engine_call_make("bob");
        ASSERT_GE(ids[i], 0) << engine_last_error();
        for (int j = 0; j < i; j++)
            EXPECT_NE(ids[j], ids[i]);
    }
    EXPECT_EQ(4, engine_call_count());
    EXPECT_EQ(-1, engine_call_make("bob"));
    char reason[160];
    pj_strerror(PJ_ETOOMANY, reason, sizeof reason);
    char want[400];
    snprintf(want, sizeof want, "Could not call sip:bob@127.0.0.1:%d: %s (status %d)", env.udp_port, reason,
             PJ_ETOOMANY);
    EXPECT_STREQ(want, engine_last_error());
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_INCOMING", rang + 4, SIP_STEP_MS, nullptr)) << sip_ua_dump_text(bob);

    engine_call_hangup_all();
    for (int id : ids)
        EXPECT_GE(wait_event(mark, EV_CALL_STATE, id, 6), 0) << events();
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
    EXPECT_EQ(0, sip_ua_wait_event(bob, "CALL_CLOSED", rang + 4, SIP_STEP_MS, nullptr)) << sip_ua_dump_text(bob);
}

// A call start takes the sound device from the microphone test and the test tone, and the
// call to bob stays up for the next cases.
TEST(Calls, CallToBobIsConfirmedWithMedia)
{
    ASSERT_GE(bob, 0);
    ASSERT_EQ(0, engine_test_tone_play());
    ASSERT_GE(engine_mic_level(), 0);
    unsigned ports_with_tests = pjsua_conf_get_active_ports();

    int mark = recorder_mark();
    int id = engine_call_make("bob");
    ASSERT_GE(id, 0) << engine_last_error();
    EXPECT_EQ(-1, engine_mic_level()) << "the microphone test still runs";
    EXPECT_EQ(ports_with_tests - 2, pjsua_conf_get_active_ports());

    int incoming = sip_ua_event_count(bob, "CALL_INCOMING") + 1;
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_INCOMING", incoming, SIP_STEP_MS, nullptr)) << sip_ua_dump_text(bob);
    // The server forwards with two workers: an answer sent at once could overtake the 180.
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 3), 0) << events();
    ASSERT_EQ(0, sip_ua_answer(bob));
    engine_event ev;
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 5, &ev), 0) << events();
    EXPECT_EQ(200, ev.code);
    EXPECT_STREQ("Answering", ev.text) << "baresip's reason phrase";
    EXPECT_EQ(1, ev.outgoing);
    EXPECT_EQ("1 3 4 5", values_since(mark, EV_CALL_STATE, id));
    ASSERT_GE(wait_event(mark, EV_MEDIA_STATE, id, 1), 0) << events();
    live_call = id;

    // The call is wired to the sound device both ways, and the sound device is open.
    int slot = pjsua_call_get_conf_port(id);
    EXPECT_TRUE(conf_connected(slot, 0));
    EXPECT_TRUE(conf_connected(0, slot));
    EXPECT_TRUE(pjsua_snd_is_active());
    EXPECT_EQ(1, engine_call_count());

    // Audio flows both ways (bob sends a sine tone).
    int rx = 0, tx = 0;
    char codec[5];
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] {
        return engine_call_stats(id, &rx, &tx, codec, sizeof codec) == 0 && rx > 10 && tx > 10;
    })) << rx << " " << tx;
    EXPECT_STREQ("PCMA", codec);

    // Devices chosen during a call are switched to at once, and back to the defaults.
    int capture = -1, playback = -1;
    for (int i = 0; i < engine_audio_device_count(); i++) {
        int in = 0, out = 0;
        if (engine_audio_device_info(i, nullptr, 0, &in, &out) != 0)
            continue;
        if (in > 0 && out == 0 && capture < 0)
            capture = i;
        if (out > 0 && in == 0 && playback < 0)
            playback = i;
    }
    ASSERT_GE(capture, 0);
    ASSERT_GE(playback, 0);
    EXPECT_EQ(0, engine_set_audio_devices(capture, playback));
    int cap_now = -9, play_now = -9;
    pjsua_get_snd_dev(&cap_now, &play_now);
    EXPECT_EQ(capture, cap_now);
    EXPECT_EQ(playback, play_now);
    EXPECT_EQ(0, engine_set_audio_devices(-1, -1));
    pjsua_get_snd_dev(&cap_now, &play_now);
    EXPECT_EQ(-1, cap_now);
    EXPECT_EQ(-2, play_now);
    EXPECT_TRUE(conf_connected(0, slot)) << "the call lost its microphone in the switch";

    // The microphone test and the tone wait for the call to end.
    engine_set_error_text("");
    EXPECT_EQ(-3, engine_audio_test_start());
    EXPECT_STREQ("Not during a call", engine_last_error());
    EXPECT_EQ(-3, engine_test_tone_play());
}

// Ids outside 0-3 are refused before they reach the stack, which would abort on them.
TEST(Calls, OperationsRefuseIdsOutsideTheTable)
{
    NEED_LIVE_CALL();
    engine_set_error_text("marker");
    for (int id : {4, -1, 99, 1000000}) {
        SCOPED_TRACE(id);
        int rx = 0, tx = 0;
        char codec[8];
        EXPECT_EQ(-1, engine_call_answer(id, 200));
        EXPECT_EQ(-1, engine_call_answer(id, 486));
        EXPECT_EQ(-1, engine_call_answer(id, 183));
        EXPECT_EQ(-1, engine_call_hangup(id));
        EXPECT_EQ(-1, engine_call_hold(id, 1));
        EXPECT_EQ(-1, engine_call_hold(id, 0));
        EXPECT_EQ(-1, engine_call_mute(id, 1));
        EXPECT_EQ(-1, engine_call_send_dtmf(id, "1"));
        EXPECT_EQ(-1, engine_call_transfer(id, "carol"));
        EXPECT_EQ(-1, engine_call_stats(id, &rx, &tx, codec, sizeof codec));
    }
    // An id in range without a call, and an empty target.
    int idle = live_call == 3 ? 2 : 3;
    EXPECT_EQ(-1, engine_call_answer(idle, 200));
    EXPECT_EQ(-1, engine_call_hangup(idle));
    EXPECT_EQ(-1, engine_call_hold(idle, 1));
    EXPECT_EQ(-1, engine_call_mute(idle, 1));
    EXPECT_EQ(-1, engine_call_send_dtmf(idle, "1"));
    EXPECT_EQ(-1, engine_call_transfer(live_call, ""));
    EXPECT_EQ(-1, engine_call_transfer(live_call, nullptr));
    EXPECT_STREQ("marker", engine_last_error());
    EXPECT_EQ(1, engine_call_count());
}

TEST(Calls, HoldAndResumeBothWays)
{
    NEED_LIVE_CALL();
    struct Row {
        const char *why;
        bool ours;   // this side holds or resumes; else bob does
        bool hold;
        int media;   // EV_MEDIA_STATE value
        const char *direction; // in the re-INVITE the other side received
    };
    const Row rows[] = {
        {"we hold", true, true, 2, "sendonly"},
        {"we resume", true, false, 1, "sendrecv"},
        {"bob holds", false, true, 3, "sendonly"},
        {"bob resumes", false, false, 1, "sendrecv"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        int mark = recorder_mark();
        int reinvites = r.ours ? sip_ua_received_count(bob, "INVITE") : 0;
        int bob_sent = r.ours ? 0 : ua_sent_count(bob, "INVITE");
        if (r.ours)
            EXPECT_EQ(0, engine_call_hold(live_call, r.hold ? 1 : 0));
        else
            EXPECT_EQ(0, r.hold ? sip_ua_hold(bob) : sip_ua_resume(bob));
        engine_event ev;
        ASSERT_GE(wait_event(mark, EV_MEDIA_STATE, live_call, -1, &ev), 0) << events();
        EXPECT_EQ(r.media, ev.value) << events();
        // Under load a re-INVITE may be sent again before its answer: a copy counts too.
        if (r.ours) {
            ASSERT_LE(reinvites + 1, wait_ua(bob, "INVITE", reinvites + 1)) << sip_ua_dump_text(bob);
            EXPECT_EQ(r.direction, sdp_direction(ua_message(bob, "INVITE", reinvites + 1)));
        } else {
            ASSERT_LE(bob_sent + 1, wait_ua(bob, "INVITE", bob_sent + 1, 0)) << sip_ua_dump_text(bob);
            static char sent_by_bob[16384];
            sip_ua_sent(bob, "INVITE", bob_sent + 1, sent_by_bob, sizeof sent_by_bob);
            EXPECT_EQ(r.direction, sdp_direction(sent_by_bob));
        }
        // Local hold leaves the conference alone; the others wire the call up again.
        int slot = pjsua_call_get_conf_port(live_call);
        if (r.media != 2) {
            EXPECT_TRUE(conf_connected(slot, 0));
            EXPECT_TRUE(conf_connected(0, slot));
        }
    }
    pjsua_call_info ci;
    ASSERT_EQ(PJ_SUCCESS, pjsua_call_get_info(live_call, &ci));
    EXPECT_EQ(PJSIP_INV_STATE_CONFIRMED, ci.state);
}

TEST(Calls, DtmfBothWays)
{
    NEED_LIVE_CALL();
    int before = sip_ua_event_count(bob, "CALL_DTMF_START");
    char digits[64];
    sip_ua_dtmf_digits(bob, digits, sizeof digits);
    std::string already = digits;
    EXPECT_EQ(0, engine_call_send_dtmf(live_call, "123#"));
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_DTMF_START", before + 4, SIP_STEP_MS, nullptr)) << sip_ua_dump_text(bob);
    sip_ua_dtmf_digits(bob, digits, sizeof digits);
    EXPECT_EQ(already + "123#", digits);
    EXPECT_EQ(0, sip_ua_received_count(bob, "INFO"));

    // With the SIP INFO method chosen, digits go as INFO requests.
    engine_set_dtmf_mode(DTMF_SIP_INFO);
    EXPECT_EQ(0, engine_call_send_dtmf(live_call, "9"));
    engine_set_dtmf_mode(DTMF_RFC2833);
    ASSERT_LE(1, wait_ua(bob, "INFO", 1)) << sip_ua_dump_text(bob);
    EXPECT_NE(nullptr, strstr(sip_msg_body(ua_message(bob, "INFO", 1)), "Signal=9"));

    // bob's telephone events arrive as EV_DTMF, one per digit, method RFC 2833.
    int mark = recorder_mark();
    ASSERT_EQ(0, sip_ua_send_dtmf(bob, "5*"));
    engine_event ev;
    ASSERT_GE(wait_event(mark, EV_DTMF, live_call, 0, &ev), 0) << events();
    EXPECT_STREQ("5", ev.text);
    int second = wait_event(mark + 1, EV_DTMF, live_call, -1, &ev);
    ASSERT_GE(second, 0) << events();
    EXPECT_STREQ("*", ev.text);
    EXPECT_EQ(0, ev.value);
}

TEST(Calls, HangUpEndsTheCall)
{
    NEED_LIVE_CALL();
    int id = live_call;
    live_call = -1;
    int mark = recorder_mark();
    int byes = sip_ua_received_count(bob, "BYE");
    EXPECT_EQ(0, engine_call_hangup(id));
    engine_event ev;
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6, &ev), 0) << events();
    EXPECT_EQ(1, ev.outgoing);
    EXPECT_LE(byes + 1, wait_ua(bob, "BYE", byes + 1));
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
    EXPECT_EQ(-1, engine_call_send_dtmf(id, "1"));
    EXPECT_EQ(-1, engine_call_hangup(id));
    // The microphone test may run again.
    EXPECT_EQ(0, engine_audio_test_start());
    engine_audio_test_stop();
}

// Incoming calls: the 180 goes out before the application hears of the call; muting before
// the media is up connects only the speaker path; 183 leaves the sound device alone, 200
// opens it; 486 rejects.
TEST(Calls, AnswerWithEarlyMediaMuteAndUnmute)
{
    ASSERT_GE(bob, 0);
    char alice[128];
    snprintf(alice, sizeof alice, "sip:alice@127.0.0.1:%d", env.udp_port);
    int mark = recorder_mark();
    int ringing = sip_ua_received_count(bob, "SIP/2.0 180");
    ASSERT_EQ(0, sip_ua_dial(bob, alice));
    engine_event ev;
    ASSERT_GE(wait_event(mark, EV_INCOMING_CALL, -1, -1, &ev), 0) << events();
    int id = ev.call_id;
    EXPECT_STREQ("bob", ev.number);
    EXPECT_EQ(1, ev.value) << "the INVITE came from the server";
    // The server routed it to the Contact we registered: its Request-URI carries the
    // Contact's secret parameter, which no message of ours ever showed bob.
    static char invite[16384];
    invite[0] = 0;
    std::string key = engine_contact_key();
    ASSERT_FALSE(key.empty());
    // kamailio writes its dump about every 100 ms: the last INVITE it sent alice is this one.
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] {
        return sip_server_message(0, "INVITE sip:alice@", 0, invite, sizeof invite) > 0 && strstr(invite, key.c_str());
    })) << "kamailio sent no INVITE to the registered Contact: " << invite;
    std::string request_line(invite, strcspn(invite, "\r\n"));
    EXPECT_NE(std::string::npos, request_line.find(key)) << request_line;
    EXPECT_EQ(PJSIP_INV_STATE_EARLY, incoming_seen.state);
    EXPECT_EQ(180, incoming_seen.last_status);
    EXPECT_LE(ringing + 1, wait_ua(bob, "SIP/2.0 180", ringing + 1)) << sip_ua_dump_text(bob);

    EXPECT_EQ(0, engine_call_mute(id, 1));
    EXPECT_EQ(PJSUA_INVALID_ID, pjsua_call_get_conf_port(id));
    engine_set_warning("marker");
    int progress = sip_ua_received_count(bob, "SIP/2.0 183");
    EXPECT_EQ(0, engine_call_answer(id, 183));
    EXPECT_LE(progress + 1, wait_ua(bob, "SIP/2.0 183", progress + 1)) << sip_ua_dump_text(bob);
    EXPECT_STREQ("marker", engine_last_warning()) << "183 opened the sound device";
    // The 183 carries our answer, so the media comes up muted: the speaker path alone.
    ASSERT_GE(wait_event(mark, EV_MEDIA_STATE, id, 1), 0) << events();
    int early_slot = pjsua_call_get_conf_port(id);
    EXPECT_TRUE(conf_connected(early_slot, 0));
    EXPECT_FALSE(conf_connected(0, early_slot));

    int answered = recorder_mark();
    EXPECT_EQ(0, engine_call_answer(id, 0));
    EXPECT_STREQ("", engine_last_warning());
    EXPECT_TRUE(pjsua_snd_is_active());
    ASSERT_GE(wait_event(answered, EV_CALL_STATE, id, 5, &ev), 0) << events();
    EXPECT_EQ(0, ev.outgoing);
    EXPECT_STREQ("bob", ev.number);
    // No INCOMING state is reported: the stack reports the EARLY state of our 180 (from
    // inside the answer, so before EV_INCOMING_CALL), of the 183, then the 200 and the ACK.
    EXPECT_EQ("3 3 4 5", values_since(mark, EV_CALL_STATE, id)) << events();
    int slot = pjsua_call_get_conf_port(id);
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(conf_connected(slot, 0)) << "the speaker path";
    EXPECT_FALSE(conf_connected(0, slot)) << "the microphone of a muted call";
    EXPECT_EQ(0, engine_call_mute(id, 0));
    EXPECT_TRUE(conf_connected(0, slot));
    EXPECT_EQ(0, engine_call_mute(id, 1));
    EXPECT_FALSE(conf_connected(0, slot));
    EXPECT_TRUE(conf_connected(slot, 0));

    // bob hangs up.
    int ended = recorder_mark();
    ASSERT_EQ(0, sip_ua_hangup(bob));
    ASSERT_GE(wait_event(ended, EV_CALL_STATE, id, 6, &ev), 0) << events();
    EXPECT_EQ(-1, engine_call_mute(id, 0));
}

TEST(Calls, RejectWithBusy)
{
    ASSERT_GE(bob, 0);
    char alice[128];
    snprintf(alice, sizeof alice, "sip:alice@127.0.0.1:%d", env.udp_port);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
    int mark = recorder_mark();
    ASSERT_EQ(0, sip_ua_dial(bob, alice));
    engine_event ev;
    ASSERT_GE(wait_event(mark, EV_INCOMING_CALL, -1, -1, &ev), 0) << events();
    int id = ev.call_id;
    int busy = sip_ua_received_count(bob, "SIP/2.0 486");
    // The stack would abort the process on these: refused, and the call still rings.
    for (int code : {-1, 1, 99, 700, 100000})
        EXPECT_EQ(-1, engine_call_answer(id, code)) << code;
    EXPECT_TRUE(pjsua_call_is_active(id));
    engine_set_warning("marker");
    EXPECT_EQ(0, engine_call_answer(id, 486));
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6, &ev), 0) << events();
    EXPECT_EQ(486, ev.code);
    EXPECT_LE(busy + 1, wait_ua(bob, "SIP/2.0 486", busy + 1)) << sip_ua_dump_text(bob);
    EXPECT_STREQ("marker", engine_last_warning());
    EXPECT_EQ(-1, engine_call_answer(id, 200)) << "the call is gone";
}

// An INVITE straight to the phone from the server's own host (the learnt list ignores
// ports), without the registered Contact's secret parameter, is not the server's: reported
// with value 0, so it rings and is never auto-answered.
TEST(Calls, AStraightInviteWithoutTheContactKeyIsNotTheServers)
{
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
    int mark = recorder_mark();
    sip_probe_result r;
    ASSERT_EQ(0, sip_probe(SIP_PROBE_INVITE, "127.0.0.1", "127.0.0.1", engine_transport_port(TRANSPORT_UDP), 0, 60000,
                           "to_user=alice from_user=straight", &r));
    EXPECT_EQ(0, strncmp(r.first, "SIP/2.0 1", 9)) << r.first << ": the stack answers nothing by itself";
    engine_event ev;
    ASSERT_GE(wait_event(mark, EV_INCOMING_CALL, -1, -1, &ev), 0) << events();
    EXPECT_EQ(0, ev.value);
    EXPECT_STREQ("straight", ev.number);
    EXPECT_EQ(-1, recorder_wait_after(mark, EV_REQUEST_REFUSED, 0, nullptr)) << "it came from the server's host";
    EXPECT_EQ(0, engine_call_hangup(ev.call_id));
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, ev.call_id, 6), 0) << events();
    // Nothing else we send carries the parameter: not the Contact of our INVITEs to bob.
    const char *sent = ua_message(bob, "INVITE", 0);
    EXPECT_EQ(nullptr, strstr(sent, "nuv-key")) << sent;
}

// Digits for a far end whose answer has no telephone-event go as SIP INFO.
TEST(Calls, DtmfFallsBackToSipInfo)
{
    sip_sipp uas = {};
    int mark;
    int id = call_far_end("uas-no-dtmf-events", "", &uas, &mark);
    ASSERT_GE(id, 0) << engine_last_error() << events();
    // Only 0-9, *, #, A-D (a-d taken as A-D) go out; anything else refuses the whole text.
    for (const char *bad : {"R", "1\r\n", "5x", "E", " "}) {
        engine_clear_error();
        EXPECT_EQ(-1, engine_call_send_dtmf(id, bad)) << bad;
        EXPECT_STREQ("Not a DTMF digit", engine_last_error()) << bad;
    }
    EXPECT_EQ(0, engine_call_send_dtmf(id, "d"));
    EXPECT_EQ(0, engine_call_send_dtmf(id, "4#"));
    static char messages[65536];
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] {
        sip_sipp_messages(&uas, messages, sizeof messages);
        return strstr(messages, "Signal=#") != nullptr;
    })) << messages;
    EXPECT_NE(nullptr, strstr(messages, "Signal=D"));
    EXPECT_EQ(nullptr, strstr(messages, "Signal=R"));
    EXPECT_EQ(nullptr, strstr(messages, "Signal=1"));
    EXPECT_EQ(nullptr, strstr(messages, "Signal=5"));
    EXPECT_NE(nullptr, strstr(messages, "Signal=4"));
    EXPECT_NE(nullptr, strstr(messages, "INFO sip:uas@127.0.0.1"));
    EXPECT_EQ(0, engine_call_hangup(id));
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6), 0) << events();
    sip_sipp_stop(&uas);
}

// A hold or resume asked for while the previous re-INVITE is still open is refused, and the
// last-error text gives the stack's reason.
TEST(Calls, HoldWhileAReInviteIsOpenSaysWhy)
{
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
    sip_sipp uas = {};
    int mark;
    int id = call_far_end("uas-silent-reinvite", "", &uas, &mark);
    ASSERT_GE(id, 0) << engine_last_error() << events();
    EXPECT_EQ(0, engine_call_hold(id, 1));
    engine_clear_error();
    EXPECT_EQ(-1, engine_call_hold(id, 1));
    std::string why = engine_last_error();
    EXPECT_EQ(0u, why.find("Could not hold the call: ")) << why;
    engine_clear_error();
    EXPECT_EQ(-1, engine_call_hold(id, 0));
    why = engine_last_error();
    EXPECT_EQ(0u, why.find("Could not resume the call: ")) << why;
    EXPECT_EQ(0, engine_call_hangup(id));
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6), 0) << events();
    sip_sipp_stop(&uas);
}

// An outgoing call the far end refuses, and an incoming call its caller cancels, end with
// the code of the refusal and of the cancel.
TEST(Calls, RefusedAndCancelledCallsEndWithTheirCodes)
{
    ASSERT_GE(bob, 0);
    int mark;
    int id = call_bob(&mark);
    ASSERT_GE(id, 0) << engine_last_error() << sip_ua_dump_text(bob);
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 3), 0) << events();
    ASSERT_EQ(0, sip_ua_hangup(bob));
    engine_event ev;
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6, &ev), 0) << events();
    EXPECT_EQ(486, ev.code) << ev.text;
    EXPECT_EQ(1, ev.outgoing);
    EXPECT_STREQ("bob", ev.number);
    EXPECT_EQ("1 3 6", values_since(mark, EV_CALL_STATE, id)) << events();

    char alice[128];
    snprintf(alice, sizeof alice, "sip:alice@127.0.0.1:%d", env.udp_port);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
    mark = recorder_mark();
    ASSERT_EQ(0, sip_ua_dial(bob, alice));
    ASSERT_GE(wait_event(mark, EV_INCOMING_CALL, -1, -1, &ev), 0) << events();
    id = ev.call_id;
    ASSERT_EQ(0, sip_ua_hangup(bob));
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6, &ev), 0) << events();
    EXPECT_EQ(487, ev.code) << ev.text;
    EXPECT_EQ(0, ev.outgoing);
    EXPECT_STREQ("bob", ev.number);
    EXPECT_EQ(-1, wait_event(mark, EV_CALL_STATE, id, 5, nullptr, 0)) << events();
}

// Digest credentials go only to the SIP server, and never for a request inside a call.
// Kamailio's challenge to our INVITE was answered (the calls above went through it). Far
// ends that challenge what we send inside the call get no credentials: from the server's own
// address with a realm of their own or with the server's (which they see in our requests),
// registered behind the server and challenging through it, or calling us from another host
// (let in with server_only off). A far end behind the server that answers our re-INVITE
// under "CSeq: <n> ACK" finds the same transaction in the stack (INVITE and ACK share one),
// and the server passes that answer on from its own address: it gets none either. A failed
// re-INVITE leaves the call up; the phone ends the call at the BYE, whatever its answer. A
// far end at another host, called straight or at bob's asking, that challenges the INVITE
// from the server's address and with its realm gets none: the INVITE did not go to the
// server. Nor does a callee on the server's address that challenges our CANCEL.
TEST(Calls, ChallengesFromOthersGetNoCredentials)
{
    static char msg[16384];
    int invites = sip_server_message_count(1, "INVITE sip:bob");
    bool answered = false;
    for (int i = 1; i <= invites && !answered; i++)
        answered = sip_server_message(1, "INVITE sip:bob", i, msg, sizeof msg) > 0 &&
                   strstr(msg, "Proxy-Authorization: Digest username=\"alice\", realm=\"127.0.0.1\"");
    EXPECT_TRUE(answered) << "no INVITE with alice's credentials among " << invites;
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
    if (credentials_watch.id < 0) {
        ASSERT_EQ(PJ_SUCCESS, pjsip_endpt_register_module(pjsua_get_pjsip_endpt(), &credentials_watch));
    }

    // ELSEWHERE and TRANSFERRED_ELSEWHERE: a far end listening on every address, called at
    // 127.0.0.3 straight from the dial box or at bob's asking; its answers leave from
    // 127.0.0.1, the server's address, and it refuses the call.
    // CANCELLED: a callee on the server's address that rings, and the phone hangs up.
    enum { CALLEE, CALLEE_BEHIND_SERVER, CALLER, ELSEWHERE, TRANSFERRED_ELSEWHERE, CANCELLED };
    struct Row {
        const char *why;
        int far_end;
        const char *scenario;
        const char *keys;  // sipp keys of the scenario
        int hold;          // 1: the phone holds the call, and the far end challenges the re-INVITE
        int challenges;    // the far end's challenges it sends
        const char *challenge;
        const char *logged; // what the phone's log gains, or null
    };
    const Row rows[] = {
        {"a callee on the server's address, with a realm of its own", CALLEE, "uas-challenge",
         "-key realm far-end.example", 1, 2, "SIP/2.0 401 Unauthorized", nullptr},
        {"a callee on the server's address, with the server's realm", CALLEE, "uas-challenge-bye",
         "-key realm 127.0.0.1", 0, 1, "SIP/2.0 407 Proxy Authentication Required", nullptr},
        {"a callee registered behind the server, through it, with the server's realm", CALLEE_BEHIND_SERVER,
         "uas-challenge-bye", "-key realm 127.0.0.1", 0, 1, "SIP/2.0 407 Proxy Authentication Required", nullptr},
        {"a caller from another host, with the server's realm", CALLER, "uac-challenge-bye", "-key realm 127.0.0.1",
         0, 1, "SIP/2.0 401 Unauthorized", nullptr},
        {"a callee behind the server challenging the re-INVITE through it, with the server's realm",
         CALLEE_BEHIND_SERVER, "uas-challenge-reinvite", "-key realm 127.0.0.1 -key cseq_method INVITE", 1, 1,
         "SIP/2.0 401 Unauthorized", "to INVITE (inside a call)"},
        // Regression: the answer's CSeq method, not the transaction's, decided whether the
        // request was inside a call, and ACK fell to the rule for the server's challenges.
        {"the same, its challenge under CSeq ACK, which the server passes on unmatched", CALLEE_BEHIND_SERVER,
         "uas-challenge-reinvite", "-key realm 127.0.0.1 -key cseq_method ACK", 1, 1, "SIP/2.0 401 Unauthorized",
         " ACK is not our request's)"},
        // Regression: a challenge to a call was answered whenever it came from the server's
        // address, wherever the phone had sent the INVITE (and so sent the INVITE again there).
        {"a callee called at another host, challenging the INVITE from the server's address and realm",
         ELSEWHERE, "uas-challenge-invite", "-key realm 127.0.0.1", 0, 1, "SIP/2.0 401 Unauthorized",
         "(our INVITE went to 127.0.0.3:"},
        {"the same callee, called when bob behind the server transfers us to it", TRANSFERRED_ELSEWHERE,
         "uas-challenge-invite", "-key realm 127.0.0.1", 0, 1, "SIP/2.0 401 Unauthorized",
         "(our INVITE went to 127.0.0.3:"},
        {"a callee on the server's address challenging our CANCEL, with the server's realm", CANCELLED,
         "uas-challenge-cancel", "-key realm 127.0.0.1", 0, 1, "SIP/2.0 401 Unauthorized", "to CANCEL (never answered)"},
    };
    static char messages[65536];
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        LONG sent = credentials_sent_astray;
        size_t log_before = test_read_file(log_path).size();
        sip_sipp peer = {};
        int mark, id;
        char args[256];
        if (r.far_end == CALLER) {
            account_config open = alice_account(TRANSPORT_UDP, SRTP_OFF);
            open.server_only = 0;
            mark = recorder_mark();
            ASSERT_EQ(0, engine_account_apply(&open));
            ASSERT_GE(wait_event(mark, EV_REGISTRATION, 0, 1), 0) << events();
            snprintf(args, sizeof args, "-i 127.0.0.2 -m 1 -s alice -key from_user caller9 %s 127.0.0.1:%d", r.keys,
                     engine_transport_port(TRANSPORT_UDP));
            mark = recorder_mark();
            ASSERT_EQ(0, sip_sipp_start(r.scenario, args, &peer));
            engine_event ev;
            ASSERT_GE(wait_event(mark, EV_INCOMING_CALL, -1, -1, &ev), 0) << events();
            EXPECT_EQ(0, ev.value);
            id = ev.call_id;
            EXPECT_EQ(0, engine_call_answer(id, 0));
            ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 5), 0) << events();
        } else if (r.far_end == CANCELLED) {
            snprintf(args, sizeof args, "-i 127.0.0.1 -m 1 %s", r.keys);
            ASSERT_EQ(0, sip_sipp_start(r.scenario, args, &peer));
            char target[64];
            snprintf(target, sizeof target, "sip:uas@127.0.0.1:%d", peer.port);
            mark = recorder_mark();
            id = engine_call_make(target);
            ASSERT_GE(id, 0) << engine_last_error();
            ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 3), 0) << events();
        } else if (r.far_end == ELSEWHERE || r.far_end == TRANSFERRED_ELSEWHERE) {
            snprintf(args, sizeof args, "-i 0.0.0.0 -m 1 %s", r.keys);
            ASSERT_EQ(0, sip_sipp_start(r.scenario, args, &peer));
            char target[64];
            snprintf(target, sizeof target, "sip:evil@127.0.0.3:%d", peer.port);
            if (r.far_end == ELSEWHERE) {
                mark = recorder_mark();
                id = engine_call_make(target);
                ASSERT_GE(id, 0) << engine_last_error();
            } else {
                int first = call_bob(&mark);
                ASSERT_GE(first, 0) << engine_last_error() << sip_ua_dump_text(bob);
                ASSERT_EQ(0, sip_ua_answer(bob));
                ASSERT_GE(wait_event(mark, EV_CALL_STATE, first, 5), 0) << events();
                ASSERT_EQ(0, sip_ua_transfer(bob, target));
                ASSERT_GE(wait_event(mark, EV_BEING_TRANSFERRED, first, -1), 0) << events();
                struct Placed {
                    static int match(const engine_event *e, const void *ctx)
                    {
                        return e->outgoing && e->call_id != *(const int *)ctx;
                    }
                };
                engine_event ev;
                ASSERT_GE(recorder_wait_after(mark, EV_CALL_STATE, SIP_STEP_MS, &ev, Placed::match, &first), 0)
                    << events();
                id = ev.call_id;
            }
        } else {
            id = call_far_end(r.scenario, r.keys, &peer, &mark, r.far_end == CALLEE_BEHIND_SERVER);
            ASSERT_GE(id, 0) << engine_last_error() << events();
        }
        if (r.hold) {
            // The call is confirmed once its ACK has gone.
            ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 5), 0) << events();
            InterlockedExchange(&reinvite_cseq, -1);
            LONG acks = reinvite_acks;
            EXPECT_EQ(0, engine_call_hold(id, 1));
            // The re-INVITE's challenge is acknowledged; the call stays up, not held.
            EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] { return reinvite_acks > acks; })) << events();
            EXPECT_TRUE(pjsua_call_is_active(id));
            EXPECT_EQ(-1, wait_event(mark, EV_CALL_STATE, id, 6, nullptr, 0)) << events();
        }
        if (r.far_end == ELSEWHERE || r.far_end == TRANSFERRED_ELSEWHERE) {
            engine_event ev;
            ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6, &ev), 0) << events();
            EXPECT_EQ(401, ev.code) << ev.text;
            engine_call_hangup_all();
        } else {
            EXPECT_EQ(0, engine_call_hangup(id));
            ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6), 0) << "the call did not end on the phone" << events();
        }
        // The stack reports the end at once and lets the call go once the BYE is answered:
        // a BYE sent again with credentials, which the far end leaves unanswered, would hold
        // it until that transaction times out, and would have been counted by then.
        EXPECT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
        EXPECT_EQ(sent, credentials_sent_astray) << "credentials went out inside a call or past the server";
        EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] {
            sip_sipp_messages(&peer, messages, sizeof messages);
            int n = 0;
            for (const char *p = strstr(messages, r.challenge); p; p = strstr(p + 1, r.challenge))
                n++;
            return n >= r.challenges;
        })) << messages;
        sip_sipp_stop(&peer);
        sip_sipp_messages(&peer, messages, sizeof messages);
        EXPECT_EQ(nullptr, strstr(messages, "Authorization:")) << messages;
        if (r.logged) {
            EXPECT_NE(std::string::npos, test_read_file(log_path).find(r.logged, log_before)) << r.logged;
        }
        if (r.far_end == CALLEE_BEHIND_SERVER) {
            // The next far end behind the server is dave's only binding.
            snprintf(args, sizeof args, "127.0.0.1:%d", peer.port);
            EXPECT_EQ(0, sip_server_bind("dave", "dave-auth", "dave-pw", args, 0));
        }
        if (r.far_end == CALLER) {
            ASSERT_EQ(0, register_alice(TRANSPORT_UDP, SRTP_OFF)) << events();
        }
    }
}

// A start whose server names did not resolve (or a registrar that answers from an address
// its name does not give) leaves no learnt address or realm. The REGISTER's challenge
// teaches the realm whatever its source, so kamailio's challenge to the next call is
// answered.
TEST(Calls, CallsAreAuthorisedAfterAStartWithoutTheServersAddress)
{
    ASSERT_GE(bob, 0);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
    engine_server_addr_reset();
    engine_server_realms_reset();
    int mark = recorder_mark();
    ASSERT_EQ(PJ_SUCCESS, pjsua_acc_set_registration(engine_account_id(), PJ_TRUE));
    ASSERT_GE(wait_event(mark, EV_REGISTRATION, 0, 1), 0) << events();
    EXPECT_EQ(1, engine_server_realm_known("127.0.0.1"));
    int closed = sip_ua_event_count(bob, "CALL_CLOSED");
    int id = call_bob(&mark);
    ASSERT_GE(id, 0) << engine_last_error() << events();
    EXPECT_EQ(0, engine_call_hangup(id));
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6), 0) << events();
    EXPECT_EQ(0, sip_ua_wait_event(bob, "CALL_CLOSED", closed + 1, SIP_STEP_MS, nullptr)) << sip_ua_dump_text(bob);
}

// We transfer bob to carol: bob gets the REFER and reports in NOTIFYs; the first report is
// a 100 (usually the stack's own "Accepted"); after the final 200 our call is hung up with
// 410 and no further report follows.
TEST(Calls, BlindTransferHangsUpAfterTheTargetAnswers)
{
    ASSERT_GE(bob, 0);
    ASSERT_GE(carol, 0);
    int mark;
    int id = call_bob(&mark);
    ASSERT_GE(id, 0) << engine_last_error() << sip_ua_dump_text(bob);
    ASSERT_EQ(0, sip_ua_answer(bob));
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 5), 0) << events();

    int carol_calls = sip_ua_event_count(carol, "CALL_ESTABLISHED");
    int xfer = recorder_mark();
    EXPECT_EQ(0, engine_call_transfer(id, "carol"));
    engine_event ev;
    ASSERT_GE(wait_event(xfer, EV_TRANSFER_STATUS, id, -1, &ev), 0) << events();
    // The stack reports the REFER's acceptance as 100 "Accepted"; bob's first NOTIFY (100
    // "Trying") may overtake it through the proxy, and then comes first.
    EXPECT_EQ(100, ev.code);
    EXPECT_TRUE(strcmp(ev.text, "Accepted") == 0 || strcmp(ev.text, "Trying") == 0) << ev.text;
    EXPECT_EQ(0, ev.value);
    int final_at = wait_event(xfer, EV_TRANSFER_STATUS, id, 1, &ev);
    ASSERT_GE(final_at, 0) << events();
    EXPECT_EQ(200, ev.code);
    ASSERT_GE(wait_event(xfer, EV_CALL_STATE, id, 6, &ev), 0) << events();
    EXPECT_EQ(410, ev.code);
    EXPECT_EQ(0, sip_ua_wait_event(carol, "CALL_ESTABLISHED", carol_calls + 1, SIP_STEP_MS, nullptr)) << sip_ua_dump_text(carol);

    // What bob saw: the REFER naming carol, then our BYE; he sent the NOTIFYs.
    char refer_to[256] = "";
    ASSERT_GT(sip_msg_header(ua_message(bob, "REFER", 1), "Refer-To", refer_to, sizeof refer_to), 0);
    char carol_uri[64];
    snprintf(carol_uri, sizeof carol_uri, "sip:carol@127.0.0.1:%d", env.udp_port);
    EXPECT_NE(nullptr, strstr(refer_to, carol_uri)) << refer_to;
    static char notify[16384];
    ASSERT_GT(sip_ua_sent(bob, "NOTIFY", 0, notify, sizeof notify), 0) << sip_ua_dump_text(bob);
    EXPECT_EQ(0, strncmp(sip_msg_body(notify), "SIP/2.0 200", 11)) << notify;

    int transfers = recorder_count(EV_TRANSFER_STATUS);
    Sleep(1000);
    EXPECT_EQ(transfers, recorder_count(EV_TRANSFER_STATUS)) << events();
    EXPECT_EQ(final_at, wait_event(xfer, EV_TRANSFER_STATUS, id, 1, &ev, 0)) << "a second final report";
    sip_ua_hangup(carol);
    sip_ua_hangup(bob);
}

// Places a call to bob, lets it ring, mutes it when asked, and cancels it. Its id, or -1.
int ring_and_cancel(bool mute)
{
    int mark = recorder_mark();
    int rang = sip_ua_event_count(bob, "CALL_INCOMING");
    int id = engine_call_make("bob");
    if (id < 0 || sip_ua_wait_event(bob, "CALL_INCOMING", rang + 1, SIP_STEP_MS, nullptr) != 0)
        return -1;
    if (mute && engine_call_mute(id, 1) != 0)
        return -1;
    if (engine_call_hangup(id) != 0 || wait_event(mark, EV_CALL_STATE, id, 6) < 0)
        return -1;
    return wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }) ? id : -1;
}

// A blind transfer the target refuses is reported with the target's code, and our call
// stays up.
TEST(Calls, RefusedBlindTransferLeavesTheCallUp)
{
    ASSERT_GE(bob, 0);
    int mark;
    int id = call_bob(&mark);
    ASSERT_GE(id, 0) << engine_last_error() << sip_ua_dump_text(bob);
    ASSERT_EQ(0, sip_ua_answer(bob));
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 5), 0) << events();

    int xfer = recorder_mark();
    EXPECT_EQ(0, engine_call_transfer(id, "nobody"));
    engine_event ev;
    ASSERT_GE(wait_event(xfer, EV_TRANSFER_STATUS, id, 1, &ev), 0) << events();
    EXPECT_EQ(404, ev.code) << ev.text;
    EXPECT_TRUE(pjsua_call_is_active(id));
    EXPECT_EQ(-1, wait_event(xfer, EV_CALL_STATE, id, 6, nullptr, 0)) << events();
    EXPECT_EQ(0, engine_call_hangup(id));
    ASSERT_GE(wait_event(xfer, EV_CALL_STATE, id, 6), 0) << events();
}

// bob transfers us to carol: the stack accepts and calls carol itself, audio only, with the
// microphone connected even on an id whose earlier call was muted.
TEST(Calls, BeingTransferredCallsTheTarget)
{
    ASSERT_GE(bob, 0);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
    // The stack hands out ids in turn: a muted call, two more, then the call bob transfers;
    // the call the stack places next takes the muted call's id again.
    int muted = ring_and_cancel(true);
    ASSERT_GE(muted, 0) << events();
    for (int i = 0; i < 2; i++)
        ASSERT_GE(ring_and_cancel(false), 0) << events();
    int mark = recorder_mark();
    int id = engine_call_make("bob");
    ASSERT_GE(id, 0) << engine_last_error();
    ASSERT_EQ((muted + 3) % 4, id) << "the stack no longer hands out ids in turn";
    int incoming = sip_ua_event_count(bob, "CALL_INCOMING") + 1;
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_INCOMING", incoming, SIP_STEP_MS, nullptr)) << sip_ua_dump_text(bob);
    ASSERT_EQ(0, sip_ua_answer(bob));
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 5), 0) << events();

    char carol_aor[128];
    sip_ua_aor(carol, carol_aor, sizeof carol_aor);
    int carol_invites = sip_ua_received_count(carol, "INVITE");
    int xfer = recorder_mark();
    ASSERT_EQ(0, sip_ua_transfer(bob, carol_aor));
    engine_event ev;
    ASSERT_GE(wait_event(xfer, EV_BEING_TRANSFERRED, id, -1, &ev), 0) << events();
    EXPECT_EQ(202, ev.code);
    EXPECT_STREQ("carol", ev.number);
    // The new call, placed by the stack.
    struct Carol {
        static int match(const engine_event *e, const void *)
        {
            return e->outgoing && strcmp(e->number, "carol") == 0 && e->value == 5;
        }
    };
    ASSERT_GE(recorder_wait_after(xfer, EV_CALL_STATE, SIP_STEP_MS, &ev, Carol::match, nullptr), 0) << events();
    int placed = ev.call_id;
    EXPECT_EQ(muted, placed);
    ASSERT_GE(wait_event(xfer, EV_MEDIA_STATE, placed, 1), 0) << events();
    int slot = pjsua_call_get_conf_port(placed);
    EXPECT_TRUE(conf_connected(slot, 0));
    EXPECT_TRUE(conf_connected(0, slot)) << "the new call inherited an earlier call's mute";
    ASSERT_GE(wait_ua(carol, "INVITE", carol_invites + 1), carol_invites + 1);
    const char *invite = ua_message(carol, "INVITE", carol_invites + 1);
    EXPECT_EQ(nullptr, strstr(invite, "m=video"));
    EXPECT_EQ(0, recorder_count(EV_REQUEST_REFUSED));

    engine_call_hangup_all();
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
}

// A REFER while our phone still rings is declined, and no call is placed.
TEST(Calls, ReferOnARingingCallIsDeclined)
{
    ASSERT_TRUE(engine_is_started());
    char target[64];
    snprintf(target, sizeof target, "sip:carol@127.0.0.1:%d", env.udp_port);
    int mark = recorder_mark();
    sip_sipp run;
    EXPECT_EQ(603, sip_early_refer("127.0.0.3", "alice", target, &run));
    engine_event ev;
    ASSERT_GE(wait_event(mark, EV_INCOMING_CALL, -1, -1, &ev), 0) << events();
    int id = ev.call_id;
    ASSERT_GE(wait_event(mark, EV_REQUEST_REFUSED, id, -1, &ev), 0) << events();
    EXPECT_STREQ("REFER", ev.text);
    EXPECT_STREQ("carol", ev.number);
    EXPECT_EQ(0, ev.code);
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6), 0) << events();
    struct Outgoing {
        static int match(const engine_event *e, const void *) { return e->outgoing; }
    };
    EXPECT_EQ(-1, recorder_wait_after(mark, EV_CALL_STATE, 0, nullptr, Outgoing::match, nullptr));
    EXPECT_EQ(-1, wait_event(mark, EV_BEING_TRANSFERRED, -1, -1, nullptr, 0));
}

// Over TLS with SRTP required the offer is RTP/SAVP with keys, and the call comes up.
TEST(Calls, TlsCallWithSrtpRequired)
{
    ASSERT_TRUE(engine_is_started());
    sip_ua_stop(bob);
    bob = sip_ua_start("bob", "bob", "bob-pw", "mediaenc=srtp-mand answer=auto");
    ASSERT_GE(bob, 0);
    ASSERT_EQ(0, register_alice(TRANSPORT_TLS, SRTP_REQUIRED)) << events();
    int mark = recorder_mark();
    int id = engine_call_make("bob");
    ASSERT_GE(id, 0) << engine_last_error();
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 5), 0) << events() << sip_ua_dump_text(bob);
    const char *invite = ua_message(bob, "INVITE", 1);
    char profile[32] = "";
    sip_sdp_profile(invite, profile, sizeof profile);
    EXPECT_STREQ("RTP/SAVP", profile);
    EXPECT_EQ(1, sip_sdp_has_crypto(invite));
    // The server received it over TLS.
    char via[256] = "";
    static char msg[16384];
    ASSERT_GT(sip_server_message(1, "INVITE sip:bob@", 0, msg, sizeof msg), 0);
    sip_msg_header(msg, "Via", via, sizeof via);
    EXPECT_NE(nullptr, strstr(via, "SIP/2.0/TLS")) << via;
    ASSERT_GE(wait_event(mark, EV_MEDIA_STATE, id, 1), 0) << events();
    EXPECT_EQ(0, engine_call_hangup(id));
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6), 0) << events();
}

TEST(Calls, ShutdownLeavesNoStackThread)
{
    // A call is up when the engine stops (bob answers by himself since the TLS case): the far
    // end gets its BYE.
    ASSERT_GE(bob, 0);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [] { return engine_call_count() == 0; }));
    int mark = recorder_mark();
    int id = engine_call_make("bob");
    ASSERT_GE(id, 0) << engine_last_error();
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 5), 0) << events() << sip_ua_dump_text(bob);
    int byes = sip_ua_received_count(bob, "BYE");
    int closed = sip_ua_event_count(bob, "CALL_CLOSED");

    EXPECT_GT(stack_threads_count(), 0);
    EXPECT_EQ(0, engine_shutdown());
    EXPECT_LE(byes + 1, wait_ua(bob, "BYE", byes + 1, 1, 60000)) << sip_ua_dump_text(bob);
    EXPECT_EQ(0, sip_ua_wait_event(bob, "CALL_CLOSED", closed + 1, 60000, nullptr)) << sip_ua_dump_text(bob);
    EXPECT_EQ(0, stack_threads_count());
    EXPECT_EQ(0, engine_call_count());
    EXPECT_EQ(0, engine_transport_port(TRANSPORT_UDP));
    EXPECT_EQ(-1, engine_call_hangup(0));
    sip_ca_remove(env.ca_pem_win);

    std::string log = test_read_file(log_path);
    char line[128];
    snprintf(line, sizeof line, "Calling sip:bob@127.0.0.1:%d (audio: default devices)", env.udp_port);
    EXPECT_NE(std::string::npos, log.find(line)) << line;
    EXPECT_NE(std::string::npos, log.find("No SIP account is active. Could not create the SIP account"));
    EXPECT_NE(std::string::npos, log.find("Refused REFER to "));
}

// NUV_TEST_SNDFAIL=3: no sound device opens, and the call goes ahead without audio.
TEST(CallsSoundFail, CallGoesAheadWithoutAudio)
{
    ASSERT_STREQ("3", getenv("NUV_TEST_SNDFAIL"));
    ASSERT_EQ(0, sip_env_load(&env)) << "run under with-kamailio.sh";
    log_path = test_temp_dir("engine-calls-sndfail") + "\\nuvphone.log";
    ASSERT_EQ(0, engine_init(recorder_sink, 0, 0, log_path.c_str(), nullptr));
    ASSERT_EQ(0, register_alice(TRANSPORT_UDP, SRTP_OFF)) << events();
    int callee = sip_ua_start("bob", "bob", "bob-pw", "answer=auto");
    ASSERT_GE(callee, 0);
    int mark = recorder_mark();
    int id = engine_call_make("bob");
    ASSERT_GE(id, 0) << engine_last_error();
    EXPECT_EQ(0u, std::string(engine_last_warning()).find("No sound device could be opened: the call has no audio. "))
        << engine_last_warning();
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 5), 0) << events();
    ASSERT_GE(wait_event(mark, EV_MEDIA_STATE, id, 1), 0) << events();
    EXPECT_EQ(0, engine_call_hangup(id));
    ASSERT_GE(wait_event(mark, EV_CALL_STATE, id, 6), 0) << events();
    sip_ua_stop_all();
    engine_shutdown();
    char line[128];
    snprintf(line, sizeof line, "Calling sip:bob@127.0.0.1:%d (audio: none (fallback))", env.udp_port);
    EXPECT_NE(std::string::npos, test_read_file(log_path).find(line)) << line;
}
