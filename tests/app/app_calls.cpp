// Calls with the real program under Wine and Xvfb, its sound on PulseAudio's null sink,
// against the tests' kamailio and baresip agents: a call placed from the dial box with its
// ring-back, held and resumed, DTMF from the in-call keypad and the keyboard, hung up, then
// redialled from an empty box and ended by Esc; auto answer for calls through the server
// only, a call straight from another host that never rings, and a dial the engine refuses;
// the ring, a blind transfer by Enter in the transfer edit, park to the stored park code,
// and a ringing call declined by Esc. What is checked is what the peers saw, what the
// speaker played, the windows shown and the history file.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app_fixture.h"
#include "app_process.h"
#include "support/sip_peers.h"
#include "support/test_paths.h"
#include "support/unix_cmd.h"

namespace {

const int PROBE_WAIT_MS = 3000;
const int EXIT_COPIES_MATCH = 0;
const int HISTORY_OUT = 1;
const int HISTORY_IN = 0;

const BOOL dpi_aware = SetProcessDPIAware();

// The speaker: what the phone played into PulseAudio's null sink, recorded from its monitor
// at 8 kHz; after half a second, a little more than one 3 s ring cadence is read as the
// strongest level of each tone in any 200 ms (Hann windows 50 ms apart, whose main lobe
// takes in a 440 Hz neighbour: 450 Hz is read apart from it only while no call plays).
// The ring is 400 Hz with 450 Hz, the ring-back 400 Hz alone; a call from the agents plays
// their 440 Hz sine. Levels on the 16-bit scale; the ring's tones play at about 11800, the
// ring-back's at 6500.
// One tone is told from two by their pattern in time, which frames dropped by a starved
// sound server do not blur as they blur the levels: two tones 50 Hz apart beat, their sum
// falling to nothing every 20 ms, while one tone keeps its level. Each stretch of sound
// between silences (the cadence's pauses, dropped frames) long enough to hold a whole beat
// well inside its ends is judged by the peaks of its blocks of one 400 Hz period: steady when
// they all come near the highest, beating when some fall far below it.
enum {
    SPEAKER_RATE = 8000,
    SPEAKER_WINDOW = SPEAKER_RATE / 5,
    SPEAKER_HOP = SPEAKER_RATE / 20,
    // The first half second may still drain what was queued before a sound stopped.
    SPEAKER_SETTLE = SPEAKER_RATE / 2,
    SPEAKER_SAMPLES = SPEAKER_SETTLE + SPEAKER_RATE * 33 / 10,
    // Silence as long as this ends a stretch: 1 ms, longer than a beat's low or a tone's
    // zero crossing stays below TONE_SILENT (a few samples at most).
    STRETCH_GAP = SPEAKER_RATE / 1000,
    STRETCH_BLOCK = SPEAKER_RATE / 400,
    // The ends left out, where the sound comes and goes.
    STRETCH_EDGE = SPEAKER_RATE / 200,
    // 40 ms: what is left holds one and a half beats.
    STRETCH_MIN = SPEAKER_RATE / 25
};
// A stretch's lowest block peak against its highest: one tone's is a sample's step from 1,
// two tones' below 0.4.
const double STRETCH_STEADY = 0.8;
const double STRETCH_BEATING = 0.5;
const double TONE_PLAYS = 1500;
const double TONE_SILENT = 300;

struct speaker_tones {
    double at400;
    double at450;
    int steady;            // stretches of sound that keep their level
    int beating;           // stretches that beat
    int samples;           // recorded; SPEAKER_SAMPLES when the whole span was heard
    std::string trouble;   // why not
};

speaker_tones speaker_listen(void)
{
    speaker_tones t = {0, 0, 0, 0, 0, ""};
    std::string raw = std::string(unix_cmd_dir()) + "/speaker.raw";
    // Counted in bytes, not in time: the recorder takes a while to start on a loaded machine
    // and hands its data over in large pieces.
    std::string cmd = "rm -f '" + raw + "'; timeout 20 parec --device=nul.monitor --raw "
                      "--latency-msec=50 --format=s16le --rate=8000 --channels=1 | head -c "
                      + std::to_string(2 * SPEAKER_SAMPLES) + " > '" + raw + "'; exit 0";
    char err[512] = "";
    int status = unix_cmd_run(cmd.c_str(), 30000, NULL, 0, err, sizeof err);
    static char bytes[2 * SPEAKER_SAMPLES + 2];
    int got = unix_file_read(raw.c_str(), bytes, sizeof bytes);
    t.samples = got > 0 ? got / 2 : 0;
    if (status != 0 || t.samples != SPEAKER_SAMPLES) {
        t.trouble = "the recorder gave status " + std::to_string(status) + ": " + err;
        return t;
    }
    const short* x = (const short*)bytes;
    const double pi = 3.14159265358979323846;
    double window_sum = SPEAKER_WINDOW / 2.0;
    for (int start = SPEAKER_SETTLE; start + SPEAKER_WINDOW <= t.samples; start += SPEAKER_HOP) {
        double re400 = 0, im400 = 0, re450 = 0, im450 = 0;
        for (int n = 0; n < SPEAKER_WINDOW; n++) {
            double w = 0.5 - 0.5 * cos(2 * pi * n / SPEAKER_WINDOW);
            double v = w * x[start + n];
            double a400 = 2 * pi * 400.0 * n / SPEAKER_RATE;
            double a450 = 2 * pi * 450.0 * n / SPEAKER_RATE;
            re400 += v * cos(a400);
            im400 += v * sin(a400);
            re450 += v * cos(a450);
            im450 += v * sin(a450);
        }
        t.at400 = fmax(t.at400, 2 * sqrt(re400 * re400 + im400 * im400) / window_sum);
        t.at450 = fmax(t.at450, 2 * sqrt(re450 * re450 + im450 * im450) / window_sum);
    }
    int from = -1, quiet = 0;
    for (int i = SPEAKER_SETTLE; i <= t.samples; i++) {
        const bool silent = i == t.samples || abs(x[i]) < TONE_SILENT;
        quiet = silent ? quiet + 1 : 0;
        if (!silent && from < 0)
            from = i;
        if (from < 0 || (quiet < STRETCH_GAP && i < t.samples))
            continue;
        const int end = i - quiet + 1;
        if (end - from >= STRETCH_MIN) {
            double low = 1e9, high = 0;
            for (int b = from + STRETCH_EDGE; b + STRETCH_BLOCK <= end - STRETCH_EDGE; b += STRETCH_BLOCK) {
                int peak = 0;
                for (int n = b; n < b + STRETCH_BLOCK; n++)
                    peak = std::max(peak, abs(x[n]));
                low = fmin(low, peak);
                high = fmax(high, peak);
            }
            t.steady += low >= STRETCH_STEADY * high;
            t.beating += low < STRETCH_BEATING * high;
        }
        from = -1;
    }
    return t;
}

// Listens until the phone is heard playing 400 Hz, and 450 Hz too when both are asked for,
// with a stretch long enough to be judged steady or beating: the phone starts a tone once its
// loop has taken in the call's new state, which a loaded machine can delay past one span. The
// limit only ends a wait for a tone that never plays.
speaker_tones speaker_hear(bool with450)
{
    speaker_tones t;
    const DWORD from = GetTickCount();
    do {
        t = speaker_listen();
    } while (t.samples == SPEAKER_SAMPLES
             && (t.at400 <= TONE_PLAYS || (with450 && t.at450 <= TONE_PLAYS)
                 || t.steady + t.beating == 0)
             && GetTickCount() - from < STEP_TIMEOUT_MS);
    return t;
}

std::ostream& operator<<(std::ostream& out, const speaker_tones& t)
{
    return out << "400 Hz " << t.at400 << ", 450 Hz " << t.at450 << ", stretches steady "
               << t.steady << " and beating " << t.beating << " in " << t.samples << " samples "
               << t.trouble;
}

std::string narrow(const std::wstring& text)
{
    char out[2048] = "";
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, sizeof out, NULL, NULL);
    return out;
}

