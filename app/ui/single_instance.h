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

// The second start: waits up to 5 s for the first instance's window, then sends it the
// link with WM_COPYDATA (time-out 3 s) or, without a link and without --tray, shows and
// raises it. Returns when done, whatever the outcome.
void single_instance_hand_over(const wchar_t* link, int32_t tray);

// WM_COPYDATA of the main window. Returns TRUE when the record held an acceptable link,
// FALSE (and nothing changes) otherwise.
LRESULT handover_receive(const COPYDATASTRUCT* record);
