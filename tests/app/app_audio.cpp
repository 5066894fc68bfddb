// The real program with real sound devices and real SIP peers: under PulseAudio (a null sink,
// whose monitor is the microphone) and the tests' kamailio, with baresip agents as the far
// end. A device chosen in the Settings page is the one a call opens, by the engine's log,
// and after a restart; the level meter lights while the test tone plays into the monitor; a
// speed key dials its contact; a missed call from an agent reaches the History page.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <time.h>

#include "app/core/app_names.h"
#include "app/core/paint_palette.h"
#include "app_fixture.h"
#include "app_listview.h"
#include "app_process.h"
#include "support/sip_peers.h"
#include "support/test_paths.h"

namespace {

// The step limit, under this driver's name.
const DWORD WAIT_MS = STEP_TIMEOUT_MS;

const BOOL dpi_aware = SetProcessDPIAware();

// The devices Wine makes of the wrapper's null sink (tests/audio/with-pulse.sh).
const wchar_t null_monitor[] = L"Monitor of Null Output";
const wchar_t null_sink[] = L"Null Output";

// The first segment of the level meter at 96 DPI: the meter's box starts at (142, 278), a
// segment 4 in and 3 down, 6 wide and 8 high.
const POINT meter_first_segment = {149, 285};

// The number of times `what` occurs in `text` after position `from`.
int occurrences(const std::string& text, const std::string& what, size_t from = 0)
{
    int n = 0;
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// The stack's line when it opens a device for a call: the recorder or the player by name.
std::string device_opened(const char* side, const wchar_t* name)
{
    char utf8[256] = "";
    WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, NULL, NULL);
    return std::string("WaveAPI Sound ") + side + " \"" + utf8 + "\" initialized";
}

class AppAudio : public AppProcesses {
protected:
    sip_env env = {};
    std::string alice_uri;

    void SetUp() override
    {
        ASSERT_EQ(0, sip_env_load(&env)) << "not under with-kamailio.sh";
        ASSERT_NE(nullptr, getenv("NUV_PULSE_DIR")) << "not under with-pulse.sh";
        alice_uri = "sip:alice@127.0.0.1:" + std::to_string(env.udp_port);
    }

    void TearDown() override
    {
        sip_ua_stop_all();
        AppProcesses::TearDown();
    }

    // A fresh data folder with alice's account on kamailio, these [Settings] lines and
    // this contacts file (when not null).
    void prepare(const char* settings, const char* contacts)
    {
        folder_new(L"audio");
        file_write(L"nuvphone.ini", "[Account]\r\nUsername=alice\r\nPassword=alice-pw\r\n"
                                    "Domain=127.0.0.1\r\nPort=" +
                                        std::to_string(env.udp_port) + "\r\n[Settings]\r\n" +
                                        settings);
        if (contacts)
            file_write(L"contacts.txt", contacts);
    }

    std::wstring setting(const wchar_t* key) { return ini_read(L"Settings", key, L"<absent>"); }