// One line of history.txt: "kind|time|duration|number|name".
struct history_line {
    int kind;
    long long time;
    int duration;
    std::string number;
};

// The nth message the agent received whose first line begins with `what`; empty if none.
std::string received(int ua, const char* what, int nth)
{
    static char message[16384];
    return sip_ua_received(ua, what, nth, message, sizeof message) > 0 ? message : "";
}

// The audio direction of the nth INVITE the agent received.
std::string invite_direction(int ua, int nth)
{
    char direction[32] = "";
    sip_sdp_direction(received(ua, "INVITE", nth).c_str(), direction, sizeof direction);
    return direction;
}

std::string refer_to(int ua, int nth)
{
    char value[512] = "";
    sip_msg_header(received(ua, "REFER", nth).c_str(), "Refer-To", value, sizeof value);
    return value;
}

class AppCalls : public AppProcesses {
protected:
    char alice_aor[128] = "";

    void SetUp() override
    {
        ASSERT_EQ(0, sip_env_load(NULL)) << "not under with-kamailio.sh";
        snprintf(alice_aor, sizeof alice_aor, "sip:alice@127.0.0.1:%d", sip_env_get()->udp_port);
    }

    void TearDown() override
    {
        sip_ua_stop_all();
        AppProcesses::TearDown();
    }

