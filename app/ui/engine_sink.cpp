// The engine's events: the sink that hands them to the user-interface thread, and the
// window's side of the call flow, which carries out the decided actions one by one.
#include "app/ui/engine_sink.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "app/core/account_rules.h"
#include "app/core/app_names.h"
#include "app/core/call_flow.h"
#include "app/core/history_store.h"
#include "app/core/phone_options.h"
#include "app/ui/audio_tests.h"
#include "app/ui/controls.h"
#include "app/ui/crm_glue.h"
#include "app/ui/history_page.h"
#include "app/ui/main_window.h"
#include "app/ui/pages.h"
#include "app/ui/ring_sounds.h"
#include "app/ui/timers.h"
#include "app/ui/toast_window.h"
#include "app/ui/tray.h"

// Refused-request reports that wait in the window's queue, one per source and method: a
// flood of strangers' requests adds to the count of the waiting report (its value) instead
// of filling the queue, where a real call event would then fail to post.
#define REFUSED_WAITING_MAX 16

static struct {
    HWND volatile window;
    volatile LONG made;
    volatile LONG freed;
    SRWLOCK refused_lock;
    engine_event* refused[REFUSED_WAITING_MAX];
    int32_t refused_count;
} sink = {NULL, 0, 0, SRWLOCK_INIT, {}, 0};

void engine_sink_window_set(HWND window)
{
    sink.window = window;
}

static void copy_free(engine_event* copy)
{
    free(copy);
    InterlockedIncrement(&sink.freed);
}

static int32_t refused_same(const engine_event* a, const engine_event* b)
{
    return a->call_id == b->call_id && strcmp(a->number, b->number) == 0 && strcmp(a->text, b->text) == 0;
}

// Adds a refusal to the waiting report of its source. Returns 1 when it was counted there
// (nothing to post), 0 when the caller posts a report of its own. The lock is held.
static int32_t refused_add_to_waiting(const engine_event* ev)
{
    for (int32_t i = 0; i < sink.refused_count; i++) {
        if (refused_same(sink.refused[i], ev)) {
            sink.refused[i]->value += ev->value;
            return 1;
        }
    }
    return 0;
}

// Takes a report out of the waiting ones (it is being handled or freed), so that a later
// refusal from its source posts a report again. Any other copy is left alone.
static void refused_forget(const engine_event* copy)
{
    if (copy->kind != EV_REQUEST_REFUSED)
        return;
    AcquireSRWLockExclusive(&sink.refused_lock);
    for (int32_t i = 0; i < sink.refused_count; i++) {
        if (sink.refused[i] == copy) {
            sink.refused[i] = sink.refused[--sink.refused_count];
            break;
        }
    }
    ReleaseSRWLockExclusive(&sink.refused_lock);
}

// Registers a new refusal's copy as its source's waiting report, or adds the refusal to the
// report already waiting. Returns 1 when the copy is to be posted, 0 when it is not needed.
static int32_t refused_take(engine_event* copy)
{
    if (copy->value < 1)
        copy->value = 1;
    AcquireSRWLockExclusive(&sink.refused_lock);
    int32_t post = 0;
    if (!refused_add_to_waiting(copy) && sink.refused_count < REFUSED_WAITING_MAX) {
        sink.refused[sink.refused_count++] = copy;
        post = 1;
    }
    // With every place taken, a refusal from yet another source is not reported until the
    // window has caught up: the queue stays bounded whatever the sources.
    ReleaseSRWLockExclusive(&sink.refused_lock);
    return post;
}

void post_engine_event(const engine_event* ev)
{
    if (!ev)
        return;
    engine_event* copy = (engine_event*)malloc(sizeof *copy);
    if (!copy)
        return;
    *copy = *ev;
    HWND window = sink.window;
    if (copy->kind == EV_REQUEST_REFUSED && (!window || !refused_take(copy))) {
        free(copy);
        return;
    }
    InterlockedIncrement(&sink.made);
    if (!window || !PostMessageW(window, WM_APP_ENGINE_EVENT, 0, (LPARAM)copy)) {
        refused_forget(copy);
        copy_free(copy);
    }
}

int32_t engine_event_copies_made(void)
{
    return (int32_t)sink.made;
}

int32_t engine_event_copies_freed(void)
{
    return (int32_t)sink.freed;
}

