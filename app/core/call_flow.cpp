// The call flow: engine events to call state and a list of things to do.
#include "app/core/call_flow.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "app/core/app_names.h"
#include "app/core/contacts_store.h"
#include "app/core/crm_rules.h"
#include "app/core/status_line.h"
#include "app/core/text_utf.h"

// These are the engine's invite and media state values that the handlers compare against, and the
// SIP response codes this file answers with.
enum {
    INVITE_EARLY = 3,
    INVITE_CONFIRMED = 5,
    INVITE_DISCONNECTED = 6,
    MEDIA_LOCAL_HOLD = 2,
    MEDIA_REMOTE_HOLD = 3,
    // CODE_BUSY and CODE_VOICEMAIL go out through DO_ENGINE_ANSWER; in SIP, 486 is Busy Here and
    // 480 is Temporarily Unavailable.
    CODE_BUSY = 486,
    CODE_VOICEMAIL = 480
};

// This is the single state that call_flow() hands out, and it is initialised on the first
// call_flow() call.
static call_flow_state program_state;
static int program_state_ready;

void call_flow_init(call_flow_state* state)
{
    // After zeroing, both call ids are set to -1, because 0 is a valid slot id and cannot mean "no
    // call".
    memset(state, 0, sizeof *state);
    state->ringing_call = -1;
    state->active_call = -1;
    text_copy(L"Offline", -1, state->account_status_text, CALL_STATUS_UNITS);
    crm_call_context_reset(state);
}

call_flow_state* call_flow(void)
{
    if (!program_state_ready) {
        call_flow_init(&program_state);
        program_state_ready = 1;
    }
    return &program_state;
}

call_action* call_action_add(call_actions* actions, int32_t what, int32_t call_id)
{
    // A full list returns nullptr. Callers that fill in fields check for it, so an overflow drops
    // only that one action.
    if (actions->count >= CALL_ACTIONS_MAX)
        return nullptr;
    call_action* a = &actions->list[actions->count++];
    // The entry is zeroed so fields a caller leaves unset read as empty or 0. crm_push relies on
    // this for the number and name of an out-of-range id.
    memset(a, 0, sizeof *a);
    a->what = what;
    a->call_id = call_id;
    return a;
}

static void action_status(call_actions* actions, const wchar_t* text, int32_t ms)
{
    call_action* a = call_action_add(actions, DO_STATUS_SHOW, -1);
    if (!a)
        return;
    text_copy(text, -1, a->text, STATUS_TEXT_UNITS);
    a->ms = ms;
}

// A CRM push decided now. The call's record gives the number; the name and direction are
// the record's ("in") for the pushes about an incoming call itself, and the CRM call
// context's for those about the call the CRM placed or answered.
enum { CRM_FROM_RECORD = 0, CRM_FROM_CONTEXT = 1 };

static void crm_push(call_flow_state* state, call_actions* actions, int32_t call_id,
                     const char* event, const char* status, int32_t code, int32_t duration,
                     const char* ref, int32_t from)
{
    // With the CRM not running, no push is queued at all, and the callers' ringing and answered
    // bookkeeping still goes ahead.
    if (!state->crm_running)
        return;
    call_action* a = call_action_add(actions, DO_CRM_PUSH, call_id);
    if (!a)
        return;
    a->crm_event = event;
    a->crm_status = status;
    a->code = code;
    a->duration = duration;
    // The "%s" form copies ref, cut to CRM_REF_BYTES - 1 bytes and always terminated.
    snprintf(a->crm_ref, CRM_REF_BYTES, "%s", ref);
    // Only ids inside the table have a record to read. For any other id, the number and name stay
    // empty.
    const call_record* r = call_id >= 0 && call_id < CALL_SLOTS ? &state->records[call_id] : nullptr;
    if (r)
        text_to_utf8(r->number, a->crm_number, CRM_REF_BYTES);
    if (from == CRM_FROM_CONTEXT) {
        snprintf(a->crm_name, CRM_REF_BYTES, "%s", state->crm_call_name);
        // Any stored direction other than "in" is reported as "out".
        a->crm_direction = strcmp(state->crm_call_direction, "in") == 0 ? "in" : "out";
    } else {
        if (r)
            text_to_utf8(r->name, a->crm_name, CRM_REF_BYTES);
        a->crm_direction = "in";
    }
}