    // A fresh data folder naming the loopback server; the settings are written before the
    // program starts.
    void folder_make(void)
    {
        folder_new(L"calls");
        ini_write(L"Account", L"Domain", L"127.0.0.1");
        ini_write(L"Account", L"Port", std::to_wstring(sip_env_get()->udp_port));
    }

    // Starts the program on real sound devices and signs alice in on the sign-in page (her
    // password kept for this run only, or protected in the file with `remember`), returning
    // once kamailio has accepted her registration.
    void start_signed_in(bool remember = false)
    {
        ASSERT_NE(nullptr, program_start());
        sync();
        int accepted = registrations_accepted();
        type(ID_SIGNIN_USERNAME_EDIT, L"alice");
        type(ID_SIGNIN_PASSWORD_EDIT, L"alice-pw");
        send(ID_REMEMBER_CHECKBOX, BM_SETCHECK, remember ? BST_CHECKED : BST_UNCHECKED, 0);
        click(ID_SIGN_IN_BUTTON);
        ASSERT_TRUE(
            wait_for(SIP_STEP_MS, [&] { return registrations_accepted() > accepted; }))
            << "kamailio never accepted alice's REGISTER";
        ASSERT_TRUE(shown(ID_DIAL_BOX));
    }

    // kamailio's 200s to alice's REGISTERs that leave her bound.
    static int registrations_accepted(void) { return sip_server_registrations("alice"); }

    // The phone's own SIP port, from the Contact of its last REGISTER.
    static int phone_port(void)
    {
        static char message[8192];
        int count = sip_server_message_count(1, "REGISTER");
        for (int n = count; n >= 1; n--) {
            char contact[512] = "";
            if (sip_server_message(1, "REGISTER", n, message, sizeof message) <= 0
                || sip_msg_header(message, "Contact", contact, sizeof contact) <= 0
                || !strstr(contact, "alice@"))
                continue;
            const char* at = strstr(contact, "alice@");
            const char* colon = strchr(at, ':');
            return colon ? atoi(colon + 1) : -1;
        }
        return -1;
    }

public:
    bool shown(int id) { return IsWindowVisible(control(id)) != 0; }

    bool toast_shown(void) { return app_window_wait_created(app, L"NuvPhoneToast", true, 0) != NULL; }

protected:

