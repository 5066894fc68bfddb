// The call flow as sequences of engine events and user actions, each step's recorded actions
// compared in order: ringing, answering, declining and hanging up, calls refused while busy
// or with do-not-disturb, auto answer, ring-back, call endings, history kinds, the
// registration line after sign-in, refresh and TLS failures, a transfer asked for by the
// far end; and the DTMF filter.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/core/app_names.h"
#include "app/core/call_control.h"
#include "app/core/call_flow.h"
#include "app/core/contacts_store.h"
#include "app/core/history_store.h"

namespace {

// Any kind that is neither HISTORY_IN nor HISTORY_OUT prints as Missed.
const char* history_kind_name(int32_t kind)
{
    return kind == HISTORY_IN ? "In" : kind == HISTORY_OUT ? "Out" : "Missed";
}

// One action as a short word, so a step's actions compare as one line.
std::string word(const call_action& a)
{
    // Each action becomes a token that carries only the fields that matter for its kind: the call
    // id for engine answers, hangups and auto answers; the SIP code for answers and CRM pushes;
    // the kind and the duration in seconds for history entries; and the display time for status
    // messages.
    const std::string id = std::to_string(a.call_id);
    switch (a.what) {
    case DO_ENGINE_ANSWER: return "answer:" + id + ":" + std::to_string(a.code);
    case DO_ENGINE_HANGUP: return "hangup:" + id;
    case DO_AUTO_ANSWER: return "auto:" + id;
    case DO_ACCOUNT_REMOVE: return "remove";
    case DO_PASSWORD_FORGET: return "forget";
    case DO_PAGE_SIGN_IN: return "signin-page";
    case DO_SOUND_RING: return "ring";
    case DO_SOUND_RINGBACK: return "ringback";
    case DO_SOUND_STOP: return "stop";
    case DO_AUDIO_TEST_STOP: return "test-stop";
    case DO_VIEW_UPDATE: return "view";
    case DO_TRANSFER_EDIT_CLEAR: return "xfer-clear";
    case DO_TOAST_SHOW: return "toast";
    case DO_TOAST_HIDE: return "toast-hide";
    case DO_FLASH: return "flash";
    case DO_WINDOW_TO_FRONT: return "front";
    case DO_HISTORY_ADD:
        return std::string("history:") + history_kind_name(a.history.kind) + ":"
               + std::to_string(a.history.duration);
    case DO_HISTORY_TAB_REPAINT: return "tab";
    case DO_CRM_PUSH:
        return std::string("crm:") + a.crm_event + ":" + a.crm_status + ":" + std::to_string(a.code);
    case DO_CRM_REGISTRATION: return "crm-reg";
    case DO_STATUS_SHOW: return "status:" + std::to_string(a.ms);
    case DO_CLOCK_TIMER: return "clock";
    case DO_END_TIMER: return "end-timer";
    case DO_CALL_BUTTONS_REPAINT: return "buttons";
    }
    // An action kind without a case gives ?, so an unexpected action shows up in the failed
    // comparison.
    return "?";
}

// Tokens are joined by single spaces, and no actions give an empty string, which the tables use
// for steps that must do nothing.
std::string words(const call_actions& actions)
{
    std::string line;
    for (int32_t i = 0; i < actions.count; i++)
        line += (line.empty() ? "" : " ") + word(actions.list[i]);
    return line;
}

// The kinds before STEP_DIAL, and STEP_PLACED, become one engine event for call_flow_on_event,
// while STEP_DIAL, STEP_ANSWER, STEP_HANG_UP and STEP_MUTE call the user-action functions
// directly.
enum step_kind {
    STEP_REG,        // registration: value, code
    STEP_IN,         // incoming call: id, value (1 from the SIP server), number, name
    STEP_STATE,      // call state: id, value, code, outgoing, text
    STEP_MEDIA,      // media state: id, value
    STEP_XFER,       // transfer status: id, value (1 final), code, text
    STEP_TLS,        // TLS error: text
    STEP_REFUSED,    // refused request: number, text
    STEP_DIAL,       // the user placed call id to number
    STEP_ANSWER,     // the user answered; code: the engine's answer result
    STEP_HANG_UP,    // the user declined or hung up
    STEP_MUTE,       // the user pressed Mute; code: the engine's answer
    STEP_PLACED      // call state of a call the stack placed itself: id, value, number
};

// One table row: the fields used depend on the kind, as the enum's comments say, and expect is
// compared with what Flow::run returns for the step.
struct step {
    int kind;
    int id;
    int value;
    int code;
    const char* number;
    const char* name;
    const char* text;
    int64_t at;          // seconds since 1970
    std::string expect;  // the step's actions
};

// The fields go in table order, so {0, 0, 0, 0, 1, 0} turns on the CRM alone. In the tables below,
// dnd_mode 1 refuses with 480 and 0 refuses with 486.
struct flow_setup {
    int dnd;
    int dnd_mode;
    int auto_answer;
    int auto_answer_result;  // what the engine gives the auto answer
    int crm;
    int signin_pending;
};

// Drives one call_flow_state through steps and keeps every DO_HISTORY_ADD entry it sees, so the
// history test can later feed them to the store in order.
class Flow {
public:
    call_flow_state state;
    flow_setup setup;
    std::vector<history_entry> history;

