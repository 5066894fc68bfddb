// Keeps Wine's desktop in use for as long as it runs (tools/wine-loopback.sh starts it for a
// whole command): Wine closes the desktop a moment after its last user has gone, and a
// program that starts meanwhile cannot make a window. Makes a message-only window, prints
// "ready" and stays until it is ended; exit code 2 when no window can be made.
#include <windows.h>

#include <stdio.h>

#include "app/desktop_window.h"

int main(void)
{
    if (!desktop_window_make(HWND_MESSAGE, 0, 0, 0))
        return 2;
    printf("ready\n");
    fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