    void send(int id, UINT message, WPARAM wparam, LPARAM lparam)
    {
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutW(control(id), message, wparam, lparam, SMTO_NORMAL,
                                        STEP_TIMEOUT_MS, &result))
            << "message " << message << " to " << id;
    }

    // A key as the keyboard delivers it to the window `to`: through the program's message
    // loop, after everything posted before it.
    void key(HWND to, WPARAM virtual_key)
    {
        PostMessageW(to, WM_KEYDOWN, virtual_key, 1);
        PostMessageW(to, WM_KEYUP, virtual_key, 0xC0000001);
    }

    std::string history_text(void) { return file_read(L"history.txt"); }

    // [Account] Password as the program stored it, decrypted; "<unreadable>" when it is no
    // "dpapi:" value of this user.
    std::wstring stored_password(void)
    {
        wchar_t value[2048] = L"";
        GetPrivateProfileStringW(L"Account", L"Password", L"", value, 2048,
                                 (folder + L"\\nuvphone.ini").c_str());
        const std::wstring text = value;
        if (text.rfind(L"dpapi:", 0) != 0)
            return L"<unreadable>";
        std::vector<BYTE> bytes;
        for (size_t i = 6; i + 1 < text.size(); i += 2)
            bytes.push_back((BYTE)std::stoi(text.substr(i, 2), nullptr, 16));
        DATA_BLOB in = {(DWORD)bytes.size(), bytes.data()};
        DATA_BLOB plain = {0, NULL};
        if (!CryptUnprotectData(&in, NULL, NULL, NULL, NULL, CRYPTPROTECT_UI_FORBIDDEN, &plain))
            return L"<unreadable>";
        std::wstring password((const wchar_t*)plain.pbData, plain.cbData / sizeof(wchar_t));
        LocalFree(plain.pbData);
        return password.c_str();
    }

    std::vector<history_line> history(void)
    {
        std::vector<history_line> lines;
        std::string text = history_text();
        size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end == std::string::npos ? end : end - at);
            at = end == std::string::npos ? text.size() : end + 1;
            history_line h = {-1, 0, -1, ""};
            char number[128] = "";
            if (sscanf(line.c_str(), "%d|%lld|%d|%127[^|\r]", &h.kind, &h.time, &h.duration,
                       number)
                >= 3) {
                h.number = number;
                lines.push_back(h);
            }
        }
        return lines;
    }

    // The history file once the call has ended: read only when the dial page is back, by
    // which time the program has written it. A reader polling while the program replaces the
    // file by a rename would make that rename fail.
    ::testing::AssertionResult history_holds(size_t count)
    {
        if (!wait_for(SIP_STEP_MS, [&] { return shown(ID_DIAL_BOX); })
            || !app_sync(window, STEP_TIMEOUT_MS))
            return ::testing::AssertionFailure() << "the call never left the screen";
        if (history().size() == count)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "history.txt, not " << count << " lines:\n"
                                             << history_text();
    }

    // The program's exit code says whether every posted event's copy was freed.
    void exit_cleanly(void)
    {
        PostMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
        DWORD code = 1;
        ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code));
        EXPECT_EQ((DWORD)EXIT_COPIES_MATCH, code);
    }

    // A call from the agent to alice that rings on the phone (the incoming screen's Answer).
    void ring_from(int ua)
    {
        ASSERT_EQ(0, sip_ua_dial(ua, alice_aor)) << sip_ua_dump_text(ua);
        ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return shown(ID_ANSWER_BUTTON); }))
            << "the phone never rang" << sip_ua_dump_text(ua);
    }

    // Declines the ringing call with Esc, as a user does, and waits for the agent to see it
    // end and for the Advanced page to show again.
    void decline_back_to_advanced(int ua)
    {
        int closed = sip_ua_event_count(ua, "CALL_CLOSED");
        key(window, VK_ESCAPE);
        ASSERT_EQ(0, sip_ua_wait_event(ua, "CALL_CLOSED", closed + 1, SIP_STEP_MS, NULL))
            << sip_ua_dump_text(ua);
        ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return shown(ID_SAVE_CONNECT_BUTTON); }))
            << "the Advanced page did not come back after the call";
    }
};