    explicit Flow(const flow_setup& s) : setup(s)
    {
        // The setup's flags are copied after call_flow_init, so each flow starts from the defaults
        // plus these settings.
        call_flow_init(&state);
        state.dnd_enabled = s.dnd;
        state.dnd_mode = s.dnd_mode;
        state.auto_answer = s.auto_answer;
        state.crm_running = s.crm;
        state.signin_pending = s.signin_pending;
    }

    std::string run(const step& st)
    {
        call_actions actions;
        actions.count = 0;
        engine_event ev = {};
        ev.call_id = st.id;
        ev.value = st.value;
        ev.code = st.code;
        // snprintf with %s copies into the event's buffers and cuts to fit them, and null texts
        // become empty strings.
        snprintf(ev.number, sizeof ev.number, "%s", st.number ? st.number : "");
        snprintf(ev.name, sizeof ev.name, "%s", st.name ? st.name : "");
        snprintf(ev.text, sizeof ev.text, "%s", st.text ? st.text : "");
        std::string line;
        switch (st.kind) {
        // Repeats what a placed call goes through: the record opens as outgoing with the number
        // converted from UTF-8, the CRM reference is set to out- followed by the id, and the call
        // screen is entered.
        case STEP_DIAL: {
            // 256 units hold the 255-character number of the long-texts test plus its terminator.
            wchar_t number[256];
            MultiByteToWideChar(CP_UTF8, 0, st.number, -1, number, 256);
            call_record_open(&state, st.id, 1, number, nullptr, st.at);
            snprintf(state.crm_call_ref, CRM_REF_BYTES, "out-%d", st.id);
            call_flow_enter_in_call(&state, st.id, &actions);
            return words(actions);
        }
        // Answering has two phases, joined by |: first call_flow_answer_begin's actions and the id
        // it returns, then call_flow_answered with the engine's result in code.
        case STEP_ANSWER: {
            const int32_t id = call_flow_answer_begin(&state, &actions);
            line = words(actions);
            call_flow_answered(&state, id, st.code, &actions);
            return line + " | " + words(actions);
        }
        case STEP_HANG_UP:
            call_flow_decline_or_hangup(&state, &actions);
            return words(actions);
        case STEP_MUTE:
            // Asks for the opposite of the current flag, so repeated steps toggle mute.
            call_mute_done(&state, !state.muted, st.code, &actions);
            return words(actions);
        case STEP_PLACED: ev.kind = EV_CALL_STATE; ev.outgoing = 1; break;
        case STEP_REG: ev.kind = EV_REGISTRATION; break;
        case STEP_IN: ev.kind = EV_INCOMING_CALL; break;
        // The outgoing flag comes from the record that STEP_DIAL opened. An id outside 0 to
        // CALL_SLOTS - 1 is never used to index records and gets 0.
        case STEP_STATE: ev.kind = EV_CALL_STATE; ev.outgoing = st.id >= 0 && st.id < CALL_SLOTS && state.records[st.id].outgoing; break;
        case STEP_MEDIA: ev.kind = EV_MEDIA_STATE; break;
        case STEP_XFER: ev.kind = EV_TRANSFER_STATUS; break;
        case STEP_TLS: ev.kind = EV_TLS_ERROR; break;
        case STEP_REFUSED: ev.kind = EV_REQUEST_REFUSED; break;
        }
        call_flow_on_event(&state, &ev, st.at, &actions);
        line = words(actions);
        // After the event, history entries are collected, and an auto answer is followed at once
        // by call_flow_auto_answered with the setup's engine result; its actions are appended
        // after |.
        for (int32_t i = 0; i < actions.count; i++) {
            const call_action& a = actions.list[i];
            if (a.what == DO_HISTORY_ADD)
                history.push_back(a.history);
            if (a.what == DO_AUTO_ANSWER) {
                call_actions after;
                call_flow_auto_answered(&state, &a, setup.auto_answer_result, &after);
                line += " | " + words(after);
            }
        }
        return line;
    }
};

// Converts to UTF-8 so texts compare with the narrow literals in the tables.
std::string utf8(const wchar_t* text)
{
    char out[512];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL);
    return out;
}

