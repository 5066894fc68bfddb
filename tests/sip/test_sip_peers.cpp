// The SIP peers of the engine tests, proved against each other: kamailio routes calls
// between baresip agents, the sipp probes see answers where something answers and none
// where nothing does, the scripted registrar and the early REFER work, the CA goes in and
// out of the ROOT store, and the support code itself behaves.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <gtest/gtest.h>

#include "support/event_recorder.h"
#include "support/sip_peers.h"
#include "support/unix_cmd.h"
#include "support/wait_for.h"

static sip_env env;

class SipPeers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, sip_env_load(&env)) << "run under with-kamailio.sh"; }
    void TearDown() override { sip_ua_stop_all(); }

    // Waits for the agent to have received n messages starting with what; returns how many it
    // has.
    static int wait_received(int ua, const char *what, int n)
    {
        wait_for(SIP_STEP_MS, [&] { return sip_ua_received_count(ua, what) >= n; });
        return sip_ua_received_count(ua, what);
    }

    // The agent's log and events, for a failure message.
    static const char *dump(int ua)
    {
        static char buf[8192];
        sip_ua_dump(ua, buf, sizeof buf);
        return buf;
    }
};

TEST_F(SipPeers, EnvironmentNamesTheServerAndTheCa)
{
    EXPECT_GT(env.udp_port, 0);
    EXPECT_NE(env.tcp_port, env.tls_port);
    char head[64] = "";
    EXPECT_GT(unix_file_read(env.ca_pem, head, sizeof head), 0);
    EXPECT_EQ(0, strncmp(head, "-----BEGIN CERTIFICATE-----", 27));
    FILE *f = fopen(env.ca_pem_win, "rb");
    EXPECT_NE(nullptr, f) << env.ca_pem_win;
    if (f)
        fclose(f);
    char hp[64];
    sip_server_hostport(2, hp, sizeof hp);
    char want[64];
    snprintf(want, sizeof want, "127.0.0.1:%d", env.tls_port);
    EXPECT_STREQ(want, hp);
}

TEST_F(SipPeers, UnixCommandsReportStatusOutputAndTimeOut)
{
    char out[64], err[64];
    // STEP_LIMIT_MS only ends a command that hangs.
    EXPECT_EQ(3, unix_cmd_run("echo out; echo err >&2; exit 3", STEP_LIMIT_MS, out, sizeof out, err, sizeof err));
    EXPECT_STREQ("out\n", out);
    EXPECT_STREQ("err\n", err);
    // Quotes and dollars reach the shell as written.
    EXPECT_EQ(0, unix_cmd_run("x='a \"b\" $c'; printf '%s' \"$x\"", STEP_LIMIT_MS, out, sizeof out, NULL, 0));
    EXPECT_STREQ("a \"b\" $c", out);
    // A two-byte buffer keeps one byte.
    EXPECT_EQ(0, unix_cmd_run("echo long", STEP_LIMIT_MS, out, 2, NULL, 0));
    EXPECT_STREQ("l", out);

    // The time-out ends the wait, not the command's own end two minutes later.
    DWORD t0 = GetTickCount();
    EXPECT_EQ(-2, unix_cmd_run("sleep 120", 300, NULL, 0, NULL, 0));
    EXPECT_LT(GetTickCount() - t0, 120000u);

    int pid = unix_cmd_start("exec sleep 30", NULL);
    ASSERT_GT(pid, 0);
    char check[64];
    snprintf(check, sizeof check, "kill -0 %d", pid);
    EXPECT_EQ(0, unix_cmd_run(check, STEP_LIMIT_MS, NULL, 0, NULL, 0));
    EXPECT_EQ(0, unix_cmd_stop(pid));
    snprintf(check, sizeof check, "s=$(ps -o stat= -p %d); [ -z \"$s\" ] || [ \"${s#Z}\" != \"$s\" ]", pid);
    EXPECT_EQ(0, unix_cmd_run(check, STEP_LIMIT_MS, NULL, 0, NULL, 0));
}