void crm_call_context_reset(call_flow_state* state)
{
    state->crm_call_ref[0] = 0;
    state->crm_call_name[0] = 0;
    // "out" is the default, so a call whose context was never taken over is reported as one the
    // CRM placed.
    snprintf(state->crm_call_direction, sizeof state->crm_call_direction, "out");
    state->crm_ringing_sent = 0;
    state->crm_answered_sent = 0;
}

void crm_call_context_take_over(call_flow_state* state, int32_t call_id, const char* ref)
{
    // The reset clears both sent flags, so the ringing and answered pushes can go once for the
    // call taken over.
    crm_call_context_reset(state);
    snprintf(state->crm_call_direction, sizeof state->crm_call_direction, "in");
    snprintf(state->crm_call_ref, CRM_REF_BYTES, "%s", ref);
    if (call_id >= 0 && call_id < CALL_SLOTS)
        text_to_utf8(state->records[call_id].name, state->crm_call_name, CRM_REF_BYTES);
}

static void sound_start(call_flow_state* state, call_actions* actions, int32_t sound)
{
    // Asking again for the sound already playing queues nothing. For example, a second 180 does
    // not restart the ringback.
    if (state->ring_sound == sound)
        return;
    call_action_add(actions, sound == RING_SOUND_RING ? DO_SOUND_RING : DO_SOUND_RINGBACK, -1);
    state->ring_sound = sound;
}

static void sound_stop(call_flow_state* state, call_actions* actions)
{
    // Stopping when nothing plays queues nothing, so handlers may call this freely.
    if (state->ring_sound == RING_SOUND_NONE)
        return;
    call_action_add(actions, DO_SOUND_STOP, -1);
    state->ring_sound = RING_SOUND_NONE;
}

static void status_text_set(call_flow_state* state, const wchar_t* text)
{
    text_copy(text, -1, state->call_status_text, CALL_STATUS_UNITS);
}

void call_record_open(call_flow_state* state, int32_t call_id, int32_t outgoing,
                      const wchar_t* number, const wchar_t* name, int64_t now)
{
    // Ids outside 0 to CALL_SLOTS - 1 have no slot, and nothing is recorded for them.
    if (call_id < 0 || call_id >= CALL_SLOTS)
        return;
    call_record* r = &state->records[call_id];
    // Zeroing clears the connected, declined and connect_time values left by an earlier call in
    // the same slot.
    memset(r, 0, sizeof *r);
    r->in_use = 1;
    r->outgoing = outgoing;
    r->start_time = now;
    text_copy(number, -1, r->number, CALL_TEXT_UNITS);
    // A matching contact's name wins over the engine's name. The engine's name is used only when
    // no contact matches.
    const int32_t contact = contact_find_by_number(r->number);
    if (contact >= 0)
        text_copy(contact_get(contact)->name, -1, r->name, CALL_TEXT_UNITS);
    else if (name)
        text_copy(name, -1, r->name, CALL_TEXT_UNITS);
}

// This is shared by a placed call, an answered call, an auto-answered call and a transferred-in
// call when no call is active.
void call_flow_enter_in_call(call_flow_state* state, int32_t call_id, call_actions* actions)
{
    state->active_call = call_id;
    state->call_state = CALL_ACTIVE;
    state->muted = 0;
    state->on_hold = 0;
    state->keypad_open = 0;
    state->transfer_panel_open = 0;
    state->dtmf_display[0] = 0;
    call_action_add(actions, DO_TRANSFER_EDIT_CLEAR, call_id);
    call_action_add(actions, DO_VIEW_UPDATE, call_id);
}

