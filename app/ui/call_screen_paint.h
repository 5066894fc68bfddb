// The two call screens in the main window's body: the incoming-call screen while a call
// rings and the in-call screen while one is up, both on the red call gradient, drawn from a
// call_screen_state. User-interface thread.
#pragma once

#include <windows.h>

#include "app/core/call_screen_text.h"
#include "app/ui/paint_primitives.h"

// Paints the call gradient over the body (from the header's bottom edge to the window's
// bottom; the status bar is painted over its end afterwards) and the screen of
// state->call_state on it, in the main window's client coordinates from rect's top left.
// Any other call state leaves the gradient alone.
void call_screen_paint(const paint_kit* kit, HDC dc, const RECT* rect,
                       const call_screen_state* state);
