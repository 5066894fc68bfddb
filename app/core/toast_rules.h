// The incoming-call pop-up's decisions: where its two drawn buttons lie, which target a point
// falls on, what a release does, whether the number gets a line of its own, and where the
// window stands on the work area. No window, no device context; any thread.
#pragma once

#include <windows.h>
#include <stdint.h>

enum {
    TOAST_WIDTH = 300,   // the window at 96 DPI, its one-pixel border included
    TOAST_HEIGHT = 118,
    TOAST_MARGIN = 12,   // to the work area's right and bottom edges

    // Targets under the mouse (toast_pressed): none, the two buttons, the rest of the window.
    TOAST_TARGET_NONE = 0,
    TOAST_TARGET_ANSWER = 1,
    TOAST_TARGET_DECLINE = 2,
    TOAST_TARGET_WINDOW = 3
};

// What a release does.
enum toast_release {
    TOAST_DO_NOTHING = 0,
    TOAST_DO_ANSWER,   // call_answer, then the main window to the front
    TOAST_DO_DECLINE,  // call_decline_or_hangup; the main window stays where it is
    TOAST_DO_FRONT     // the main window to the front; the call is not touched
};

// The client rectangle of button n at dpi: 1 Answer, any other n Decline. Each 96-DPI number
// is scaled on its own; right = left + width, bottom = top + height.
void toast_button_rect_at(int32_t n, int32_t dpi, RECT* out);

// The target under client point x, y at dpi: TOAST_TARGET_ANSWER or _DECLINE inside a
// button (left and top edges inside, right and bottom outside), else TOAST_TARGET_WINDOW.
int32_t toast_hit_test_at(int32_t x, int32_t y, int32_t dpi);

// The release of the button on `released` after it went down on `pressed`: only a release on
// the target that was pressed acts; a capture lost in between left pressed at NONE.
int32_t toast_release_decide(int32_t pressed, int32_t released);

// The number is shown on a line of its own only when the name line says something else.
int32_t toast_number_line_shown(const wchar_t* name, const wchar_t* number);

// The window's screen rectangle at dpi: at the work area's bottom right, the scaled margin
// to the right and below.
RECT toast_place(const RECT* work_area, int32_t dpi);
