// The engine's events on their way to the window: the sink hands each event over as a heap
// copy posted to the main window, whose procedure runs the call flow on it and carries out
// what the call flow decided. Posted and freed copies are counted.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/core/call_flow.h"
#include "engine/engine.h"

// The window the events go to; null stops the posting (later events are dropped).
// User-interface thread, before engine_init and after engine_shutdown.
void engine_sink_window_set(HWND window);

// The engine's event sink: copies the event and posts WM_APP_ENGINE_EVENT (lParam the copy)
// to the window. The copy is freed here when there is no window or the post fails; an
// event that cannot be copied is dropped. An EV_REQUEST_REFUSED whose source (call id,
// number) and method already have a report waiting in the queue adds its count (value) to
// that report instead; with 16 sources waiting, one from another source is dropped. Any
// thread: a stack thread, or the user-interface thread inside an engine call.
void post_engine_event(const engine_event* ev);

// WM_APP_ENGINE_EVENT: runs the call flow on the copy, carries out its actions, repaints
// the window and frees the copy. User-interface thread.
void engine_sink_on_message(HWND window, LPARAM copy);

// Carries out the call flow's decided actions in their order (the engine calls, sounds,
// pop-up, history, timers). User-interface thread.
void call_actions_apply(HWND window, const call_actions* actions);

// Frees the copies still waiting in the queue for `window` without handling them (at
// shut-down, once the engine has stopped). User-interface thread.
void engine_sink_drain(HWND window);

// The copies made and freed so far; equal once every posted event has been handled or
// dropped. Any thread.
int32_t engine_event_copies_made(void);
int32_t engine_event_copies_freed(void);
