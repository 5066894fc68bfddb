// Keeps Wine's desktop in use while it runs (tools/wine-loopback.sh starts it for a whole
// command), so that a program starting after the last one has gone still finds it: makes a
// message-only window, prints "ready" and stays until ended; exit code 2 when none is made.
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
