// The main window's painting: the header with the account line and status pill, the toggle
// band, the sign-in view, the idle view of each page and the status bar, drawn from a record
// of the state they show into an off-screen bitmap. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/core/paint_rules.h"
#include "app/core/status_line.h"
#include "app/ui/call_screen_paint.h"
#include "app/ui/paint_primitives.h"

enum {
    SIGNIN_ERROR_UNITS = 160,
    ACCOUNT_NAME_UNITS = 128,
    ACCOUNT_EXTENSION_UNITS = 64,
    ENGINE_VERSION_UNITS = 128,
    PROVIDER_TEXT_UNITS = 128
};

// Everything the main window shows apart from its child controls.
struct main_paint_state {
    int32_t call_state;                 // CALL_*
    int32_t page;                       // PAGE_*
    int32_t reg_state;                  // REG_*
    wchar_t account_status_text[ACCOUNT_STATUS_UNITS];
    int32_t last_reg_code;
    int32_t crm_has_token;
    wchar_t signin_error_text[SIGNIN_ERROR_UNITS];
    int32_t dnd_enabled;
    int32_t dnd_mode;                   // 0 reject as busy, 1 voicemail
    int32_t null_audio;
    int32_t have_microphone;            // engine_have_microphone()
    int32_t history_count;
    int32_t mic_test_running;
    int32_t mic_level;                  // 0-100
    wchar_t status_text[STATUS_TEXT_UNITS];
    // [Account] keys, read from the settings file at every paint.
    wchar_t display_name[ACCOUNT_NAME_UNITS];
    wchar_t username[ACCOUNT_NAME_UNITS];
    wchar_t extension[ACCOUNT_EXTENSION_UNITS];
    wchar_t domain[ACCOUNT_NAME_UNITS];
    wchar_t engine_version[ENGINE_VERSION_UNITS];
    wchar_t support_number[PROVIDER_TEXT_UNITS];
    wchar_t website_url[PROVIDER_TEXT_UNITS];
    call_screen_state call;             // what the call screens show
};

// The starting values: idle on the Dial page, offline ("Offline"), a microphone present,
// everything else empty or 0.
void main_paint_state_init(main_paint_state* state);

// Fills the [Account] keys from the settings file, the engine's microphone and version text
// and the history count. The window sets the page, the call state and what the call flow,
// the status line and the account keep.
void main_paint_gather(main_paint_state* state);

// Paints the whole client area (340 x 588 at 96 DPI, scaled) into dc from rect's top left.
void main_paint(const paint_kit* kit, HDC dc, const RECT* rect, const main_paint_state* state);

// WM_PAINT: main_paint into an off-screen bitmap of the client size, copied in one BitBlt.
void main_paint_window(HWND window, const paint_kit* kit, const main_paint_state* state);

// WM_CTLCOLORSTATIC: white background, body text colour; returns the one white brush, made at
// the first call and kept for the life of the process.
HBRUSH main_paint_static_colours(HDC control_dc);
