// A window on the session's desktop for the test programs that hold or measure it
// (session_dpi, desktop_holder).
#pragma once

#include <windows.h>

// Makes a STATIC window with parent (NULL: top-level; HWND_MESSAGE: message-only) and style,
// trying again for up to a minute: under Wine the desktop comes with a helper process,
// which a loaded machine can start later than a window's creation waits for it. Returns the
// window, or NULL when none could be made. The calling thread owns it.
HWND desktop_window_make(HWND parent, DWORD style, int width, int height);