history_entry call_history_entry(const call_record* r, int64_t now)
{
    history_entry e;
    memset(&e, 0, sizeof e);
    // Only time since connecting counts. The result is clamped to 0 to INT32_MAX, so a clock set
    // backwards gives 0, not a negative duration.
    int64_t duration = r->connected ? now - r->connect_time : 0;
    if (duration < 0)
        duration = 0;
    if (duration > INT32_MAX)
        duration = INT32_MAX;
    // Outgoing calls are always HISTORY_OUT; incoming ones are HISTORY_IN if connected or
    // declined, otherwise HISTORY_MISSED. An unanswered call refused as busy is missed.
    if (r->connected || r->outgoing)
        e.kind = r->outgoing ? HISTORY_OUT : HISTORY_IN;
    else
        e.kind = r->declined ? HISTORY_IN : HISTORY_MISSED;
    e.time = r->start_time;
    e.duration = (int32_t)duration;
    text_copy(r->number, -1, e.number, HISTORY_TEXT_UNITS);
    text_copy(r->name, -1, e.name, HISTORY_TEXT_UNITS);
    return e;
}

static void on_registration(call_flow_state* state, const engine_event* ev, call_actions* actions)
{
    state->last_reg_code = ev->code;
    // A non-zero value means registered, whatever the code is.
    if (ev->value) {
        state->reg_state = REG_ONLINE;
        state->tls_error = 0;
        text_copy(state->dnd_enabled ? L"Online \u00b7 DND" : L"Online", -1,
                  state->account_status_text, CALL_STATUS_UNITS);
        state->signin_error_text[0] = 0;
        state->signin_pending = 0;
    } else if (ev->code == 0 || ev->code == 200) {
        state->reg_state = REG_OFFLINE;
        text_copy(L"Offline", -1, state->account_status_text, CALL_STATUS_UNITS);
    } else {
        state->reg_state = REG_ERROR;
        const wchar_t* format = L"Offline (%d)";
        // A TLS error wins over every code's text. tls_error is cleared only by a successful
        // registration.
        if (state->tls_error)
            format = L"TLS certificate error";
        else if (ev->code == 401 || ev->code == 403)
            format = L"Wrong ID/password (%d)";
        else if (ev->code == 408 || ev->code == 502 || ev->code == 503)
            format = L"No server reply (%d)";
        // The format chosen for a TLS error takes no number, so the code passed after it is not
        // shown.
        text_format(state->account_status_text, CALL_STATUS_UNITS, format, ev->code);
        // Only a pending sign-in that gets 401 or 403 drops the stored account and password. The
        // sign-in page is queued only when no call is on.
        if (state->signin_pending && (ev->code == 401 || ev->code == 403)) {
            state->signin_pending = 0;
            call_action_add(actions, DO_ACCOUNT_REMOVE, -1);
            call_action_add(actions, DO_PASSWORD_FORGET, -1);
            text_copy(L"Wrong username or password. Please try again.", -1,
                      state->signin_error_text, CALL_SIGNIN_ERROR_UNITS);
            if (state->call_state == CALL_IDLE)
                call_action_add(actions, DO_PAGE_SIGN_IN, -1);
        }
    }
    if (state->crm_running)
        call_action_add(actions, DO_CRM_REGISTRATION, -1);
}

static void ring(call_flow_state* state, int32_t call_id, const char* ref, call_actions* actions)
{
    // The ref is kept so that answering can hand it to the CRM context and a disconnect while
    // ringing can report it.
    snprintf(state->crm_ringing_ref, CRM_REF_BYTES, "%s", ref);
    crm_push(state, actions, call_id, "incoming", "ringing", 0, 0, ref, CRM_FROM_RECORD);
    call_action_add(actions, DO_AUDIO_TEST_STOP, call_id);
    state->ringing_call = call_id;
    state->call_state = CALL_RINGING;
    call_action_add(actions, DO_VIEW_UPDATE, call_id);
    sound_start(state, actions, RING_SOUND_RING);
    const call_record* r = &state->records[call_id];
    // The toast shows the name, or the number again when no name is known.
    text_copy(r->name[0] ? r->name : r->number, -1, state->toast_name, CALL_TEXT_UNITS);
    text_copy(r->number, -1, state->toast_number, CALL_TEXT_UNITS);
    call_action_add(actions, DO_TOAST_SHOW, call_id);
    call_action_add(actions, DO_FLASH, call_id);
}

