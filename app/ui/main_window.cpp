// The main window: class, creation and a procedure that only dispatches.
#include "app/ui/main_window.h"

#include "app/core/app_names.h"
#include "app/ui/commands.h"
#include "app/ui/single_instance.h"
#include "app/startup.h"
#include "app/ui/timers.h"
#include "app/ui/tray.h"
#include "app/ui/ui_scale.h"

enum { MAIN_WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX };

static struct {
    HWND window;
    int32_t call_state;
} main_state = {NULL, CALL_IDLE};

// Until the views paint themselves the client area is plain white.
static void main_window_paint_blank(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    FillRect(dc, &paint.rcPaint, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EndPaint(window, &paint);
}

static LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        app_shutdown();
        return 0;
    case WM_PAINT:
        main_window_paint_blank(window);
        return 0;
    case WM_CLOSE:
        app_close();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    // TODO: WM_DRAWITEM (the owner-drawn buttons) and WM_CTLCOLORSTATIC (the static texts'
    // white background) come with the painting; until then the default applies.
    case WM_COPYDATA:
        return handover_receive((const COPYDATASTRUCT*)lparam);
    case WM_NOTIFY:
        return commands_on_notify(window, wparam, lparam);
    case WM_COMMAND:
        commands_on_command(window, wparam);
        return 0;
    case WM_TIMER:
        timers_on_tick(window, (UINT_PTR)wparam);
        return 0;
    case WM_APP_TRAY:
        tray_on_message(window, lparam);
        return 0;
    // TODO: WM_APP_ENGINE_EVENT, WM_APP_CRM_COMMAND and WM_APP_CRM_PAIR_REQUEST come with
    // the call flow and the CRM glue, which post them and free their records; nothing posts
    // them before.
    case WM_APP_ENGINE_EVENT:
    case WM_APP_CRM_COMMAND:
    case WM_APP_CRM_PAIR_REQUEST:
        return 0;
    }
    // The shell lost every icon when it restarted; its registered message is no constant.
    if (message != 0 && message == tray_shell_started_message()) {
        tray_on_shell_started();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

int32_t main_window_register(HINSTANCE instance)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = main_window_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
    wc.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
    wc.hCursor = LoadCursorW(NULL, IDC_ARROW);
    wc.lpszClassName = main_window_class;
    return RegisterClassExW(&wc) ? 0 : -1;
}

HWND main_window_create(HINSTANCE instance)
{
    RECT outer = {0, 0, ui_scale(UI_CLIENT_WIDTH), ui_scale(UI_CLIENT_HEIGHT)};
    AdjustWindowRectEx(&outer, MAIN_WINDOW_STYLE, FALSE, 0);
    main_state.window = CreateWindowExW(0, main_window_class, main_window_title,
                                        MAIN_WINDOW_STYLE | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                        CW_USEDEFAULT, outer.right - outer.left,
                                        outer.bottom - outer.top, NULL, NULL, instance, NULL);
    return main_state.window;
}

HWND main_window(void)
{
    return main_state.window;
}

void main_window_to_front(void)
{
    HWND window = main_state.window;
    if (!IsWindowVisible(window))
        ShowWindow(window, SW_SHOW);
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
}

int32_t call_state_current(void)
{
    return main_state.call_state;
}

void call_state_set(int32_t state)
{
    main_state.call_state = state;
}
