// The CRM bridge on the window's side: settings and start, the sinks, the commands, the
// pairing pop-up's loop and the stored token, and the pushed events.
#include "app/ui/crm_glue.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/core/account_rules.h"
#include "app/core/app_names.h"
#include "app/core/crm_rules.h"
#include "app/core/secrets.h"
#include "app/core/settings.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"
#include "app/ui/call_commands.h"
#include "app/ui/controls.h"
#include "app/ui/main_window.h"
#include "app/ui/pages.h"
#include "app/ui/pair_window.h"
#include "app/ui/timers.h"
#include "engine/engine.h"

static struct {
    int32_t has_token;
    char pair_code[PAIR_CODE_BYTES];  // the pairing the pop-up asks about
    volatile LONG made;
    volatile LONG freed;
} crm;

int32_t crm_has_token(void)
{
    return crm.has_token;
}

// Reads the settings and starts the bridge (one bind attempt, no wait). A bridge that cannot
// start is tried again every few seconds; `tell` puts that on the status line.
static void crm_start_try(int32_t tell)
{
    wchar_t port_text[CRM_PORT_TEXT_UNITS];
    ini_read_text(L"CRM", L"Port", crm_port_default_text, port_text, CRM_PORT_TEXT_UNITS);
    const int32_t port = crm_port_of(port_text);

    wchar_t origins[CRM_ORIGINS_UNITS];
    ini_read_text(L"CRM", L"Origins", L"", origins, CRM_ORIGINS_UNITS);
    if (!origins[0])
        text_copy(default_crm_origins, -1, origins, CRM_ORIGINS_UNITS);
    char list[CRM_ORIGINS_BYTES];
    text_to_utf8(origins, list, CRM_ORIGINS_BYTES);
    char extra[CRM_EXTRA_BYTES];
    crm_extra_origins_read(extra, CRM_EXTRA_BYTES);
    crm_origins_merge(list, CRM_ORIGINS_BYTES, extra);

    wchar_t token_text[CRM_TOKEN_UNITS];
    secret_load(L"CRM", L"Token", secret_description_token, token_text, CRM_TOKEN_UNITS);
    char token[CRM_TOKEN_BYTES];
    text_to_utf8(token_text, token, CRM_TOKEN_BYTES);
    SecureZeroMemory(token_text, sizeof token_text);
    crm.has_token = token[0] != 0;

    const int32_t started =
        crm_bridge_start(port, list, token, post_crm_command, post_crm_pair_request);
    SecureZeroMemory(token, sizeof token);
    call_flow()->crm_running = started == 0;
    HWND window = main_window();
    if (started == 0) {
        KillTimer(window, TIMER_CRM_RETRY);
        return;
    }
    if (tell) {
        wchar_t text[STATUS_TEXT_UNITS];
        crm_start_failed_text(started, port, text, STATUS_TEXT_UNITS);
        status_show_kind(text, STATUS_MS_WARNING, STATUS_WARNING);
    }
    SetTimer(window, TIMER_CRM_RETRY, CRM_RETRY_MS, NULL);
}

void crm_settings_apply(void)
{
    call_flow_state* flow = call_flow();
    if (flow->crm_running) {
        crm_bridge_stop();
        flow->crm_running = 0;
    }
    crm_start_try(1);
}

void crm_retry_on_tick(HWND window)
{
    if (call_flow()->crm_running) {
        KillTimer(window, TIMER_CRM_RETRY);
        return;
    }
    crm_start_try(0);
    if (call_flow()->crm_running)
        crm_report_registration();
}

