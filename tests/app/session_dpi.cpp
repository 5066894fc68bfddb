// What a program of the GUI session sees (tests/app/gui-session.sh checks it once per
// session): "<LOGPIXELSX> <LOGPIXELSY>" on standard output, for a DPI-aware process as the
// program is one, once a top-level window can be made on the session's desktop; exit code 2
// when no window can be made. With --hold it then stays until it is ended, so that the
// session's desktop always has a user and Wine never closes it between two programs.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "app/desktop_window.h"

int main(int argc, char** argv)
{
    SetProcessDPIAware();
    HWND window = desktop_window_make(NULL, WS_POPUP, 10, 10);
    if (!window)
        return 2;
    DestroyWindow(window);
    HDC screen = GetDC(NULL);
    if (!screen)
        return 1;
    printf("%d %d\n", GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY));
    fflush(stdout);
    ReleaseDC(NULL, screen);
    if (argc > 1 && strcmp(argv[1], "--hold") == 0)
        Sleep(INFINITE);
    return 0;
}