static DWORD WINAPI post_events(LPVOID arg)
{
    int base = *(int *)arg;
    for (int i = 0; i < 200; i++) {
        engine_event ev;
        memset(&ev, 0, sizeof ev);
        ev.kind = (i % 2) ? EV_CALL_STATE : EV_DTMF;
        ev.value = base + i;
        snprintf(ev.text, sizeof ev.text, "%d", base + i);
        recorder_sink(&ev);
    }
    return 0;
}

static int value_at_least(const engine_event *ev, const void *ctx)
{
    return ev->value >= *(const int *)ctx;
}

TEST_F(SipPeers, RecorderCountsWaitsAndDumps)
{
    recorder_reset();
    int bases[2] = {0, 1000};
    HANDLE t[2];
    for (int i = 0; i < 2; i++)
        t[i] = CreateThread(NULL, 0, post_events, &bases[i], 0, NULL);
    // Waits for events still to come from the two threads.
    engine_event ev;
    int at_least = 1150;
    EXPECT_GE(recorder_wait(EV_CALL_STATE, 1, STEP_LIMIT_MS, &ev, value_at_least, &at_least), 0);
    EXPECT_GE(ev.value, 1150);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, t, TRUE, STEP_LIMIT_MS));
    CloseHandle(t[0]);
    CloseHandle(t[1]);

    EXPECT_EQ(400, recorder_count(0));
    EXPECT_EQ(200, recorder_count(EV_CALL_STATE));
    EXPECT_EQ(200, recorder_count(EV_DTMF));
    EXPECT_EQ(0, recorder_count(EV_REGISTRATION));
    EXPECT_GE(recorder_wait(EV_DTMF, 200, 0, &ev), 0);
    EXPECT_EQ(-1, recorder_wait(EV_DTMF, 201, 50, &ev));
    int v = 1001;
    EXPECT_GE(recorder_wait(EV_CALL_STATE, 1, 0, &ev, recorder_match_value, &v), 0);
    EXPECT_EQ(-1, recorder_wait(EV_REGISTRATION, 1, 50, NULL));

    int mark = recorder_mark();
    EXPECT_EQ(-1, recorder_wait_after(mark, EV_DTMF, 30, NULL));
    engine_event late;
    memset(&late, 0, sizeof late);
    late.kind = EV_REQUEST_REFUSED;
    late.call_id = -1;
    snprintf(late.text, sizeof late.text, "INVITE");
    snprintf(late.number, sizeof late.number, "127.0.0.2");
    recorder_sink(&late);
    EXPECT_EQ(mark, recorder_wait_after(mark, EV_REQUEST_REFUSED, 0, &ev, recorder_match_text, "INVITE"));
    EXPECT_STREQ("127.0.0.2", ev.number);

    static char dump[RECORDER_CAPACITY * 200];
    recorder_dump(dump, sizeof dump);
    EXPECT_NE(nullptr, strstr(dump, "EV_REQUEST_REFUSED call=-1 value=0 code=0 out=0 text='INVITE' number='127.0.0.2'"));
    EXPECT_NE(nullptr, strstr(dump, "EV_CALL_STATE=200"));
    char tiny[8];
    recorder_dump(tiny, sizeof tiny);
    EXPECT_EQ(7u, strlen(tiny));

    // Events beyond the table are counted, not kept.
    recorder_reset();
    for (int i = 0; i < RECORDER_CAPACITY + 5; i++)
        recorder_sink(&late);
    EXPECT_EQ(RECORDER_CAPACITY + 5, recorder_count(EV_REQUEST_REFUSED));
    EXPECT_EQ(-1, recorder_get(RECORDER_CAPACITY, &ev));
    EXPECT_EQ(0, recorder_get(RECORDER_CAPACITY - 1, &ev));
    recorder_reset();
}