// The full action line of a ringing call with the CRM on; without the CRM the crm push is missing,
// as the case of a second call while one is up shows.
const char RING[] = "crm:incoming:ringing:0 test-stop view ring toast flash";

struct flow_case {
    const char* why;
    flow_setup setup;
    std::vector<step> steps;
    int call_state;
    int ringing_call;
    int active_call;
    const char* call_status;  // null: not looked at
    const char* flags;        // "muted:M hold:H" afterwards; null: not looked at
};

// Worked durations: answered at 1010 and ended at 1075 gives In:65; connected at 1003 and ended at
// 1050 gives Out:47; connected at 5010 and ended at 4000 gives 0, not -1010. A declined or missed
// call, or a call that never connects, records 0.
TEST(CallFlow, CallsFromRingToHistory)
{
    // In the second-call cases the newcomer gets 486 while the first call keeps ringing or stays
    // connected. DND sends 480 or 486, and the CRM hears dnd. An auto answer applies only to calls
    // marked as coming from the SIP server, and a failed one falls back to ringing.
    const flow_case cases[] = {
        {"ring, answer, hang up", {0, 0, 0, 0, 1, 0},
         {{STEP_IN, 0, 0, 0, "1002", "Bob", "", 1000, RING},
          {STEP_ANSWER, 0, 0, 0, "", "", "", 1001, "stop toast-hide test-stop | xfer-clear view"},
          {STEP_STATE, 0, 5, 200, "", "", "", 1010, "crm:answered:answered:200 clock"},
          {STEP_HANG_UP, 0, 0, 0, "", "", "", 1070, "hangup:0"},
          {STEP_STATE, 0, 6, 200, "", "", "BYE", 1075, "history:In:65 crm:ended:ended:200 end-timer"}},
         CALL_ACTIVE, -1, -1, "Call ended"},
        {"a second call while one rings: 486, a Missed entry, the first rings on", {0, 0, 0, 0, 1, 0},
         {{STEP_IN, 0, 0, 0, "1002", "", "", 1000, RING},
          {STEP_IN, 1, 0, 0, "1003", "", "", 1001, "answer:1:486 crm:incoming:ringing:0 crm:ended:busy:486"},
          {STEP_STATE, 1, 6, 486, "", "", "Busy Here", 1001, "history:Missed:0 tab"}},
         CALL_RINGING, 0, -1, nullptr},
        {"a second call while one is up: 486, the first stays connected", {0, 0, 0, 0, 0, 0},
         {{STEP_IN, 0, 0, 0, "1002", "", "", 1000, "test-stop view ring toast flash"},
          {STEP_ANSWER, 0, 0, 0, "", "", "", 1001, "stop toast-hide test-stop | xfer-clear view"},
          {STEP_STATE, 0, 5, 200, "", "", "", 1002, "clock"},
          {STEP_IN, 1, 0, 0, "1003", "", "", 1003, "answer:1:486"},
          {STEP_STATE, 1, 6, 486, "", "", "", 1003, "history:Missed:0 tab"}},
         CALL_ACTIVE, -1, 0, "Connected"},
        {"DND in voicemail mode sends 480", {1, 1, 0, 0, 1, 0},
         {{STEP_IN, 0, 0, 0, "1002", "", "", 1000, "answer:0:480 crm:incoming:ringing:0 crm:ended:dnd:480"},
          {STEP_STATE, 0, 6, 480, "", "", "", 1000, "history:Missed:0 tab"}},
         CALL_IDLE, -1, -1, nullptr},
        {"DND in busy mode sends 486, told to the CRM as dnd", {1, 0, 0, 0, 1, 0},
         {{STEP_IN, 2, 1, 0, "1002", "", "", 1000, "answer:2:486 crm:incoming:ringing:0 crm:ended:dnd:486"}},
         CALL_IDLE, -1, -1, nullptr},
        {"auto answer takes a call from the SIP server", {0, 0, 1, 0, 1, 0},
         {{STEP_IN, 0, 1, 0, "1002", "", "", 1000, "auto:0 | crm:incoming:auto-answer:0 xfer-clear view front"}},
         CALL_ACTIVE, -1, 0, "Auto-answered"},
        {"auto answer leaves other sources ringing", {0, 0, 1, 0, 1, 0},
         {{STEP_IN, 0, 0, 0, "1002", "", "", 1000, RING}},
         CALL_RINGING, 0, -1, nullptr},
        {"auto answer with a call up: the server's second call gets 486, the first stays connected",
         {0, 0, 1, 0, 0, 0},
         {{STEP_IN, 0, 0, 0, "1002", "", "", 1000, "test-stop view ring toast flash"},
          {STEP_ANSWER, 0, 0, 0, "", "", "", 1001, "stop toast-hide test-stop | xfer-clear view"},
          {STEP_STATE, 0, 5, 200, "", "", "", 1002, "clock"},
          {STEP_IN, 1, 1, 0, "1003", "", "", 1003, "answer:1:486"}},
         CALL_ACTIVE, -1, 0, "Connected"},
        {"auto answer with DND: the server's call gets 486, told to the CRM as dnd", {1, 0, 1, 0, 1, 0},
         {{STEP_IN, 0, 1, 0, "1002", "", "", 1000, "answer:0:486 crm:incoming:ringing:0 crm:ended:dnd:486"}},
         CALL_IDLE, -1, -1, nullptr},
        {"a failed auto answer rings instead of leaving the caller hanging", {0, 0, 1, -1, 1, 0},
         {{STEP_IN, 0, 1, 0, "1002", "", "", 1000, std::string("auto:0 | ") + RING}},
         CALL_RINGING, 0, -1, nullptr},
        {"declined: 603, an In entry of 0 s", {0, 0, 0, 0, 1, 0},
         {{STEP_IN, 0, 0, 0, "1002", "", "", 1000, RING},
          {STEP_HANG_UP, 0, 0, 0, "", "", "", 1004, "answer:0:603 toast-hide"},
          {STEP_STATE, 0, 6, 603, "", "", "Decline", 1004, "history:In:0 crm:ended:declined:603 stop toast-hide view"}},
         CALL_IDLE, -1, -1, nullptr},
        {"the caller gives up: Missed", {0, 0, 0, 0, 1, 0},
         {{STEP_IN, 0, 0, 0, "1002", "", "", 1000, RING},
          {STEP_STATE, 0, 6, 487, "", "", "Request Terminated", 1020, "history:Missed:0 tab crm:ended:missed:487 stop toast-hide view"}},
         CALL_IDLE, -1, -1, nullptr},
        {"180 starts the ring-back, a later 183 silences it", {0, 0, 0, 0, 1, 0},
         {{STEP_DIAL, 0, 0, 0, "1004", "", "", 1000, "xfer-clear view"},
          {STEP_STATE, 0, 3, 180, "", "", "", 1001, "ringback crm:ringing:ringing:180"},
          {STEP_STATE, 0, 3, 183, "", "", "", 1002, "stop"},
          {STEP_STATE, 0, 3, 180, "", "", "", 1003, "ringback"},
          {STEP_STATE, 0, 6, 486, "", "", "Busy Here", 1005, "history:Out:0 stop crm:ended:ended:486 end-timer"}},
         CALL_ACTIVE, -1, -1, "Call failed: 486 Busy Here"},
        {"a 183 alone plays nothing; a cancel is an ending, not a failure", {0, 0, 0, 0, 0, 0},
         {{STEP_DIAL, 1, 0, 0, "1004", "", "", 1000, "xfer-clear view"},
          {STEP_STATE, 1, 3, 183, "", "", "", 1001, ""},
          {STEP_STATE, 1, 6, 487, "", "", "Request Terminated", 1002, "history:Out:0 end-timer"}},
         CALL_ACTIVE, -1, -1, "Call ended"},
        {"an outgoing call that connected is Out with its duration", {0, 0, 0, 0, 0, 0},
         {{STEP_DIAL, 0, 0, 0, "1004", "", "", 1000, "xfer-clear view"},
          {STEP_STATE, 0, 5, 200, "", "Far End", "", 1003, "clock"},
          {STEP_MEDIA, 0, 2, 0, "", "", "", 1004, "buttons"},
          {STEP_STATE, 0, 6, 500, "", "", "Server Error", 1050, "history:Out:47 end-timer"}},
         CALL_ACTIVE, -1, -1, "Call ended"},
        {"a clock set back never gives a negative duration", {0, 0, 0, 0, 0, 0},
         {{STEP_DIAL, 0, 0, 0, "1004", "", "", 5000, "xfer-clear view"},
          {STEP_STATE, 0, 5, 200, "", "", "", 5010, "clock"},
          {STEP_STATE, 0, 6, 200, "", "", "", 4000, "history:Out:0 end-timer"}},
         CALL_ACTIVE, -1, -1, "Call ended"},
        {"a call id outside 0-7 is refused and its later events ignored", {0, 0, 0, 0, 1, 0},
         {{STEP_IN, 8, 0, 0, "1002", "", "", 1000, "answer:8:486"},
          {STEP_STATE, 8, 5, 200, "", "", "", 1001, ""},
          {STEP_STATE, -1, 6, 200, "", "", "", 1002, ""},
          {STEP_IN, -3, 1, 0, "1002", "", "", 1003, "answer:-3:486"}},
         CALL_IDLE, -1, -1, nullptr},
        {"regression: the far end transfers a muted, held call; the stack's new call starts "
         "unmuted and not held, and the screen says so", {0, 0, 0, 0, 1, 0},
         {{STEP_DIAL, 0, 0, 0, "1004", "", "", 1000, "xfer-clear view"},
          {STEP_STATE, 0, 5, 200, "", "", "", 1001, "crm:answered:answered:200 clock"},
          {STEP_MUTE, 0, 0, 0, "", "", "", 1002, "buttons"},
          {STEP_MEDIA, 0, 2, 0, "", "", "", 1003, "buttons"},
          {STEP_PLACED, 1, 1, 0, "sip:1009@pbx.test", "", "", 1004, "buttons"},
          {STEP_STATE, 0, 6, 200, "", "", "BYE", 1005, "history:Out:4"}},
         CALL_ACTIVE, -1, 1, "Transferred \xe2\x80\x93 calling sip:1009@pbx.test\xe2\x80\xa6",
         "muted:0 hold:0"},
    };
    // A mismatch names the case and the 1-based step. The final-state checks run after all steps,
    // and a null call_status or flags skips that check.
    for (const auto& c : cases) {
        Flow flow(c.setup);
        for (size_t i = 0; i < c.steps.size(); i++)
            EXPECT_EQ(c.steps[i].expect, flow.run(c.steps[i])) << c.why << ", step " << i + 1;
        EXPECT_EQ(c.call_state, flow.state.call_state) << c.why;
        EXPECT_EQ(c.ringing_call, flow.state.ringing_call) << c.why;
        EXPECT_EQ(c.active_call, flow.state.active_call) << c.why;
        if (c.call_status) {
            EXPECT_EQ(c.call_status, utf8(flow.state.call_status_text)) << c.why;
        }
        if (c.flags) {
            EXPECT_EQ(c.flags, "muted:" + std::to_string(flow.state.muted) + " hold:"
                                   + std::to_string(flow.state.on_hold))
                << c.why;
        }
    }
}

