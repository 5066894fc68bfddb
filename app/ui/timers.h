// The main window's timers 1 to 4 (call clock, status line, back to idle, long press), the
// status line's message, and the dial keys' subclass with its long-press speed dial.
// User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

// Shows `text` on the status line (cut to 199 characters) for duration_ms: the window is
// repainted and timer 2 (re)started, so a newer message replaces an older one at once and
// gets its own full duration.
void status_show(const wchar_t* text, int32_t duration_ms);
// status_show for a message of a status_kind: a progress message is not shown while a
// warning's time has not run out (status_line_takes).
void status_show_kind(const wchar_t* text, int32_t duration_ms, int32_t kind);

// WM_TIMER of the main window: timers 1 to 4 here, 5 and 6 to the audio tests; any other id
// is ignored.
void timers_on_tick(HWND window, UINT_PTR id);

// Subclasses the twelve dial keys, the twelve in-call keys and backspace (call once, after
// the controls exist). Each takes a fast second click (a double click, which an owner-drawn
// button reports as BN_DOUBLECLICKED) as a second press. The dial keys' subclass also
// starts the long press on "1" to "9", stops it on the release of any dial key, and clears
// a fired speed dial on a press of any dial key.
void keys_subclass(void);
// Repaints keys "1" to "9" so that their speed-dial marks follow the contact table.
void speed_keys_invalidate(void);
// 1 when a long press has just dialled; the flag is cleared by this call, so the click that
// ends the press is swallowed once.
int32_t speed_key_fired_take(void);