    // The program on the data folder, with real sound devices and its log, registered.
    void start()
    {
        int registered_before = registrations();
        ASSERT_NE(nullptr, program_start(L"--log"));
        sync();
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
        SetForegroundWindow(window);
        ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] { return registrations() > registered_before; }))
            << "alice never registered";
    }

    // Exit from the tray menu: the program shuts down in its own order.
    void stop()
    {
        PostMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
        DWORD code = 0;
        ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code));
    }

    static int registrations() { return sip_server_registrations("alice"); }

    std::wstring list_item(int id, int item)
    {
        wchar_t text[256] = L"";
        if (SendMessageW(control(id), CB_GETLBTEXTLEN, (WPARAM)item, 0) < 256)
            SendMessageW(control(id), CB_GETLBTEXT, (WPARAM)item, (LPARAM)text);
        return text;
    }

    std::wstring list_selected(int id)
    {
        return list_item(id, (int)SendMessageW(control(id), CB_GETCURSEL, 0, 0));
    }

    // Picks the entry as a user does: the list's selection, then its CBN_SELCHANGE.
    void list_choose(int id, const wchar_t* name)
    {
        int count = (int)SendMessageW(control(id), CB_GETCOUNT, 0, 0);
        int item = 0;
        while (item < count && list_item(id, item) != name)
            item++;
        ASSERT_LT(item, count) << "no such entry in list " << id;
        SendMessageW(control(id), CB_SETCURSEL, (WPARAM)item, 0);
        DWORD_PTR result = 0;
        ASSERT_TRUE(SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                                        (LPARAM)control(id), SMTO_NORMAL, WAIT_MS, &result));
    }

    COLORREF meter_pixel()
    {
        return pixel_at(client_capture(window), window, meter_first_segment.x,
                        meter_first_segment.y);
    }

    // An agent calls alice, the program answers by itself, the agent hangs up.
    void auto_answered_call(int ua, int nth)
    {
        ASSERT_EQ(0, sip_ua_dial(ua, alice_uri.c_str()));
        ASSERT_EQ(0, sip_ua_wait_event(ua, "CALL_ESTABLISHED", nth, SIP_STEP_MS, NULL))
            << "the program never answered";
        ASSERT_EQ(0, sip_ua_hangup(ua));
        ASSERT_EQ(0, sip_ua_wait_event(ua, "CALL_CLOSED", nth, SIP_STEP_MS, NULL));
    }
};

TEST_F(AppAudio, ChosenDevicesAreTheOnesACallOpensAndSurviveARestart)
{
    prepare("AutoAnswer=1\r\n", NULL);
    start();
    int bob = sip_ua_start("bob", "bob", "bob-pw", NULL);
    ASSERT_LE(0, bob);

    ASSERT_TRUE(click(ID_TAB_SETTINGS));
    EXPECT_EQ(L"Windows default", list_item(ID_MIC_COMBO, 0));
    EXPECT_EQ(L"Windows default", list_selected(ID_MIC_COMBO)) << "nothing stored yet";
    list_choose(ID_MIC_COMBO, null_monitor);
    list_choose(ID_SPEAKER_COMBO, null_sink);
    EXPECT_EQ(null_monitor, setting(L"MicName"));
    EXPECT_EQ(null_sink, setting(L"SpeakerName"));
    // "Windows default" stores the empty name; the sink again for the call.
    list_choose(ID_SPEAKER_COMBO, L"Windows default");
    EXPECT_EQ(L"", setting(L"SpeakerName"));
    list_choose(ID_SPEAKER_COMBO, null_sink);

    const std::string recorder = device_opened("recorder", null_monitor);
    const std::string player = device_opened("player", null_sink);
    EXPECT_EQ(0, occurrences(file_read(L"nuvphone.log"), recorder)) << "opened before any call";
    auto_answered_call(bob, 1);
    std::string log = file_read(L"nuvphone.log");
    EXPECT_LE(1, occurrences(log, recorder)) << "the call did not open the chosen microphone";
    EXPECT_LE(1, occurrences(log, player)) << "the call did not open the chosen speaker";

    // A new start matches the stored names again: the lists show them and a call opens them.
    stop();
    size_t before_restart = file_read(L"nuvphone.log").size();
    start();
    ASSERT_TRUE(click(ID_TAB_SETTINGS));
    EXPECT_EQ(null_monitor, list_selected(ID_MIC_COMBO));
    EXPECT_EQ(null_sink, list_selected(ID_SPEAKER_COMBO));
    auto_answered_call(bob, 2);
    log = file_read(L"nuvphone.log");
    EXPECT_LE(1, occurrences(log, recorder, before_restart)) << "after the restart";
    EXPECT_LE(1, occurrences(log, player, before_restart)) << "after the restart";
}