// signin_pending decides what a 401 or 403 does. Just after sign-in it removes the account,
// forgets the password and, when no call is on screen, shows the sign-in page; at a later refresh
// only the account line changes. A TLS error is remembered until a successful registration.
TEST(CallFlow, RegistrationLineAfterSignInRefreshAndTls)
{
    struct {
        const char* why;
        flow_setup setup;
        int call_up;  // a call is on the screen when the answer comes
        std::vector<step> steps;
        int reg_state;
        const char* account_text;
        const char* signin_error;
        int signin_pending;
    } cases[] = {
        {"a 401 right after sign-in forgets the password and goes back to sign in", {0, 0, 0, 0, 1, 1}, 0,
         {{STEP_REG, 0, 0, 401, "", "", "", 1, "remove forget signin-page crm-reg"}},
         REG_ERROR, "Wrong ID/password (401)", "Wrong username or password. Please try again.", 0},
        {"the same during a call keeps the call screen", {0, 0, 0, 0, 0, 1}, 1,
         {{STEP_REG, 0, 0, 403, "", "", "", 1, "remove forget"}},
         REG_ERROR, "Wrong ID/password (403)", "Wrong username or password. Please try again.", 0},
        {"a 401 at a later refresh only changes the account line", {0, 0, 0, 0, 0, 0}, 0,
         {{STEP_REG, 0, 0, 401, "", "", "", 1, ""}}, REG_ERROR, "Wrong ID/password (401)", "", 0},
        {"success clears the pending sign-in; DND shows on the line", {1, 0, 0, 0, 0, 1}, 0,
         {{STEP_REG, 0, 1, 200, "", "", "", 1, ""}}, REG_ONLINE, "Online \xc2\xb7 DND", "", 0},
        {"no reply, then unregistered", {0, 0, 0, 0, 0, 0}, 0,
         {{STEP_REG, 0, 0, 408, "", "", "", 1, ""}, {STEP_REG, 0, 0, 503, "", "", "", 2, ""},
          {STEP_REG, 0, 0, 200, "", "", "", 3, ""}},
         REG_OFFLINE, "Offline", "", 0},
        {"any other code", {0, 0, 0, 0, 0, 0}, 0,
         {{STEP_REG, 0, 0, 404, "", "", "", 1, ""}}, REG_ERROR, "Offline (404)", "", 0},
        {"after a TLS error the next failure names the certificate", {0, 0, 0, 0, 1, 0}, 0,
         {{STEP_TLS, 0, 0, 0, "", "", "Certificate expired", 1, "crm-reg status:12000"},
          {STEP_REG, 0, 0, 408, "", "", "", 2, "crm-reg"}},
         REG_ERROR, "TLS certificate error", "", 0},
        {"a success clears the TLS error", {0, 0, 0, 0, 0, 0}, 0,
         {{STEP_TLS, 0, 0, 0, "", "", "Certificate expired", 1, "status:12000"},
          {STEP_REG, 0, 1, 200, "", "", "", 2, ""}, {STEP_REG, 0, 0, 408, "", "", "", 3, ""}},
         REG_ERROR, "No server reply (408)", "", 0},
    };
    for (const auto& c : cases) {
        Flow flow(c.setup);
        // Dials call 0 first, so a call is on screen when the registration answer arrives.
        if (c.call_up) {
            flow.run({STEP_DIAL, 0, 0, 0, "1004", "", "", 0, ""});
        }
        // Seeded with old, so a case can show that the sign-in error text was rewritten or
        // cleared.
        wcscpy(flow.state.signin_error_text, L"old");
        for (size_t i = 0; i < c.steps.size(); i++)
            EXPECT_EQ(c.steps[i].expect, flow.run(c.steps[i])) << c.why << ", step " << i + 1;
        EXPECT_EQ(c.reg_state, flow.state.reg_state) << c.why;
        EXPECT_EQ(c.account_text, utf8(flow.state.account_status_text)) << c.why;
        // Checked only where the flow is expected to write the text: after a pending sign-in or on
        // success.
        if (c.setup.signin_pending || c.reg_state == REG_ONLINE) {
            EXPECT_EQ(c.signin_error, utf8(flow.state.signin_error_text)) << c.why;
        }
        // Every case expects signin_pending to end at 0, whether the answer was a success or a
        // wrong password.
        EXPECT_EQ(c.signin_pending, flow.state.signin_pending) << c.why;
    }
}

