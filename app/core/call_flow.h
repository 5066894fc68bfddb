// The call flow's decisions: each engine event, taken on the user-interface thread, changes
// the call state (the eight call records, which call rings, which is on the call screen,
// the registration line) and yields a list of things to do: engine calls, sounds, the
// pop-up, history entries, status messages, timers and pushes to the CRM page. Nothing here
// calls the engine or a window; the window code performs the list in its order.
#pragma once

#include <stdint.h>

#include "app/core/history_store.h"
#include "engine/engine.h"

enum {
    CALL_SLOTS = 8,              // call records, indexed by the engine's call id
    CALL_TEXT_UNITS = 64,        // number and name: at most 63 characters
    CALL_STATUS_UNITS = 96,      // call_status_text and account_status_text
    DTMF_DISPLAY_UNITS = 32,     // the last 31 digits sent
    CALL_SIGNIN_ERROR_UNITS = 160,
    CRM_REF_BYTES = 80,          // "in-<time>-<id>" and the other call references
    CALL_ACTION_TEXT_UNITS = 200,
    CALL_ACTIONS_MAX = 24,

    RING_SOUND_NONE = 0,
    RING_SOUND_RING = 1,
    RING_SOUND_RINGBACK = 2,

    CALL_CLOCK_MS = 1000,
    CALL_END_MS = 1200
};

struct call_record {
    int32_t in_use;      // tracked until its history entry is written
    int32_t outgoing;
    int32_t connected;   // reached CONFIRMED
    int32_t declined;    // the user declined it while it rang
    int64_t start_time;  // seconds since 1970 when the record was opened
    int64_t connect_time;
    wchar_t number[CALL_TEXT_UNITS];
    wchar_t name[CALL_TEXT_UNITS];  // a saved contact's name, else the far end's; may be empty
};

// Everything the call flow keeps. One instance lives in the program (call_flow()); tests
// make their own.
struct call_flow_state {
    int32_t call_state;    // CALL_*
    int32_t ringing_call;  // -1 none
    int32_t active_call;   // -1 none
    call_record records[CALL_SLOTS];
    int32_t muted;
    int32_t on_hold;
    int32_t keypad_open;
    int32_t transfer_panel_open;
    wchar_t dtmf_display[DTMF_DISPLAY_UNITS];
    wchar_t call_status_text[CALL_STATUS_UNITS];

    int32_t reg_state;     // REG_*
    wchar_t account_status_text[CALL_STATUS_UNITS];
    int32_t last_reg_code;
    int32_t tls_error;       // a TLS failure and no registration since
    int32_t signin_pending;  // fresh credentials were just submitted
    wchar_t signin_error_text[CALL_SIGNIN_ERROR_UNITS];

    int32_t dnd_enabled;
    int32_t dnd_mode;        // 0 refuse as busy (486), 1 send to voicemail (480)
    int32_t auto_answer;
    int32_t ring_sound;      // RING_SOUND_*
    wchar_t toast_name[CALL_TEXT_UNITS];
    wchar_t toast_number[CALL_TEXT_UNITS];

    // The CRM page's view of the calls.
    int32_t crm_running;
    char crm_ringing_ref[CRM_REF_BYTES];  // the ringing call's reference
    char crm_call_ref[CRM_REF_BYTES];     // the call on the call screen's reference
    char crm_call_name[CRM_REF_BYTES];    // its name as the CRM hears it (UTF-8)
    char crm_call_direction[4];           // "in" or "out"
    int32_t crm_ringing_sent;
    int32_t crm_answered_sent;
};

// What the window code does, one entry at a time, in order.
enum call_do {
    DO_ENGINE_ANSWER = 1,       // engine_call_answer(call_id, code): a refusal
    DO_ENGINE_HANGUP,           // engine_call_hangup(call_id)
    DO_AUTO_ANSWER,             // engine_call_answer(call_id, 200), then call_flow_auto_answered
    DO_ACCOUNT_REMOVE,          // engine_account_remove
    DO_PASSWORD_FORGET,         // password_forget: the refused password is not kept
    DO_PAGE_SIGN_IN,            // page_switch to the sign-in page
    DO_SOUND_RING,              // loop the incoming ring
    DO_SOUND_RINGBACK,          // loop the ring-back
    DO_SOUND_STOP,
    DO_AUDIO_TEST_STOP,
    DO_VIEW_UPDATE,
    DO_TRANSFER_EDIT_CLEAR,     // empty the transfer edit
    DO_TOAST_SHOW,              // place and show the pop-up with toast_name and toast_number
    DO_TOAST_HIDE,
    DO_FLASH,                   // flash the main window when it is shown and not minimised
    DO_WINDOW_TO_FRONT,
    DO_HISTORY_ADD,             // history_add(&history), save, refill the list, tray tip
    DO_HISTORY_TAB_REPAINT,     // the History tab's missed-call badge changed
    DO_CRM_PUSH,                // crm_event with crm_status, code, duration, crm_ref, call's texts
    DO_CRM_REGISTRATION,        // crm_report_registration
    DO_STATUS_SHOW,             // status_show(text, ms)
    DO_CLOCK_TIMER,             // the call clock, every CALL_CLOCK_MS
    DO_END_TIMER,               // back to idle after CALL_END_MS
    DO_CALL_BUTTONS_REPAINT     // Mute, Hold, Keypad and Transfer
};

