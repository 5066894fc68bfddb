// The notification-area icon of the main window: its record, its tip with the count of
// unseen missed calls, its mouse handling and menu, and its return after the shell
// restarts. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

// Fills the icon's record (window, id 1, WM_APP_TRAY, icon 101, tip "Nuv Phone"), adds it
// without looking at the result, and sets the tip with tray_tip_update. Call once, after
// the main window exists.
void tray_icon_add(HWND window, HINSTANCE instance);
// 1 once tray_icon_add has run (a failed add is not detected).
int32_t tray_icon_exists(void);
// Removes the icon when it was added.
void tray_icon_remove(void);
// Sets the tip from missed_unseen_count: "Nuv Phone", or with the number of missed calls.
void tray_tip_update(void);

// The message the shell broadcasts when it has (re)started ("TaskbarCreated"); 0 when it
// could not be registered.
UINT tray_shell_started_message(void);
// The shell has restarted and lost every icon: adds the icon again with its current tip.
void tray_on_shell_started(void);
// WM_APP_TRAY: a left click or double click brings the window forward; a right click opens
// the menu (Open Nuv Phone, Do not disturb with its check mark, Exit), whose choice comes
// back as WM_COMMAND. Any other mouse message does nothing.
void tray_on_message(HWND window, LPARAM lparam);
