// The header's two toggles, Do not disturb and Auto answer. User-interface thread.
#pragma once

#include <windows.h>

// DND clicked: turned over and stored as dnd_toggle_decide says, the account line changed
// when it says so, and told on the status line.
void dnd_on_toggle(HWND window);
// Auto answer clicked: turned over, stored and told on the status line; when
// auto_answer_toggle_decide gives a warning, the user is asked first and No changes nothing.
void auto_answer_on_toggle(HWND window);
