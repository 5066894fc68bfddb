// Timers 1 to 4, the status line and the dial keys' long press; timers 5 and 6 go to the
// audio tests, timer 7 to the CRM bridge's retry.
#include "app/ui/timers.h"

#include "app/core/app_names.h"
#include "app/core/call_flow.h"
#include "app/core/contacts_store.h"
#include "app/core/dial_rules.h"
#include "app/core/status_line.h"
#include "app/ui/audio_tests.h"
#include "app/ui/commands.h"
#include "app/ui/controls.h"
#include "app/ui/crm_glue.h"
#include "app/ui/main_window.h"
#include "app/ui/pages.h"
#include "app/ui/ui_scale.h"

enum {
    LONG_PRESS_MS = 700,
    DIAL_TEXT_UNITS = 64,        // the long press reads at most 63 characters of the box
    // The band of the call screen where the call's duration is drawn, at 96 DPI.
    CALL_CLOCK_LEFT = 0,
    CALL_CLOCK_TOP = 210,
    CALL_CLOCK_RIGHT = 340,
    CALL_CLOCK_BOTTOM = 252
};

static struct {
    int32_t speed_key_pressed;  // 0 to 8 for "1" to "9"; -1 before the first press
    int32_t speed_key_fired;
    WNDPROC digit_button_orig_proc;
    WNDPROC repeat_key_orig_proc;
} timers = {-1, 0, NULL, NULL};

void status_show_kind(const wchar_t* text, int32_t duration_ms, int32_t kind)
{
    if (!status_line_offer(text, kind, duration_ms, GetTickCount64()))
        return;
    HWND window = main_window();
    InvalidateRect(window, NULL, FALSE);
    SetTimer(window, TIMER_STATUS, (UINT)duration_ms, NULL);
}

void status_show(const wchar_t* text, int32_t duration_ms)
{
    status_show_kind(text, duration_ms, STATUS_NOTE);
}

static void call_clock_on_tick(HWND window)
{
    if (call_state_current() != CALL_ACTIVE) {
        KillTimer(window, TIMER_CALL_CLOCK);
        return;
    }
    RECT band = {ui_scale(CALL_CLOCK_LEFT), ui_scale(CALL_CLOCK_TOP), ui_scale(CALL_CLOCK_RIGHT),
                 ui_scale(CALL_CLOCK_BOTTOM)};
    InvalidateRect(window, &band, FALSE);
}

static void status_on_tick(HWND window)
{
    status_line_set(NULL);
    KillTimer(window, TIMER_STATUS);
    InvalidateRect(window, NULL, FALSE);
}

static void call_end_on_tick(HWND window)
{
    KillTimer(window, TIMER_CALL_END);
    // Another call may have become the active one meanwhile; it keeps the call screen.
    if (call_state_current() != CALL_ACTIVE || call_flow()->active_call != -1)
        return;
    call_state_set(CALL_IDLE);
    int32_t page = page_current();
    page_switch(page == PAGE_SIGN_IN ? PAGE_DIAL : page);
}

static void long_press_on_tick(HWND window)
{
    KillTimer(window, TIMER_LONG_PRESS);
    wchar_t text[DIAL_TEXT_UNITS] = L"";
    GetWindowTextW(control_get(ID_DIAL_BOX), text, DIAL_TEXT_UNITS);
    int32_t index = speed_dial_pick(timers.speed_key_pressed, (int32_t)wcslen(text));
    if (index < 0)
        return;
    const contact_entry* contact = contact_get(index);
    timers.speed_key_fired = 1;
    status_show(contact->name, STATUS_MS);
    call_dial(contact->number);
}

void timers_on_tick(HWND window, UINT_PTR id)
{
    switch (id) {
    case TIMER_CALL_CLOCK:
        call_clock_on_tick(window);
        break;
    case TIMER_STATUS:
        status_on_tick(window);
        break;
    case TIMER_CALL_END:
        call_end_on_tick(window);
        break;
    case TIMER_LONG_PRESS:
        long_press_on_tick(window);
        break;
    case TIMER_MIC_LEVEL:
    case TIMER_TEST_TONE:
        audio_tests_on_tick(window, id);
        break;
    case TIMER_CRM_RETRY:
        crm_retry_on_tick(window);
        break;
    }
}

// An owner-drawn button turns a fast second click into a double click and reports it as
// BN_DOUBLECLICKED, which no command acts on; a quick "55", a repeated tone and a double
// backspace are two presses, so the second is a press as well, with its pressed look.
static UINT double_click_as_press(UINT message)
{
    return message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message;
}

static LRESULT CALLBACK repeat_key_proc(HWND key, UINT message, WPARAM wparam, LPARAM lparam)
{
    return CallWindowProcW(timers.repeat_key_orig_proc, key, double_click_as_press(message),
                           wparam, lparam);
}

static LRESULT CALLBACK digit_button_proc(HWND key, UINT message, WPARAM wparam, LPARAM lparam)
{
    message = double_click_as_press(message);
    int32_t index = GetDlgCtrlID(key) - ID_DIAL_KEYS;
    if (message == WM_LBUTTONDOWN) {
        // Any key's press ends what a dialling long press left behind, so a press released
        // off its key never swallows a later click.
        timers.speed_key_fired = 0;
        if (index >= 0 && index < SPEED_KEY_COUNT) {
            timers.speed_key_pressed = index;
            SetTimer(main_window(), TIMER_LONG_PRESS, LONG_PRESS_MS, NULL);
        }
    } else if (message == WM_LBUTTONUP) {
        KillTimer(main_window(), TIMER_LONG_PRESS);
    }
    return CallWindowProcW(timers.digit_button_orig_proc, key, message, wparam, lparam);
}

// Installs `proc` on the control; returns the procedure it replaces (null without one).
static WNDPROC key_subclass(int32_t id, WNDPROC proc)
{
    HWND key = control_get(id);
    return key ? (WNDPROC)SetWindowLongPtrW(key, GWLP_WNDPROC, (LONG_PTR)proc) : NULL;
}

void keys_subclass(void)
{
    // Every key is a standard button, so each previous procedure is the same one.
    for (int32_t i = 0; i < DIAL_KEY_COUNT; i++) {
        WNDPROC previous = key_subclass(ID_DIAL_KEYS + i, digit_button_proc);
        if (previous)
            timers.digit_button_orig_proc = previous;
        previous = key_subclass(ID_IN_CALL_KEYS + i, repeat_key_proc);
        if (previous)
            timers.repeat_key_orig_proc = previous;
    }
    WNDPROC previous = key_subclass(ID_BACKSPACE, repeat_key_proc);
    if (previous)
        timers.repeat_key_orig_proc = previous;
}

void speed_keys_invalidate(void)
{
    for (int32_t i = 0; i < SPEED_KEY_COUNT; i++)
        InvalidateRect(control_get(ID_DIAL_KEYS + i), NULL, FALSE);
}

int32_t speed_key_fired_take(void)
{
    int32_t fired = timers.speed_key_fired;
    timers.speed_key_fired = 0;
    return fired;
}
