// The call operations and the call buttons: the engine calls and the window's side of them.
#include "app/ui/call_commands.h"

#include <time.h>

#include "app/core/account_rules.h"
#include "app/core/app_names.h"
#include "app/core/call_control.h"
#include "app/core/dial_rules.h"
#include "app/core/phone_options.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"
#include "app/ui/audio_tests.h"
#include "app/ui/controls.h"
#include "app/ui/engine_sink.h"
#include "app/ui/main_window.h"
#include "app/ui/pages.h"
#include "app/ui/timers.h"

inline constexpr wchar_t text_sign_in_first[] = L"Sign in first.";
inline constexpr wchar_t text_call_not_started[] =
    L"Could not start the call (see the reason shown).";

enum {
    CALL_BOX_UNITS = 256,       // Call reads at most 255 characters of the dial box
    LAST_NUMBER_CARET = 64,     // beyond any last number
    PARK_CODE_UNITS = 64
};

// The engine's last error text, converted from UTF-8 into out, which must hold CALL_REASON_UNITS
// wide characters.
static void engine_reason(wchar_t* out)
{
    text_from_utf8(engine_last_error(), -1, out, CALL_REASON_UNITS);
}

// A refusal of a dial from the window is told in a box as well; one the CRM page asked for
// only on the status line, since a box's loop would run the page's next commands inside
// this one.
static void dial_refused(const wchar_t* text, int32_t from_crm)
{
    // Read straight after the refused call, before any further engine call is made.
    wchar_t reason[CALL_REASON_UNITS];
    engine_reason(reason);
    if (from_crm) {
        wchar_t status[STATUS_TEXT_UNITS];
        call_dial_failed_status(text, reason, status, STATUS_TEXT_UNITS);
        status_show(status, STATUS_MS);
        return;
    }
    // From the window the status line gets only the general line. The box carries the dialled
    // text, the engine's reason and the account status.
    status_show(text_call_not_started, STATUS_MS);
    wchar_t message[CALL_DIAL_FAILED_UNITS];
    call_dial_failed_text(text, reason, call_flow()->account_status_text, message,
                          CALL_DIAL_FAILED_UNITS);
    MessageBoxW(main_window(), message, main_window_title, MB_ICONWARNING);
}

// Returns the call id placed, or -1.
static int32_t dial_place(const wchar_t* text, int32_t from_crm)
{
    call_flow_state* state = call_flow();
    // call_dial_decide weighs the typed text, the last number and whether credentials exist. Only
    // DIAL_START goes on to the engine, and every other action returns -1 with no call placed.
    call_dial_decision d = call_dial_decide(state, text, last_number(), have_credentials());
    HWND dial_box = control_get(ID_DIAL_BOX);
    switch (d.action) {
    case DIAL_FILL_LAST:
        SetWindowTextW(dial_box, d.text);
        // An empty selection at 64 lies past the end of the filled number, so the edit control
        // leaves the caret at the end of the text.
        SendMessageW(dial_box, EM_SETSEL, LAST_NUMBER_CARET, LAST_NUMBER_CARET);
        return -1;
    case DIAL_SIGN_IN_FIRST:
        status_show(text_sign_in_first, STATUS_MS);
        page_switch(PAGE_SIGN_IN);
        return -1;
    case DIAL_START:
        break;
    // Any other action places nothing.
    default:
        return -1;
    }
    // A running audio test is stopped before the engine is asked for the call.
    audio_test_stop();
    char utf8[CALL_DIAL_UTF8_BYTES];
    text_to_utf8(d.text, utf8, CALL_DIAL_UTF8_BYTES);
    int32_t id = engine_call_make(utf8);
    // A negative id is the engine's refusal. Nothing is saved and the dial box keeps the typed
    // number.
    if (id < 0) {
        dial_refused(d.text, from_crm);
        return -1;
    }
    status_show_audio_warning();
    // The last number changes only after the engine accepts, so a refused dial keeps the previous
    // one. The setting is written from the stored copy, not from d.text.
    last_number_set(d.text);
    ini_write_text(L"Settings", L"LastNumber", last_number());
    SetWindowTextW(dial_box, L"");
    call_actions actions;
    // The start time is recorded in seconds from time(NULL). The actions that call_dial_started
    // fills are then applied to the main window.
    call_dial_started(state, id, d.text, (int64_t)time(NULL), &actions);
    call_actions_apply(main_window(), &actions);
    return id;
}

void call_dial(const wchar_t* text)
{
    dial_place(text, 0);
}

int32_t call_dial_for_crm(const wchar_t* number)
{
    return dial_place(number, 1);
}

void call_answer(void)
{
    call_flow_state* state = call_flow();
    call_actions actions;
    // The begin step's actions are applied before the engine is asked to answer, so the ring and
    // the pop-up stop even if the answer fails. A negative id means there is nothing to answer.
    int32_t id = call_flow_answer_begin(state, &actions);
    call_actions_apply(main_window(), &actions);
    if (id < 0)
        return;
    int32_t answered = engine_call_answer(id, 200);
    call_flow_answered(state, id, answered, &actions);
    call_actions_apply(main_window(), &actions);
    // The audio warning is shown only when the engine reports 0 for the answer.
    if (answered == 0)
        status_show_audio_warning();
    InvalidateRect(main_window(), NULL, FALSE);
}

void call_decline_or_hangup(void)
{
    call_actions actions;
    call_flow_decline_or_hangup(call_flow(), &actions);
    call_actions_apply(main_window(), &actions);
}