TEST_F(AppCalls, DialHoldResumeDtmfHangUpThenRedialFromAnEmptyBox)
{
    ASSERT_NO_FATAL_FAILURE(folder_make());
    ASSERT_NO_FATAL_FAILURE(start_signed_in());
    // One codec, so that the stack has no codec to settle with a re-INVITE of its own.
    int bob = sip_ua_start("bob", "bob", "bob-pw", "codecs=pcmu");
    ASSERT_GE(bob, 0);

    // Typed as keys: the characters reach the dial box through the program's own loop.
    for (const wchar_t* c = L"bob"; *c; c++)
        PostMessageW(control(ID_DIAL_BOX), WM_CHAR, *c, 1);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return text_of(ID_DIAL_BOX) == L"bob"; }));
    click(ID_CALL_BUTTON);
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_INCOMING", 1, SIP_STEP_MS, NULL)) << sip_ua_dump_text(bob);
    EXPECT_TRUE(shown(ID_HANG_UP_BUTTON)) << "the call screen";
    EXPECT_FALSE(shown(ID_DIAL_BOX));
    EXPECT_EQ(L"", text_of(ID_DIAL_BOX)) << "a placed call empties the box";
    ASSERT_EQ(0, sip_ua_answer(bob));
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_ESTABLISHED", 1, SIP_STEP_MS, NULL)) << sip_ua_dump_text(bob);
    DWORD connected_at = GetTickCount();
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return sip_ua_received_count(bob, "ACK") >= 1; }));

    // Hold, then Hold again once the phone has taken in the held media: the stack reports
    // the media before it acknowledges the re-INVITE, and the posted click comes after that
    // report in the program's queue.
    PostMessageW(control(ID_HOLD_BUTTON), BM_CLICK, 0, 0);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return sip_ua_received_count(bob, "ACK") >= 2; }))
        << sip_ua_dump_text(bob);
    EXPECT_EQ("sendonly", invite_direction(bob, 2));
    PostMessageW(control(ID_HOLD_BUTTON), BM_CLICK, 0, 0);
    ASSERT_TRUE(
        wait_for(SIP_STEP_MS, [&] { return sip_ua_received_count(bob, "INVITE") >= 3; }))
        << sip_ua_dump_text(bob);
    EXPECT_EQ("sendrecv", invite_direction(bob, 3)) << "the second press resumes";
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return sip_ua_received_count(bob, "ACK") >= 3; }));

    // The keypad's keys, then a digit typed on the keyboard with the focus on a key.
    click(ID_KEYPAD_BUTTON);
    ASSERT_TRUE(shown(ID_IN_CALL_KEYS));
    click(ID_IN_CALL_KEYS);        // "1"
    click(ID_IN_CALL_KEYS + 11);   // "#"
    click(ID_IN_CALL_KEYS + 4);    // "5"
    PostMessageW(control(ID_IN_CALL_KEYS), WM_CHAR, L'9', 1);
    PostMessageW(control(ID_IN_CALL_KEYS), WM_CHAR, L'x', 1);
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_DTMF_START", 4, SIP_STEP_MS, NULL)) << sip_ua_dump_text(bob);
    char digits[64] = "";
    sip_ua_dtmf_digits(bob, digits, sizeof digits);
    EXPECT_STREQ("1#59", digits);

    // A call of at least two whole seconds, so that its history line has a duration.
    wait_for(STEP_TIMEOUT_MS, [&] { return GetTickCount() - connected_at >= 2100; });
    click(ID_HANG_UP_BUTTON);
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_CLOSED", 1, SIP_STEP_MS, NULL)) << sip_ua_dump_text(bob);
    ASSERT_TRUE(history_holds(1));
    history_line h = history()[0];
    EXPECT_EQ(HISTORY_OUT, h.kind);
    EXPECT_EQ("bob", h.number);
    EXPECT_GE(h.duration, 2);
    EXPECT_LE(h.duration, 60);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return shown(ID_DIAL_BOX); }))
        << "back to the dial page after the call";
    ASSERT_TRUE(app_sync(window, STEP_TIMEOUT_MS));
    EXPECT_FALSE(shown(ID_HANG_UP_BUTTON));

    // An empty box: Call puts the last number in it; a second Call dials it.
    click(ID_CALL_BUTTON);
    EXPECT_EQ(L"bob", text_of(ID_DIAL_BOX));
    EXPECT_TRUE(shown(ID_DIAL_BOX)) << "nothing was dialled";
    click(ID_CALL_BUTTON);
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_INCOMING", 2, SIP_STEP_MS, NULL)) << sip_ua_dump_text(bob);
    EXPECT_EQ(2, sip_ua_event_count(bob, "CALL_INCOMING")) << "one call for the two presses";
    // The agent's 180: the ring-back, one tone.
    speaker_tones t = speaker_hear(false);
    ASSERT_EQ(SPEAKER_SAMPLES, t.samples) << t;
    EXPECT_GT(t.at400, TONE_PLAYS) << t;
    EXPECT_GT(t.steady, t.beating) << "one tone keeps its level; " << t;
    // Esc ends a call wherever the focus is.
    key(window, VK_ESCAPE);
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_CLOSED", 2, SIP_STEP_MS, NULL)) << sip_ua_dump_text(bob);
    ASSERT_TRUE(history_holds(2));
    EXPECT_EQ(HISTORY_OUT, history()[0].kind);
    EXPECT_EQ(0, history()[0].duration) << "never connected";
    t = speaker_listen();
    ASSERT_EQ(SPEAKER_SAMPLES, t.samples) << t;
    EXPECT_LT(t.at400, TONE_SILENT) << "the ring-back stops with the call; " << t;
    ASSERT_NO_FATAL_FAILURE(exit_cleanly());
}

