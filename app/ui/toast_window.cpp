// The incoming-call pop-up: a small topmost window at the bottom right that never takes the
// activation. Its Answer and Decline are rectangles it paints and finds by a hit test, not
// child controls; a press counts only when the button comes up on the target it went down on.
#include "app/ui/toast_window.h"

#include <windowsx.h>

#include "app/core/app_names.h"
#include "app/core/call_flow.h"
#include "app/core/toast_rules.h"
#include "app/ui/call_commands.h"
#include "app/ui/main_window.h"
#include "app/ui/toast_paint.h"
#include "app/ui/ui_scale.h"

static struct {
    HWND window;
    int32_t pressed;  // TOAST_TARGET_*, from a button-down to its release or the capture's loss
} toast = {NULL, TOAST_TARGET_NONE};

void toast_button_rect(int32_t n, RECT* out)
{
    toast_button_rect_at(n, ui_dpi(), out);
}

int32_t toast_hit_test(int32_t x, int32_t y)
{
    return toast_hit_test_at(x, y, ui_dpi());
}

static void toast_draw(HDC dc, const RECT* client, const void*)
{
    paint_kit kit;
    paint_kit_gather(&kit);
    const call_flow_state* flow = call_flow();
    toast_paint_state state = {flow->toast_name, flow->toast_number, toast.pressed};
    toast_paint(&kit, dc, client, &state);
}

static void toast_on_button_down(HWND window, LPARAM lparam)
{
    toast.pressed = toast_hit_test(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
    SetCapture(window);
    InvalidateRect(window, NULL, FALSE);
}

static void toast_on_button_up(HWND window, LPARAM lparam)
{
    const int32_t target = toast_hit_test(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
    const int32_t previous = toast.pressed;
    // Cleared before the capture goes, so that the WM_CAPTURECHANGED it sends finds nothing.
    toast.pressed = TOAST_TARGET_NONE;
    ReleaseCapture();
    InvalidateRect(window, NULL, FALSE);
    switch (toast_release_decide(previous, target)) {
    case TOAST_DO_ANSWER:
        call_answer();
        main_window_to_front();
        break;
    case TOAST_DO_DECLINE:
        call_decline_or_hangup();
        break;
    case TOAST_DO_FRONT:
        main_window_to_front();
        break;
    }
}

static void toast_on_capture_lost(HWND window)
{
    if (toast.pressed == TOAST_TARGET_NONE)
        return;
    toast.pressed = TOAST_TARGET_NONE;
    InvalidateRect(window, NULL, FALSE);
}

static LRESULT CALLBACK toast_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint_double_buffered(window, toast_draw, NULL);
        return 0;
    case WM_LBUTTONDOWN:
        toast_on_button_down(window, lparam);
        return 0;
    case WM_LBUTTONUP:
        toast_on_button_up(window, lparam);
        return 0;
    case WM_CAPTURECHANGED:
        toast_on_capture_lost(window);
        return 0;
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

void toast_window_show(void)
{
    if (!toast.window)
        return;
    RECT work;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        SetRect(&work, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // A new call starts with nothing held, whatever the last one was left with.
    toast.pressed = TOAST_TARGET_NONE;
    RECT at = toast_place(&work, ui_dpi());
    SetWindowPos(toast.window, HWND_TOPMOST, at.left, at.top, at.right - at.left,
                 at.bottom - at.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    InvalidateRect(toast.window, NULL, TRUE);
}

void toast_window_hide(void)
{
    if (!toast.window)
        return;
    // A hidden window keeps the mouse capture: a button held over it would otherwise come up
    // on the next call's pop-up as a press of that call.
    toast.pressed = TOAST_TARGET_NONE;
    if (GetCapture() == toast.window)
        ReleaseCapture();
    ShowWindow(toast.window, SW_HIDE);
}