// Asks the PulseAudio wrapper to remove its second sink ("Unplugged") and waits until it
// is gone.
bool unplug_second_sink(void)
{
    std::wstring dir = test_widen(getenv("NUV_PULSE_DIR"));
    std::wstring base = L"Z:" + dir;
    for (wchar_t& c : base)
        c = c == L'/' ? L'\\' : c;
    HANDLE f = CreateFileW((base + L"\\unplug.request").c_str(), GENERIC_WRITE, 0, NULL,
                           CREATE_ALWAYS, 0, NULL);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(f);
    std::wstring done = base + L"\\unplugged";
    return wait_for(WAIT_MS,
                    [&] { return GetFileAttributesW(done.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

TEST_F(AppAudio, DevicesGoneSinceTheyWereChosenFallBackToTheDefaultAndKeepTheirNames)
{
    prepare("AutoAnswer=1\r\nMicName=Monitor of Unplugged\r\nSpeakerName=Unplugged\r\n", NULL);
    ASSERT_TRUE(unplug_second_sink());
    start();
    int bob = sip_ua_start("bob", "bob", "bob-pw", NULL);
    ASSERT_LE(0, bob);
    ASSERT_TRUE(click(ID_TAB_SETTINGS));
    EXPECT_EQ(L"Windows default", list_selected(ID_MIC_COMBO));
    EXPECT_EQ(L"Windows default", list_selected(ID_SPEAKER_COMBO));

    // The call goes ahead on the default devices, with no word about it.
    auto_answered_call(bob, 1);
    std::string log = file_read(L"nuvphone.log");
    EXPECT_LE(1, occurrences(log, "WaveAPI Sound recorder \"")) << "no device opened";
    EXPECT_EQ(0, occurrences(log, "Unplugged\" initialized"));
    EXPECT_EQ(0, occurrences(log, "No microphone")) << "no fallback warning";
    EXPECT_EQ(L"Monitor of Unplugged", setting(L"MicName")) << "kept for when it returns";
    EXPECT_EQ(L"Unplugged", setting(L"SpeakerName"));
}

TEST_F(AppAudio, MeterLightsWhileTheTestTonePlaysIntoTheMicrophone)
{
    std::string devices = "MicName=Monitor of Null Output\r\nSpeakerName=Null Output\r\n";
    prepare(devices.c_str(), NULL);
    start();
    ASSERT_TRUE(click(ID_TAB_SETTINGS));
    EXPECT_EQ(L"Test microphone", text_of(ID_MIC_TEST_BUTTON));
    EXPECT_NE(CLR_YELLOW, meter_pixel()) << "lit before any test";

    ASSERT_TRUE(click(ID_MIC_TEST_BUTTON));
    EXPECT_EQ(L"Stop test", text_of(ID_MIC_TEST_BUTTON));
    // One tone, the only sound on the null sink: the meter can light only from it. On a
    // loaded machine the program's sound and timer threads get the cores late, and the tone
    // reaches the meter seconds after the click (it stretches with them); the bound only ends
    // a test whose meter never lights.
    ASSERT_TRUE(click(ID_TEST_TONE_BUTTON));
    ASSERT_TRUE(wait_for(START_TIMEOUT_MS, [&] { return meter_pixel() == CLR_YELLOW; }))
        << "the meter did not light while the tone played";
    app_screenshot(L"audio-meter-lit");

    // The tone's end leaves the microphone test running: the meter falls back to silence.
    EXPECT_TRUE(wait_for(WAIT_MS, [&] { return meter_pixel() != CLR_YELLOW; }));
    EXPECT_EQ(L"Stop test", text_of(ID_MIC_TEST_BUTTON));

    // Another microphone chosen during the test: the test goes on, on that device.
    list_choose(ID_MIC_COMBO, L"Windows default");
    EXPECT_EQ(L"", setting(L"MicName"));
    EXPECT_EQ(L"Stop test", text_of(ID_MIC_TEST_BUTTON)) << "the test was not restarted";
    // The Settings tab again reloads the lists and leaves the test running.
    ASSERT_TRUE(click(ID_TAB_SETTINGS));
    EXPECT_EQ(L"Stop test", text_of(ID_MIC_TEST_BUTTON));

    ASSERT_TRUE(click(ID_MIC_TEST_BUTTON));
    EXPECT_EQ(L"Test microphone", text_of(ID_MIC_TEST_BUTTON));
    // A test left running is stopped by leaving the page.
    ASSERT_TRUE(click(ID_MIC_TEST_BUTTON));
    EXPECT_EQ(L"Stop test", text_of(ID_MIC_TEST_BUTTON));
    ASSERT_TRUE(click(ID_TAB_DIAL));
    EXPECT_EQ(L"Test microphone", text_of(ID_MIC_TEST_BUTTON));
    // And by closing the window to the tray.
    ASSERT_TRUE(click(ID_TAB_SETTINGS));
    ASSERT_TRUE(click(ID_MIC_TEST_BUTTON));
    EXPECT_EQ(L"Stop test", text_of(ID_MIC_TEST_BUTTON));
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, WAIT_MS, &result));
    EXPECT_FALSE(IsWindowVisible(window)) << "closed to the tray";
    EXPECT_EQ(L"Test microphone", text_of(ID_MIC_TEST_BUTTON));
}

// An agent that kamailio knows as 2002, a number a contact can hold.
int agent_2002_start(void)
{
    return sip_ua_start("bob", "2002", "bob-pw", "auth_user=bob");
}

// The row of the list whose first column reads `text`, or -1.
int row_named(RemoteBlock& remote, HWND list, const std::wstring& text)
{
    int rows = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (int row = 0; row < rows; row++)
        if (remote.text(list, row, 0) == text)
            return row;
    return -1;
}

TEST_F(AppAudio, SpeedKeyTakenFromAnotherContactDialsItsContact)
{
    prepare("", "Old|555|3\r\nBob|2002|0\r\n");
    start();
    int bob = agent_2002_start();
    ASSERT_LE(0, bob);
    RemoteBlock remote(app.process);
    ASSERT_TRUE(remote.ok());

    // Bob takes speed key 3 in the contact form; Old keeps its name and number.
    ASSERT_TRUE(click(ID_TAB_CONTACTS));
    HWND contacts = control(ID_CONTACTS_LIST);
    remote.select(contacts, row_named(remote, contacts, L"Bob"));
    ASSERT_TRUE(click(ID_CONTACT_EDIT_BUTTON));
    SendMessageW(control(ID_SPEED_KEY_COMBO), CB_SETCURSEL, 3, 0);
    ASSERT_TRUE(click(ID_CONTACT_ADD_BUTTON));
    EXPECT_EQ("\xEF\xBB\xBFOld|555|0\r\nBob|2002|3\r\n", file_read(L"contacts.txt"));

    // "3" held on the Dial page until the agent rings, then let go.
    ASSERT_TRUE(click(ID_TAB_DIAL));
    HWND key = control(ID_DIAL_KEYS + 2);
    RECT r;
    GetClientRect(key, &r);
    LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(key, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    sip_ua_event incoming = {};
    int rang = sip_ua_wait_event(bob, "CALL_INCOMING", 1, SIP_STEP_MS, &incoming);
    PostMessageW(key, WM_LBUTTONUP, 0, centre);
    ASSERT_EQ(0, rang) << "a long press on 3 did not call Bob";
    EXPECT_NE(nullptr, strstr(incoming.peer, "sip:alice@")) << incoming.peer;
    sync();
    EXPECT_EQ(L"", text_of(ID_DIAL_BOX)) << "the release that ends the long press appends no 3";
    sip_ua_hangup(bob);
}

TEST_F(AppAudio, MissedCallFromAnAgentIsListedRedAndSeenWhenHistoryOpens)
{
    prepare("", "Bob|2002|0\r\n");
    start();
    int bob = agent_2002_start();
    ASSERT_LE(0, bob);

    // The agent rings alice and gives up before anyone answers.
    ASSERT_EQ(0, sip_ua_dial(bob, alice_uri.c_str()));
    ASSERT_EQ(0, sip_ua_wait_event(bob, "CALL_RINGING", 1, SIP_STEP_MS, NULL));
    ASSERT_EQ(0, sip_ua_hangup(bob));
    // The history file: UTF-8's mark, then the one call's line, which begins with its kind
    // (2, missed).
    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] {
        return file_read(L"history.txt").rfind("\xEF\xBB\xBF" "2|", 0) == 0;
    })) << "no missed call in the history file: " << file_read(L"history.txt");

    long long before = (long long)time(NULL);
    ASSERT_TRUE(click(ID_TAB_HISTORY));
    long long after = (long long)time(NULL);
    long long seen = _wtoi64(setting(L"MissedSeen").c_str());
    EXPECT_LE(before, seen);
    EXPECT_GE(after, seen);

    RemoteBlock remote(app.process);
    ASSERT_TRUE(remote.ok());
    HWND list = control(ID_HISTORY_LIST);
    ASSERT_EQ(1, (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(L"Missed", remote.text(list, 0, 0));
    EXPECT_EQ(L"Bob", remote.text(list, 0, 1)) << "the caller's contact name";
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(wait_for(WAIT_MS, [&] {
        return row_pixels_of(window, list, remote.row_rect(list, 0), CLR_RED) > 0;
    })) << "the missed call's text is not red";
    app_screenshot(L"audio-missed-call");
}

// Wine has no settings app: a handler of the ms-settings: links stands in for it and writes
// the link it was given into the data folder. Wine's ShellExecuteW finds a link's handler
// under HKEY_CLASSES_ROOT only, not under the user's own classes.
class MsSettingsHandler {
public:
    explicit MsSettingsHandler(const std::wstring& out_file)
    {
        std::wstring command = L"C:\\windows\\system32\\cmd.exe /c echo %1> \"" + out_file + L"\"";
        HKEY key = NULL;
        RegCreateKeyExW(HKEY_CLASSES_ROOT, L"ms-settings", 0, NULL, 0,
                        KEY_WRITE, NULL, &key, NULL);
        RegSetValueExW(key, L"URL Protocol", 0, REG_SZ, (const BYTE*)L"", sizeof(wchar_t));
        RegCloseKey(key);
        RegCreateKeyExW(HKEY_CLASSES_ROOT, L"ms-settings\\shell\\open\\command", 0, NULL, 0,
                        KEY_WRITE, NULL, &key, NULL);
        RegSetValueExW(key, NULL, 0, REG_SZ, (const BYTE*)command.c_str(),
                       (DWORD)((command.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    ~MsSettingsHandler() { RegDeleteTreeW(HKEY_CLASSES_ROOT, L"ms-settings"); }
};

TEST_F(AppAudio, PrivacyButtonOpensTheSystemPageAndTheDndModeIsStored)
{
    prepare("", NULL);
    MsSettingsHandler handler(folder + L"\\privacy.txt");
    start();
    ASSERT_TRUE(click(ID_TAB_SETTINGS));
    ASSERT_TRUE(click(ID_MIC_PRIVACY_BUTTON));
    EXPECT_TRUE(wait_for(WAIT_MS, [&] {
        return file_read(L"privacy.txt").find("ms-settings:privacy-microphone") == 0;
    })) << "opened: \"" << file_read(L"privacy.txt") << "\"";

    list_choose(ID_DND_MODE_COMBO, L"Send to voicemail");
    EXPECT_EQ(L"1", setting(L"DNDMode"));
    list_choose(ID_DND_MODE_COMBO, L"Reject as busy (486)");
    EXPECT_EQ(L"0", setting(L"DNDMode"));
}

}  // namespace
