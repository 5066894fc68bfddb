// One instance per Windows logon: the named mutex, the second start's hand-over of its link
// (or its request to show the window) to the first, and the first's receiving side.
// User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

// Creates the mutex "Local\NuvPhoneSingleInstance", owned, and keeps it for the life of the
// process. Returns 1 for the first instance (also when the mutex could not be made), 0 when
// another instance holds it.
int32_t single_instance_claim(void);

// The start that found the mutex taken. A live first window gets the link with WM_COPYDATA
// (time-out 3 s, sent again at each look while it is not taken) or, without a link and
// without --tray, is shown and raised without waiting for it. A first window marked as
// shutting down, or none, is waited out: up to 15 s for the mutex to be given up. Returns 1
// when the mutex became this start's (it goes on as the first instance), 0 when it is to
// end: handed over, nothing to do, or not handed over or still held at the deadline (then a
// message box has told the user).
int32_t single_instance_hand_over(const wchar_t* link, int32_t tray);

// Marks the main window as shutting down, so that a new start waits for this process to end
// instead of handing over to a window that is going away. Set as soon as the program decides
// to end (app_end), before the window is destroyed, and again at the shut-down's first step.
void single_instance_closing_mark(HWND window);

// WM_COPYDATA of the main window `window`. Returns TRUE when the record held an acceptable
// link, FALSE (and nothing changes) otherwise, and always once the window is marked as
// shutting down.
LRESULT handover_receive(HWND window, const COPYDATASTRUCT* record);
