// The main window's commands: WM_COMMAND from every control and from the tray menu, routed
// by id and notification code to the page or concern that owns the control (the tabs and the
// tray menu's Open and Exit here); and the list views' notifications. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/ui/call_commands.h"
#include "app/ui/dial_page.h"

// WM_COMMAND: the id is the low 16 bits of wparam, the notification code the high 16. An
// id or a code that no command acts on does nothing.
void commands_on_command(HWND window, WPARAM wparam);
// WM_NOTIFY: a double click in the history or the contacts list is that page's call
// command; the history list's custom draw. Anything else gets the default processing.
LRESULT commands_on_notify(HWND window, WPARAM wparam, LPARAM lparam);
