// The tests' engine event sink: copies under a critical section, and a condition variable
// wakes the waits.
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "support/event_recorder.h"

static struct {
    INIT_ONCE once;
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE changed;
    engine_event events[RECORDER_CAPACITY];
    int total;                  // events received since the reset, kept or not
    int kind_count[RECORDER_KINDS];
    int other_kinds;            // events whose kind is outside 0-15
} rec = {INIT_ONCE_STATIC_INIT};

static BOOL CALLBACK recorder_init_once(PINIT_ONCE, PVOID, PVOID *)
{
    InitializeCriticalSection(&rec.lock);
    InitializeConditionVariable(&rec.changed);
    return TRUE;
}

static void recorder_lock(void)
{
    InitOnceExecuteOnce(&rec.once, recorder_init_once, NULL, NULL);
    EnterCriticalSection(&rec.lock);
}

static void recorder_unlock(void)
{
    LeaveCriticalSection(&rec.lock);
}

void recorder_sink(const engine_event *ev)
{
    if (!ev)
        return;
    recorder_lock();
    if (rec.total < RECORDER_CAPACITY)
        rec.events[rec.total] = *ev;
    rec.total++;
    if (ev->kind >= 0 && ev->kind < RECORDER_KINDS)
        rec.kind_count[ev->kind]++;
    else
        rec.other_kinds++;
    recorder_unlock();
    WakeAllConditionVariable(&rec.changed);
}

void recorder_reset(void)
{
    recorder_lock();
    rec.total = 0;
    memset(rec.kind_count, 0, sizeof rec.kind_count);
    rec.other_kinds = 0;
    recorder_unlock();
}

int recorder_count(int kind)
{
    recorder_lock();
    int n = 0;
    if (kind == 0)
        n = rec.total;
    else if (kind > 0 && kind < RECORDER_KINDS)
        n = rec.kind_count[kind];
    recorder_unlock();
    return n;
}

int recorder_mark(void)
{
    return recorder_count(0);
}

int recorder_get(int index, engine_event *out)
{
    recorder_lock();
    int rc = -1;
    if (index >= 0 && index < rec.total && index < RECORDER_CAPACITY) {
        if (out)
            *out = rec.events[index];
        rc = 0;
    }
    recorder_unlock();
    return rc;
}

// Scans the kept events from position `from` for the nth match; the lock is held.
static int recorder_find(int from, int kind, int nth, recorder_match match, const void *ctx)
{
    int seen = 0;
    int end = rec.total < RECORDER_CAPACITY ? rec.total : RECORDER_CAPACITY;
    for (int i = from < 0 ? 0 : from; i < end; i++) {
        const engine_event *ev = &rec.events[i];
        if (kind != 0 && ev->kind != kind)
            continue;
        if (match && !match(ev, ctx))
            continue;
        if (++seen == nth)
            return i;
    }
    return -1;
}

static int recorder_wait_from(int from, int kind, int nth, int timeout_ms, engine_event *out,
                              recorder_match match, const void *ctx)
{
    if (nth < 1)
        return -1;
    DWORD start = GetTickCount();
    recorder_lock();
    int found;
    for (;;) {
        found = recorder_find(from, kind, nth, match, ctx);
        if (found >= 0)
            break;
        int elapsed = (int)(GetTickCount() - start);
        if (elapsed >= timeout_ms)
            break;
        SleepConditionVariableCS(&rec.changed, &rec.lock, (DWORD)(timeout_ms - elapsed));
    }
    if (found >= 0 && out)
        *out = rec.events[found];
    recorder_unlock();
    return found;
}

int recorder_wait(int kind, int nth, int timeout_ms, engine_event *out, recorder_match match,
                  const void *ctx)
{
    return recorder_wait_from(0, kind, nth, timeout_ms, out, match, ctx);
}

int recorder_wait_after(int mark, int kind, int timeout_ms, engine_event *out,
                        recorder_match match, const void *ctx)
{
    return recorder_wait_from(mark, kind, 1, timeout_ms, out, match, ctx);
}

int recorder_match_value(const engine_event *ev, const void *ctx)
{
    return ctx && ev->value == *(const int *)ctx;
}

int recorder_match_code(const engine_event *ev, const void *ctx)
{
    return ctx && ev->code == *(const int *)ctx;
}

int recorder_match_call(const engine_event *ev, const void *ctx)
{
    return ctx && ev->call_id == *(const int *)ctx;
}

int recorder_match_text(const engine_event *ev, const void *ctx)
{
    return ctx && strcmp(ev->text, (const char *)ctx) == 0;
}

int recorder_match_number(const engine_event *ev, const void *ctx)
{
    return ctx && strcmp(ev->number, (const char *)ctx) == 0;
}

const char *recorder_kind_name(int kind)
{
    switch (kind) {
    case EV_REGISTRATION: return "EV_REGISTRATION";
    case EV_INCOMING_CALL: return "EV_INCOMING_CALL";
    case EV_CALL_STATE: return "EV_CALL_STATE";
    case EV_MEDIA_STATE: return "EV_MEDIA_STATE";
    case EV_DTMF: return "EV_DTMF";
    case EV_TRANSFER_STATUS: return "EV_TRANSFER_STATUS";
    case EV_BEING_TRANSFERRED: return "EV_BEING_TRANSFERRED";
    case EV_REQUEST_REFUSED: return "EV_REQUEST_REFUSED";
    case EV_TLS_ERROR: return "EV_TLS_ERROR";
    default: return "EV_?";
    }
}

// Appends to buf at *len; stops quietly once the buffer is full.
static void dump_append(char *buf, int size, int *len, const char *fmt, ...)
{
    if (*len >= size - 1)
        return;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf + *len, (size_t)(size - *len), fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    *len += n;
    if (*len > size - 1)
        *len = size - 1;
}

void recorder_dump(char *buf, int size)
{
    if (!buf || size <= 0)
        return;
    buf[0] = 0;
    int len = 0;
    recorder_lock();
    int end = rec.total < RECORDER_CAPACITY ? rec.total : RECORDER_CAPACITY;
    for (int i = 0; i < end; i++) {
        const engine_event *ev = &rec.events[i];
        dump_append(buf, size, &len,
                    "#%d %s call=%d value=%d code=%d out=%d text='%.255s' number='%.255s' "
                    "name='%.127s'\n",
                    i, recorder_kind_name(ev->kind), ev->call_id, ev->value, ev->code,
                    ev->outgoing, ev->text, ev->number, ev->name);
    }
    if (rec.total > end)
        dump_append(buf, size, &len, "(%d more not kept)\n", rec.total - end);
    dump_append(buf, size, &len, "counts:");
    for (int k = 1; k < RECORDER_KINDS; k++) {
        if (rec.kind_count[k])
            dump_append(buf, size, &len, " %s=%d", recorder_kind_name(k), rec.kind_count[k]);
    }
    if (rec.other_kinds)
        dump_append(buf, size, &len, " other=%d", rec.other_kinds);
    dump_append(buf, size, &len, "\n");
    recorder_unlock();
}
