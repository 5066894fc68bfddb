// A window on the session's desktop, tried again while Wine's desktop is still starting.
#include "app/desktop_window.h"

HWND desktop_window_make(HWND parent, DWORD style, int width, int height)
{
    HWND window = NULL;
    for (ULONGLONG end = GetTickCount64() + 60000; !window && GetTickCount64() < end; Sleep(100)) {
        if (IsWindow(GetDesktopWindow()))
            window = CreateWindowExW(0, L"STATIC", L"", style, 0, 0, width, height, parent, NULL,
                                     GetModuleHandleW(NULL), NULL);
    }
    return window;
}