struct call_action {
    int32_t what;        // call_do
    int32_t call_id;
    int32_t code;        // SIP code of an answer or a CRM push
    int32_t ms;          // status_show's duration
    int32_t duration;    // a CRM "ended" push's seconds
    const char* crm_event;   // "incoming", "ringing", "answered", "ended"
    const char* crm_status;  // "ringing", "auto-answer", "dnd", "busy", "declined", ...
    char crm_ref[CRM_REF_BYTES];
    char crm_number[CRM_REF_BYTES];      // a CRM push's number, name and direction, taken
    char crm_name[CRM_REF_BYTES];        // when it is decided: the context may be reset
    const char* crm_direction;           // before the push is made
    wchar_t text[CALL_ACTION_TEXT_UNITS];
    history_entry history;   // DO_HISTORY_ADD
};

// The list; a full list drops further entries (it is sized for the longest event).
struct call_actions {
    int32_t count;
    call_action list[CALL_ACTIONS_MAX];
};

// The state at start-up: no call, offline, "Offline".
void call_flow_init(call_flow_state* state);
// The program's one instance. User-interface thread.
call_flow_state* call_flow(void);

// Handles one engine event at `now` (seconds since 1970). `actions` is emptied first. The
// whole window is repainted after every event, so no entry says so.
// Appends an action with its kind and call id, cleared otherwise; null when the list is full.
call_action* call_action_add(call_actions* actions, int32_t what, int32_t call_id);

void call_flow_on_event(call_flow_state* state, const engine_event* ev, int64_t now,
                        call_actions* actions);

// The end of a DO_AUTO_ANSWER: `answered` is engine_call_answer's result (0 succeeded). On
// success the call goes on the call screen; on failure it rings as any other call would,
// so the user can still answer or decline it.
void call_flow_auto_answered(call_flow_state* state, const call_action* auto_answer,
                             int32_t answered, call_actions* actions);

// The Answer button's first step: the ring and the pop-up stop at once, whatever the answer
// gives. Returns the ringing call's id for engine_call_answer(id, 200), or -1 for none.
int32_t call_flow_answer_begin(call_flow_state* state, call_actions* actions);
// The answer's end: `answered` is engine_call_answer's result. On success the call goes on
// the call screen as "Connecting…" and takes over the ringing call's CRM reference; on
// failure nothing changes (the call's end arrives as an event).
void call_flow_answered(call_flow_state* state, int32_t call_id, int32_t answered,
                        call_actions* actions);
// Empties the CRM call context: no reference, no name, direction "out", nothing sent yet.
void crm_call_context_reset(call_flow_state* state);
// The context becomes the incoming call `call_id`'s: reset, then direction "in", `ref` and
// the record's name in UTF-8.
void crm_call_context_take_over(call_flow_state* state, int32_t call_id, const char* ref);

// Decline (while ringing: 603 and the pop-up hidden) or hang up (the call on the screen).
void call_flow_decline_or_hangup(call_flow_state* state, call_actions* actions);

// Opens the record of a new call (ids 0-7; others are ignored): the name is a saved
// contact's when the number is one, else `name` (may be null).
void call_record_open(call_flow_state* state, int32_t call_id, int32_t outgoing,
                      const wchar_t* number, const wchar_t* name, int64_t now);
// Puts `call_id` on the call screen with fresh in-call flags.
void call_flow_enter_in_call(call_flow_state* state, int32_t call_id, call_actions* actions);

// The history line of a finished call. The duration runs from the connection to `now`,
// never below 0 (a clock set back). Any thread.
history_entry call_history_entry(const call_record* record, int64_t now);

// The one character the engine is sent for a typed or tapped key: 0-9, *, #, A-D (a-d made
// upper case); 0 for any other character, which is not sent. Any thread.
char dtmf_char_of(wchar_t key);
// Appends a sent digit to the display, dropping the first when 31 are shown. Any thread.
void dtmf_display_append(wchar_t* display, char digit);