// Each case starts a fresh flow with call 0 on screen and its text set to Calling, so a media
// event for call 1 leaves that text untouched. Transfer reports with value 1 are final: a final
// 486 gives a failure text, while a 486 that is not final shows the code and reason.
TEST(CallFlow, CallScreenTextsOfTransfersAndHold)
{
    struct {
        step event;
        const char* call_status;
    } cases[] = {
        {{STEP_MEDIA, 0, 2, 0, "", "", "", 2, "buttons"}, "On hold"},
        {{STEP_MEDIA, 0, 3, 0, "", "", "", 2, "buttons"}, "Held by the other side"},
        {{STEP_MEDIA, 0, 1, 0, "", "", "", 2, "buttons"}, "Connected"},
        {{STEP_MEDIA, 1, 2, 0, "", "", "", 2, ""}, "Calling"},  // not the call on the screen
        {{STEP_XFER, 0, 0, 100, "", "", "Trying", 2, ""}, "Transfer in progress\xe2\x80\xa6"},
        {{STEP_XFER, 0, 0, 180, "", "", "Ringing", 2, ""}, "Transfer in progress\xe2\x80\xa6"},
        {{STEP_XFER, 0, 0, 202, "", "", "Accepted", 2, ""}, "Transferred \xe2\x9c\x93"},
        {{STEP_XFER, 0, 0, 486, "", "", "Busy Here", 2, ""}, "Transfer: 486 Busy Here"},
        {{STEP_XFER, 0, 1, 486, "", "", "Busy Here", 2, ""}, "Transfer failed (486)"},
        {{STEP_XFER, 0, 1, 200, "", "", "OK", 2, ""}, "Transferred \xe2\x9c\x93"},
    };
    for (const auto& c : cases) {
        Flow flow({0, 0, 0, 0, 0, 0});
        flow.run({STEP_DIAL, 0, 0, 0, "1004", "", "", 0, ""});
        wcscpy(flow.state.call_status_text, L"Calling");
        EXPECT_EQ(c.event.expect, flow.run(c.event)) << c.call_status;
        EXPECT_EQ(c.call_status, utf8(flow.state.call_status_text));
    }

    // A call the stack placed after the far end asked for a transfer takes the screen.
    Flow flow({0, 0, 0, 0, 0, 0});
    // Call 3 was never dialed here, yet an outgoing call-state event for it takes the call screen
    // and opens its record as outgoing.
    call_actions actions;
    engine_event ev = {};
    ev.kind = EV_CALL_STATE;
    ev.call_id = 3;
    ev.value = 1;
    ev.outgoing = 1;
    snprintf(ev.number, sizeof ev.number, "sip:1009@pbx.test");
    call_flow_on_event(&flow.state, &ev, 10, &actions);
    EXPECT_EQ("xfer-clear view", words(actions));
    EXPECT_EQ(CALL_ACTIVE, flow.state.call_state);
    EXPECT_EQ(3, flow.state.active_call);
    EXPECT_EQ(1, flow.state.records[3].outgoing);
    EXPECT_EQ("Transferred \xe2\x80\x93 calling sip:1009@pbx.test\xe2\x80\xa6",
              utf8(flow.state.call_status_text));
}