TEST_F(AppCalls, AutoAnswerTakesServerCallsAndAStraightCallNeverRings)
{
    ASSERT_NO_FATAL_FAILURE(folder_make());
    ini_write(L"Settings", L"AutoAnswer", L"1");
    // The log shows that the straight call reached the phone and was dropped there.
    ini_write(L"Settings", L"Log", L"1");
    ASSERT_NO_FATAL_FAILURE(start_signed_in());
    int bob = sip_ua_start("bob", "bob", "bob-pw", NULL);
    ASSERT_GE(bob, 0);

    ASSERT_EQ(0, sip_ua_dial(bob, alice_aor)) << sip_ua_dump_text(bob);
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_ESTABLISHED", 1, SIP_STEP_MS, NULL))
        << "auto answer did not take the call" << sip_ua_dump_text(bob);
    app_sync(window, STEP_TIMEOUT_MS);
    app_screenshot(L"auto-answered");
    EXPECT_TRUE(shown(ID_HANG_UP_BUTTON));
    EXPECT_FALSE(shown(ID_ANSWER_BUTTON));
    EXPECT_FALSE(toast_shown());
    ASSERT_EQ(0, sip_ua_hangup(bob));
    ASSERT_TRUE(history_holds(1));
    EXPECT_EQ(HISTORY_IN, history()[0].kind);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return shown(ID_DIAL_BOX); }));

    // Straight from another host, past the server: no ringing, no answer, no trace.
    int port = phone_port();
    ASSERT_GT(port, 0);
    sip_probe_result r;
    bool rang = false;
    HANDLE watcher = NULL;
    struct watch {
        AppCalls* test;
        bool* rang;
        volatile LONG stop;
    } w = {this, &rang, 0};
    watcher = CreateThread(
        NULL, 0,
        [](void* p) -> DWORD {
            watch* w = (watch*)p;
            while (!w->stop) {
                if (w->test->shown(ID_ANSWER_BUTTON) || w->test->toast_shown())
                    *w->rang = true;
                Sleep(20);
            }
            return 0;
        },
        &w, 0, NULL);
    ASSERT_NE(nullptr, watcher);
    int probed = sip_probe(SIP_PROBE_INVITE, "127.0.0.2", "127.0.0.1", port, 0, PROBE_WAIT_MS,
                           "to_user=alice", &r);
    InterlockedExchange(&w.stop, 1);
    WaitForSingleObject(watcher, INFINITE);
    CloseHandle(watcher);
    ASSERT_EQ(0, probed);
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return file_read(L"nuvphone.log").find("Dropped INVITE from 127.0.0.2:")
               != std::string::npos;
    })) << "the INVITE never reached the phone";
    // Dropped, or refused outright: never a provisional or a success answer.
    EXPECT_TRUE(r.received == 0
                || (strncmp(r.first, "SIP/2.0 1", 9) != 0 && strncmp(r.first, "SIP/2.0 2", 9) != 0))
        << r.first;
    EXPECT_FALSE(rang) << "the pop-up or the incoming screen showed";
    EXPECT_FALSE(shown(ID_HANG_UP_BUTTON)) << "nothing was answered";
    ASSERT_TRUE(app_sync(window, STEP_TIMEOUT_MS));
    EXPECT_EQ(1u, history().size()) << "no history line for the straight call";

    // A text the engine cannot make a call of: its reason and the account's state in a box;
    // the text stays in the box and is not the last number.
    type(ID_DIAL_BOX, L"sip:not a uri");
    PostMessageW(control(ID_CALL_BUTTON), BM_CLICK, 0, 0);
    HWND box = NULL;
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        box = FindWindowW(L"#32770", L"Nuv Phone");
        return box != NULL && IsWindowVisible(box);
    })) << "no message box";
    std::wstring said = box_text(box, STEP_TIMEOUT_MS);
    EXPECT_EQ(0u, said.find(L"Could not start the call to sip:not a uri.\n\nReason: Could not call "
                            L"sip:not a uri"))
        << narrow(said);
    EXPECT_NE(std::wstring::npos, said.find(L"\n\nAccount status: Online")) << narrow(said);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return !IsWindow(box); }));
    EXPECT_EQ(L"sip:not a uri", text_of(ID_DIAL_BOX));
    EXPECT_FALSE(shown(ID_HANG_UP_BUTTON));
    wchar_t last[64] = L"";
    GetPrivateProfileStringW(L"Settings", L"LastNumber", L"", last, 64,
                             (folder + L"\\nuvphone.ini").c_str());
    EXPECT_STREQ(L"", last);
    ASSERT_NO_FATAL_FAILURE(exit_cleanly());
}