void dtmf_send(wchar_t key)
{
    call_flow_state* state = call_flow();
    // The mapped digit is followed by a terminating NUL to make a one-character string.
    // call_dtmf_digit gives 0 for a key that is not a DTMF key.
    char digits[2] = {call_dtmf_digit(state, key), 0};
    // The display only ever shows digits the engine accepted; an unmapped key or a nonzero engine
    // result adds nothing.
    if (!digits[0] || engine_call_send_dtmf(state->active_call, digits) != 0)
        return;
    dtmf_display_append(state->dtmf_display, digits[0]);
    InvalidateRect(main_window(), NULL, FALSE);
}

void call_transfer(const wchar_t* text)
{
    call_flow_state* state = call_flow();
    call_actions actions;
    wchar_t target[CALL_TYPED_UNITS];
    // When the decision is no, the engine is not asked, but the actions it filled are still
    // applied below.
    if (call_transfer_decide(state, text, target, &actions)) {
        char utf8[CALL_DIAL_UTF8_BYTES];
        text_to_utf8(target, utf8, CALL_DIAL_UTF8_BYTES);
        // The engine's result goes with the target to call_transfer_done, which adds its outcome
        // to the same actions.
        call_transfer_done(state, target, engine_call_transfer(state->active_call, utf8),
                           &actions);
    }
    call_actions_apply(main_window(), &actions);
    InvalidateRect(main_window(), NULL, FALSE);
}

static void call_on_click(void)
{
    wchar_t text[CALL_BOX_UNITS] = L"";
    GetWindowTextW(control_get(ID_DIAL_BOX), text, CALL_BOX_UNITS);
    call_dial(text);
}

static void mute_on_click(HWND window)
{
    call_flow_state* state = call_flow();
    // With no active call the click only repaints.
    if (state->active_call >= 0) {
        // The asked value is the opposite of the recorded flag. The engine's result goes with it
        // to call_mute_done.
        int32_t mute = !state->muted;
        call_actions actions;
        call_mute_done(state, mute, engine_call_mute(state->active_call, mute), &actions);
        call_actions_apply(window, &actions);
    }
    InvalidateRect(control_get(ID_MUTE_BUTTON), NULL, FALSE);
    InvalidateRect(window, NULL, FALSE);
}

static void hold_on_click(HWND window)
{
    call_flow_state* state = call_flow();
    if (state->active_call < 0)
        return;
    // The opposite of what the engine last reported; the flag itself follows its report.
    int32_t hold = !state->on_hold;
    int32_t result = engine_call_hold(state->active_call, hold);
    // The reason stays empty when the hold succeeds; the engine's error is read only on failure.
    wchar_t reason[CALL_REASON_UNITS] = L"";
    if (result != 0)
        engine_reason(reason);
    call_actions actions;
    call_hold_done(state, hold, result, reason, &actions);
    call_actions_apply(window, &actions);
}

// The Mute, Hold, Keypad and Transfer buttons draw their active look from the flags.
static void call_buttons_repaint(void)
{
    // The loop covers every id from ID_MUTE_BUTTON to ID_TRANSFER_OPEN_BUTTON, so those buttons'
    // ids must be consecutive.
    for (int32_t id = ID_MUTE_BUTTON; id <= ID_TRANSFER_OPEN_BUTTON; id++)
        InvalidateRect(control_get(id), NULL, FALSE);
}

static void keypad_on_click(void)
{
    call_keypad_toggle(call_flow());
    // view_update runs after the toggle so that the shown controls follow the new keypad flag.
    view_update();
    call_buttons_repaint();
}

static void transfer_panel_on_click(void)
{
    int32_t open = call_transfer_panel_toggle(call_flow());
    view_update();
    call_buttons_repaint();
    // The transfer box takes the focus only when the panel has just opened.
    if (open)
        SetFocus(control_get(ID_TRANSFER_EDIT));
}

static void transfer_on_click(void)
{
    wchar_t text[CALL_TYPED_UNITS] = L"";
    GetWindowTextW(control_get(ID_TRANSFER_EDIT), text, CALL_TYPED_UNITS);
    call_transfer(text);
}

// Parking is a blind transfer to the park code; an empty stored code sends nothing.
static void park_on_click(void)
{
    wchar_t code[PARK_CODE_UNITS] = L"";
    // [Account] ParkCode is read, with account_park_code_default when the key is not set.
    ini_read_text(L"Account", L"ParkCode", account_park_code_default, code, PARK_CODE_UNITS);
    if (code[0])
        call_transfer(code);
}

int32_t call_commands_on_click(HWND window, int32_t id)
{
    // The offset from ID_IN_CALL_KEYS is the key's index, which dial_key_char turns into the
    // character sent.
    if (id >= ID_IN_CALL_KEYS && id <= ID_IN_CALL_KEYS_LAST) {
        dtmf_send(dial_key_char(id - ID_IN_CALL_KEYS));
        return 1;
    }
    switch (id) {
    case ID_CALL_BUTTON:
        call_on_click();
        return 1;
    case ID_MUTE_BUTTON:
        mute_on_click(window);
        return 1;
    case ID_HOLD_BUTTON:
        hold_on_click(window);
        return 1;
    case ID_KEYPAD_BUTTON:
        keypad_on_click();
        return 1;
    case ID_TRANSFER_OPEN_BUTTON:
        transfer_panel_on_click();
        return 1;
    case ID_HANG_UP_BUTTON:
    case ID_DECLINE_BUTTON:
        call_decline_or_hangup();
        return 1;
    case ID_TRANSFER_BUTTON:
        transfer_on_click();
        return 1;
    case ID_PARK_BUTTON:
        park_on_click();
        return 1;
    case ID_ANSWER_BUTTON:
        call_answer();
        return 1;
    }
    // 0 lets the caller try the other command handlers.
    return 0;
}