static void on_incoming(call_flow_state* state, const engine_event* ev, const wchar_t* number,
                        const wchar_t* name, int64_t now, call_actions* actions)
{
    const int32_t id = ev->call_id;
    // The table has a slot for each id the engine can give; anything else is refused
    // rather than left ringing on the far side with nobody to answer it.
    if (id < 0 || id >= CALL_SLOTS) {
        call_action* a = call_action_add(actions, DO_ENGINE_ANSWER, id);
        if (a)
            a->code = CODE_BUSY;
        return;
    }
    // A second call that arrives while one is up or ringing counts as busy, even if call_state is
    // idle.
    const int32_t busy =
        state->call_state != CALL_IDLE || state->active_call >= 0 || state->ringing_call >= 0;
    // The record is opened even for a refused call, so the disconnect that follows writes it to
    // history.
    call_record_open(state, id, 0, number, name, now);
    char ref[CRM_REF_BYTES];
    format_incoming_crm_ref(now, id, ref, sizeof ref);

    if (busy || state->dnd_enabled) {
        // For example, DND with dnd_mode 1 answers 480; DND in any other mode, or a busy line,
        // answers 486.
        const int32_t code = state->dnd_enabled && state->dnd_mode == 1 ? CODE_VOICEMAIL : CODE_BUSY;
        call_action* a = call_action_add(actions, DO_ENGINE_ANSWER, id);
        if (a)
            a->code = code;
        // The CRM gets a ringing push followed at once by an ended push, both under the same ref.
        crm_push(state, actions, id, "incoming", "ringing", 0, 0, ref, CRM_FROM_RECORD);
        crm_push(state, actions, id, "ended", state->dnd_enabled ? "dnd" : "busy", code, 0, ref,
                 CRM_FROM_RECORD);
        return;
    }
    // This only happens when auto_answer is on and the engine's value is 1. Nothing rings yet: the
    // caller answers, then reports the result to call_flow_auto_answered, with the ref carried in
    // crm_ref.
    if (state->auto_answer && ev->value == 1) {
        state->records[id].connected = 0;
        call_action* a = call_action_add(actions, DO_AUTO_ANSWER, id);
        if (a) {
            a->code = 200;
            snprintf(a->crm_ref, CRM_REF_BYTES, "%s", ref);
        }
        return;
    }
    ring(state, id, ref, actions);
}

void call_flow_auto_answered(call_flow_state* state, const call_action* auto_answer,
                             int32_t answered, call_actions* actions)
{
    actions->count = 0;
    const int32_t id = auto_answer->call_id;
    // A call whose slot is no longer in use, for example one hung up before the answer result came
    // back, is ignored.
    if (id < 0 || id >= CALL_SLOTS || !state->records[id].in_use)
        return;
    // A failed auto-answer falls back to ringing normally, under the same ref.
    if (answered != 0) {
        ring(state, id, auto_answer->crm_ref, actions);
        return;
    }
    crm_push(state, actions, id, "incoming", "auto-answer", 0, 0, auto_answer->crm_ref,
             CRM_FROM_RECORD);
    // The context takes the ref, so the confirmed and ended pushes later go out under it with
    // direction "in".
    crm_call_context_take_over(state, id, auto_answer->crm_ref);
    status_text_set(state, L"Auto-answered");
    call_flow_enter_in_call(state, id, actions);
    call_action_add(actions, DO_WINDOW_TO_FRONT, id);
}

int32_t call_flow_answer_begin(call_flow_state* state, call_actions* actions)
{
    actions->count = 0;
    // This returns -1 when nothing rings. Otherwise the ring, the toast and any audio test are
    // stopped before the caller asks the engine to answer.
    if (state->ringing_call < 0)
        return -1;
    sound_stop(state, actions);
    call_action_add(actions, DO_TOAST_HIDE, state->ringing_call);
    call_action_add(actions, DO_AUDIO_TEST_STOP, state->ringing_call);
    return state->ringing_call;
}