TEST_F(AppCalls, BlindTransferByEnterParkToTheStoredCodeAndDeclineByEsc)
{
    ASSERT_NO_FATAL_FAILURE(folder_make());
    ini_write(L"Account", L"ParkCode", L"*75");
    ASSERT_NO_FATAL_FAILURE(start_signed_in());
    int bob = sip_ua_start("bob", "bob", "bob-pw", NULL);
    int carol = sip_ua_start("carol", "carol", "carol-pw", "answer=auto");
    ASSERT_GE(bob, 0);
    ASSERT_GE(carol, 0);

    // Rings with two tones; answered with Enter, transferred with Enter in the transfer edit.
    ASSERT_NO_FATAL_FAILURE(ring_from(bob));
    speaker_tones t = speaker_hear(true);
    ASSERT_EQ(SPEAKER_SAMPLES, t.samples) << t;
    EXPECT_GT(t.at400, TONE_PLAYS) << t;
    EXPECT_GT(t.at450, TONE_PLAYS) << t;
    EXPECT_GT(t.beating, t.steady) << "two tones beat; " << t;
    key(window, VK_RETURN);
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_ESTABLISHED", 1, SIP_STEP_MS, NULL)) << sip_ua_dump_text(bob);
    ASSERT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] { return shown(ID_HANG_UP_BUTTON); }));
    click(ID_TRANSFER_OPEN_BUTTON);
    ASSERT_TRUE(shown(ID_TRANSFER_EDIT));
    type(ID_TRANSFER_EDIT, L" carol ");
    key(control(ID_TRANSFER_EDIT), VK_RETURN);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return sip_ua_received_count(bob, "REFER") >= 1; }))
        << sip_ua_dump_text(bob);
    EXPECT_NE(std::string::npos, refer_to(bob, 1).find("sip:carol@")) << refer_to(bob, 1);
    ASSERT_EQ(0, sip_ua_wait_event(carol, "CALL_ESTABLISHED", 1, SIP_STEP_MS, NULL))
        << "carol never got the transferred call" << sip_ua_dump_text(carol);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return shown(ID_DIAL_BOX); }))
        << "the transferred call left the screen";
    sip_ua_hangup(carol);
    ASSERT_TRUE(wait_for(SIP_STEP_MS,
                         [&] { return sip_ua_event_count(bob, "CALL_CLOSED") >= 2; }))
        << sip_ua_dump_text(bob);

    // Park: a blind transfer to [Account] ParkCode.
    ASSERT_NO_FATAL_FAILURE(ring_from(bob));
    click(ID_ANSWER_BUTTON);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] {
        return sip_ua_event_count(bob, "CALL_ESTABLISHED") >= 3;
    })) << sip_ua_dump_text(bob);
    click(ID_TRANSFER_OPEN_BUTTON);
    ASSERT_TRUE(shown(ID_PARK_BUTTON));
    click(ID_PARK_BUTTON);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return sip_ua_received_count(bob, "REFER") >= 2; }))
        << sip_ua_dump_text(bob);
    std::string park = refer_to(bob, 2);
    EXPECT_TRUE(park.find("sip:*75@") != std::string::npos
                || park.find("sip:%2A75@") != std::string::npos
                || park.find("sip:%2a75@") != std::string::npos)
        << park;
    key(window, VK_ESCAPE);
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return shown(ID_DIAL_BOX); }));

    // A ringing call declined with Esc: the caller hears 603; the history says In, 0 s.
    ASSERT_TRUE(history_holds(2)) << "the transferred and the parked call";
    int closed = sip_ua_event_count(bob, "CALL_CLOSED");
    ASSERT_NO_FATAL_FAILURE(ring_from(bob));
    key(window, VK_ESCAPE);
    sip_ua_event ev;
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_CLOSED", closed + 1, SIP_STEP_MS, &ev))
        << sip_ua_dump_text(bob);
    EXPECT_NE(nullptr, strstr(ev.param, "603")) << ev.param;
    ASSERT_TRUE(history_holds(3));
    EXPECT_EQ(HISTORY_IN, history()[0].kind);
    EXPECT_EQ(0, history()[0].duration);
    t = speaker_listen();
    ASSERT_EQ(SPEAKER_SAMPLES, t.samples) << t;
    EXPECT_LT(t.at400, TONE_SILENT) << "the ring stops with the declined call; " << t;
    EXPECT_LT(t.at450, TONE_SILENT) << t;
    ASSERT_NO_FATAL_FAILURE(exit_cleanly());
}

