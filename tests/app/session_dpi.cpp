// What a program of the GUI session sees (tests/app/gui-session.sh checks it once per
// session): "<LOGPIXELSX> <LOGPIXELSY>" on standard output, for a DPI-aware process as the
// program is one, once a top-level window can be made on the session's desktop; exit code 2
// when no window can be made. With --hold it then stays until it is ended, so that the
// session's desktop always has a user and Wine never closes it between two programs. With
// --hold-desktop it does the same for a prefix without a display (tools/wine-loopback.sh):
// it makes a message-only window, prints "ready" and stays.
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "--hold-desktop") == 0) {
        HWND window = NULL;
        for (ULONGLONG end = GetTickCount64() + 60000; !window && GetTickCount64() < end; Sleep(100))
            window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, GetModuleHandleW(NULL), NULL);
        if (!window)
            return 2;
        printf("ready\n");
        fflush(stdout);
        Sleep(INFINITE);
    }
    SetProcessDPIAware();
    // Under Wine the desktop comes with a helper process, which a loaded machine can start
    // later than a window's creation waits for it.
    HWND window = NULL;
    for (ULONGLONG end = GetTickCount64() + 60000; !window && GetTickCount64() < end; Sleep(100)) {
        if (IsWindow(GetDesktopWindow()))
            window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, NULL, NULL,
                                     GetModuleHandleW(NULL), NULL);
    }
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
