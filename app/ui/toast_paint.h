// The incoming-call pop-up's painting, drawn from a record of what it shows into any device
// context: the window's off-screen bitmap, or a test's memory bitmap. User-interface thread.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "app/ui/paint_primitives.h"

// What the pop-up shows: the name line, the number, and the target held down
// (TOAST_TARGET_*), whose look is the pressed one.
struct toast_paint_state {
    const wchar_t* name;
    const wchar_t* number;
    int32_t pressed;
};

// Paints the whole client area into dc at rect: the dark red face with its yellow stripe,
// the logo, "Incoming call", the name, the number when it differs from the name, and the
// Answer and Decline buttons.
void toast_paint(const paint_kit* kit, HDC dc, const RECT* rect, const toast_paint_state* state);