// A call that rings while the Advanced page is open hides the page: its password field holds
// no clear password while the call screen shows, and the password alone comes back with the
// page once the call is declined.
TEST_F(AppCalls, AdvancedPageHiddenByARingingCallHoldsNoPassword)
{
    ASSERT_NO_FATAL_FAILURE(folder_make());
    ASSERT_NO_FATAL_FAILURE(start_signed_in());
    int bob = sip_ua_start("bob", "bob", "bob-pw", NULL);
    ASSERT_GE(bob, 0);
    click(ID_TAB_SETTINGS);
    click(ID_ADVANCED_BUTTON);
    ASSERT_TRUE(shown(ID_SAVE_CONNECT_BUTTON));
    EXPECT_EQ(L"alice-pw", text_of(ID_ADV_PASSWORD));
    type(ID_ADV_EXTENSION, L"204");

    ASSERT_NO_FATAL_FAILURE(ring_from(bob));
    EXPECT_FALSE(shown(ID_SAVE_CONNECT_BUTTON));
    EXPECT_EQ(L"", text_of(ID_ADV_PASSWORD)) << "a clear password stayed in the hidden page";

    ASSERT_NO_FATAL_FAILURE(decline_back_to_advanced(bob));
    EXPECT_EQ(L"alice-pw", text_of(ID_ADV_PASSWORD)) << "filled again as the page shows";
    EXPECT_EQ(L"204", text_of(ID_ADV_EXTENSION)) << "the unsaved edit stays";
    ASSERT_NO_FATAL_FAILURE(exit_cleanly());
}

// A password typed on the Advanced page outlives the interruptions that hide the page (a
// call that rings and is declined, then the tray), and Save & connect stores it: here carol's
// account typed over alice's, which then registers.
TEST_F(AppCalls, PasswordTypedOnTheAdvancedPageOutlivesADeclinedCallAndIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(folder_make());
    ASSERT_NO_FATAL_FAILURE(start_signed_in(true));
    int bob = sip_ua_start("bob", "bob", "bob-pw", NULL);
    ASSERT_GE(bob, 0);
    click(ID_TAB_SETTINGS);
    click(ID_ADVANCED_BUTTON);
    ASSERT_TRUE(shown(ID_SAVE_CONNECT_BUTTON));
    ASSERT_EQ(L"alice-pw", text_of(ID_ADV_PASSWORD));
    type(ID_ADV_USERNAME, L"carol");
    type(ID_ADV_PASSWORD, L"carol-pw");

    ASSERT_NO_FATAL_FAILURE(ring_from(bob));
    EXPECT_EQ(L"", text_of(ID_ADV_PASSWORD)) << "a clear password stayed in the hidden page";
    ASSERT_NO_FATAL_FAILURE(decline_back_to_advanced(bob));
    EXPECT_EQ(L"carol-pw", text_of(ID_ADV_PASSWORD)) << "the typed password came back";

    // A second interruption: closed to the tray, then opened as the tray menu does it.
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, STEP_TIMEOUT_MS, &result));
    ASSERT_FALSE(IsWindowVisible(window)) << "closed to the tray";
    EXPECT_EQ(L"", text_of(ID_ADV_PASSWORD)) << "a clear password stayed in the hidden window";
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_COMMAND, ID_TRAY_OPEN, 0, SMTO_NORMAL,
                                    STEP_TIMEOUT_MS, &result));
    ASSERT_TRUE(shown(ID_SAVE_CONNECT_BUTTON)) << "the Advanced page again";
    EXPECT_EQ(L"carol-pw", text_of(ID_ADV_PASSWORD)) << "the typed password came back again";
    EXPECT_EQ(L"carol", text_of(ID_ADV_USERNAME));

    const int carol = sip_server_registrations("carol");
    click(ID_SAVE_CONNECT_BUTTON);
    EXPECT_EQ(L"carol-pw", stored_password()) << "Save & connect stored another password";
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] { return sip_server_registrations("carol") > carol; }))
        << "carol did not register with the typed password";
    ASSERT_NO_FATAL_FAILURE(exit_cleanly());
}

}  // namespace
