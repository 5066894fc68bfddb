// The call commands' decisions: what a dial does with the typed text and the call state, a
// placed call's record and screen, the refusal's texts (the box's, and the status line's for
// the CRM page's dial), mute and hold answered by the engine (a refused hold said with its
// reason, the flag left to the engine's report), the two panels, a transfer's target and
// outcome, and DTMF only during a call.
#include <gtest/gtest.h>
#include <string>

#include "app/core/app_names.h"
#include "app/core/call_control.h"
#include "app/core/status_line.h"

namespace {

// Builds a state from call_flow_init's defaults with only the call state and the active slot set;
// -1 stands for no active call, as the transfer and DTMF rows use it.
call_flow_state fresh(int32_t call_state, int32_t active)
{
    call_flow_state s;
    call_flow_init(&s);
    s.call_state = call_state;
    s.active_call = active;
    return s;
}

// Returns the first DO_STATUS_SHOW text, or an empty string when the actions hold none, so a row's
// empty expectation means no status message at all.
std::wstring status_of(const call_actions& actions)
{
    for (int32_t i = 0; i < actions.count; i++)
        if (actions.list[i].what == DO_STATUS_SHOW)
            return actions.list[i].text;
    return L"";
}

// The rows show the order of the checks: a ringing or active call blocks dialing before
// credentials are looked at, so ringing without credentials gives DIAL_NOTHING, not
// DIAL_SIGN_IN_FIRST. Filling in the last number still works during a call. The text is trimmed of
// spaces and tabs, and a 200-character entry is kept to 127 characters even when nothing is
// dialed.
TEST(CallControl, DialDecision)
{
    const std::wstring long_text(200, L'5');
    struct row {
        const wchar_t* typed;
        const wchar_t* last;
        int32_t call_state;
        int32_t credentials;
        int32_t action;
        std::wstring text;
        const char* why;
    } rows[] = {
        {L"  1002\t", L"", CALL_IDLE, 1, DIAL_START, L"1002", "trimmed at both ends"},
        {L"", L"1002", CALL_IDLE, 1, DIAL_FILL_LAST, L"1002", "empty box: the last number"},
        {L" \t ", L"1002", CALL_IDLE, 1, DIAL_FILL_LAST, L"1002", "blank is empty"},
        {L"", L"", CALL_IDLE, 1, DIAL_NOTHING, L"", "nothing to dial or fill in"},
        {L"", L"1002", CALL_ACTIVE, 1, DIAL_FILL_LAST, L"1002", "filling in dials nothing"},
        {L"1002", L"", CALL_RINGING, 1, DIAL_NOTHING, L"1002", "a call rings"},
        {L"1002", L"", CALL_ACTIVE, 1, DIAL_NOTHING, L"1002", "a call is up"},
        {L"1002", L"", CALL_IDLE, 0, DIAL_SIGN_IN_FIRST, L"1002", "no credentials"},
        {L"1002", L"", CALL_RINGING, 0, DIAL_NOTHING, L"1002", "a call is up before sign-in"},
        {long_text.c_str(), L"", CALL_IDLE, 1, DIAL_START, long_text.substr(0, 127),
         "127 characters at most"},
    };
    for (const row& r : rows) {
        call_flow_state s = fresh(r.call_state, -1);
        call_dial_decision d = call_dial_decide(&s, r.typed, r.last, r.credentials);
        EXPECT_EQ(r.action, d.action) << r.why;
        EXPECT_EQ(r.text, d.text) << r.why;
    }
}

TEST(CallControl, DialStartedOpensTheRecordAndTheCallScreen)
{
    call_flow_state s = fresh(CALL_IDLE, -1);
    // Every flag and the DTMF display are set first, so the checks below prove that
    // call_dial_started resets each of them.
    s.muted = s.on_hold = s.keypad_open = s.transfer_panel_open = 1;
    wcscpy(s.dtmf_display, L"123");
    call_actions actions;
    call_dial_started(&s, 2, L"1002", 1000, &actions);
    EXPECT_EQ(CALL_ACTIVE, s.call_state);
    EXPECT_EQ(2, s.active_call);
    EXPECT_EQ(-1, s.ringing_call);
    EXPECT_STREQ(L"Calling\u2026", s.call_status_text);
    // The four flags are 0 or 1, so a sum of 0 means all were cleared.
    EXPECT_EQ(0, s.muted + s.on_hold + s.keypad_open + s.transfer_panel_open);
    EXPECT_STREQ(L"", s.dtmf_display);
    const call_record& r = s.records[2];
    EXPECT_EQ(1, r.in_use);
    EXPECT_EQ(1, r.outgoing);
    EXPECT_EQ(1000, r.start_time);
    EXPECT_STREQ(L"1002", r.number);
    // Exactly two actions come back, in this order: the transfer box is cleared before the view is
    // updated.
    ASSERT_EQ(2, actions.count);
    EXPECT_EQ(DO_TRANSFER_EDIT_CLEAR, actions.list[0].what);
    EXPECT_EQ(DO_VIEW_UPDATE, actions.list[1].what);
}

TEST(CallControl, DialFailedText)
{
    wchar_t out[CALL_DIAL_FAILED_UNITS];
    // An empty reason is written as unknown reason, and the account status ends the text.
    call_dial_failed_text(L"1002", L"", L"Offline", out, CALL_DIAL_FAILED_UNITS);
    EXPECT_STREQ(L"Could not start the call to 1002.\n\nReason: unknown reason\n\n"
                 L"Account status: Offline",
                 out);
    call_dial_failed_text(L"1002", L"Invalid URI", L"Online", out, CALL_DIAL_FAILED_UNITS);
    EXPECT_STREQ(L"Could not start the call to 1002.\n\nReason: Invalid URI\n\n"
                 L"Account status: Online",
                 out);
    const std::wstring reason(1000, L'r');
    call_dial_failed_text(L"1002", reason.c_str(), L"Online", out, CALL_DIAL_FAILED_UNITS);
    // A 1000-unit reason is cut so the whole text stops at 599 units.
    EXPECT_EQ(599u, wcslen(out));

    // A dial the CRM page asked for is refused on the status line alone, reason included.
    wchar_t status[STATUS_TEXT_UNITS];
    call_dial_failed_status(L"1002", L"No SIP account is active", status, STATUS_TEXT_UNITS);
    EXPECT_STREQ(L"Could not call 1002: No SIP account is active", status);
    // As in the box text, an empty reason becomes unknown reason.
    call_dial_failed_status(L"1002", L"", status, STATUS_TEXT_UNITS);
    EXPECT_STREQ(L"Could not call 1002: unknown reason", status);
    call_dial_failed_status(L"1002", reason.c_str(), status, STATUS_TEXT_UNITS);
    EXPECT_EQ(199u, wcslen(status)) << "cut to the status line";
}

// Hold and resume never set on_hold themselves. With result 0 the flag stays as last reported and
// nothing is said. With -1 a status line names the direction and the engine's reason, or unknown
// reason. Every row ends with a repaint of the call buttons.
TEST(CallControl, MuteAndHoldFollowTheEngine)
{
    struct row {
        int32_t hold;      // 1 hold, 0 resume
        int32_t on_hold;   // as the engine last reported
        int32_t result;
        const wchar_t* reason;
        std::wstring status;
        const char* why;
    } rows[] = {
        {1, 0, 0, L"", L"", "held: the media event sets the flag later"},
        {0, 1, 0, L"", L"", "resumed: likewise"},
        {1, 0, -1, L"Another re-INVITE is pending",
         L"Could not put the call on hold: Another re-INVITE is pending",
         "a refused hold is said with the engine's reason"},
        {0, 1, -1, L"Another re-INVITE is pending",
         L"Could not take the call off hold: Another re-INVITE is pending", "a refused resume"},
        {1, 0, -1, L"", L"Could not put the call on hold: unknown reason", "no reason given"},
    };
    for (const row& r : rows) {
        call_flow_state s = fresh(CALL_ACTIVE, 1);
        s.on_hold = r.on_hold;
        call_actions actions;
        call_hold_done(&s, r.hold, r.result, r.reason, &actions);
        EXPECT_EQ(r.on_hold, s.on_hold) << r.why;
        EXPECT_EQ(r.status, status_of(actions)) << r.why;
        ASSERT_GE(actions.count, 1) << r.why;
        EXPECT_EQ(DO_CALL_BUTTONS_REPAINT, actions.list[actions.count - 1].what) << r.why;
        if (!r.status.empty()) {
            // When a status is shown, it is the first action and carries the STATUS_MS display
            // time.
            EXPECT_EQ(STATUS_MS, actions.list[0].ms) << r.why;
        }
    }

    // Mute differs from hold: a result of 0 sets muted to the asked value at once, while -1 leaves
    // it as it was.
    call_flow_state s = fresh(CALL_ACTIVE, 1);
    call_actions actions;
    call_mute_done(&s, 1, -1, &actions);
    EXPECT_EQ(0, s.muted) << "a refused mute keeps its flag";
    call_mute_done(&s, 1, 0, &actions);
    EXPECT_EQ(1, s.muted);
    call_mute_done(&s, 0, 0, &actions);
    EXPECT_EQ(0, s.muted);
}

// The keypad and the transfer panel are never open together: opening either closes the other, and
// call_transfer_panel_toggle returns the panel's new open flag.
TEST(CallControl, OpeningOnePanelClosesTheOther)
{
    call_flow_state s = fresh(CALL_ACTIVE, 0);
    call_keypad_toggle(&s);
    EXPECT_EQ(1, s.keypad_open);
    EXPECT_EQ(1, call_transfer_panel_toggle(&s));
    EXPECT_EQ(0, s.keypad_open);
    call_keypad_toggle(&s);
    EXPECT_EQ(1, s.keypad_open);
    EXPECT_EQ(0, s.transfer_panel_open);
    call_keypad_toggle(&s);
    EXPECT_EQ(0, s.keypad_open + s.transfer_panel_open);
    EXPECT_EQ(1, call_transfer_panel_toggle(&s));
    EXPECT_EQ(0, call_transfer_panel_toggle(&s));
    EXPECT_EQ(0, s.keypad_open + s.transfer_panel_open);
}

// call_transfer_decide returns 1 only for a non-blank target with an active call. It writes the
// trimmed target even when it refuses, and each refusal shows the ask text.
TEST(CallControl, TransferTargetAndOutcome)
{
    const wchar_t* ask = L"Type an extension or number to transfer to.";
    struct row {
        const wchar_t* typed;
        int32_t active;
        int32_t go;
        std::wstring target;
        const char* why;
    } rows[] = {
        {L" 1003 ", 0, 1, L"1003", "trimmed"},
        {L"", 0, 0, L"", "no target"},
        {L"  ", 0, 0, L"", "a blank target"},
        {L"1003", -1, 0, L"1003", "no call"},
    };
    for (const row& r : rows) {
        call_flow_state s = fresh(CALL_ACTIVE, r.active);
        wchar_t target[CALL_TYPED_UNITS];
        call_actions actions;
        EXPECT_EQ(r.go, call_transfer_decide(&s, r.typed, target, &actions)) << r.why;
        EXPECT_EQ(r.target, target) << r.why;
        EXPECT_EQ(r.go ? L"" : ask, status_of(actions)) << r.why;
    }

    // A failed transfer keeps the call screen text and reports on the status line, while a started
    // one rewrites the text and adds no actions. A 127-unit target cuts the line to 95 units.
    call_flow_state s = fresh(CALL_ACTIVE, 0);
    wcscpy(s.call_status_text, L"Connected");
    call_actions actions;
    call_transfer_done(&s, L"1003", -1, &actions);
    EXPECT_STREQ(L"Connected", s.call_status_text);
    EXPECT_EQ(L"Transfer failed to start.", status_of(actions));
    call_transfer_done(&s, L"1003", 0, &actions);
    EXPECT_STREQ(L"Transferring to 1003\u2026", s.call_status_text);
    EXPECT_EQ(0, actions.count);
    const std::wstring far(127, L'9');
    call_transfer_done(&s, far.c_str(), 0, &actions);
    EXPECT_EQ(95u, wcslen(s.call_status_text)) << "the call screen's line is cut";
}

// call_dtmf_digit checks active_call, not call_state, so -1 refuses the digit although the state
// is CALL_ACTIVE. Lowercase d is sent as D, and other characters give 0.
TEST(CallControl, DtmfOnlyDuringACall)
{
    call_flow_state s = fresh(CALL_ACTIVE, -1);
    EXPECT_EQ(0, call_dtmf_digit(&s, L'5')) << "the call has ended";
    s.active_call = 0;
    EXPECT_EQ('5', call_dtmf_digit(&s, L'5'));
    EXPECT_EQ('D', call_dtmf_digit(&s, L'd'));
    EXPECT_EQ(0, call_dtmf_digit(&s, L'+'));
    EXPECT_EQ(0, call_dtmf_digit(&s, L'x'));
}

}  // namespace
