// The main window: class, creation and a procedure that only dispatches.
#include "app/ui/main_window.h"

#include <time.h>

#include "app/core/app_names.h"
#include "app/core/call_flow.h"
#include "app/core/missed_calls.h"
#include "app/core/phone_options.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"
#include "app/ui/audio_tests.h"
#include "app/ui/button_paint.h"
#include "app/ui/commands.h"
#include "app/ui/crm_glue.h"
#include "app/ui/history_page.h"
#include "app/ui/engine_sink.h"
#include "app/ui/main_paint.h"
#include "app/ui/pages.h"
#include "app/ui/single_instance.h"
#include "app/startup.h"
#include "app/ui/timers.h"
#include "app/ui/tray.h"
#include "app/ui/ui_scale.h"

// The window has no sizing border and no maximise box, so the fixed client size holds. The same
// style goes to AdjustWindowRectEx, and WS_CLIPCHILDREN, added at creation, does not change the
// frame.
enum { MAIN_WINDOW_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX };

// Holds the one handle set by main_window_create. main_window, main_window_to_front and the rest
// read NULL until then.
static struct {
    HWND window;
} main_state = {NULL};

// What the window shows beyond its controls.
static void main_window_paint_state_gather(main_paint_state* s)
{
    // init runs first so every field not set below keeps its default. main_paint_gather runs last
    // and adds the settings, engine and history values.
    main_paint_state_init(s);
    const call_flow_state* flow = call_flow();
    s->call_state = flow->call_state;
    s->reg_state = flow->reg_state;
    text_copy(flow->account_status_text, -1, s->account_status_text, ACCOUNT_STATUS_UNITS);
    s->last_reg_code = flow->last_reg_code;
    text_copy(flow->signin_error_text, -1, s->signin_error_text, SIGNIN_ERROR_UNITS);
    s->page = page_current();
    s->dnd_enabled = dnd_enabled();
    s->dnd_mode = dnd_mode();
    s->null_audio = null_audio();
    s->mic_test_running = mic_test_running();
    s->mic_level = mic_level();
    s->crm_has_token = crm_has_token();
    text_copy(status_line_text(), -1, s->status_text, STATUS_TEXT_UNITS);
    text_copy(support_number, -1, s->support_number, PROVIDER_TEXT_UNITS);
    text_copy(website_url, -1, s->website_url, PROVIDER_TEXT_UNITS);
    // The current time lets the call screen state work out times that depend on now.
    call_screen_state_of(flow, null_audio(), (int64_t)time(NULL), &s->call);
    main_paint_gather(s);
}

// The application state the buttons show. The missed calls and the speed keys walk the
// tables, so only the buttons that show them ask.
static void main_window_button_state_gather(int32_t id, button_app_state* a)
{
    // Fields not asked for keep their initial values. Missed calls are counted only for the
    // History tab button, and speed keys only for dial keys from ID_DIAL_KEYS through
    // ID_DIAL_KEYS_LAST.
    button_app_state_init(a);
    a->page = page_current();
    a->history_filter = history_filter_current();
    a->dnd_enabled = dnd_enabled();
    a->auto_answer = auto_answer();
    a->keypad_open = keypad_open();
    a->transfer_panel_open = transfer_panel_open();
    a->muted = call_flow()->muted;
    a->on_hold = call_flow()->on_hold;
    if (id == ID_TABS + PAGE_HISTORY)
        a->missed_count = missed_unseen_count();
    if (id >= ID_DIAL_KEYS && id <= ID_DIAL_KEYS_LAST)
        a->speed_keys = button_speed_keys();
}

static void main_window_on_paint(HWND window)
{
    paint_kit kit;
    paint_kit_gather(&kit);
    main_paint_state state;
    main_window_paint_state_gather(&state);
    main_paint_window(window, &kit, &state);
}

static LRESULT main_window_on_draw_item(const DRAWITEMSTRUCT* item)
{
    paint_kit kit;
    paint_kit_gather(&kit);
    button_app_state app;
    main_window_button_state_gather((int32_t)item->CtlID, &app);
    return button_draw_item(&kit, item, &app);
}

static LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        app_shutdown();
        return 0;
    case WM_PAINT:
        main_window_on_paint(window);
        return 0;
    case WM_CLOSE:
        app_close();
        return 0;
    case WM_ENDSESSION:
        // A non-zero wparam means the session really is ending. A cancelled end of session does
        // nothing.
        if (wparam)
            app_session_end();
        return 0;
    case WM_SHOWWINDOW:
        page_window_on_show(wparam != 0);
        return 0;
    case WM_ERASEBKGND:
        // Returning non-zero tells Windows the background is already erased. main_paint covers the
        // whole client area from an off-screen bitmap, so an erase would only flash.
        return 1;
    case WM_DRAWITEM:
        return main_window_on_draw_item((const DRAWITEMSTRUCT*)lparam);
    case WM_CTLCOLORSTATIC:
        return (LRESULT)main_paint_static_colours((HDC)wparam);
    case WM_COPYDATA:
        return handover_receive(window, (const COPYDATASTRUCT*)lparam);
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
    case WM_APP_ENGINE_EVENT:
        engine_sink_on_message(window, lparam);
        return 0;
    case WM_APP_CRM_COMMAND:
        crm_on_command(lparam);
        return 0;
    case WM_APP_CRM_PAIR_REQUEST:
        crm_on_pair_request(window, lparam);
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
    // Returns 0 on success and −1 if the class could not be registered.
    return RegisterClassExW(&wc) ? 0 : -1;
}

HWND main_window_create(HINSTANCE instance)
{
    RECT outer = {0, 0, ui_scale(UI_CLIENT_WIDTH), ui_scale(UI_CLIENT_HEIGHT)};
    // This grows the client-sized rect by the frame and caption, so the created window's client
    // area is exactly the scaled 340 x 588.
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
    // A hidden window, for example one left only in the tray, is shown first, then restored if it
    // is minimised.
    if (!IsWindowVisible(window))
        ShowWindow(window, SW_SHOW);
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    // Making the window topmost and then not topmost puts it above other windows even if
    // SetForegroundWindow is refused, without leaving it always on top.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
}

int32_t call_state_current(void)
{
    return call_flow()->call_state;
}

void call_state_set(int32_t state)
{
    // Writes straight into call_flow's record. Nothing is repainted here.
    call_flow()->call_state = state;
}
