// Records every engine event for the tests: a fixed table filled from any thread, per-kind
// counters, waits with a time-out for the n-th event of a kind, and a dump for failures.
#pragma once

#include "engine/engine.h"

enum {
    RECORDER_CAPACITY = 1024, // events kept; later ones are only counted
    RECORDER_KINDS = 16,      // kinds 0-15 are counted
};

// Chooses events in the waits: non-zero when ev is one of those looked for.
typedef int (*recorder_match)(const engine_event *ev, const void *ctx);

// The engine_event_sink to give engine_init: copies the event. Any thread.
void recorder_sink(const engine_event *ev);

// Forgets every event and counter. Any thread (events arriving meanwhile are kept or not).
void recorder_reset(void);

// Events of a kind received since the last reset (kept or not); kind 0 counts all kinds.
int recorder_count(int kind);

// Position the next event will take: a mark for recorder_wait_after. Any thread.
int recorder_mark(void);

// Copies the event at a position (0 = first since the reset). Returns 0, or -1 when there
// is none (yet) or it was not kept.
int recorder_get(int index, engine_event *out);

// Waits up to timeout_ms for the nth (1-based) event of kind that match accepts (match null:
// every event of the kind), counted from the reset. Returns its position and copies it into
// out (may be null), or -1 on time-out. kind 0 means any kind. Any thread.
int recorder_wait(int kind, int nth, int timeout_ms, engine_event *out,
                  recorder_match match = 0, const void *ctx = 0);

// The same, for the first such event at or after position mark.
int recorder_wait_after(int mark, int kind, int timeout_ms, engine_event *out,
                        recorder_match match = 0, const void *ctx = 0);

// Ready-made matches. ctx points to an int (value, code, call id) or to a NUL-terminated
// text (text field, number field).
int recorder_match_value(const engine_event *ev, const void *ctx);
int recorder_match_code(const engine_event *ev, const void *ctx);
int recorder_match_call(const engine_event *ev, const void *ctx);
int recorder_match_text(const engine_event *ev, const void *ctx);
int recorder_match_number(const engine_event *ev, const void *ctx);

// "EV_CALL_STATE" and so on; "EV_?" for a kind without a name.
const char *recorder_kind_name(int kind);

// One line per kept event ("#3 EV_CALL_STATE call=0 value=5 code=200 out=1 text='OK'
// number='bob' name=''"), then the counters; cut to size less one. For failure messages.
void recorder_dump(char *buf, int size);
