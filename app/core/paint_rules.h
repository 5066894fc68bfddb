// What the main window and its owner-drawn buttons show, decided from plain state: the texts
// of the header and the views, which bottom line and which status bar a view gets, the level
// meter, and the whole look of each button. No window, no device context; any thread.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/core/ui_metrics.h"

enum {
    ACCOUNT_LINE_UNITS = 256,
    ACCOUNT_STATUS_UNITS = 96,
    PILL_TEXT_UNITS = 128,
    SIGNIN_MESSAGE_UNITS = 256,
    BUTTON_CAPTION_UNITS = 160,
    TOGGLE_CAPTION_UNITS = 64,   // a mark and a word
    METER_SEGMENTS = 20,
    METER_YELLOW_SEGMENTS = 16,
    BADGE_MAX = 99
};

// The header's account line from [Account] DisplayName, Username and Extension: "Not signed
// in" without a username; else "Ext <extension>" or the username; with a display name,
// "<display name> · <extension or username>". Into out (units).
void account_line_text(const wchar_t* display_name, const wchar_t* username,
                       const wchar_t* extension, wchar_t* out, int32_t units);

// The Settings view's account line: "Signed in as <username>  ·  <domain>". Into out (units).
void settings_account_text(const wchar_t* username, const wchar_t* domain, wchar_t* out,
                           int32_t units);

// The Help view's version line: "<engine version>  ·  GPLv2+". Into out (units).
void help_version_text(const wchar_t* engine_version, wchar_t* out, int32_t units);

// The status pill's text: the account status, with " · Paired" after it while online and
// paired with a CRM page. Into out (units).
void pill_text(const wchar_t* account_status, int32_t reg_state, int32_t crm_has_token,
               wchar_t* out, int32_t units);

// The colour of the status pill's dot for reg_state (REG_*).
COLORREF pill_dot_colour(int32_t reg_state);

enum { SIGNIN_MESSAGE_NONE = 0, SIGNIN_MESSAGE_ERROR = 1, SIGNIN_MESSAGE_SERVICE = 2 };
// The sign-in view's message: the sign-in error when there is one; else, after a failed
// registration that was not refused credentials (401, 403), "Can't reach the phone service:
// <account status>"; else none. Returns SIGNIN_MESSAGE_*, with the text in out (units).
int32_t signin_message(const wchar_t* signin_error, int32_t reg_state, int32_t last_reg_code,
                       const wchar_t* account_status, wchar_t* out, int32_t units);

enum { DIAL_LINE_DND = 0, DIAL_LINE_NO_MICROPHONE = 1, DIAL_LINE_HINT = 2 };
// The Dial view's one bottom line: the DND bar, else the missing-microphone bar (not with the
// null audio device), else the keyboard hint.
int32_t dial_bottom_line(int32_t dnd_enabled, int32_t null_audio, int32_t have_microphone);

enum { STATUS_BAR_FOOTER = 0, STATUS_BAR_CALL = 1, STATUS_BAR_MESSAGE = 2 };
// The status bar: a status message whenever there is one, else dark red during a call, else
// the footer.
int32_t status_bar_kind(int32_t has_status_text, int32_t call_state);

// The lit segments of the level meter (0 to 20) for a microphone level of 0-100.
int32_t meter_lit_segments(int32_t mic_test_running, int32_t mic_level);

// Application state that the buttons show, gathered by the window code at each draw.
struct button_app_state {
    int32_t page;                // PAGE_*
    int32_t history_filter;      // 0 All, 1 Missed, 2 Received, 3 Dialled
    int32_t dnd_enabled;
    int32_t auto_answer;
    int32_t muted;
    int32_t on_hold;
    int32_t keypad_open;
    int32_t transfer_panel_open;
    uint32_t speed_keys;         // bit k set: a contact has speed key k (1 to 9)
    int32_t missed_count;        // unseen missed calls, for the History tab's badge
};

// One button to draw: its id, its stored style, the item state and where it sits.
struct button_input {
    int32_t id;
    uint32_t style;              // STYLE_*: a value beyond the styles draws plain
    int32_t pressed;             // ODS_SELECTED
    int32_t width, height;       // the item rectangle, pixels
    int32_t top;                 // its top in the main window's client area, pixels
    int32_t dpi;
    const wchar_t* caption;      // the window text
    const button_app_state* app;
};

enum { BUTTON_FACE_NONE = 0, BUTTON_FACE_ROUND = 1, BUTTON_FACE_TAB = 2 };

// The whole look of one button, in its own coordinates (0, 0 to width, height), pixels.
struct button_record {
    int32_t width, height;
    int32_t style;               // the style drawn
    int32_t pressed;
    COLORREF surface;            // behind the face: what surrounds the button
    int32_t face;                // BUTTON_FACE_*
    COLORREF fill, border;
    int32_t radius;
    wchar_t caption[BUTTON_CAPTION_UNITS];
    int32_t font;                // ui_font_id
    COLORREF text_colour;
    uint32_t text_flags;         // DT_* beyond DT_NOPREFIX | DT_SINGLELINE
    RECT caption_rect;
    const wchar_t* letters;      // the dial key's letters, or null
    RECT letters_rect;
    int32_t speed_dot;           // the red speed-dial mark, in dot_rect
    RECT dot_rect;
    int32_t dot_radius;
    int32_t underline;           // the active tab's underline, in underline_rect
    RECT underline_rect;
    int32_t underline_radius;
    int32_t tab_rule;            // the tab's one-pixel bottom rule
    wchar_t badge[4];            // the missed-call count, empty for none
    RECT badge_rect;
    int32_t backspace_glyph;     // the glyph takes the place of the caption
};

// Decides how the button in `in` looks. Any thread.
void button_look(const button_input* in, button_record* out);
