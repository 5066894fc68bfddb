// The call commands' decisions over the call flow's state: what a dial does with the typed
// text, what a placed call, a mute, a hold and a transfer leave behind, and the texts they
// show. Nothing here calls the engine or a window; the call commands apply the result.
// User-interface thread for those that take the state; the texts on any thread.
#pragma once

#include <stdint.h>

#include "app/core/call_flow.h"

enum {
    CALL_TYPED_UNITS = 128,       // a dialled or transfer target: at most 127 characters
    CALL_DIAL_UTF8_BYTES = 256,   // what the engine gets: at most 255 bytes
    CALL_REASON_UNITS = 320,      // the engine's reason: at most 319 characters
    CALL_DIAL_FAILED_UNITS = 600  // the message box's text: at most 599 characters
};

enum call_dial_action {
    DIAL_NOTHING = 0,        // a call is up, or there is nothing to dial
    DIAL_FILL_LAST = 1,      // an empty box: the last number goes into it, nothing dialled
    DIAL_SIGN_IN_FIRST = 2,  // no credentials: "Sign in first." and the sign-in page
    DIAL_START = 3           // the text goes to engine_call_make
};

struct call_dial_decision {
    int32_t action;                   // call_dial_action
    wchar_t text[CALL_TYPED_UNITS];   // the trimmed text, or the last number to fill in
};

// What call_dial does with `typed` (its first 127 characters, trimmed).
call_dial_decision call_dial_decide(const call_flow_state* state, const wchar_t* typed,
                                    const wchar_t* last_number, int32_t have_credentials);

// A call placed to `text` got `call_id` from the engine: its record (ids 0-7), "Calling…",
// and the call screen.
void call_dial_started(call_flow_state* state, int32_t call_id, const wchar_t* text,
                       int64_t now, call_actions* actions);

// The message box's text when the engine refused a call to `text`; an empty reason reads
// "unknown reason". Cut to out_units - 1 characters.
void call_dial_failed_text(const wchar_t* text, const wchar_t* reason,
                           const wchar_t* account_text, wchar_t* out, int32_t out_units);

// The status line's text when the engine refused a call the CRM page asked for, which opens
// no box: "Could not call <text>: <reason>" ("unknown reason" when empty), cut to
// out_units - 1 characters.
void call_dial_failed_status(const wchar_t* text, const wchar_t* reason, wchar_t* out,
                             int32_t out_units);

// Mute asked for `mute` and the engine answered `result` (0 done): on success the flag
// follows; the buttons are repainted either way.
void call_mute_done(call_flow_state* state, int32_t mute, int32_t result, call_actions* actions);

// Hold (hold 1) or resume (hold 0) was asked for and the engine answered `result`. The flag
// is left alone either way: it follows the engine's media events. A refusal is said on the
// status line with the engine's `reason` ("unknown reason" when empty).
void call_hold_done(call_flow_state* state, int32_t hold, int32_t result, const wchar_t* reason,
                    call_actions* actions);

// The Keypad and Transfer buttons: each opens its panel or closes it, and opening one
// closes the other. The transfer toggle returns 1 when the panel is now open.
void call_keypad_toggle(call_flow_state* state);
int32_t call_transfer_panel_toggle(call_flow_state* state);

// A transfer's target: `typed` (its first 127 characters) trimmed into `target`. Returns 1
// when it can go to the engine; 0 when there is no target or no call, after adding the
// status line's request for one.
int32_t call_transfer_decide(const call_flow_state* state, const wchar_t* typed,
                             wchar_t* target, call_actions* actions);
// The engine answered `result` (0 started) to a transfer to `target`: "Transferring to …"
// on the call screen, or "Transfer failed to start." on the status line.
void call_transfer_done(call_flow_state* state, const wchar_t* target, int32_t result,
                        call_actions* actions);

// A DTMF key on the call: the digit to send (dtmf_char_of) or 0 when there is no call on
// the screen or the key is not a DTMF digit.
char call_dtmf_digit(const call_flow_state* state, wchar_t key);