// Only an INVITE refusal is reported, matched as the whole word, so INVITEX and REFER give no
// action, and neither does a DTMF event. Each message carries its own display time.
TEST(CallFlow, StatusLineMessages)
{
    struct {
        int kind;
        const char* number;
        const char* text;
        const char* expected;  // empty: no message
        int ms;
    } cases[] = {
        {EV_BEING_TRANSFERRED, "sip:2000@pbx.test", "", "Being transferred to sip:2000@pbx.test", 4000},
        {EV_REQUEST_REFUSED, "127.0.0.2:5060", "INVITE",
         "Ignored a call from 127.0.0.2:5060 (not your SIP server). See Advanced: 'Accept calls only "
         "from my SIP server'.", 10000},
        {EV_REQUEST_REFUSED, "127.0.0.2:5060", "REFER", "", 0},
        {EV_REQUEST_REFUSED, "127.0.0.2:5060", "INVITEX", "", 0},
        {EV_TLS_ERROR, "", "Certificate has expired",
         "Certificate has expired. Ask your provider for a valid certificate for this server name.", 12000},
        {EV_DTMF, "", "5", "", 0},
    };
    for (const auto& c : cases) {
        call_flow_state state;
        call_flow_init(&state);
        engine_event ev = {};
        ev.kind = c.kind;
        snprintf(ev.number, sizeof ev.number, "%s", c.number);
        snprintf(ev.text, sizeof ev.text, "%s", c.text);
        call_actions actions;
        call_flow_on_event(&state, &ev, 1, &actions);
        // An empty expectation means no action at all, not just no status message.
        if (!c.expected[0]) {
            EXPECT_EQ(0, actions.count) << c.text;
            continue;
        }
        ASSERT_EQ(1, actions.count) << c.expected;
        EXPECT_EQ(DO_STATUS_SHOW, actions.list[0].what);
        EXPECT_EQ(c.expected, utf8(actions.list[0].text));
        EXPECT_EQ(c.ms, actions.list[0].ms);
    }
}