void call_flow_answered(call_flow_state* state, int32_t call_id, int32_t answered,
                        call_actions* actions)
{
    actions->count = 0;
    // A failed answer, or an id that is no longer ringing, changes nothing, and ringing_call stays
    // set.
    if (answered != 0 || call_id < 0 || call_id >= CALL_SLOTS || call_id != state->ringing_call)
        return;
    state->ringing_call = -1;
    // The ringing ref moves into the call context, so the call's end is pushed as "ended" under
    // that ref rather than as missed.
    if (state->crm_ringing_ref[0]) {
        crm_call_context_take_over(state, call_id, state->crm_ringing_ref);
        state->crm_ringing_ref[0] = 0;
    }
    status_text_set(state, L"Connecting\u2026");
    call_flow_enter_in_call(state, call_id, actions);
}

void call_flow_decline_or_hangup(call_flow_state* state, call_actions* actions)
{
    actions->count = 0;
    const int32_t ringing = state->ringing_call;
    // A ringing call is declined before any active call is hung up. The declined flag makes its
    // history entry HISTORY_IN instead of missed; in SIP, 603 is Decline.
    if (state->call_state == CALL_RINGING && ringing >= 0 && ringing < CALL_SLOTS) {
        state->records[ringing].declined = 1;
        call_action* a = call_action_add(actions, DO_ENGINE_ANSWER, ringing);
        if (a)
            a->code = 603;
        call_action_add(actions, DO_TOAST_HIDE, ringing);
    } else if (state->active_call >= 0) {
        call_action_add(actions, DO_ENGINE_HANGUP, state->active_call);
    }
}

static void on_disconnected(call_flow_state* state, const engine_event* ev, int64_t now,
                            call_actions* actions)
{
    const int32_t id = ev->call_id;
    call_record* r = &state->records[id];
    wchar_t reason[128];
    text_from_utf8(ev->text, -1, reason, 128);
    // The entry is built while the record is still intact, before in_use is cleared. The ringing
    // and active branches below still read r->declined and entry.duration.
    const history_entry entry = call_history_entry(r, now);
    if (r->in_use) {
        call_action* a = call_action_add(actions, DO_HISTORY_ADD, id);
        if (a)
            a->history = entry;
        r->in_use = 0;
        // A missed call also repaints the history tab.
        if (entry.kind == HISTORY_MISSED)
            call_action_add(actions, DO_HISTORY_TAB_REPAINT, id);
    }
    if (id == state->ringing_call) {
        if (state->crm_ringing_ref[0]) {
            // The record's declined flag picks "declined" or "missed". The ref is cleared so this
            // call is pushed only once.
            crm_push(state, actions, id, "ended", r->declined ? "declined" : "missed", ev->code,
                     0, state->crm_ringing_ref, CRM_FROM_RECORD);
            state->crm_ringing_ref[0] = 0;
        }
        state->ringing_call = -1;
        sound_stop(state, actions);
        call_action_add(actions, DO_TOAST_HIDE, id);
        // The view goes back to idle only from the ringing state. A ringing call that ends while
        // another call is active leaves that call's screen alone.
        if (state->call_state == CALL_RINGING) {
            state->call_state = CALL_IDLE;
            call_action_add(actions, DO_VIEW_UPDATE, id);
        }
    }
    if (id == state->active_call) {
        sound_stop(state, actions);
        // For example, 487 or any call that connected reads "Call ended", while an unconnected
        // call ending with 404 reads "Call failed: 404 <reason>".
        if (ev->code < 300 || ev->code == 487 || r->connected)
            status_text_set(state, L"Call ended");
        else
            text_format(state->call_status_text, CALL_STATUS_UNITS, L"Call failed: %d %ls", ev->code,
                     reason);
        if (state->crm_call_ref[0])
            crm_push(state, actions, id, "ended", "ended", ev->code, entry.duration,
                     state->crm_call_ref, CRM_FROM_CONTEXT);
        // The reset comes after the push, because the push reads the name and direction from the
        // context.
        crm_call_context_reset(state);
        state->active_call = -1;
        call_action_add(actions, DO_END_TIMER, id);
    }
}

