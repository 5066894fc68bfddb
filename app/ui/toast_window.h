// The incoming-call pop-up NuvPhoneToast: its creation, hidden, at start-up; its placing and
// showing when a call rings; its two drawn buttons and the mouse (its painting is
// toast_paint.h). User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

// Registers NuvPhoneToast and creates the pop-up, hidden, at 0, 0, 300 x 118 at 96 DPI
// scaled, topmost and never activated. Returns the window, or null.
HWND toast_window_create(HINSTANCE instance);
// The pop-up; null before toast_window_create.
HWND toast_window(void);

// Places the pop-up at the work area's bottom right, topmost, shows it without activating
// it and repaints it with the call flow's toast_name and toast_number. Nothing without the
// window.
void toast_window_show(void);
// Hides the pop-up, letting go of a press held on it (and of the mouse capture), so that it
// never counts for the next call. Nothing without the window.
void toast_window_hide(void);

// The client rectangle of button n (1 Answer, any other Decline) at the screen's DPI.
void toast_button_rect(int32_t n, RECT* out);
// The target under client point x, y at the screen's DPI (TOAST_TARGET_*).
int32_t toast_hit_test(int32_t x, int32_t y);
