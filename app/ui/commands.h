// The main window's commands: WM_COMMAND from every control and from the tray menu, routed
// by id and notification code to the page that owns the control, with the commands of the
// dial page, the tabs, the header's two toggles, the Settings page's two option boxes, the
// Help page and the tray menu; and the list views' notifications. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/ui/call_commands.h"

// WM_COMMAND: the id is the low 16 bits of wparam, the notification code the high 16. An
// id or a code that no command acts on does nothing.
void commands_on_command(HWND window, WPARAM wparam);
// WM_NOTIFY: a double click in the history or the contacts list is that page's call
// command; the history list's custom draw. Anything else gets the default processing.
LRESULT commands_on_notify(HWND window, WPARAM wparam, LPARAM lparam);

// Gives the dial box the focus and appends the character at the end of its text, wherever
// the caret is, as a step that can be undone.
void dial_box_append(wchar_t character);