static void on_call_state(call_flow_state* state, const engine_event* ev, const wchar_t* number,
                          const wchar_t* name, int64_t now, call_actions* actions)
{
    const int32_t id = ev->call_id;
    if (id < 0 || id >= CALL_SLOTS)
        return;
    call_record* r = &state->records[id];
    // A call the stack placed itself after the far end asked for a transfer.
    if (!r->in_use && ev->value != INVITE_DISCONNECTED && ev->outgoing == 1) {
        call_record_open(state, id, 1, number, name, now);
        if (state->call_state != CALL_ACTIVE) {
            call_flow_enter_in_call(state, id, actions);
        } else {
            // The stack starts the new call unmuted and not held, whatever the old call's
            // flags were; the buttons show what the engine does.
            state->active_call = id;
            state->muted = 0;
            state->on_hold = 0;
            call_action_add(actions, DO_CALL_BUTTONS_REPAINT, id);
        }
        text_format(state->call_status_text, CALL_STATUS_UNITS, L"Transferred \u2013 calling %ls\u2026",
                 r->number);
    }
    if (ev->value == INVITE_EARLY && r->outgoing && id == state->active_call) {
        // Early states other than 180 and 183 change nothing at all.
        if (ev->code != 180 && ev->code != 183)
            return;
        status_text_set(state, L"Ringing\u2026");
        if (ev->code == 180)
            sound_start(state, actions, RING_SOUND_RINGBACK);
        else
            sound_stop(state, actions);  // the far end plays its own early media
        // crm_ringing_sent limits this to one ringing push per call, and it is cleared only when
        // the context is reset.
        if (state->crm_call_ref[0] && !state->crm_ringing_sent) {
            state->crm_ringing_sent = 1;
            crm_push(state, actions, id, "ringing", "ringing", ev->code, 0, state->crm_call_ref,
                     CRM_FROM_CONTEXT);
        }
    } else if (ev->value == INVITE_CONFIRMED) {
        sound_stop(state, actions);
        // Any confirmed slot is marked connected, not only the active one, so its history duration
        // is counted.
        r->connected = 1;
        r->connect_time = now;
        // The engine's name fills in only when neither a contact nor the incoming call supplied
        // one.
        if (name[0] && !r->name[0])
            text_copy(name, -1, r->name, CALL_TEXT_UNITS);
        if (id == state->active_call) {
            status_text_set(state, L"Connected");
            if (state->crm_call_ref[0] && !state->crm_answered_sent) {
                state->crm_answered_sent = 1;
                // A confirmation with code 0 is reported to the CRM as 200.
                crm_push(state, actions, id, "answered", "answered", ev->code ? ev->code : 200,
                         0, state->crm_call_ref, CRM_FROM_CONTEXT);
            }
        }
        call_action_add(actions, DO_CLOCK_TIMER, id);
    } else if (ev->value == INVITE_DISCONNECTED) {
        on_disconnected(state, ev, now, actions);
    }
}

static void on_transfer_status(call_flow_state* state, const engine_event* ev)
{
    wchar_t reason[128];
    text_from_utf8(ev->text, -1, reason, 128);
    // The order decides the text. For example, 202 gives "Transferred"; value 1 with 503 gives
    // "Transfer failed (503)"; value 0 with 603 gives "Transfer: 603 <reason>"; value 1 with 180
    // gives "in progress".
    if (ev->code >= 200 && ev->code <= 299)
        status_text_set(state, L"Transferred \u2713");
    else if (ev->value == 1 && ev->code >= 300)
        text_format(state->call_status_text, CALL_STATUS_UNITS, L"Transfer failed (%d)", ev->code);
    else if (ev->value != 1 && ev->code >= 200)
        text_format(state->call_status_text, CALL_STATUS_UNITS, L"Transfer: %d %ls", ev->code, reason);
    else
        status_text_set(state, L"Transfer in progress\u2026");
}

