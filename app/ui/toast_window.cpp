// The incoming-call pop-up's window, made at start-up and hidden until a call rings.
#include "app/ui/toast_window.h"

#include "app/core/app_names.h"
#include "app/ui/ui_scale.h"

enum { TOAST_WIDTH = 300, TOAST_HEIGHT = 118 };  // at 96 DPI

static struct {
    HWND window;
} toast = {NULL};

// TODO: the pop-up's painting and its Answer and Decline clicks come with the pop-up itself;
// until then it only validates what it is asked to paint.
static LRESULT CALLBACK toast_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND toast_window_create(HINSTANCE instance)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = toast_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(NULL, IDC_HAND);
    wc.lpszClassName = toast_window_class;
    RegisterClassExW(&wc);
    toast.window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                   toast_window_class, toast_window_title,
                                   WS_POPUP | WS_BORDER, 0, 0, ui_scale(TOAST_WIDTH),
                                   ui_scale(TOAST_HEIGHT), NULL, NULL, instance, NULL);
    return toast.window;
}

HWND toast_window(void)
{
    return toast.window;
}