TEST_F(SipPeers, CallThroughKamailioWithDtmfHoldAndBye)
{
    int bob = sip_ua_start("bob", "bob", "bob-pw", NULL);
    // carol registers over TCP: the server reaches her down her own connection.
    int carol = sip_ua_start("carol", "carol", "carol-pw", "codecs=pcma,pcmu transport=tcp");
    ASSERT_GE(bob, 0);
    ASSERT_GE(carol, 0);
    // baresip adds its account's transport to the URIs it dials: aim at the TCP port.
    char bob_uri[128];
    snprintf(bob_uri, sizeof bob_uri, "sip:bob@127.0.0.1:%d", env.tcp_port);

    ASSERT_EQ(0, sip_ua_dial(carol, bob_uri));
    sip_ua_event ev;
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_INCOMING", 1, SIP_STEP_MS, &ev)) << dump(bob);
    EXPECT_NE(nullptr, strstr(ev.peer, "sip:carol@"));
    ASSERT_EQ(0, sip_ua_answer(bob));
    ASSERT_EQ(0, sip_ua_wait_event(carol, "CALL_ESTABLISHED", 1, SIP_STEP_MS, NULL)) << dump(carol);
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_ESTABLISHED", 1, SIP_STEP_MS, NULL)) << dump(bob);

    // The offer as bob saw it: carol's codecs in her order, through the server's route.
    static char msg[16384];
    ASSERT_GT(sip_ua_received(bob, "INVITE", 1, msg, sizeof msg), 0);
    char text[256];
    ASSERT_GT(sip_sdp_payloads(msg, text, sizeof text), 0);
    EXPECT_EQ(0, strncmp(text, "8 0", 3)) << text;
    EXPECT_GT(sip_sdp_profile(msg, text, sizeof text), 0);
    EXPECT_STREQ("RTP/AVP", text);
    sip_sdp_direction(msg, text, sizeof text);
    EXPECT_STREQ("sendrecv", text);
    EXPECT_EQ(0, sip_sdp_has_crypto(msg));
    ASSERT_GT(sip_msg_header(msg, "Record-Route", text, sizeof text), 0);
    char rr[64];
    snprintf(rr, sizeof rr, "127.0.0.1:%d", env.udp_port);
    EXPECT_NE(nullptr, strstr(text, rr)) << text;
    EXPECT_GT(sip_msg_header(msg, "Call-ID", text, sizeof text), 0);

    ASSERT_EQ(0, sip_ua_send_dtmf(carol, "1#"));
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_DTMF_START", 2, SIP_STEP_MS, NULL)) << dump(bob);
    char digits[16];
    sip_ua_dtmf_digits(bob, digits, sizeof digits);
    EXPECT_STREQ("1#", digits);

    ASSERT_EQ(0, sip_ua_hold(bob));
    ASSERT_EQ(1, wait_received(carol, "INVITE", 1)) << dump(carol);
    ASSERT_GT(sip_ua_received(carol, "INVITE", 1, msg, sizeof msg), 0);
    sip_sdp_direction(msg, text, sizeof text);
    EXPECT_STREQ("sendonly", text);
    ASSERT_EQ(0, sip_ua_resume(bob));
    ASSERT_EQ(2, wait_received(carol, "INVITE", 2)) << dump(carol);
    ASSERT_GT(sip_ua_received(carol, "INVITE", 2, msg, sizeof msg), 0);
    sip_sdp_direction(msg, text, sizeof text);
    EXPECT_STREQ("sendrecv", text);

    ASSERT_EQ(0, sip_ua_hangup(bob));
    ASSERT_EQ(0, sip_ua_wait_event(carol, "CALL_CLOSED", 1, SIP_STEP_MS, NULL)) << dump(carol);
    EXPECT_EQ(1, sip_ua_received_count(carol, "BYE"));
    EXPECT_EQ(0, sip_ua_received_count(bob, "BYE"));
    EXPECT_GT(sip_ua_sent(bob, "BYE", 1, msg, sizeof msg), 0);
    // The server's own dump shows the same traffic: carol's INVITE, first unauthenticated
    // and challenged, then with her credentials, and bob's BYE.
    wait_for(SIP_STEP_MS, [] { return sip_server_message_count(1, "BYE") >= 1; });
    EXPECT_EQ(2, sip_server_message_count(1, "INVITE sip:bob@"));
    ASSERT_GT(sip_server_message(1, "INVITE sip:bob@", 2, msg, sizeof msg), 0);
    EXPECT_GT(sip_msg_header(msg, "Proxy-Authorization", text, sizeof text), 0);
    EXPECT_GE(sip_server_message_count(0, "SIP/2.0 407"), 1);
    EXPECT_EQ(1, sip_server_message_count(1, "BYE"));
    // bob's last answer received is carol's 200 to his BYE.
    ASSERT_GT(sip_ua_received(bob, "SIP/2.0 200", 0, msg, sizeof msg), 0);
    ASSERT_GT(sip_msg_header(msg, "CSeq", text, sizeof text), 0);
    EXPECT_NE(nullptr, strstr(text, " BYE")) << text;
}