// The 255-character number is kept to 63 units in the record, a 127-character reason cuts the call
// screen text to 95 units, and the being-transferred message stops at 199 units.
TEST(CallFlow, LongTextsAreCutToTheirLines)
{
    // The longest number and reason the engine can report.
    const std::string number(255, '7');
    const std::string reason(127, 'r');
    Flow flow({0, 0, 0, 0, 0, 0});
    flow.run({STEP_DIAL, 0, 0, 0, number.c_str(), "", "", 1, "xfer-clear view"});
    EXPECT_EQ(std::wstring(63, L'7'), flow.state.records[0].number);
    flow.run({STEP_STATE, 0, 6, 503, "", "", reason.c_str(), 2, "history:Out:0 end-timer"});
    EXPECT_EQ(95u, wcslen(flow.state.call_status_text));
    // Only the start is compared, which shows that the code comes before the cut reason.
    EXPECT_EQ(0, wcsncmp(flow.state.call_status_text, L"Call failed: 503 rrr", 20));

    call_actions actions;
    engine_event ev = {};
    ev.kind = EV_BEING_TRANSFERRED;
    snprintf(ev.number, sizeof ev.number, "%s", number.c_str());
    call_flow_on_event(&flow.state, &ev, 3, &actions);
    ASSERT_EQ(1, actions.count);
    EXPECT_EQ(199u, wcslen(actions.list[0].text));
}

