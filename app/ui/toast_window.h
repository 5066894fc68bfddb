// The incoming-call pop-up's window: its class and its creation, hidden, at start-up.
// User-interface thread.
#pragma once

#include <windows.h>

// Registers NuvPhoneToast and creates the pop-up, hidden, at 0, 0, 300 x 118 at 96 DPI
// scaled, topmost and never activated. Returns the window, or null.
HWND toast_window_create(HINSTANCE instance);
// The pop-up; null before toast_window_create.
HWND toast_window(void);