TEST_F(SipPeers, SrtpCallFromTlsToUdp)
{
    // The path of a secure call: TLS to the server (its certificate from the test CA), UDP
    // on to the callee, SRTP end to end, and the callee's BYE back down the TLS connection.
    int bob = sip_ua_start("bob", "bob", "bob-pw", "mediaenc=srtp-mand");
    int carol = sip_ua_start("carol", "carol", "carol-pw", "transport=tls mediaenc=srtp-mand");
    ASSERT_GE(bob, 0);
    ASSERT_GE(carol, 0);
    char bob_uri[128];
    snprintf(bob_uri, sizeof bob_uri, "sip:bob@127.0.0.1:%d", env.tls_port);
    ASSERT_EQ(0, sip_ua_dial(carol, bob_uri));
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_INCOMING", 1, SIP_STEP_MS, NULL)) << dump(bob);
    ASSERT_EQ(0, sip_ua_answer(bob));
    ASSERT_EQ(0, sip_ua_wait_event(carol, "CALL_ESTABLISHED", 1, SIP_STEP_MS, NULL)) << dump(carol);

    static char msg[16384];
    ASSERT_GT(sip_ua_received(bob, "INVITE", 1, msg, sizeof msg), 0);
    char text[64];
    sip_sdp_profile(msg, text, sizeof text);
    EXPECT_STREQ("RTP/SAVP", text);
    EXPECT_EQ(1, sip_sdp_has_crypto(msg));

    ASSERT_EQ(0, sip_ua_hangup(bob));
    ASSERT_EQ(0, sip_ua_wait_event(carol, "CALL_CLOSED", 1, SIP_STEP_MS, NULL)) << dump(carol);
    ASSERT_GT(sip_ua_received(carol, "BYE", 1, msg, sizeof msg), 0);
    EXPECT_NE(nullptr, strstr(msg, ";transport=tls"));
}

