// The CRM page's side of the phone without a window: the port and origin rules of the
// bridge's settings, the reference of an incoming call, the CRM commands run against the
// call state through a table of operations, and the pairing pop-up's click rule.
#pragma once

#include <stdint.h>

#include "app/core/call_flow.h"
#include "crm_bridge/crm_bridge.h"

enum {
    CRM_PORT_TEXT_UNITS = 16,      // [CRM] Port: at most 15 characters
    CRM_ORIGINS_UNITS = 900,       // [CRM] Origins and the pages edit: at most 899 characters
    CRM_ORIGINS_BYTES = 900,       // the list given to the bridge: at most 899 bytes
    CRM_EXTRA_VALUE_BYTES = 1198,  // the ExtraOrigins value as the registry gives it
    CRM_EXTRA_BYTES = 600,         // ExtraOrigins as UTF-8: at most 599 bytes
    CRM_EXTRA_TOKEN_MIN = 12,      // an extra origin's bytes, "https://" included
    CRM_EXTRA_TOKEN_MAX = 150,
    CRM_TOKEN_UNITS = 96,          // the stored token: at most 95 characters
    CRM_TOKEN_BYTES = 96,
    CRM_NUMBER_BYTES = 80,         // a dialled number, normalised
    CRM_DIAL_UNITS = 80,           // the number handed to call_dial: at most 79 characters
    CRM_DIGITS_UNITS = 40,         // a "dtmf" command's digits: at most 39 characters
    CRM_RETRY_MS = 3000,           // between starts of a bridge that could not start
    PAIR_CODE_UNITS = 16,          // the code the pop-up shows: at most 15 characters
    PAIR_CODE_BYTES = 16,

    PAIR_ANSWER_PENDING = -1,
    PAIR_ANSWER_DECLINED = 0,
    PAIR_ANSWER_ACCEPTED = 1,

    PAIR_BUTTON_NONE = 0,
    PAIR_BUTTON_CONNECT = 1,
    PAIR_BUTTON_NOT_NOW = 2,

    // The pop-up's client area and its buttons, at 96 DPI.
    PAIR_CLIENT_WIDTH = 340,
    PAIR_CLIENT_HEIGHT = 268,
    PAIR_BUTTON_CONNECT_LEFT = 16,
    PAIR_BUTTON_NOT_NOW_LEFT = 176,
    PAIR_BUTTON_TOP = 206,
    PAIR_BUTTON_WIDTH = 148,
    PAIR_BUTTON_HEIGHT = 40
};

inline constexpr wchar_t pair_window_class[] = L"NuvPairWnd";
inline constexpr wchar_t pair_window_title[] = L"Connect to CRM?";
inline constexpr wchar_t pair_code_none[] = L"------";
inline constexpr wchar_t crm_paired_text[] = L"This phone is paired with the CRM.";
inline constexpr wchar_t crm_declined_text[] = L"CRM pairing was declined.";

// The status line's warning for a bridge that could not start on port, from the result of
// crm_bridge_start (-2: the port could not be bound), cut to out_units - 1. Any thread.
void crm_start_failed_text(int32_t result, int32_t port, wchar_t* out, int32_t out_units);

// The bridge's port from the [CRM] Port text: its decimal value when that is 1-65535, else
// 47017 (also for an empty text or one that is not a number). Any thread.
int32_t crm_port_of(const wchar_t* text);

// Merges the machine-wide extra origins (UTF-8, split at every comma and space) into the
// comma-separated list (UTF-8, list_size bytes, at most 899 used). A token is added when it
// is "https://" followed by ASCII letters, digits, ':', '-' and '.', 12 to 150 bytes long,
// and not already one of the list's entries (whole entries are compared, so an origin that
// only begins another one is still added); the first token that would take the list past
// 899 bytes ends the merge. Returns the number of origins added. Any thread.
int32_t crm_origins_merge(char* list, int32_t list_size, const char* extra);

// Reads HKEY_LOCAL_MACHINE\Software\Halvoro\Nuv Phone, value ExtraOrigins, into out as
// UTF-8 (at most out_size - 1 bytes, at most 599). Only a REG_SZ value that fits 1198 bytes
// counts; anything else (no key, no value, another type, too long) gives the empty text.
// User-interface thread.
void crm_extra_origins_read(char* out, int32_t out_size);

// "in-<seconds since 1970>-<call id>", cut to 79 bytes, into out (at least 80 bytes).
void format_incoming_crm_ref(int64_t now, int32_t call_id, char* out, int32_t out_size);

// The registration word the CRM hears: "online", "connecting" or "offline". Any thread.
const char* crm_registration_word(int32_t reg_state);

// One event for the CRM page, in crm_bridge_push_event's order of fields.
struct crm_push_event {
    const char* event;
    char crm_ref[CRM_REF_BYTES];
    char number[CRM_REF_BYTES];
    char name[CRM_REF_BYTES];
    const char* direction;
    int32_t duration;
    int32_t sip_code;
    const char* status;
};

// What a CRM command may do: the window's and the call commands' operations, the engine's
// mute and hold, and the push of an event. The program gives the real ones; tests record.
struct crm_command_ops {
    void (*window_to_front)(void);
    int32_t (*page_current)(void);
    void (*page_switch)(int32_t page);
    int32_t (*have_credentials)(void);
    int32_t (*call_dial)(const wchar_t* number);  // the call id placed, or -1; opens no box
    void (*call_answer)(void);
    void (*call_decline_or_hangup)(void);
    void (*dtmf_send)(wchar_t digit);
    int32_t (*call_mute)(int32_t call_id, int32_t on);   // 0 when done
    int32_t (*call_hold)(int32_t call_id, int32_t on);
    void (*repaint)(void);
    void (*report_registration)(void);
    void (*push)(const crm_push_event* event);
};

// Runs one CRM command against the call state: "dial", "hangup", "mute", "hold", "dtmf",
// "status", "answer" and "decline"; any other word is ignored. Refusals and failures are
// pushed as "ended" or "error" events while state->crm_running. User-interface thread.
void crm_command_run(call_flow_state* state, const crm_command* command,
                     const crm_command_ops* ops);

// The pop-up's button under the client point x, y at dpi: PAIR_BUTTON_CONNECT,
// PAIR_BUTTON_NOT_NOW or PAIR_BUTTON_NONE. Any thread.
int32_t pair_button_at(int32_t dpi, int32_t x, int32_t y);
// The answer a click gives: the button pressed and the one released over. A button counts
// only when both the press and the release were on it, so a mouse button already held when
// the pop-up appeared never answers; Connect accepts, Not now declines, anything else
// leaves the question open (PAIR_ANSWER_PENDING). Any thread.
int32_t pair_click_answer(int32_t pressed, int32_t released);