static void auto_answer_run(HWND window, const call_action* a)
{
    call_actions after;
    after.count = 0;
    int32_t answered = engine_call_answer(a->call_id, 200);
    call_flow_auto_answered(call_flow(), a, answered, &after);
    call_actions_apply(window, &after);
}

static void history_entry_add(const history_entry* entry)
{
    history_add(entry);
    history_write();
    history_list_fill();
    tray_tip_update();
}

static void call_action_apply(HWND window, const call_action* a)
{
    switch (a->what) {
    case DO_ENGINE_ANSWER:
        engine_call_answer(a->call_id, a->code);
        break;
    case DO_ENGINE_HANGUP:
        engine_call_hangup(a->call_id);
        break;
    case DO_AUTO_ANSWER:
        auto_answer_run(window, a);
        break;
    case DO_ACCOUNT_REMOVE:
        engine_account_remove();
        break;
    case DO_PASSWORD_FORGET:
        password_forget();
        break;
    case DO_PAGE_SIGN_IN:
        page_switch(PAGE_SIGN_IN);
        break;
    case DO_AUDIO_TEST_STOP:
        audio_test_stop();
        break;
    case DO_VIEW_UPDATE:
        view_update();
        break;
    case DO_TRANSFER_EDIT_CLEAR:
        SetWindowTextW(control_get(ID_TRANSFER_EDIT), L"");
        break;
    case DO_TOAST_SHOW:
        toast_window_show();
        break;
    case DO_TOAST_HIDE:
        toast_window_hide();
        break;
    case DO_FLASH:
        if (IsWindowVisible(window) && !IsIconic(window))
            FlashWindow(window, TRUE);
        break;
    case DO_WINDOW_TO_FRONT:
        main_window_to_front();
        break;
    case DO_HISTORY_ADD:
        history_entry_add(&a->history);
        break;
    case DO_HISTORY_TAB_REPAINT:
        InvalidateRect(control_get(ID_TAB_HISTORY), NULL, FALSE);
        break;
    case DO_STATUS_SHOW:
        status_show(a->text, a->ms);
        break;
    case DO_CLOCK_TIMER:
        SetTimer(window, TIMER_CALL_CLOCK, CALL_CLOCK_MS, NULL);
        break;
    case DO_END_TIMER:
        SetTimer(window, TIMER_CALL_END, CALL_END_MS, NULL);
        break;
    case DO_CALL_BUTTONS_REPAINT:
        for (int32_t id = ID_MUTE_BUTTON; id <= ID_TRANSFER_OPEN_BUTTON; id++)
            InvalidateRect(control_get(id), NULL, FALSE);
        break;
    case DO_SOUND_RING:
        ring_sound_play(RING_SOUND_RING);
        break;
    case DO_SOUND_RINGBACK:
        ring_sound_play(RING_SOUND_RINGBACK);
        break;
    case DO_SOUND_STOP:
        ring_sound_silence();
        break;
    case DO_CRM_PUSH:
        crm_call_push(a);
        break;
    case DO_CRM_REGISTRATION:
        crm_report_registration();
        break;
    }
}

void call_actions_apply(HWND window, const call_actions* actions)
{
    for (int32_t i = 0; i < actions->count; i++)
        call_action_apply(window, &actions->list[i]);
}

void engine_sink_on_message(HWND window, LPARAM lparam)
{
    engine_event* copy = (engine_event*)lparam;
    if (!copy)
        return;
    call_flow_state* state = call_flow();
    // The toggles live in the phone's options; the call flow decides with their values now.
    state->dnd_enabled = dnd_enabled();
    state->dnd_mode = dnd_mode();
    state->auto_answer = auto_answer();
    refused_forget(copy);
    call_actions actions;
    call_flow_on_event(state, copy, (int64_t)time(NULL), &actions);
    copy_free(copy);
    call_actions_apply(window, &actions);
    InvalidateRect(window, NULL, FALSE);
}

void engine_sink_drain(HWND window)
{
    MSG msg;
    while (PeekMessageW(&msg, window, WM_APP_ENGINE_EVENT, WM_APP_ENGINE_EVENT, PM_REMOVE))
        if (msg.lParam) {
            refused_forget((engine_event*)msg.lParam);
            copy_free((engine_event*)msg.lParam);
        }
}
