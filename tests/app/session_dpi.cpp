// The screen's DPI as a program of the GUI session sees it (tests/app/gui-session.sh checks it
// once per session): "<LOGPIXELSX> <LOGPIXELSY>" on standard output, for a DPI-aware process
// as the program is one.
#include <windows.h>

#include <stdio.h>

int main(void)
{
    SetProcessDPIAware();
    HDC screen = GetDC(NULL);
    if (!screen)
        return 1;
    printf("%d %d\n", GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(NULL, screen);
    return 0;
}