TEST_F(SipPeers, BlindTransferWithReferAndNotify)
{
    int bob = sip_ua_start("bob", "bob", "bob-pw", NULL);
    int carol = sip_ua_start("carol", "carol", "carol-pw", NULL);
    int dave = sip_ua_start("dave", "dave", "dave-pw", "auth_user=dave-auth answer=auto");
    ASSERT_GE(bob, 0);
    ASSERT_GE(carol, 0);
    ASSERT_GE(dave, 0);
    char bob_aor[128], dave_aor[128];
    sip_ua_aor(bob, bob_aor, sizeof bob_aor);
    sip_ua_aor(dave, dave_aor, sizeof dave_aor);

    ASSERT_EQ(0, sip_ua_dial(carol, bob_aor));
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_INCOMING", 1, SIP_STEP_MS, NULL)) << dump(bob);
    ASSERT_EQ(0, sip_ua_answer(bob));
    ASSERT_EQ(0, sip_ua_wait_event(carol, "CALL_ESTABLISHED", 1, SIP_STEP_MS, NULL)) << dump(carol);

    ASSERT_EQ(0, sip_ua_transfer(bob, dave_aor));
    sip_ua_event ev;
    ASSERT_EQ(0, sip_ua_wait_event(carol, "TRANSFER", 1, SIP_STEP_MS, &ev)) << dump(carol);
    EXPECT_STREQ(dave_aor, ev.param);
    ASSERT_EQ(0, sip_ua_wait_event(dave, "CALL_ESTABLISHED", 1, SIP_STEP_MS, NULL)) << dump(dave);

    static char msg[16384];
    ASSERT_GT(sip_ua_received(carol, "REFER", 1, msg, sizeof msg), 0);
    char text[256];
    ASSERT_GT(sip_msg_header(msg, "Refer-To", text, sizeof text), 0);
    EXPECT_NE(nullptr, strstr(text, dave_aor));
    // bob hears of the new call's outcome in the subscription's NOTIFYs.
    ASSERT_EQ(2, wait_received(bob, "NOTIFY", 2)) << dump(bob);
    ASSERT_GT(sip_ua_received(bob, "NOTIFY", 2, msg, sizeof msg), 0);
    EXPECT_EQ(0, strncmp(sip_msg_body(msg), "SIP/2.0 200", 11)) << msg;
    ASSERT_GT(sip_msg_header(msg, "Event", text, sizeof text), 0);
    EXPECT_EQ(0, strncmp(text, "refer", 5));
}

TEST_F(SipPeers, ProbesTellAnAnswerFromSilence)
{
    sip_probe_result r;
    // kamailio answers everything, so a probe aimed at it sees an answer.
    ASSERT_EQ(0, sip_probe(SIP_PROBE_OPTIONS, "127.0.0.2", "127.0.0.1", env.udp_port, 0, 300, NULL, &r));
    EXPECT_GE(r.received, 1);
    EXPECT_EQ(0, strncmp(r.first, "SIP/2.0 407", 11)) << r.first;
    ASSERT_EQ(0, sip_probe(SIP_PROBE_INVITE, "127.0.0.2", "127.0.0.1", env.tcp_port, 1, 300,
                           "to_user=bob from_user=mallory", &r));
    EXPECT_GE(r.received, 1);
    ASSERT_EQ(0, sip_probe(SIP_PROBE_REFER, "127.0.0.3", "127.0.0.1", env.udp_port, 0, 300,
                           "to_tag=abc123 dlg_call_id=nosuchcall@127.0.0.3", &r));
    EXPECT_EQ(1, r.received);
    EXPECT_STREQ("SIP/2.0 404 Not Here", r.first);
    char log[8192];
    ASSERT_GT(unix_file_read(r.log, log, sizeof log), 0);
    EXPECT_NE(nullptr, strstr(log, ";tag=abc123"));
    EXPECT_NE(nullptr, strstr(log, "Call-ID: nosuchcall@127.0.0.3"));
    EXPECT_NE(nullptr, strstr(log, "127.0.0.3"));

    // A port where nothing listens: no answer within the wait, which ends the probe rather
    // than the INVITE's transaction time-out.
    int port = sip_free_port();
    ASSERT_GT(port, 0);
    DWORD t0 = GetTickCount();
    ASSERT_EQ(0, sip_probe(SIP_PROBE_INVITE, "127.0.0.2", "127.0.0.1", port, 0, 300, NULL, &r));
    EXPECT_EQ(0, r.received);
    EXPECT_STREQ("", r.first);
    EXPECT_LT(GetTickCount() - t0, (DWORD)SIP_TRANSACTION_MS);
    // Over TCP the same port refuses: sipp cannot run the probe, and says why.
    EXPECT_EQ(-1, sip_probe(SIP_PROBE_INVITE, "127.0.0.2", "127.0.0.1", port, 1, 300, NULL, &r));
    EXPECT_NE(nullptr, strstr(r.error, "no request sent")) << r.error;

    // A user agent answers an out-of-dialog OPTIONS from anywhere.
    int bob = sip_ua_start("bob", "bob", "bob-pw", NULL);
    ASSERT_GE(bob, 0);
    char reply[4096];
    ASSERT_EQ(0, sip_ua_command(bob, "listcalls", "", reply, sizeof reply));
    ASSERT_EQ(-1, sip_ua_command(bob, "hold", "", reply, sizeof reply));
    EXPECT_NE(0, reply[0]);
}