void call_flow_on_event(call_flow_state* state, const engine_event* ev, int64_t now,
                        call_actions* actions)
{
    // The list is replaced for each event, and the engine's UTF-8 number and name are converted
    // once for all handlers.
    actions->count = 0;
    wchar_t number[256];
    wchar_t name[128];
    wchar_t text[STATUS_TEXT_UNITS];
    text_from_utf8(ev->number, -1, number, 256);
    text_from_utf8(ev->name, -1, name, 128);

    switch (ev->kind) {
    case EV_REGISTRATION:
        on_registration(state, ev, actions);
        break;
    case EV_INCOMING_CALL:
        on_incoming(state, ev, number, name, now, actions);
        break;
    case EV_CALL_STATE:
        on_call_state(state, ev, number, name, now, actions);
        break;
    case EV_MEDIA_STATE:
        // Media events count only for the active call. on_hold is set only for a local hold, so a
        // remote hold changes the text but leaves the flag 0.
        if (ev->call_id < 0 || ev->call_id != state->active_call)
            break;
        state->on_hold = ev->value == MEDIA_LOCAL_HOLD;
        status_text_set(state, ev->value == MEDIA_LOCAL_HOLD    ? L"On hold"
                               : ev->value == MEDIA_REMOTE_HOLD ? L"Held by the other side"
                                                                : L"Connected");
        call_action_add(actions, DO_CALL_BUTTONS_REPAINT, ev->call_id);
        break;
    case EV_TRANSFER_STATUS:
        if (ev->call_id >= 0 && ev->call_id == state->active_call)
            on_transfer_status(state, ev);
        break;
    case EV_BEING_TRANSFERRED:
        text_format(text, STATUS_TEXT_UNITS, L"Being transferred to %ls", number);
        action_status(actions, text, STATUS_MS);
        break;
    case EV_REQUEST_REFUSED:
        // Only a refused INVITE is reported; other refused requests pass silently.
        if (strcmp(ev->text, "INVITE") != 0)
            break;
        text_format(text, STATUS_TEXT_UNITS,
                 L"Ignored a call from %ls (not your SIP server). See Advanced: 'Accept calls "
                 L"only from my SIP server'.",
                 number);
        action_status(actions, text, STATUS_MS_FOREIGN_CALL);
        break;
    case EV_TLS_ERROR: {
        wchar_t message[256];
        text_from_utf8(ev->text, -1, message, 256);
        // tls_error stays set until a registration succeeds, so later registration failures also
        // read as a certificate error.
        state->tls_error = 1;
        state->reg_state = REG_ERROR;
        text_copy(L"TLS certificate error", -1, state->account_status_text, CALL_STATUS_UNITS);
        if (state->crm_running)
            call_action_add(actions, DO_CRM_REGISTRATION, -1);
        text_format(text, STATUS_TEXT_UNITS,
                 L"%ls. Ask your provider for a valid certificate for this server name.", message);
        action_status(actions, text, STATUS_MS_WARNING);
        break;
    }
    default:
        break;
    }
}

char dtmf_char_of(wchar_t key)
{
    // Upper-case A to D pass through unchanged, and lower-case a to d become upper case; for
    // example, 'b' gives 'B'. Any other key gives 0.
    if ((key >= L'0' && key <= L'9') || key == L'*' || key == L'#' || (key >= L'A' && key <= L'D'))
        return (char)key;
    if (key >= L'a' && key <= L'd')
        return (char)(key - L'a' + 'A');
    return 0;
}

void dtmf_display_append(wchar_t* display, char digit)
{
    size_t length = wcslen(display);
    // The display keeps at most DTMF_DISPLAY_UNITS - 1 digits. When it is full, every unit shifts
    // left one place, dropping the oldest digit, and the new digit takes the last place.
    if (length >= DTMF_DISPLAY_UNITS - 1) {
        memmove(display, display + 1, (DTMF_DISPLAY_UNITS - 1) * sizeof(wchar_t));
        length = DTMF_DISPLAY_UNITS - 2;
    }
    // The cast through unsigned char keeps a char above 127 from being sign-extended into the wide
    // character.
    display[length] = (wchar_t)(unsigned char)digit;
    display[length + 1] = 0;
}
