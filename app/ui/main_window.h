// The main window NuvPhoneWnd: its class, its creation at one fixed size, its procedure,
// and the call state it shows. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

// Registers the class NuvPhoneWnd. Returns 0, or -1 when the class could not be registered.
int32_t main_window_register(HINSTANCE instance);
// Creates the main window, hidden: client area 340 x 588 at 96 DPI, scaled; no sizing
// border, no maximise box. Returns the window, or null when it could not be made.
HWND main_window_create(HINSTANCE instance);
// The main window; null before main_window_create.
HWND main_window(void);
// Shows, restores and raises the main window above the others, without leaving it topmost.
void main_window_to_front(void);

// The call state (CALL_*): CALL_IDLE at start. The page shown is in pages.h.
int32_t call_state_current(void);
// Sets the call state; the caller then calls view_update.
void call_state_set(int32_t state);
