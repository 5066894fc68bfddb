// The call commands' decisions: dial, mute, hold, the two panels, transfer and DTMF.
#include "app/core/call_control.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "app/core/app_names.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"

inline constexpr wchar_t text_calling[] = L"Calling\u2026";
inline constexpr wchar_t text_unknown_reason[] = L"unknown reason";
inline constexpr wchar_t text_hold_failed[] = L"Could not put the call on hold: %ls";
inline constexpr wchar_t text_resume_failed[] = L"Could not take the call off hold: %ls";
inline constexpr wchar_t text_transfer_ask[] = L"Type an extension or number to transfer to.";
inline constexpr wchar_t text_transferring[] = L"Transferring to %ls\u2026";
inline constexpr wchar_t text_transfer_not_started[] = L"Transfer failed to start.";
inline constexpr wchar_t text_dial_failed[] =
    L"Could not start the call to %ls.\n\nReason: %ls\n\nAccount status: %ls";
inline constexpr wchar_t text_dial_failed_status[] = L"Could not call %ls: %ls";

// A status line message, formatted and cut to the status line's size.
static void action_status(call_actions* actions, int32_t ms, const wchar_t* format, ...)
{
    // The message goes into the caller's list. When the list is full, the message is dropped
    // without notice.
    call_action* a = call_action_add(actions, DO_STATUS_SHOW, -1);
    if (!a)
        return;
    va_list args;
    va_start(args, format);
    // The count is one below the buffer and the last unit is terminated by hand, because
    // _vsnwprintf leaves no terminator when the text fills the count.
    _vsnwprintf(a->text, STATUS_TEXT_UNITS - 1, format, args);
    va_end(args);
    a->text[STATUS_TEXT_UNITS - 1] = 0;
    a->ms = ms;
}

// The text is cut to 127 characters first and trimmed after, so `out` must hold CALL_TYPED_UNITS.
static void typed_trim(const wchar_t* typed, wchar_t* out)
{
    text_copy(typed, -1, out, CALL_TYPED_UNITS);
    trim_spaces(out);
}

call_dial_decision call_dial_decide(const call_flow_state* state, const wchar_t* typed,
                                    const wchar_t* last_number, int32_t have_credentials)
{
    call_dial_decision d;
    d.action = DIAL_NOTHING;
    typed_trim(typed, d.text);
    // The empty check comes before the idle check, so an empty box is filled even during a call.
    // For example, "  " with last number "201" gives DIAL_FILL_LAST with "201", and with no last
    // number it gives DIAL_NOTHING.
    if (!d.text[0]) {
        if (last_number && last_number[0]) {
            d.action = DIAL_FILL_LAST;
            text_copy(last_number, -1, d.text, CALL_TYPED_UNITS);
        }
        return d;
    }
    // A non-empty text during a call gives DIAL_NOTHING, and the trimmed text is still left in
    // d.text.
    if (state->call_state != CALL_IDLE)
        return d;
    d.action = have_credentials ? DIAL_START : DIAL_SIGN_IN_FIRST;
    return d;
}

void call_dial_started(call_flow_state* state, int32_t call_id, const wchar_t* text,
                       int64_t now, call_actions* actions)
{
    // The caller's list is replaced, not appended to; the other functions here that take actions
    // do the same.
    actions->count = 0;
    // The record is opened as outgoing with no name of its own. call_record_open still takes a
    // contact's name when the number matches one.
    call_record_open(state, call_id, 1, text, nullptr, now);
    text_copy(text_calling, -1, state->call_status_text, CALL_STATUS_UNITS);
    // This clears mute, hold, both panels and the DTMF display, and queues the transfer-box clear
    // and the view update.
    call_flow_enter_in_call(state, call_id, actions);
}

static const wchar_t* reason_or_unknown(const wchar_t* reason)
{
    // A null reason and an empty reason both read as "unknown reason".
    return reason && reason[0] ? reason : text_unknown_reason;
}

void call_dial_failed_text(const wchar_t* text, const wchar_t* reason,
                           const wchar_t* account_text, wchar_t* out, int32_t out_units)
{
    // With fewer than 1 unit there is no room even for a terminator, so nothing is written.
    if (!out || out_units < 1)
        return;
    // For example, out_units 600 allows 599 characters, and the last unit is terminated below in
    // case _snwprintf filled the count.
    _snwprintf(out, out_units - 1, text_dial_failed, text ? text : L"", reason_or_unknown(reason),
               account_text ? account_text : L"");
    out[out_units - 1] = 0;
}

void call_dial_failed_status(const wchar_t* text, const wchar_t* reason, wchar_t* out,
                             int32_t out_units)
{
    if (!out || out_units < 1)
        return;
    _snwprintf(out, out_units - 1, text_dial_failed_status, text ? text : L"",
               reason_or_unknown(reason));
    out[out_units - 1] = 0;
}

void call_mute_done(call_flow_state* state, int32_t mute, int32_t result, call_actions* actions)
{
    actions->count = 0;
    // On a refusal, muted keeps its old value, so the repaint shows the state the engine still
    // has.
    if (result == 0)
        state->muted = mute != 0;
    call_action_add(actions, DO_CALL_BUTTONS_REPAINT, state->active_call);
}

void call_hold_done(call_flow_state* state, int32_t hold, int32_t result, const wchar_t* reason,
                    call_actions* actions)
{
    actions->count = 0;
    // `hold` only picks which failure text is shown. A success queues nothing but the repaint.
    if (result != 0)
        action_status(actions, STATUS_MS, hold ? text_hold_failed : text_resume_failed,
                      reason_or_unknown(reason));
    call_action_add(actions, DO_CALL_BUTTONS_REPAINT, state->active_call);
}

void call_keypad_toggle(call_flow_state* state)
{
    // Opening the keypad closes the transfer panel. Closing the keypad leaves the transfer panel
    // as it was.
    state->keypad_open = !state->keypad_open;
    if (state->keypad_open)
        state->transfer_panel_open = 0;
}

int32_t call_transfer_panel_toggle(call_flow_state* state)
{
    state->transfer_panel_open = !state->transfer_panel_open;
    if (state->transfer_panel_open)
        state->keypad_open = 0;
    return state->transfer_panel_open;
}

int32_t call_transfer_decide(const call_flow_state* state, const wchar_t* typed,
                             wchar_t* target, call_actions* actions)
{
    actions->count = 0;
    typed_trim(typed, target);
    // A target typed while no call is active still gets the request for a target, and `target`
    // keeps the trimmed text.
    if (target[0] && state->active_call >= 0)
        return 1;
    action_status(actions, STATUS_MS, L"%ls", text_transfer_ask);
    return 0;
}

void call_transfer_done(call_flow_state* state, const wchar_t* target, int32_t result,
                        call_actions* actions)
{
    // On failure, call_status_text is left as it was, and only the status line reports the
    // failure.
    actions->count = 0;
    if (result != 0) {
        action_status(actions, STATUS_MS, L"%ls", text_transfer_not_started);
        return;
    }
    // The text is built in a local buffer and cut to CALL_STATUS_UNITS - 1 before it replaces the
    // call screen's text.
    wchar_t text[CALL_STATUS_UNITS];
    _snwprintf(text, CALL_STATUS_UNITS - 1, text_transferring, target);
    text[CALL_STATUS_UNITS - 1] = 0;
    text_copy(text, -1, state->call_status_text, CALL_STATUS_UNITS);
}

char call_dtmf_digit(const call_flow_state* state, wchar_t key)
{
    // With no active call, even a valid DTMF key gives 0.
    if (state->active_call < 0)
        return 0;
    return dtmf_char_of(key);
}
