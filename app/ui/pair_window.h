// The CRM pairing pop-up NuvPairWnd: the code to compare with the CRM page's, Connect and
// Not now. It is made over the main window and answers through pair_window_answer; the
// pairing itself (its loop, the token) is crm_glue's. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/ui/paint_primitives.h"

// What the pop-up shows.
struct pair_paint_state {
    const wchar_t* code;  // at most 15 characters; "------" is shown for none
};

// The pop-up's whole picture over area (its client area at the kit's DPI): title band,
// code box, hint and the two buttons.
void pair_paint(const paint_kit* kit, HDC dc, const RECT* area, const pair_paint_state* state);

// The client rectangle of button n (PAIR_BUTTON_CONNECT; anything else is Not now) at the
// screen's DPI.
void pair_button_rect(int32_t n, RECT* out);

// Registers the class once and creates the pop-up centred on owner with `code` shown and
// the answer pending. Returns the window, or null when it could not be made. Only one
// exists at a time: while it does, this returns null.
HWND pair_window_open(HWND owner, const wchar_t* code);
// The pop-up while it exists, else null.
HWND pair_window(void);
// Shows another code in the open pop-up (a newer request replaced the older) and repaints.
// A button pressed before then answers nothing at its release.
void pair_window_code_set(const wchar_t* code);
// The code shown.
const wchar_t* pair_window_code(void);
// PAIR_ANSWER_PENDING while the question is open, then PAIR_ANSWER_ACCEPTED or _DECLINED.
int32_t pair_window_answer(void);
