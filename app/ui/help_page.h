// The Help page's commands: the support number into the dial box, the web site and the data
// folder opened by the shell. User-interface thread.
#pragma once

#include <windows.h>

// Call support: the Dial page with the support number in the dial box, ready for Call.
void call_support_on_click(void);
// Opens a web address or a folder with the shell's "open" (the result is not looked at).
void shell_open(HWND window, const wchar_t* target);