TEST_F(SipPeers, ScriptedRegistrarAnswersWithRouteHeaders)
{
    sip_sipp reg;
    ASSERT_EQ(0, sip_registrar_start("127.0.0.3", &reg));
    char server[64];
    snprintf(server, sizeof server, "127.0.0.3:%d", reg.port);
    int eve = sip_ua_start_at("eve", "eve", "none", server, NULL);
    ASSERT_GE(eve, 0);

    static char msg[16384];
    ASSERT_GT(sip_ua_received(eve, "SIP/2.0 200", 1, msg, sizeof msg), 0) << dump(eve);
    char text[256];
    ASSERT_GT(sip_msg_header(msg, "Path", text, sizeof text), 0);
    EXPECT_STREQ("<sip:edge@127.0.0.4;lr>", text);
    EXPECT_NE(nullptr, strstr(msg, "Service-Route: <sip:127.0.0.5;lr>"));
    EXPECT_NE(nullptr, strstr(msg, "Service-Route: <sips:127.0.0.7;lr>"));
    EXPECT_NE(nullptr, strstr(msg, "Record-Route: <sip:127.0.0.6;lr>"));
    ASSERT_GT(sip_msg_header(msg, "Contact", text, sizeof text), 0);
    EXPECT_NE(nullptr, strstr(text, ";expires=600")) << text;

    char actions[4096];
    ASSERT_GT(sip_sipp_actions(&reg, actions, sizeof actions), 0);
    EXPECT_NE(nullptr, strstr(actions, " expires=600 ua=baresip")) << actions;
    sip_ua_stop(eve);
    EXPECT_EQ(0, sip_sipp_stop(&reg));
}

TEST_F(SipPeers, EarlyReferReachesTheRingingCallee)
{
    int bob = sip_ua_start("bob", "bob", "bob-pw", NULL);
    ASSERT_GE(bob, 0);
    sip_sipp run;
    // baresip takes a REFER in the early dialog; the scenario reports whatever it answers.
    EXPECT_EQ(202, sip_early_refer("127.0.0.3", "bob", "sip:nobody@127.0.0.1", &run));
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(1, sip_ua_received_count(bob, "REFER"));
    EXPECT_EQ(1, sip_ua_received_count(bob, "CANCEL"));
}

TEST_F(SipPeers, TestCaGoesIntoTheRootStoreAndOut)
{
    EXPECT_EQ(0, sip_ca_installed(env.ca_pem_win));
    ASSERT_EQ(0, sip_ca_install(env.ca_pem_win));
    EXPECT_EQ(1, sip_ca_installed(env.ca_pem_win));
    ASSERT_EQ(0, sip_ca_install(env.ca_pem_win));
    EXPECT_EQ(0, sip_ca_remove(env.ca_pem_win));
    EXPECT_EQ(0, sip_ca_installed(env.ca_pem_win));
    EXPECT_EQ(0, sip_ca_remove(env.ca_pem_win));
    EXPECT_EQ(-1, sip_ca_install("Z:\\nonexistent\\ca.pem"));
    EXPECT_EQ(-1, sip_ca_installed("Z:\\nonexistent\\ca.pem"));
}