void crm_settings_save(void)
{
    HWND port_edit = control_get(ID_CRM_PORT_EDIT);
    if (!port_edit)
        return;
    wchar_t port[CRM_PORT_TEXT_UNITS] = L"";
    wchar_t pages[CRM_ORIGINS_UNITS] = L"";
    GetWindowTextW(port_edit, port, CRM_PORT_TEXT_UNITS);
    GetWindowTextW(control_get(ID_CRM_ORIGINS_EDIT), pages, CRM_ORIGINS_UNITS);
    field_clean(port);
    field_clean(pages);
    const int32_t value = _wtoi(port);
    if (value < 1 || value > 65535) {
        text_copy(crm_port_default_text, -1, port, CRM_PORT_TEXT_UNITS);
        SetWindowTextW(port_edit, port);
    }
    if (!pages[0])
        text_copy(default_crm_origins, -1, pages, CRM_ORIGINS_UNITS);
    ini_write_text(L"CRM", L"Port", port);
    ini_write_text(L"CRM", L"Origins", pages);
    crm_settings_apply();
    if (call_flow()->crm_running)
        crm_report_registration();
}

static void copy_free(void* copy)
{
    free(copy);
    InterlockedIncrement(&crm.freed);
}

// Posts a heap copy to the main window, or frees it when that cannot be done.
static void copy_post(UINT message, void* copy)
{
    HWND window = main_window();
    if (!window || !PostMessageW(window, message, 0, (LPARAM)copy))
        copy_free(copy);
}

void post_crm_command(const crm_command* command)
{
    if (!command)
        return;
    crm_command* copy = (crm_command*)malloc(sizeof *copy);
    if (!copy)
        return;
    InterlockedIncrement(&crm.made);
    *copy = *command;
    copy_post(WM_APP_CRM_COMMAND, copy);
}

int32_t post_crm_pair_request(const char* code, const char*)
{
    if (!code)
        code = "";
    const size_t bytes = strlen(code) + 1;
    char* copy = (char*)malloc(bytes);
    if (!copy)
        return 0;
    InterlockedIncrement(&crm.made);
    memcpy(copy, code, bytes);
    copy_post(WM_APP_CRM_PAIR_REQUEST, copy);
    return 0;
}

static void push_event(const crm_push_event* e)
{
    crm_bridge_push_event(e->event, e->crm_ref, e->number, e->name, e->direction, e->duration,
                          e->sip_code, e->status);
}

// After a mute, as a click on Mute repaints: the window clips its children, so the button
// shows the flag only when it is repainted itself.
static void window_repaint(void)
{
    InvalidateRect(control_get(ID_MUTE_BUTTON), NULL, FALSE);
    InvalidateRect(main_window(), NULL, FALSE);
}

static int32_t call_mute(int32_t call_id, int32_t on)
{
    return engine_call_mute(call_id, on);
}

static int32_t call_hold(int32_t call_id, int32_t on)
{
    return engine_call_hold(call_id, on);
}

static const crm_command_ops program_ops = {
    main_window_to_front,  page_current,    page_switch, have_credentials,
    call_dial_for_crm,     call_answer,     call_decline_or_hangup,
    dtmf_send,             call_mute,       call_hold,   window_repaint,
    crm_report_registration, push_event,
};

void crm_on_command(LPARAM lparam)
{
    crm_command* copy = (crm_command*)lparam;
    if (!copy)
        return;
    crm_command_run(call_flow(), copy, &program_ops);
    copy_free(copy);
}