// history_clear and the contact functions act on store-wide state, so the test empties both first
// and again at the end.
TEST(CallFlow, HistoryKeepsThe300NewestWithCleanTextsAndContactNames)
{
    history_clear();
    while (contact_count() > 0)
        contact_delete(0);
    ASSERT_EQ(0, contact_add(L"Alice", L"+27 21 555 0100", 0));
    Flow flow({0, 0, 0, 0, 0, 0});
    // 301 missed calls on slot 0, at times 100 to 400 with numbers 1000 to 1300, then one call at
    // 500: that makes 302 entries for a store that keeps 300.
    for (int i = 0; i < 301; i++) {
        char number[32];
        snprintf(number, sizeof number, "%d", 1000 + i);
        flow.run({STEP_IN, 0, 0, 0, number, "Far|away\tname", "", 100 + i, ""});
        flow.run({STEP_STATE, 0, 6, 487, "", "", "", 100 + i, ""});
    }
    flow.run({STEP_IN, 1, 0, 0, "+27 21 555 0100", "Someone", "", 500, ""});
    flow.run({STEP_STATE, 1, 6, 487, "", "", "", 501, ""});
    ASSERT_EQ(302u, flow.history.size());
    for (const history_entry& e : flow.history)
        history_add(&e);
    // The store's newest entry comes first: index 0 is the call at time 500, index 1 is the number
    // 1300, and index 299 is 1002 because 1000 and 1001 were dropped. The tab and the bar in the
    // far end's name became spaces.
    ASSERT_EQ(300, history_count());
    EXPECT_STREQ(L"Alice", history_get(0)->name);  // a saved contact's name wins
    EXPECT_EQ(500, history_get(0)->time);
    EXPECT_STREQ(L"1300", history_get(1)->number);
    EXPECT_STREQ(L"Far away name", history_get(1)->name);
    EXPECT_STREQ(L"1002", history_get(299)->number);  // the two oldest were dropped
    history_clear();
    contact_delete(0);
}

TEST(CallFlow, DtmfFilterAndTheLast31Digits)
{
    // typed and sent line up by index, so lowercase a to d go out as uppercase.
    const wchar_t typed[] = L"0123456789*#ABCDabcd";
    const char sent[] = "0123456789*#ABCDABCD";
    for (int i = 0; typed[i]; i++)
        EXPECT_EQ(sent[i], dtmf_char_of(typed[i])) << i;
    // Letters past D, dial punctuation, the terminator and non-ASCII digits and letters all give
    // 0.
    for (wchar_t ignored : {L'E', L'e', L'+', L' ', L',', L'p', L'\0', L'\u0660', L'\uff11', L'\u0131'})
        EXPECT_EQ(0, dtmf_char_of(ignored)) << (int)ignored;

    wchar_t display[DTMF_DISPLAY_UNITS] = L"";
    std::wstring all;
    for (int i = 0; i < 40; i++) {
        const char digit = "0123456789"[i % 10];
        dtmf_display_append(display, digit);
        all += (wchar_t)digit;
        // The display keeps the newest 31 digits: after the 40th digit, at i = 39, it holds the 31
        // digits that start at the 10th.
        EXPECT_EQ(all.size() > 31 ? all.substr(all.size() - 31) : all, display) << i;
    }
}

}  // namespace
