// The call screens of the real program on a real call, as the screen shows them at the
// session's DPI: a baresip agent calls the phone signed in at the tests' kamailio, and the
// driver answers, mutes, holds, resumes, opens the keypad, taps digits and hangs up with the
// window's own buttons. Each step waits for what the far end sees and for the fills it
// leaves on the screen, then takes a screenshot (kept in the session's artifact folder for
// the contact sheet). The painted texts are the paint tests'.
#include <windows.h>

#include <gtest/gtest.h>
#include <string.h>
#include <string>

#include "app/core/app_names.h"
#include "app/core/paint_palette.h"
#include "app/core/paint_rules.h"
#include "app_fixture.h"
#include "app_process.h"
#include "app_shots.h"
#include "support/sip_peers.h"

namespace {

const int EXIT_COPIES_MATCH = 0;

const BOOL dpi_aware = SetProcessDPIAware();

const COLORREF halo = 0x276CE6;   // 230, 108, 39


// Places inside the in-call buttons, clear of their captions (each 72 x 48 at row 252, 80
// apart, from 14), and inside the first in-call key (72 x 38 at 50, 328).
const int button_y = 276;
const int mute_x = 19, hold_x = 99;
pixel_check mute_active = {"Mute is active (yellow)", mute_x, button_y, CLR_YELLOW};
pixel_check hold_active = {"Hold is active (yellow)", hold_x, button_y, CLR_YELLOW};
pixel_check keypad_shown = {"the in-call key 1's white face", 60, 347, CLR_WHITE};
// The avatar discs above their letters: 60 at row 90 in call, 84 round row 140 ringing.
pixel_check in_call_avatar = {"the in-call avatar", 170, 96, CLR_YELLOW};
pixel_check ringing_avatar = {"the ringing avatar", 170, 104, CLR_YELLOW};
pixel_check ringing_halo = {"the ringing halo", 170, 86, halo};

class AppCallScreens : public AppProcesses {
protected:
    int agent = -1;

    void SetUp() override { ASSERT_EQ(0, sip_env_load(NULL)) << "not under with-kamailio.sh"; }

    void TearDown() override
    {
        sip_ua_stop_all();
        AppProcesses::TearDown();
    }

    // The phone signed in as alice at kamailio, shown at the screen's top left corner.
    void start(void)
    {
        folder_new(L"calls");
        const struct {
            const wchar_t* key;
            std::wstring value;
        } account[] = {
            {L"Username", L"alice"},
            {L"Password", L"alice-pw"},
            {L"Domain", L"127.0.0.1"},
            {L"Port", std::to_wstring(sip_env_get()->udp_port)},
            {L"DisplayName", L"Alice Example"},
            {L"Extension", L"201"},
        };
        for (const auto& a : account)
            ini_write(L"Account", a.key, a.value);
        ASSERT_NE(nullptr, program_start());
        sync();
        SetWindowPos(window, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        // The status pill's dot (10 wide, 9 into the pill 148 from the right edge, 7 down).
        ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] {
            return app_client_pixel(window, 340 - 148 + 9 + 5, 15 + 7 + 5) ==
                   pill_dot_colour(REG_ONLINE);
        })) << "the phone never showed online";
    }

    void shot(const std::string& name, const std::vector<pixel_check>& checks)
    {
        app_shot_when_painted(window, name, checks, STEP_TIMEOUT_MS);
    }

    // The direction of the audio in the last re-INVITE the agent received.
    std::string last_invite_direction(int count_before)
    {
        static char message[8192];
        if (sip_ua_received_count(agent, "INVITE") <= count_before ||
            sip_ua_received(agent, "INVITE", 0, message, sizeof message) < 0)
            return "";
        char direction[32] = "";
        sip_sdp_direction(message, direction, sizeof direction);
        return direction;
    }
};

TEST_F(AppCallScreens, IncomingAnsweredMutedHeldKeypadAndHungUp)
{
    ASSERT_NO_FATAL_FAILURE(start());
    agent = sip_ua_start("bob", "bob", "bob-pw", NULL);
    ASSERT_GE(agent, 0);
    char alice[128];
    snprintf(alice, sizeof alice, "sip:alice@127.0.0.1:%d", sip_env_get()->udp_port);
    ASSERT_EQ(0, sip_ua_dial(agent, alice));

    ASSERT_TRUE(wait_for(SIP_STEP_MS, [&] {
        return IsWindowVisible(GetDlgItem(window, ID_ANSWER_BUTTON)) != 0;
    })) << "the phone never rang\n" << sip_ua_dump_text(agent);
    shot("call-1-incoming", {ringing_halo, ringing_avatar});

    click(ID_ANSWER_BUTTON);
    ASSERT_EQ(0, sip_ua_wait_event(agent, "CALL_ESTABLISHED", 1, SIP_STEP_MS, NULL))
        << sip_ua_dump_text(agent);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, ID_HANG_UP_BUTTON)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, ID_ANSWER_BUTTON)));
    shot("call-2-in-call", {in_call_avatar});

    click(ID_MUTE_BUTTON);
    shot("call-3-muted", {in_call_avatar, mute_active});

    int invites = sip_ua_received_count(agent, "INVITE");
    click(ID_HOLD_BUTTON);
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] {
        return last_invite_direction(invites) == "sendonly";
    })) << "the agent was not put on hold\n" << sip_ua_dump_text(agent);
    shot("call-4-held", {in_call_avatar, mute_active, hold_active});

    invites = sip_ua_received_count(agent, "INVITE");
    click(ID_HOLD_BUTTON);
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] {
        return last_invite_direction(invites) == "sendrecv";
    })) << "the call was not resumed\n" << sip_ua_dump_text(agent);
    click(ID_MUTE_BUTTON);
    click(ID_KEYPAD_BUTTON);
    for (int id : {ID_IN_CALL_KEYS + 0, ID_IN_CALL_KEYS + 10, ID_IN_CALL_KEYS + 11})
        click(id);
    char digits[64] = "";
    EXPECT_TRUE(wait_for(SIP_STEP_MS, [&] {
        sip_ua_dtmf_digits(agent, digits, sizeof digits);
        return strcmp(digits, "10#") == 0;
    })) << "the agent heard \"" << digits << "\"";
    // Mute's face is the gradient at the button's centre, lightened, once it is off again.
    const int dpi = app_screen_dpi();
    const COLORREF mute_off = colour_blend(
        header_gradient_colour(app_scaled(252, dpi) + app_scaled(48, dpi) / 2, dpi), CLR_WHITE,
        0.16);
    shot("call-5-keypad",
         {in_call_avatar, keypad_shown, {"Mute is off again", mute_x, button_y, mute_off}});

    click(ID_HANG_UP_BUTTON);
    EXPECT_EQ(0, sip_ua_wait_event(agent, "CALL_CLOSED", 1, SIP_STEP_MS, NULL)) << sip_ua_dump_text(agent);
    // The window goes back to the Dial page once the call has ended.
    EXPECT_TRUE(wait_for(STEP_TIMEOUT_MS, [&] {
        return IsWindowVisible(GetDlgItem(window, ID_DIAL_BOX)) != 0;
    }));

    PostMessageW(window, WM_COMMAND, ID_TRAY_EXIT, 0);
    DWORD code = 1;
    ASSERT_TRUE(app_exit_wait(app, END_TIMEOUT_MS, &code));
    EXPECT_EQ((DWORD)EXIT_COPIES_MATCH, code);
}

}  // namespace