// Dispatches everything while the pop-up's question is open. WM_QUIT ends it as declined and
// is posted again for the main loop.
static int32_t pair_loop_run(void)
{
    MSG msg;
    while (pair_window_answer() == PAIR_ANSWER_PENDING) {
        const BOOL got = GetMessageW(&msg, NULL, 0, 0);
        if (got == 0) {
            PostQuitMessage((int)msg.wParam);
            return PAIR_ANSWER_DECLINED;
        }
        if (got == -1)
            return PAIR_ANSWER_DECLINED;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return pair_window_answer();
}

// The window that had the activation before the pop-up, while it is still shown and takes
// input; else the main window.
static HWND pair_activation_back(HWND window, HWND had)
{
    if (had && had != window && IsWindow(had) && IsWindowVisible(had) && IsWindowEnabled(had))
        return had;
    return window;
}

void crm_on_pair_request(HWND window, LPARAM lparam)
{
    char* copy = (char*)lparam;
    if (!copy)
        return;
    wchar_t shown[PAIR_CODE_UNITS];
    text_from_utf8(copy, -1, shown, PAIR_CODE_UNITS);
    snprintf(crm.pair_code, PAIR_CODE_BYTES, "%s", copy);
    copy_free(copy);
    // A box of this program may be open (Delete, Clear history, the import's file dialog):
    // it keeps the window disabled and gets the activation back once the pairing is over.
    HWND had_activation = GetActiveWindow();
    main_window_to_front();
    if (pair_window()) {
        // The pop-up's own loop is below on the stack; it settles the newer code. The pop-up
        // takes the keys again from the window brought forward.
        pair_window_code_set(shown);
        SetForegroundWindow(pair_window());
        return;
    }
    HWND popup = pair_window_open(window, shown);
    int32_t answer = PAIR_ANSWER_DECLINED;
    if (popup) {
        const BOOL was_enabled = IsWindowEnabled(window);
        EnableWindow(window, FALSE);
        ShowWindow(popup, SW_SHOW);
        UpdateWindow(popup);
        SetForegroundWindow(popup);
        answer = pair_loop_run();
        if (pair_window())
            DestroyWindow(pair_window());
        if (was_enabled)
            EnableWindow(window, TRUE);
        SetForegroundWindow(pair_activation_back(window, had_activation));
    }
    crm_pair_finish(crm.pair_code, answer);
}

// Protects and stores the token the bridge made; a token that cannot be protected is not
// stored and the stored value stays as it was.
static void crm_token_store(char* token)
{
    wchar_t wide[CRM_TOKEN_UNITS];
    text_from_utf8(token, -1, wide, CRM_TOKEN_UNITS);
    secret_protect_store(L"CRM", L"Token", wide, secret_description_token);
    SecureZeroMemory(wide, sizeof wide);
}

void crm_pair_finish(const char* code, int32_t answer)
{
    int32_t paired = 0;
    if (answer == PAIR_ANSWER_ACCEPTED) {
        char token[CRM_REF_BYTES] = "";
        // -1: no token could be made, and the bridge denied the pairing; -2: the code is no
        // longer the pending one, so the token was never taken. Either way nothing is stored.
        if (crm_bridge_pairing_approve(code, token, (int32_t)sizeof token) == 0) {
            crm_token_store(token);
            crm.has_token = 1;
            paired = 1;
        }
        SecureZeroMemory(token, sizeof token);
    } else {
        crm_bridge_pairing_result(code, 0, "");
    }
    // The window is gone when the program was ended while the pop-up was open.
    if (!IsWindow(main_window()))
        return;
    status_show(paired ? crm_paired_text : crm_declined_text, STATUS_MS);
}

void crm_report_registration(void)
{
    const call_flow_state* flow = call_flow();
    const char* word = crm_registration_word(flow->reg_state);
    crm_bridge_set_registration(word);
    if (flow->crm_running)
        crm_bridge_push_event("registration", "", "", flow->crm_call_name,
                              flow->crm_call_direction, 0, flow->last_reg_code, word);
}

void crm_call_push(const call_action* a)
{
    if (!call_flow()->crm_running)
        return;
    crm_bridge_push_event(a->crm_event, a->crm_ref, a->crm_number, a->crm_name,
                          a->crm_direction, a->duration, a->code, a->crm_status);
}

void crm_shutdown(HWND window)
{
    KillTimer(window, TIMER_CRM_RETRY);
    crm_bridge_stop();
    call_flow()->crm_running = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, WM_APP_CRM_COMMAND, WM_APP_CRM_PAIR_REQUEST, PM_REMOVE))
        if (msg.lParam)
            copy_free((void*)msg.lParam);
}

int32_t crm_copies_made(void)
{
    return (int32_t)crm.made;
}

int32_t crm_copies_freed(void)
{
    return (int32_t)crm.freed;
}
